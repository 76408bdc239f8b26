// The SVG reader: the XML parsed by tinyxml2 (Debian libtinyxml2-dev), which
// keeps each element's line for messages; shapes and path data (every
// command, arcs and curves) turned into drawn entities, the transforms of
// every level and the document's units applied, y turned up as drawings
// have it. Arcs become arcs (ellipses where a transform stretches them),
// Bézier curves splines.
#include <zel/Shop.h>

#include "io/Drawing.h"

#ifdef ZEL_IO_SVG

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <tinyxml2.h>

#include "io/Curves.h"

namespace ZEL {
namespace {

using io::Affine;
using io::fail;

// Converts between the degrees SVG writes and the radians the maths library takes.
constexpr double kPi = 3.14159265358979323846;
// CSS fixes the pixel at 1/96 inch, about 0.2646 mm.
constexpr double kMillimetresPerPixel = 25.4 / 96;

// The element's local name, any namespace prefix dropped.
std::string nameOf(const tinyxml2::XMLElement& e) {
    // "svg:path" and "path" both give "path", so documents with a prefixed namespace read the
    // same.
    const std::string name = e.Name();
    const auto colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Holds one document's reading: walk goes down the tree with the transform so far, shape turns
// each element into entities, and add maps and stores them. The lists grow and are not cleared, so
// a Reader serves for one read.
class Reader {
public:
    Reader(std::string file, const ShopReadOptions& options) : m_file(std::move(file)), m_options(options) {}

    std::vector<ShopEntity> read(const std::string& text);
    // Filled while read runs, and the reference lives only as long as the reader.
    const std::map<std::string, std::size_t>& ignored() const { return m_ignored; }

private:
    // Adds the element's line to the message. It does not return, so callers go on as if the
    // tested condition held.
    [[noreturn]] void failAt(const tinyxml2::XMLElement& e, const std::string& what) const {
        fail(m_file, static_cast<std::size_t>(e.GetLineNum()), what);
    }
    double attribute(const tinyxml2::XMLElement& e, const char* name, double fallback) const;
    Affine transformOf(const tinyxml2::XMLElement& e) const;
    Affine viewportOf(const tinyxml2::XMLElement& root) const;
    double lengthInMillimetres(const tinyxml2::XMLElement& e, const char* name) const;
    void walk(const tinyxml2::XMLElement& e, const Affine& m, int depth, const std::string& group);
    void shape(const tinyxml2::XMLElement& e, const std::string& name, const Affine& m);
    std::string m_group;  // id of the nearest element with one, the entities' layer
    void path(const tinyxml2::XMLElement& e, const Affine& m);
    void add(ShopEntity e, const tinyxml2::XMLElement& at, const Affine& m);
    void line(Point2 a, Point2 b, const tinyxml2::XMLElement& at, const Affine& m);
    void arc(Point2 from, double rx, double ry, double degrees, bool large, bool sweep, Point2 to,
             const tinyxml2::XMLElement& at, const Affine& m);
    void bezier(const std::vector<Point2>& points, const tinyxml2::XMLElement& at, const Affine& m);

    std::string m_file;
    ShopReadOptions m_options;
    // Already in the job's unit with y up, since add maps each entity before storing it.
    std::vector<ShopEntity> m_entities;
    // Elements that shape has no drawing for, counted by tag, such as "<text>".
    std::map<std::string, std::size_t> m_ignored;
};

// Numbers as SVG writes them: "1.5.5" is 1.5 then .5, "-1-2" two numbers;
// separators are white space and commas.
class Numbers {
public:
    // A cursor over text it does not own; the attribute string must outlive it.
    explicit Numbers(const char* text) : m_at(text) {}
    void skip() {
        while (*m_at && (std::isspace(static_cast<unsigned char>(*m_at)) || *m_at == ',')) ++m_at;
    }
    // Looks at one character only, so a lone "-" passes here and is refused by number.
    bool atNumber() {
        skip();
        return *m_at && (std::isdigit(static_cast<unsigned char>(*m_at)) || *m_at == '-' || *m_at == '+' || *m_at == '.');
    }
    // Reads one number and moves past it. On failure the cursor stays at the offending text, so it
    // can be quoted in a message.
    bool number(double& v) {
        if (!atNumber()) return false;
        char* end = nullptr;
        errno = 0;
        v = std::strtod(m_at, &end);
        if (end == m_at) return false;
        // strtod reports ERANGE for results too small as well as too large; the size test tells
        // them apart, so "1e-999" is accepted and "1e999" is marked. The mark stays set, which
        // lets callers check once after several numbers.
        m_overflow = m_overflow || (errno == ERANGE && std::fabs(v) > 1.0) || !std::isfinite(v);
        m_at = end;
        return true;
    }
    // An arc's flag: one digit 0 or 1, no separator needed after it.
    bool flag(bool& f) {
        // In "0110,5" two calls take 0 and 1 and leave "10,5" for the end point; number would
        // swallow 0110 whole.
        skip();
        if (*m_at != '0' && *m_at != '1') return false;
        f = *m_at++ == '1';
        return true;
    }
    // Gives '\0' without moving when no letter stands here, which path takes as a fault.
    char command() {
        skip();
        return *m_at && std::isalpha(static_cast<unsigned char>(*m_at)) ? *m_at++ : '\0';
    }
    bool done() {
        skip();
        return *m_at == '\0';
    }
    bool overflowed() const { return m_overflow; }
    // The raw position, for quoting in messages and for handing the text from one cursor to
    // another in transformOf.
    const char* at() const { return m_at; }

private:
    const char* m_at;
    bool m_overflow = false;
};

// A missing attribute gives the fallback, while one that is present but not a number is a fault.
// Quoted text is cut to 40 characters to keep messages short.
double Reader::attribute(const tinyxml2::XMLElement& e, const char* name, double fallback) const {
    const char* text = e.Attribute(name);
    if (!text) return fallback;
    Numbers n(text);
    double v = 0;
    if (!n.number(v)) failAt(e, std::string("the attribute ") + name + " is not a number: \"" + std::string(text).substr(0, 40) + "\"");
    if (n.overflowed()) failAt(e, std::string("the attribute ") + name + " overflows a double");
    return v;
}

// Returns 0 for a missing attribute. A given length must be positive, so 0 can only mean "not
// given", and viewportOf tests it that way.
double Reader::lengthInMillimetres(const tinyxml2::XMLElement& e, const char* name) const {
    const char* text = e.Attribute(name);
    if (!text) return 0;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || errno == ERANGE || !std::isfinite(v) || !(v > 0))
        failAt(e, std::string("the ") + name + " \"" + std::string(text).substr(0, 40) + "\" is not a positive length");
    // What follows the number is the unit; trailing white space is dropped so that "10mm " is
    // still found in the table.
    std::string unit(end);
    while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back()))) unit.pop_back();
    // No unit means pixels. "2in" gives 50.8 mm, "96px" gives 25.4 mm; a percentage is not in the
    // table and is refused.
    static const std::map<std::string, double> kUnits = {{"", kMillimetresPerPixel}, {"px", kMillimetresPerPixel},
                                                         {"mm", 1.0}, {"cm", 10.0}, {"in", 25.4},
                                                         {"pt", 25.4 / 72}, {"pc", 25.4 / 6}};
    const auto it = kUnits.find(unit);
    if (it == kUnits.end()) failAt(e, std::string("the ") + name + " \"" + text + "\" has a unit zel does not read (mm, cm, in, px, pt, pc)");
    return v * it->second;
}

// User units to millimetres, y turned up: the viewBox mapped onto width x
// height (scaled per axis), or 96 user units to the inch, or the unit the
// user states.
Affine Reader::viewportOf(const tinyxml2::XMLElement& root) const {
    const double width = lengthInMillimetres(root, "width"), height = lengthInMillimetres(root, "height");
    double vb[4] = {0, 0, 0, 0};
    const char* box = root.Attribute("viewBox");
    // The four numbers are least x, least y, width and height. Width and height must be positive
    // because they are divided by below.
    if (box) {
        Numbers n(box);
        for (double& v : vb)
            if (!n.number(v)) failAt(root, "the viewBox is not four numbers");
        if (n.overflowed() || !(vb[2] > 0) || !(vb[3] > 0)) failAt(root, "the viewBox has no positive width and height");
    }
    // These factors, millimetres per user unit, hold unless one of the cases below replaces them.
    double sx = kMillimetresPerPixel, sy = kMillimetresPerPixel;
    // A unit stated by the user comes before the document's own size, so it also settles drawings
    // whose width or height is wrong for the cutting.
    if (!m_options.drawingUnits.empty()) {
        sx = sy = shopUnitInMillimetres(m_options.drawingUnits, "drawing units");
    } else if (box && (width > 0 || height > 0)) {
        // Width 200mm with viewBox "0 0 100 50" and no height gives sx = 2, and sy takes the same.
        // With only the height given, both scales come from it.
        sx = width > 0 ? width / vb[2] : height / vb[3];
        sy = height > 0 ? height / vb[3] : sx;
    }
    // The drawing's lower edge in user units, which lands on y = 0. With viewBox "0 0 100 50" and
    // scale 2, the point (10, 50) goes to (20, 0) and (10, 0) to (20, 100). With neither viewBox
    // nor height, y only changes its sign.
    const double flipAt = box ? vb[1] + vb[3] : (height > 0 ? height / sy : 0.0);
    // x' = sx (x - vb0), y' = sy (flipAt - y)
    return Affine{sx, 0, 0, -sy, -sx * vb[0], sy * flipAt};
}

Affine Reader::transformOf(const tinyxml2::XMLElement& e) const {
    Affine m;
    const char* text = e.Attribute("transform");
    if (!text) return m;
    Numbers n(text);
    // Each turn reads one name and its bracketed numbers, then goes on behind the closing bracket.
    while (!n.done()) {
        std::string name;
        const char* p = n.at();
        while (*p && std::isalpha(static_cast<unsigned char>(*p))) name += *p++;
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (name.empty() || *p != '(') failAt(e, "the transform \"" + std::string(text).substr(0, 60) + "\" is not a transform list");
        // A second cursor reads the arguments, so its overflow mark concerns this step alone and
        // is checked before n is replaced.
        Numbers args(p + 1);
        std::vector<double> v;
        double x = 0;
        while (args.number(x)) v.push_back(x);
        args.skip();
        if (*args.at() != ')' || args.overflowed()) failAt(e, "the transform \"" + std::string(text).substr(0, 60) + "\" is not a transform list");
        Affine step;
        const std::size_t k = v.size();
        // SVG lists a matrix column by column, while Affine takes it by rows, so the second and
        // third numbers change places.
        if (name == "matrix" && k == 6) step = {v[0], v[2], v[1], v[3], v[4], v[5]};
        else if (name == "translate" && (k == 1 || k == 2)) step = Affine::move(v[0], k == 2 ? v[1] : 0);
        else if (name == "scale" && (k == 1 || k == 2)) step = Affine::scale(v[0], k == 2 ? v[1] : v[0]);
        else if (name == "rotate" && k == 1) step = Affine::turn(v[0]);
        else if (name == "rotate" && k == 3)
            step = Affine::move(v[1], v[2]).after(Affine::turn(v[0]).after(Affine::move(-v[1], -v[2])));
        else if (name == "skewX" && k == 1) step = {1, std::tan(v[0] * kPi / 180), 0, 1, 0, 0};
        else if (name == "skewY" && k == 1) step = {1, 0, std::tan(v[0] * kPi / 180), 1, 0, 0};
        else failAt(e, "the transform " + name + " with " + std::to_string(k) + " numbers is not one SVG knows");
        // The new step is applied to points before those already collected, so the last transform
        // in the list acts first: "translate(10) scale(2)" takes x = 1 to 2 and then to 12.
        m = m.after(step);
        n = Numbers(args.at() + 1);
    }
    return m;
}

// The way into the entity list for every shape. The entity comes in the coordinates m maps from;
// its line and layer are set here, an own id winning over the group's.
void Reader::add(ShopEntity e, const tinyxml2::XMLElement& at, const Affine& m) {
    e.line = static_cast<std::size_t>(at.GetLineNum());
    e.layer = at.Attribute("id") ? at.Attribute("id") : m_group;
    io::mapEntity(e, m);
    m_entities.push_back(std::move(e));
    // Checked as entities arrive, so a drawing with too many stops at the first one over the
    // limit.
    if (m_entities.size() > kShopMaxEntities) failAt(at, "more than " + std::to_string(kShopMaxEntities) + " entities");
}

void Reader::line(Point2 a, Point2 b, const tinyxml2::XMLElement& at, const Affine& m) {
    // A line without length is dropped, so closing a path that is already back at its start adds
    // nothing.
    if (a == b) return;
    ShopEntity e;
    e.type = ShopEntity::Type::Line;
    e.points = {a, b};
    add(std::move(e), at, m);
}

// An SVG arc from its ends to its centre (the SVG recommendation's
// conversion), drawn as an arc of the unit circle mapped onto the ellipse:
// the affine map makes it an ellipse where it is not a circle.
void Reader::arc(Point2 from, double rx, double ry, double degrees, bool large, bool sweep, Point2 to,
                 const tinyxml2::XMLElement& at, const Affine& m) {
    // SVG ignores the sign of the radii, draws nothing between equal ends, and draws a straight
    // line for a zero radius. These cases also keep the divisions below from meeting a zero.
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (from == to) return;
    if (rx == 0 || ry == 0) return line(from, to, at, m);
    const double phi = degrees * kPi / 180, c = std::cos(phi), s = std::sin(phi);
    // Half the chord, turned into the ellipse's own axes, where the centre is found before it is
    // turned back.
    const double dx = (from.first - to.first) / 2, dy = (from.second - to.second) / 2;
    const double x1 = c * dx + s * dy, y1 = -s * dx + c * dy;
    // Above 1 the radii are too short to reach both ends, and they grow just enough. Radii of 1
    // between (0, 0) and (4, 0) give lambda = 4 and become 2, with the centre midway at (2, 0).
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Two ellipses pass through both ends, and the flags choose the centre by the sign. When the
    // radii only just reach, rounding can make the quotient slightly negative; fmax keeps the
    // square root valid.
    const double coef = (large != sweep ? 1 : -1) * std::sqrt(std::fmax(0.0, num / den));
    const double cx1 = coef * rx * y1 / ry, cy1 = -coef * ry * x1 / rx;
    const Point2 centre{c * cx1 - s * cy1 + (from.first + to.first) / 2, s * cx1 + c * cy1 + (from.second + to.second) / 2};
    const double start = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    // The difference of two angles may go the wrong way round; a full turn is added or taken off
    // to suit the sweep flag. From 170 to -170 degrees the raw span is -340, and with sweep set it
    // becomes 20.
    double span = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - start;
    if (sweep && span < 0) span += 2 * kPi;
    if (!sweep && span > 0) span -= 2 * kPi;
    ShopEntity e;
    e.type = ShopEntity::Type::Arc;
    e.radius = 1;
    // The entity's angles are written rising, so a falling span starts from its far end: start 90
    // and span -90 become 0 to 90. The direction is lost, which does no harm, as chain walks paths
    // either way.
    const double a0 = span > 0 ? start : start + span;
    e.startAngle = a0 * 180 / kPi;
    e.endAngle = (a0 + std::fabs(span)) * 180 / kPi;
    // Scaled first, then turned, then moved to the centre; the element's transform comes after all
    // of these.
    const Affine onto = Affine::move(centre.first, centre.second).after(Affine::turn(degrees).after(Affine::scale(rx, ry)));
    add(std::move(e), at, m.after(onto));
}

// A Bézier curve of 3 or 4 points as the spline of one span.
void Reader::bezier(const std::vector<Point2>& points, const tinyxml2::XMLElement& at, const Affine& m) {
    ShopEntity e;
    e.type = ShopEntity::Type::Spline;
    e.degree = static_cast<int>(points.size()) - 1;
    e.points = points;
    // As many zeros as points, then as many ones: a cubic gets 0 0 0 0 1 1 1 1. Such knots make
    // the spline equal to the Bézier curve and have it begin and end at the outer points.
    e.knots.assign(points.size(), 0.0);
    e.knots.resize(2 * points.size(), 1.0);
    // Dropped only when all points coincide; a loop whose two ends meet still has a shape and is
    // kept.
    bool flat = true;
    for (const Point2& p : points) flat = flat && p == points.front();
    if (!flat) add(std::move(e), at, m);
}

// Walks the path data one segment per turn, carrying the current point, the subpath's start and
// the last control point from one to the next. Data that cannot be read throws, so no half-read
// path is used.
void Reader::path(const tinyxml2::XMLElement& e, const Affine& m) {
    const char* d = e.Attribute("d");
    if (!d) return;
    Numbers n(d);
    Point2 at{0, 0}, start{0, 0}, control{0, 0};
    char previous = '\0', command = '\0';
    auto bad = [&](const std::string& what) { failAt(e, "the path data " + what + " near \"" + std::string(n.at()).substr(0, 20) + "\""); };
    // Relative coordinates count from at, so at must not change until all points of a segment are
    // read.
    auto point = [&](bool relative) {
        Point2 p;
        if (!n.number(p.first) || !n.number(p.second)) bad("lacks a coordinate");
        if (relative) p = {p.first + at.first, p.second + at.second};
        return p;
    };
    while (!n.done()) {
        // A number where a letter could stand repeats the last command: "L 1 1 2 2" draws two
        // lines.
        if (!n.atNumber()) {
            command = n.command();
            if (!command) bad("has no command");
        } else if (!command) {
            bad(previous ? "has a number without a command" : "starts without a command");
        }
        const bool rel = std::islower(static_cast<unsigned char>(command)) != 0;
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        // The last control point mirrored through the current point: at (10, 0) with control (8,
        // 3) it is (12, -3), which continues the curve smoothly.
        const Point2 reflected{2 * at.first - control.first, 2 * at.second - control.second};
        // A mirrored point is used only after a curve of the same kind; otherwise S and T take the
        // current point as their first control point.
        const bool smoothCubic = previous == 'C' || previous == 'S', smoothQuad = previous == 'Q' || previous == 'T';
        switch (c) {
            case 'M':
                // The point is read before at changes, so a relative move counts from the end of
                // the previous subpath.
                at = start = point(rel);
                command = rel ? 'l' : 'L';  // later pairs are lines
                break;
            case 'L': {
                const Point2 p = point(rel);
                line(at, p, e, m);
                at = p;
                break;
            }
            case 'H':
            case 'V': {
                // One number moves one axis and the other keeps its value: "h5" at (2, 3) draws to
                // (7, 3).
                double v = 0;
                if (!n.number(v)) bad("lacks a coordinate");
                Point2 p = at;
                (c == 'H' ? p.first : p.second) = rel ? (c == 'H' ? at.first : at.second) + v : v;
                line(at, p, e, m);
                at = p;
                break;
            }
            case 'C':
            case 'S': {
                const Point2 c1 = c == 'C' ? point(rel) : (smoothCubic ? reflected : at);
                // Two declarations in this order, since the text gives the control point first. As
                // arguments of one call, the reads could happen in either order.
                const Point2 c2 = point(rel), p = point(rel);
                bezier({at, c1, c2, p}, e, m);
                control = c2;
                at = p;
                break;
            }
            case 'Q':
            case 'T': {
                const Point2 c1 = c == 'Q' ? point(rel) : (smoothQuad ? reflected : at);
                const Point2 p = point(rel);
                bezier({at, c1, p}, e, m);
                // Kept even when c1 was itself mirrored, so a run of T commands goes on mirroring
                // from one to the next.
                control = c1;
                at = p;
                break;
            }
            case 'A': {
                double rx = 0, ry = 0, rotation = 0;
                bool large = false, sweep = false;
                // The flags need their own reader because they may stand without separators; the
                // order of the tests is the order in the text.
                if (!n.number(rx) || !n.number(ry) || !n.number(rotation) || !n.flag(large) || !n.flag(sweep))
                    bad("has an arc without its radii, rotation and flags");
                const Point2 p = point(rel);
                arc(at, rx, ry, rotation, large, sweep, p, e, m);
                at = p;
                break;
            }
            case 'Z':
                // Draws the closing side unless the path is already back, then continues from the
                // start, where a following subpath begins if no M precedes it.
                line(at, start, e, m);
                at = start;
                command = '\0';  // Z takes no numbers: one after it is a fault
                break;
            default: bad(std::string("has the unknown command ") + command);
        }
        if (n.overflowed()) failAt(e, "the path data has a number that overflows a double");
        // Stored in upper case, so the tests for smooth curves see relative and absolute commands
        // alike.
        previous = c;
        if (c != 'C' && c != 'S' && c != 'Q' && c != 'T') control = at;
    }
}

void Reader::shape(const tinyxml2::XMLElement& e, const std::string& name, const Affine& m) {
    using T = ShopEntity::Type;
    if (name == "path") return path(e, m);
    if (name == "line")
        return line({attribute(e, "x1", 0), attribute(e, "y1", 0)}, {attribute(e, "x2", 0), attribute(e, "y2", 0)}, e, m);
    if (name == "polygon" || name == "polyline") {
        // Polygon and polyline differ only in closed. The bulges run parallel to the points, one
        // zero for each, as all sides are straight.
        ShopEntity p;
        p.type = T::LwPolyline;
        p.closed = name == "polygon";
        Numbers n(e.Attribute("points") ? e.Attribute("points") : "");
        Point2 q;
        while (n.number(q.first)) {
            if (!n.number(q.second)) failAt(e, "the points have an odd count of numbers");
            p.points.push_back(q);
            p.bulges.push_back(0);
        }
        // The loop above stops at the first thing that is no number; text left over there is a
        // fault, not the end of the list.
        if (!n.done() || n.overflowed()) failAt(e, "the points are not numbers");
        if (p.points.size() >= 2) add(std::move(p), e, m);
        return;
    }
    if (name == "circle" || name == "ellipse") {
        const double rx = attribute(e, name == "circle" ? "r" : "rx", 0), ry = name == "circle" ? rx : attribute(e, "ry", 0);
        if (!(rx > 0) || !(ry > 0)) return;  // not rendered
        ShopEntity c;
        c.type = T::Circle;
        // A unit circle is stretched to the radii and moved to the centre by the map, so circles
        // and ellipses take the same way.
        c.radius = 1;
        add(std::move(c), e, m.after(Affine::move(attribute(e, "cx", 0), attribute(e, "cy", 0)).after(Affine::scale(rx, ry))));
        return;
    }
    if (name == "rect") {
        const double x = attribute(e, "x", 0), y = attribute(e, "y", 0), w = attribute(e, "width", 0),
                     h = attribute(e, "height", 0);
        if (!(w > 0) || !(h > 0)) return;
        // -1 marks a missing radius, which takes the other's value; with both missing the clamp
        // makes them 0. A 10 by 4 rectangle with rx = 3 gets ry = 3, cut to half the height, 2.
        double rx = attribute(e, "rx", -1), ry = attribute(e, "ry", -1);
        if (rx < 0) rx = ry;
        if (ry < 0) ry = rx;
        rx = std::fmin(std::fmax(rx, 0.0), w / 2);
        ry = std::fmin(std::fmax(ry, 0.0), h / 2);
        // Sharp corners need no arcs, so the rectangle is a single closed polyline and a contour
        // by itself.
        if (rx == 0 || ry == 0) {
            ShopEntity p;
            p.type = T::LwPolyline;
            p.closed = true;
            p.points = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
            p.bulges.assign(4, 0.0);
            add(std::move(p), e, m);
            return;
        }
        // Rounded: four sides and four quarter arcs.
        line({x + rx, y}, {x + w - rx, y}, e, m);
        // Each arc ends where the next side begins, so chain can join the pieces into one contour.
        // Where a radius takes up a whole side, as rx = 5 on a width of 10 at x = 0, line drops
        // that side.
        arc({x + w - rx, y}, rx, ry, 0, false, true, {x + w, y + ry}, e, m);
        line({x + w, y + ry}, {x + w, y + h - ry}, e, m);
        arc({x + w, y + h - ry}, rx, ry, 0, false, true, {x + w - rx, y + h}, e, m);
        line({x + w - rx, y + h}, {x + rx, y + h}, e, m);
        arc({x + rx, y + h}, rx, ry, 0, false, true, {x, y + h - ry}, e, m);
        line({x, y + h - ry}, {x, y + ry}, e, m);
        arc({x, y + ry}, rx, ry, 0, false, true, {x + rx, y}, e, m);
        return;
    }
    // An element not drawn here is counted rather than refused, and the count ends up in the job's
    // summary.
    ++m_ignored["<" + name + ">"];
}

void Reader::walk(const tinyxml2::XMLElement& e, const Affine& m, int depth, const std::string& group) {
    // Bounds the recursion, so a deeply nested document gives a message instead of using up the
    // stack.
    if (depth > 64) failAt(e, "elements nested deeper than 64");
    for (const tinyxml2::XMLElement* child = e.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = nameOf(*child);
        // The child's own transform acts first and the parents' after it.
        const Affine here = m.after(transformOf(*child));
        const std::string inner = child->Attribute("id") ? child->Attribute("id") : group;
        // Set anew for each child, because walking an earlier sibling's children has changed it.
        // It takes the parent's id, since add looks for the element's own.
        m_group = group;
        if (name == "g" || name == "a" || name == "switch") walk(*child, here, depth + 1, inner);
        else if (name == "svg") walk(*child, here.after(Affine::move(attribute(*child, "x", 0), attribute(*child, "y", 0))), depth + 1, inner);
        else if (name == "defs" || name == "symbol" || name == "clipPath" || name == "mask" || name == "pattern" ||
                 name == "marker" || name == "metadata" || name == "title" || name == "desc" || name == "style")
            continue;  // not drawn where they stand
        else shape(*child, name, here);
    }
}

// Parses the text, sets up the map from user units to the job's unit, walks the tree and checks
// the range of what came out.
std::vector<ShopEntity> Reader::read(const std::string& text) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
        fail(m_file, static_cast<std::size_t>(std::max(doc.ErrorLineNum(), 1)),
             std::string("not SVG: the XML is malformed (") + doc.ErrorName() + ")");
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root || nameOf(*root) != "svg") fail(m_file, root ? static_cast<std::size_t>(root->GetLineNum()) : 1, "not SVG: the root element is not <svg>");
    // Millimetres in one unit of the job, so dividing by it turns millimetres into that unit: 10
    // for "cm" takes 25 mm to 2.5.
    const double job = shopUnitInMillimetres(m_options.units, "units");
    // Read from the right: the root's own transform, then the viewport to millimetres, then the
    // job's unit.
    Affine m = Affine::scale(1 / job, 1 / job).after(viewportOf(*root)).after(transformOf(*root));
    walk(*root, m, 0, root->Attribute("id") ? root->Attribute("id") : "");
    // Checked after mapping, as large numbers may come from the transforms alone. The comparisons
    // are false for NaN, so that is refused as well.
    for (const ShopEntity& e : m_entities) {
        bool finite = true;
        for (const Point2& p : e.points) finite = finite && std::fabs(p.first) <= kNestMaxCoordinate && std::fabs(p.second) <= kNestMaxCoordinate;
        finite = finite && std::fabs(e.center.first) <= kNestMaxCoordinate && std::fabs(e.center.second) <= kNestMaxCoordinate &&
                 std::isfinite(e.radius) && std::isfinite(e.ratio) && std::isfinite(e.startParam) && std::isfinite(e.endParam) &&
                 std::isfinite(e.majorAxis.first) && std::isfinite(e.majorAxis.second);
        if (!finite) fail(m_file, e.line, "the element reaches beyond +-1e9 (in the job's unit, transforms applied)");
    }
    return m_entities;
}

}  // namespace

// The pointer for the counts may be null, and it is written only when reading succeeds.
std::vector<ShopEntity> readSvgEntities(const std::string& text, const std::string& file, const ShopReadOptions& options,
                                        std::map<std::string, std::size_t>* ignored) {
    // Text can reach this function without passing through readFile, so its size is checked here
    // too.
    io::checkSize(text.size(), file);
    Reader reader(file, options);
    std::vector<ShopEntity> entities = reader.read(text);
    // Must follow read, which fills the counts.
    if (ignored) *ignored = reader.ignored();
    return entities;
}

// Reads the entities, then lets drawingOf join them into parts named after the file.
ShopDrawing readSvg(const std::string& text, const std::string& file, const ShopReadOptions& options) {
    std::map<std::string, std::size_t> ignored;
    std::vector<ShopEntity> entities = readSvgEntities(text, file, options, &ignored);
    return io::drawingOf(std::move(entities), std::move(ignored), file, options);
}

}  // namespace ZEL

#else  // built without tinyxml2

namespace ZEL {

// Keeps the same functions in a build without the XML library, so callers link unchanged and the
// user is told why the drawing is refused.
std::vector<ShopEntity> readSvgEntities(const std::string&, const std::string& file, const ShopReadOptions&,
                                        std::map<std::string, std::size_t>*) {
    io::fail(file, 0, "SVG drawings are not read by this build (it was made without tinyxml2, Debian libtinyxml2-dev)");
}

ShopDrawing readSvg(const std::string& text, const std::string& file, const ShopReadOptions& options) {
    // This call throws, so the empty drawing below is not returned to anyone; it only gives the
    // function a return value.
    readSvgEntities(text, file, options, nullptr);
    return {};
}

}  // namespace ZEL

#endif
