// The nest written for cutting: DXF with the drawn entities moved by their
// placements, and an SVG of the outlines in real units.
#include <zel/Shop.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "core/XmlText.h"
#include "io/Curves.h"

namespace ZEL {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Label height as a share of the placed part's smaller side.
constexpr double kLabelShare = 0.2;
// The width of one letter as a share of the text height; an estimate, since the real width depends
// on the font the reader draws with.
constexpr double kGlyphWidth = 0.7;
// The cut SVG draws splines this much finer than the chord tolerance.
constexpr double kSvgSplineFiner = 10.0;

// These names go into the layer table and onto each entity, so both must come from the same
// constants to match.
const char* const kPartsLayer = "PARTS";
const char* const kLabelsLayer = "LABELS";
const char* const kSheetsLayer = "SHEETS";

// Doubles written so that they read back to the same value.
std::string exact(double v) {
    char text[32];
    // The longest result, such as -1.2345678901234567e+308, has 24 characters, so the buffer holds
    // it with room to spare. The test on zero turns a negative zero into a plain 0.
    std::snprintf(text, sizeof text, "%.17g", v == 0 ? 0.0 : v);
    return text;
}

// A placed part: its entities in layout coordinates.
struct Placed {
    // Index into job.parts.
    std::size_t part = 0;
    // Position in solution.placements counted from 1. Placements that layOut skips leave gaps, so
    // a part keeps its number when only one sheet is drawn.
    std::size_t number = 0;
    std::vector<ShopEntity> entities;
    // Bounds of the moved outer outline, not of the entities; [0] is the lower corner and [1] the
    // upper.
    Area box{};
};

// A sheet rectangle with its lower left corner at (x, 0).
struct Frame {
    double x = 0, width = 0, height = 0;
};

// The geometry both writers draw from. Width and height reach from the origin to the far edges of
// the frames; placed parts do not widen them.
struct Layout {
    std::vector<Frame> frames;
    std::vector<Placed> placed;
    double width = 0, height = 0;
};

// Places the sheets first, because a part is moved by its own placement plus the offset of its
// sheet. Without sheet types the job is a strip, handled as a single sheet with index 0.
Layout layOut(const ShopJob& job, const NestSolution& solution, const ShopLayoutOptions& options) {
    Layout layout;
    const NestProblem& problem = job.problem;
    // Indexed by sheet number; NaN marks a sheet that is not drawn.
    std::vector<double> offsets;
    if (!problem.sheets.empty()) {
        // Each used sheet with its own type's size, side by side left to
        // right; the gap a tenth of the widest unless given.
        const std::uint32_t sheets = std::max<std::uint32_t>(solution.sheetsUsed, 1);
        // A solution that uses no sheet still gets one frame, and then solution.sheets may have no
        // entry for it, hence the fallback to the first type.
        auto typeOf = [&](std::uint32_t s) -> const NestSheet& {
            return s < solution.sheets.size() ? problem.sheets[solution.sheets[s].type] : problem.sheets.front();
        };
        double widest = 0.0;
        for (std::uint32_t s = 0; s < sheets; ++s) widest = std::max(widest, typeOf(s).width);
        // A negative sheetGap asks for the default, while 0 sets the sheets edge to edge. With
        // widths 3000 and 2000 the default gap is 300, so the second sheet starts at 3300.
        const double gap = options.sheetGap >= 0 ? options.sheetGap : widest / 10;
        double x = 0.0;
        for (std::uint32_t s = 0; s < sheets; ++s) {
            const NestSheet& type = typeOf(s);
            const bool shown = options.onlySheet < 0 || static_cast<std::uint32_t>(options.onlySheet) == s;
            // A sheet drawn alone sits at the origin, whatever its place in the row.
            const double at = options.onlySheet < 0 ? x : 0.0;
            // Hidden sheets get an entry too, otherwise later sheet numbers would point at the
            // wrong offset.
            offsets.push_back(shown ? at : std::nan(""));
            if (shown) layout.frames.push_back({at, type.width, type.height});
            x += type.width + gap;
        }
    } else {
        // The strip is as long as the solution made it, and its height is fixed by the problem.
        offsets.push_back(0.0);
        layout.frames.push_back({0.0, solution.length, problem.stripHeight});
    }
    for (const Frame& f : layout.frames) {
        layout.width = std::max(layout.width, f.x + f.width);
        layout.height = std::max(layout.height, f.height);
    }
    for (std::size_t n = 0; n < solution.placements.size(); ++n) {
        const NestPlacement& p = solution.placements[n];
        // The range test has to come first, as it guards the lookup in offsets.
        if (p.sheet >= offsets.size() || std::isnan(offsets[p.sheet])) continue;
        // Placements name items by id, whereas parts are found by position: the index of the item
        // in problem.items is also the index of its part in job.parts.
        std::size_t index = 0;
        while (index < problem.items.size() && problem.items[index].id != p.item) ++index;
        if (index >= job.parts.size()) continue;
        ShopTransform t = placementTransform(p);
        // The offset goes into the transform itself, so that the entities and the outline below
        // are moved by exactly the same amount.
        t.x += offsets[p.sheet];
        Placed placed;
        placed.part = index;
        placed.number = n + 1;
        for (const ShopEntity& e : job.parts[index].entities) placed.entities.push_back(transformed(e, t));
        const io::Affine m = io::affineOf(t);
        // The outer ring alone decides the bounding box, so the holes stay empty.
        Polygon outline{{}, {}};
        for (const Point2& q : job.parts[index].outline.outer) outline.outer.push_back(m.apply(q));
        placed.box = bounds(outline);
        layout.placed.push_back(std::move(placed));
    }
    return layout;
}

// ---- DXF -------------------------------------------------------------------

class DxfOut {
public:
    // DXF text is a run of pairs, a group code on one line and its value on the next; everything
    // the class writes ends up here.
    void pair(int code, const std::string& value) { m_out << code << '\n' << value << '\n'; }
    void pair(int code, double value) { pair(code, exact(value)); }
    void integer(int code, long value) { pair(code, std::to_string(value)); }
    // Takes the next number on each call, in upper case hex: 100, 101, up to 109, then 10A. Call
    // it once per record, since two objects must not share a handle.
    std::string handle() {
        char text[20];
        std::snprintf(text, sizeof text, "%lX", m_next++);
        return text;
    }
    // DXF spreads a point over three codes ten apart: point(11, p) writes x as 11, y as 21 and z
    // as 31. The drawing is flat, so z is 0.
    void point(int code, Point2 p) {
        pair(code, p.first);
        pair(code + 10, p.second);
        pair(code + 20, 0.0);
    }
    // The common head of an entity in model space.
    void entity(const char* type, const char* layer, const char* subclass) {
        pair(0, type);
        pair(5, handle());
        // The owner is the model space block record, which writeTables gives the fixed handle 1F.
        // The two must stay equal.
        pair(330, "1F");
        pair(100, "AcDbEntity");
        pair(8, layer);
        pair(100, subclass);
    }
    std::string text() const { return m_out.str(); }

private:
    std::ostringstream m_out;
    // Starts above the handles written by hand, which go no higher than 1F, so the counter cannot
    // meet them.
    unsigned long m_next = 0x100;
};

// Expects an entity already in layout coordinates, as layOut leaves it. The order of the pairs
// matters: each subclass marker (code 100) opens the group of codes that belong to it.
void writeEntity(DxfOut& out, const ShopEntity& e) {
    using T = ShopEntity::Type;
    switch (e.type) {
        case T::Line:
            out.entity("LINE", kPartsLayer, "AcDbLine");
            out.point(10, e.points[0]);
            out.point(11, e.points[1]);
            break;
        case T::Circle:
            out.entity("CIRCLE", kPartsLayer, "AcDbCircle");
            out.point(10, e.center);
            out.pair(40, e.radius);
            break;
        case T::Arc:
            out.entity("ARC", kPartsLayer, "AcDbCircle");
            out.point(10, e.center);
            out.pair(40, e.radius);
            // An arc carries two subclasses: centre and radius belong to the circle, the angles to
            // the arc. The angles are in degrees.
            out.pair(100, "AcDbArc");
            out.pair(50, e.startAngle);
            out.pair(51, e.endAngle);
            break;
        case T::Ellipse:
            out.entity("ELLIPSE", kPartsLayer, "AcDbEllipse");
            out.point(10, e.center);
            // The major axis is a vector from the centre, not a position. Codes 41 and 42 below
            // are parameters in radians, unlike the degrees of an arc.
            out.point(11, e.majorAxis);
            out.pair(210, 0.0);
            out.pair(220, 0.0);
            out.pair(230, 1.0);
            out.pair(40, e.ratio);
            out.pair(41, e.startParam);
            out.pair(42, e.endParam);
            break;
        case T::LwPolyline:
            out.entity("LWPOLYLINE", kPartsLayer, "AcDbPolyline");
            // The count must equal the number of vertices that follow. These vertices are flat,
            // with codes 10 and 20 only, so point() with its z would not fit.
            out.integer(90, static_cast<long>(e.points.size()));
            out.integer(70, e.closed ? 1 : 0);
            for (std::size_t i = 0; i < e.points.size(); ++i) {
                out.pair(10, e.points[i].first);
                out.pair(20, e.points[i].second);
                // The list of bulges may be shorter than the points; a missing bulge means a
                // straight segment. Zero is the default of code 42 and is left out.
                if (i < e.bulges.size() && e.bulges[i] != 0) out.pair(42, e.bulges[i]);
            }
            break;
        case T::Polyline: {
            out.entity("POLYLINE", kPartsLayer, "AcDb2dPolyline");
            // Announces that vertices follow. Each is an entity with its own handle, and SEQEND
            // has to close the run.
            out.integer(66, 1);
            out.point(10, {0, 0});
            out.integer(70, e.closed ? 1 : 0);
            for (std::size_t i = 0; i < e.points.size(); ++i) {
                out.entity("VERTEX", kPartsLayer, "AcDbVertex");
                out.pair(100, "AcDb2dVertex");
                out.point(10, e.points[i]);
                if (i < e.bulges.size() && e.bulges[i] != 0) out.pair(42, e.bulges[i]);
                out.integer(70, 0);
            }
            out.pair(0, "SEQEND");
            out.pair(5, out.handle());
            out.pair(100, "AcDbEntity");
            out.pair(8, kPartsLayer);
            break;
        }
        case T::Spline:
            out.entity("SPLINE", kPartsLayer, "AcDbSpline");
            out.pair(210, 0.0);
            out.pair(220, 0.0);
            out.pair(230, 1.0);
            // The flags add up: 8 for planar, 1 for closed, 4 for rational. An open spline without
            // weights gets 8, a closed one with weights 13.
            out.integer(70, 8 | (e.closed ? 1 : 0) | (e.weights.empty() ? 0 : 4));
            out.integer(71, e.degree);
            // The counts of knots, control points and fit points come before the data, and must
            // match the runs of codes 40 and 10 written below.
            out.integer(72, static_cast<long>(e.knots.size()));
            out.integer(73, static_cast<long>(e.points.size()));
            out.integer(74, 0);
            for (double k : e.knots) out.pair(40, k);
            for (double w : e.weights) out.pair(41, w);
            for (const Point2& p : e.points) out.point(10, p);
            break;
    }
}

void writeRectangle(DxfOut& out, const Frame& f) {
    out.entity("LWPOLYLINE", kSheetsLayer, "AcDbPolyline");
    out.integer(90, 4);
    // Marked closed, so the fourth corner joins the first without being repeated.
    out.integer(70, 1);
    const Point2 corners[4] = {{f.x, 0}, {f.x + f.width, 0}, {f.x + f.width, f.height}, {f.x, f.height}};
    for (const Point2& c : corners) {
        out.pair(10, c.first);
        out.pair(20, c.second);
    }
}

// The label carries the placement number, so two copies of one part can be told apart. It is
// centred on the bounding box, which for an L-shaped part may lie off the material.
void writeLabel(DxfOut& out, const Placed& p, const std::string& name) {
    const double w = p.box[1].first - p.box[0].first, h = p.box[1].second - p.box[0].second;
    // The height is the smaller of a fifth of the shorter side and the height at which the text
    // fills four fifths of the width. For a box of 100 by 50 and 20 characters these are 10 and 80
    // / 14 = 5.7, so 5.7 is used. The lower limit keeps the height positive for a box without
    // extent. Length is counted in bytes, so names with multi-byte characters come out smaller.
    const std::string text = std::to_string(p.number) + " " + name;
    // Small enough that the text, about kGlyphWidth of its height a letter,
    // stays within the part's box.
    const double size = std::max(std::min(kLabelShare * std::min(w, h), kLabelShare * 4 * w / (kGlyphWidth * static_cast<double>(text.size()))), 1e-3);
    const Point2 at{p.box[0].first + w / 2, p.box[0].second + h / 2};
    out.entity("TEXT", kLabelsLayer, "AcDbText");
    out.point(10, at);
    out.pair(40, size);
    out.pair(1, text);
    out.integer(72, 1);  // centred on the second alignment point
    out.point(11, at);
    // The marker is needed a second time, because the vertical alignment in code 73 belongs to the
    // second group; 2 means middle.
    out.pair(100, "AcDbText");
    out.integer(73, 2);
}

// Codes of the $INSUNITS header variable. Any other unit, an empty one included, is taken as
// millimetres, code 4.
int insunitsOf(const std::string& unit) {
    if (unit == "in") return 1;
    if (unit == "ft") return 2;
    if (unit == "cm") return 5;
    if (unit == "m") return 6;
    return 4;
}

void writeTables(DxfOut& out) {
    // Opens a table only; the caller writes its records and then ENDTAB. Table handles are fixed
    // because records name them as their owner.
    auto table = [&](const char* name, const char* handle, int count) {
        out.pair(0, "TABLE");
        out.pair(2, name);
        out.pair(5, handle);
        out.pair(330, "0");
        out.pair(100, "AcDbSymbolTable");
        out.integer(70, count);
    };
    // Writes the common head of a record under a fresh handle; the caller adds the name and the
    // remaining codes. The owner must be the handle given to the enclosing table.
    auto record = [&](const char* type, const char* owner, const char* subclass) {
        out.pair(0, type);
        out.pair(5, out.handle());
        out.pair(330, owner);
        out.pair(100, "AcDbSymbolTableRecord");
        out.pair(100, subclass);
    };
    out.pair(0, "SECTION");
    out.pair(2, "TABLES");
    table("VPORT", "8", 0);
    out.pair(0, "ENDTAB");
    table("LTYPE", "5", 3);
    for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
        record("LTYPE", "5", "AcDbLinetypeTableRecord");
        out.pair(2, name);
        out.integer(70, 0);
        // The third letter tells the names apart: B in ByBlock, L in ByLayer, n in Continuous, the
        // only one with a description.
        out.pair(3, name[2] == 'n' ? "Solid line" : "");
        // 65 is the letter A, the one alignment code DXF knows here. No dashes and a pattern
        // length of 0 make the line solid.
        out.integer(72, 65);
        out.integer(73, 0);
        out.pair(40, 0.0);
    }
    out.pair(0, "ENDTAB");
    table("LAYER", "2", 4);
    // A layer added here also needs the count in the table call above raised.
    const std::pair<const char*, int> layers[] = {{"0", 7}, {kPartsLayer, 7}, {kLabelsLayer, 3}, {kSheetsLayer, 1}};
    for (const auto& [name, colour] : layers) {
        record("LAYER", "2", "AcDbLayerTableRecord");
        out.pair(2, name);
        out.integer(70, 0);
        out.integer(62, colour);
        out.pair(6, "Continuous");
        // Labels and sheet outlines are not to be cut.
        out.integer(290, std::string(name) == kPartsLayer || std::string(name) == "0" ? 1 : 0);
        out.pair(390, "F");
    }
    out.pair(0, "ENDTAB");
    table("STYLE", "3", 1);
    record("STYLE", "3", "AcDbTextStyleTableRecord");
    out.pair(2, "Standard");
    out.integer(70, 0);
    // Height 0 leaves the style without a fixed height, so the size written by writeLabel takes
    // effect.
    out.pair(40, 0.0);
    out.pair(41, 1.0);
    out.pair(50, 0.0);
    out.integer(71, 0);
    out.pair(42, 2.5);
    out.pair(3, "txt");
    out.pair(4, "");
    out.pair(0, "ENDTAB");
    for (const auto& [name, handle] : {std::pair<const char*, const char*>{"VIEW", "6"}, {"UCS", "7"}}) {
        table(name, handle, 0);
        out.pair(0, "ENDTAB");
    }
    table("APPID", "9", 1);
    record("APPID", "9", "AcDbRegAppTableRecord");
    out.pair(2, "ACAD");
    out.integer(70, 0);
    out.pair(0, "ENDTAB");
    table("DIMSTYLE", "A", 0);
    // This table carries a subclass marker of its own after the common one.
    out.pair(100, "AcDbDimStyleTable");
    out.pair(0, "ENDTAB");
    table("BLOCK_RECORD", "1", 2);
    // Written out by hand rather than through record(), which would draw a fresh handle: entity()
    // and writeBlocks refer to 1F and 1E by value.
    for (const auto& [name, handle] : {std::pair<const char*, const char*>{"*Model_Space", "1F"}, {"*Paper_Space", "1E"}}) {
        out.pair(0, "BLOCK_RECORD");
        out.pair(5, handle);
        out.pair(330, "1");
        out.pair(100, "AcDbSymbolTableRecord");
        out.pair(100, "AcDbBlockTableRecord");
        out.pair(2, name);
    }
    out.pair(0, "ENDTAB");
    out.pair(0, "ENDSEC");
}

// Each block record needs its BLOCK and ENDBLK pair, owned by the same handle as in writeTables.
// The bodies stay empty, because the drawn entities go into the ENTITIES section.
void writeBlocks(DxfOut& out) {
    out.pair(0, "SECTION");
    out.pair(2, "BLOCKS");
    for (const auto& [name, owner] : {std::pair<const char*, const char*>{"*Model_Space", "1F"}, {"*Paper_Space", "1E"}}) {
        out.pair(0, "BLOCK");
        out.pair(5, out.handle());
        out.pair(330, owner);
        out.pair(100, "AcDbEntity");
        out.pair(8, "0");
        out.pair(100, "AcDbBlockBegin");
        out.pair(2, name);
        out.integer(70, 0);
        out.point(10, {0, 0});
        out.pair(3, name);
        out.pair(1, "");
        out.pair(0, "ENDBLK");
        out.pair(5, out.handle());
        out.pair(330, owner);
        out.pair(100, "AcDbEntity");
        out.pair(8, "0");
        out.pair(100, "AcDbBlockEnd");
    }
    out.pair(0, "ENDSEC");
}

// ---- SVG -------------------------------------------------------------------

std::string svgNumber(double v) {
    char text[32];
    // Ten significant digits keep the SVG short; unlike exact(), the text need not read back to
    // the same value. Negative zero becomes 0 here too.
    std::snprintf(text, sizeof text, "%.10g", v == 0 ? 0.0 : v);
    return text;
}

std::string svgPoint(Point2 p) { return svgNumber(p.first) + "," + svgNumber(p.second); }

// An elliptic arc of the centre, semi-axes and axis angle from parameter s
// to t (counter-clockwise, s < t < s + 2 pi) as one SVG arc command after a
// move to its start.
void svgArc(std::ostringstream& d, Point2 c, Point2 major, double ratio, double s, double t) {
    // The major axis turned a quarter counter-clockwise and scaled by the ratio, so that growing
    // parameters run counter-clockwise.
    const Point2 minor{-major.second * ratio, major.first * ratio};
    auto at = [&](double a) {
        return Point2{c.first + major.first * std::cos(a) + minor.first * std::sin(a),
                      c.second + major.second * std::cos(a) + minor.second * std::sin(a)};
    };
    const double rx = std::hypot(major.first, major.second);
    // The first flag picks the longer way round for more than half a turn, the second the
    // direction of growing angle. Centre (0, 0), major axis (10, 0), ratio 0.5 and parameters 0 to
    // pi / 2 give a move to 10,0 and an arc with radii 10,5 to 0,5, up to rounding. A full turn
    // cannot be written this way, as its start and end would coincide.
    d << "M" << svgPoint(at(s)) << " A" << svgNumber(rx) << "," << svgNumber(rx * ratio) << " "
      << svgNumber(std::atan2(major.second, major.first) * 180 / kPi) << " " << (t - s > kPi ? 1 : 0) << ",1 "
      << svgPoint(at(t));
}

// The Bezier spans of a clamped, non-rational spline of degree 2 or 3 (knots
// inserted until each inner knot is p-fold); empty for any other spline.
std::vector<std::vector<Point2>> bezierSpans(const ShopEntity& e) {
    const std::size_t p = static_cast<std::size_t>(e.degree);
    std::vector<double> knots = e.knots;
    std::vector<Point2> ctrl = e.points;
    // Equal weights cancel out, so such a spline counts as non-rational; so does one without
    // weights.
    bool uniformWeights = true;
    for (double w : e.weights) uniformWeights = uniformWeights && w == e.weights.front();
    if ((p != 2 && p != 3) || !uniformWeights) return {};
    // Clamped means that the first p + 1 knots are equal and so are the last p + 1. Only then does
    // the curve start and end on its outer control points, as a Bezier chain must.
    for (std::size_t i = 0; i < p; ++i)
        if (knots[i] != knots[p] || knots[knots.size() - 1 - i] != knots[knots.size() - 1 - p]) return {};
    const double last = knots[knots.size() - 1];
    // Walks the inner knots. After an insertion k stays where it is, so the same knot is counted
    // again until it is p-fold and can be skipped.
    for (std::size_t k = p + 1; k < knots.size() && knots[k] < last;) {
        std::size_t mult = 1;
        while (k + mult < knots.size() && knots[k + mult] == knots[k]) ++mult;
        if (mult >= p) {
            k += mult;
            continue;
        }
        // Boehm's insertion of u = knots[k] into the span [knots[k - 1], knots[k]).
        const double u = knots[k];
        const std::size_t span = k - 1;
        // Degree 2, knots 0 0 0 1 2 2 2 and points A B C D: for u = 1 the span is 2, A is kept,
        // the blend for i = 1 has a = 1 and gives B, the one for i = 2 has a = 0.5 and gives the
        // middle M of B and C, then C and D move up. The result is A B M C D.
        std::vector<Point2> next;
        for (std::size_t i = 0; i <= ctrl.size(); ++i) {
            if (i + p <= span) next.push_back(ctrl[i]);
            else if (i > span) next.push_back(ctrl[i - 1]);
            else {
                // With ascending knots and knots[k - 1] below u, knots[i] lies below u and knots[i
                // + p] is at least u, so the divisor is positive.
                const double a = (u - knots[i]) / (knots[i + p] - knots[i]);
                next.push_back({(1 - a) * ctrl[i - 1].first + a * ctrl[i].first, (1 - a) * ctrl[i - 1].second + a * ctrl[i].second});
            }
        }
        ctrl = std::move(next);
        knots.insert(knots.begin() + static_cast<std::ptrdiff_t>(k), u);
    }
    std::vector<std::vector<Point2>> spans;
    // Neighbouring spans share a control point, hence steps of p but p + 1 points each. A B M C D
    // of degree 2 splits into A B M and M C D.
    for (std::size_t j = 0; j + p < ctrl.size(); j += p) spans.emplace_back(ctrl.begin() + static_cast<std::ptrdiff_t>(j),
                                                                           ctrl.begin() + static_cast<std::ptrdiff_t>(j + p + 1));
    return spans;
}

std::string svgPoints(const std::vector<Point2>& points) {
    std::string out;
    for (const Point2& p : points) out += (out.empty() ? "" : " ") + svgPoint(p);
    return out;
}

// One entity as an SVG element: circles and full ellipses as such, straight
// polylines as polygon or polyline, arcs as one arc command, splines of
// degree 2 and 3 as Bezier curves (others as fine polylines).
std::string svgElement(const ShopEntity& e, double tol) {
    using T = ShopEntity::Type;
    // Collects path data for the cases that break; they share the path element at the end. The
    // others return a complete element of their own.
    std::ostringstream d;
    switch (e.type) {
        case T::Line: d << "M" << svgPoint(e.points[0]) << " L" << svgPoint(e.points[1]); break;
        case T::Circle:
            return "<circle cx=\"" + svgNumber(e.center.first) + "\" cy=\"" + svgNumber(e.center.second) + "\" r=\"" +
                   svgNumber(e.radius) + "\"/>";
        // A circular arc is an ellipse with its major axis along x and ratio 1. Degrees become
        // radians here, and svgArc needs the end above the start.
        case T::Arc: svgArc(d, e.center, {e.radius, 0}, 1, e.startAngle * kPi / 180, e.endAngle * kPi / 180); break;
        case T::Ellipse:
            // The small allowance catches full turns whose parameters were rounded; svgArc could
            // not draw them.
            if (e.endParam - e.startParam >= 2 * kPi - 1e-12) {
                const double rx = std::hypot(e.majorAxis.first, e.majorAxis.second);
                return "<ellipse cx=\"" + svgNumber(e.center.first) + "\" cy=\"" + svgNumber(e.center.second) + "\" rx=\"" +
                       svgNumber(rx) + "\" ry=\"" + svgNumber(rx * e.ratio) + "\" transform=\"rotate(" +
                       svgNumber(std::atan2(e.majorAxis.second, e.majorAxis.first) * 180 / kPi) + " " +
                       svgPoint(e.center) + ")\"/>";
            }
            svgArc(d, e.center, e.majorAxis, e.ratio, e.startParam, e.endParam);
            break;
        case T::LwPolyline:
        case T::Polyline: {
            // Also true for an empty list, so polylines without bulges take this way.
            if (std::all_of(e.bulges.begin(), e.bulges.end(), [](double b) { return b == 0; }))
                return std::string(e.closed ? "<polygon" : "<polyline") + " points=\"" + svgPoints(e.points) + "\"/>";
            d << "M" << svgPoint(e.points[0]) << " ";
            const std::size_t n = e.points.size();
            // A closed polyline has one segment more, from the last point back to the first, which
            // the modulo below reaches: four points give four segments closed and three open.
            for (std::size_t i = 0; i + (e.closed ? 0 : 1) < n; ++i) {
                const Point2 b = e.points[(i + 1) % n];
                const double bulge = i < e.bulges.size() ? e.bulges[i] : 0.0;
                if (bulge == 0) {
                    d << "L" << svgPoint(b) << " ";
                    continue;
                }
                const Point2 a = e.points[i];
                // The bulge is the tangent of a quarter of the arc's angle, and the radius is half
                // the chord over the sine of half the angle. A bulge of 1 over a chord of 10 gives
                // half a turn and radius 5.
                const double theta = 4 * std::atan(bulge);
                const double r = std::hypot(b.first - a.first, b.second - a.second) / 2 / std::sin(std::fabs(theta) / 2);
                // The larger arc is needed once the bulge exceeds 1 in size; its sign gives the
                // direction, positive being counter-clockwise.
                d << "A" << svgNumber(r) << "," << svgNumber(r) << " 0 " << (std::fabs(theta) > kPi ? 1 : 0) << ","
                  << (bulge > 0 ? 1 : 0) << " " << svgPoint(b) << " ";
            }
            // The last segment has already returned to the start; Z makes the ends a proper joint.
            if (e.closed) d << "Z";
            break;
        }
        case T::Spline: {
            const std::vector<std::vector<Point2>> spans = bezierSpans(e);
            if (!spans.empty()) {
                // One move is enough: each span starts where the one before it ended, so its first
                // point is left out below.
                d << "M" << svgPoint(spans.front().front());
                for (const auto& span : spans) {
                    d << (span.size() == 4 ? " C" : " Q");
                    for (std::size_t i = 1; i < span.size(); ++i) d << (i > 1 ? " " : "") << svgPoint(span[i]);
                }
                break;
            }
            std::vector<Point2> points;
            for (const io::Piece& piece : io::piecesOf(e)) {
                io::flattenPiece(piece, tol, 0, points);
                points.push_back(piece.end());
            }
            return "<polyline points=\"" + svgPoints(points) + "\"/>";
        }
    }
    return "<path d=\"" + d.str() + "\"/>";
}

using core::xmlEscaped;

}  // namespace

// One DxfOut serves the whole file, so handles stay unique across its sections. The tables must
// define the layers and block records that the blocks and entities name.
std::string nestDxf(const ShopJob& job, const NestSolution& solution, const ShopLayoutOptions& options) {
    const Layout layout = layOut(job, solution, options);
    DxfOut out;
    out.pair(0, "SECTION");
    out.pair(2, "HEADER");
    out.pair(9, "$ACADVER");
    out.pair(1, "AC1015");
    out.pair(9, "$HANDSEED");
    // The seed has to lie above all handles in use. It is written before any are drawn, so a fixed
    // high value stands here instead of the final count.
    out.pair(5, "FFFFFF");
    out.pair(9, "$INSUNITS");
    out.integer(70, insunitsOf(job.units));
    out.pair(9, "$MEASUREMENT");
    // 0 selects imperial and 1 metric defaults, in step with insunitsOf.
    out.integer(70, job.units == "in" || job.units == "ft" ? 0 : 1);
    out.pair(9, "$EXTMIN");
    out.point(10, {0, 0});
    out.pair(9, "$EXTMAX");
    out.point(10, {layout.width, layout.height});
    out.pair(0, "ENDSEC");
    writeTables(out);
    writeBlocks(out);
    out.pair(0, "SECTION");
    out.pair(2, "ENTITIES");
    for (const Frame& f : layout.frames) writeRectangle(out, f);
    for (const Placed& p : layout.placed) {
        for (const ShopEntity& e : p.entities) writeEntity(out, e);
        writeLabel(out, p, job.parts[p.part].name);
    }
    out.pair(0, "ENDSEC");
    out.pair(0, "SECTION");
    out.pair(2, "OBJECTS");
    // The root dictionary, left empty; owner 0 means that nothing stands above it.
    out.pair(0, "DICTIONARY");
    out.pair(5, "C");
    out.pair(330, "0");
    out.pair(100, "AcDbDictionary");
    out.integer(281, 1);
    out.pair(0, "ENDSEC");
    out.pair(0, "EOF");
    return out.text();
}

std::string nestCutSvg(const ShopJob& job, const NestSolution& solution, const ShopLayoutOptions& options) {
    const Layout layout = layOut(job, solution, options);
    // An empty layout would give a viewBox of size zero, which turns off drawing, hence the tiny
    // minimum.
    const double w = std::max(layout.width, 1e-9), h = std::max(layout.height, 1e-9);
    const double tol = job.chordTolerance / kSvgSplineFiner;
    std::ostringstream out;
    // SVG counts y downwards, so the outer group flips it and the viewBox starts at -h. With h =
    // 1000, a point at y = 1000 lands on -1000, the top edge. One viewBox unit is one job unit,
    // and the stroke scales with the total width.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << svgNumber(w) << job.units << "\" height=\""
        << svgNumber(h) << job.units << "\" viewBox=\"0 " << svgNumber(-h) << " " << svgNumber(w) << " " << svgNumber(h)
        << "\">\n"
        << "<g transform=\"scale(1,-1)\" fill=\"none\" stroke=\"black\" stroke-width=\"" << svgNumber(w / 2000) << "\">\n"
        << "<g id=\"sheets\" stroke=\"red\">\n";
    for (const Frame& f : layout.frames)
        out << "<rect x=\"" << svgNumber(f.x) << "\" y=\"0\" width=\"" << svgNumber(f.width) << "\" height=\""
            << svgNumber(f.height) << "\"/>\n";
    out << "</g>\n";
    for (const Placed& p : layout.placed) {
        // The id is built from the placement number and so differs between copies of a part. The
        // name is free text and has to be escaped to stand in an attribute.
        out << "<g id=\"part-" << p.number << "\" data-part=\"" << xmlEscaped(job.parts[p.part].name) << "\">\n";
        for (const ShopEntity& e : p.entities) out << svgElement(e, tol) << "\n";
        out << "</g>\n";
    }
    out << "</g>\n</svg>\n";
    return out.str();
}

}  // namespace ZEL
