// The ASCII DXF reader: group codes and values in pairs of lines, the
// HEADER's $INSUNITS, the BLOCKS and the ENTITIES; blocks expanded through
// their INSERTs into entities in the job's unit.
#include <zel/Shop.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "io/Curves.h"
#include "io/Drawing.h"

namespace ZEL {
namespace {

using io::Affine;
using io::fail;

// The SPLINE degree message spells out "1 to 10" as text, so it has to change together with this
// value.
constexpr int kMaxSplineDegree = 10;
// Caps the children of a POLYLINE, the vertices of an LWPOLYLINE, and the control points and knots
// of a SPLINE; the messages state the million in words.
constexpr std::size_t kMaxVertices = 1000000;

bool within(double v) { return std::isfinite(v) && std::fabs(v) <= kNestMaxCoordinate; }
bool within(Point2 p) { return within(p.first) && within(p.second); }

// Every length and position of the entity finite and within the engine's
// coordinates, so that no later step meets an infinity or a NaN.
bool withinBounds(const ShopEntity& e) {
    // Ratio, angles and parameters are not coordinates, so they need only be finite. Knots and
    // weights are left out here because number() has already refused non-finite values when they
    // were read.
    bool ok = within(e.center) && within(e.radius) && within(e.majorAxis) && std::isfinite(e.ratio) &&
              std::isfinite(e.startAngle) && std::isfinite(e.endAngle) && std::isfinite(e.startParam) &&
              std::isfinite(e.endParam);
    for (const Point2& p : e.points) ok = ok && within(p);
    for (double b : e.bulges) ok = ok && std::isfinite(b);
    return ok;
}

// One code and value pair. The line is that of the code, and the value stands one line below,
// which is why number() and integer() report line + 1.
struct Group {
    int code = 0;
    std::string value;
    std::size_t line = 0;
};

// One entity as read: its type, its line and its groups.
struct Record {
    std::string type;
    std::size_t line = 0;
    std::vector<Group> groups;
    // An INSERT's ATTRIB records land here too, but expand() does not look at them, and convert()
    // skips children that are not VERTEX.
    std::vector<Record> children;  // VERTEX of a POLYLINE
};

// Removing the carriage return as well lets files with CRLF line ends compare equal to plain
// keywords. A blank string gives an empty one.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Works in two passes: the constructor splits the whole text into groups, then read() walks them
// once, storing blocks and entities as records, and expands the records only after the last
// section. The cursor is never rewound, so a Reader serves a single read(); a second would find no
// ENTITIES.
class Reader {
public:
    Reader(const std::string& text, std::string file) : m_file(std::move(file)) { split(text); }

    std::vector<ShopEntity> read(const ShopReadOptions& options);
    const std::map<std::string, std::size_t>& ignored() const { return m_ignored; }

private:
    void split(const std::string& text);
    [[noreturn]] void failAt(std::size_t line, const std::string& what) const { fail(m_file, line, what); }
    double number(const Group& g) const;
    long integer(const Group& g) const;
    Record record();
    void readHeader();
    void readBlocks();
    void readEntities(std::vector<Record>& into);
    void expand(const std::vector<Record>& records, const Affine& m, int depth, std::vector<std::string>& stack,
                std::vector<ShopEntity>& out);
    bool convert(const Record& r, ShopEntity& e);
    Affine planeOf(const Record& r) const;

    std::string m_file;
    std::vector<Group> m_groups;
    // Index of the next group to consume, shared by the section readers. Each leaves it on the
    // group that ended its loop, so the caller can tell a proper end from exhausted input.
    std::size_t m_at = 0;
    long m_insunits = 0;
    std::size_t m_insunitsLine = 0;
    // The base is the point of the block that lands on the insertion point; expand() subtracts it
    // before scaling.
    struct Block {
        Point2 base{0, 0};
        std::vector<Record> records;
    };
    std::map<std::string, Block> m_blocks;
    // Kept unexpanded until the file has been walked, so an INSERT may name a block whose section
    // comes later.
    std::vector<Record> m_entities;
    std::map<std::string, std::size_t> m_ignored;
    // Runs on through the whole recursion and is not reset per block, which makes it a limit on
    // the total work.
    std::size_t m_expanded = 0;
};

// The binary signature is tested first, as a prefix only; otherwise such a file would be reported
// as having a bad group code.
void Reader::split(const std::string& text) {
    if (text.rfind("AutoCAD Binary DXF", 0) == 0) fail(m_file, 1, "binary DXF is not read; save the drawing as ASCII DXF");
    std::size_t pos = 0, line = 1;
    // Hands out one line without its newline. A newline at the very end of the text does not
    // produce a further empty line.
    auto next = [&](std::string& out) {
        if (pos >= text.size()) return false;
        const std::size_t end = text.find('\n', pos);
        out = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        return true;
    };
    std::string code, value;
    while (next(code)) {
        const std::size_t codeLine = line;
        const std::string c = trimmed(code);
        // A blank line is tolerated only as the last one; anywhere else in a code position it
        // falls through to the error below, since skipping it would put codes and values out of
        // step.
        if (c.empty() && pos >= text.size()) break;  // a final empty line
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(c.c_str(), &end, 10);
        // The end pointer refuses trailing characters such as "10x", and the range is that of a
        // signed 16-bit code, so the later cast to int cannot lose anything.
        if (c.empty() || *end != '\0' || errno == ERANGE || v < -32768 || v > 32767) {
            const std::string shown = c.substr(0, 40);
            // With no group stored yet the very first line is at fault, which suggests another
            // kind of file rather than a damaged DXF.
            failAt(codeLine, m_groups.empty() ? "not a DXF file (a group code was expected, found \"" + shown + "\")"
                                              : "a group code was expected, found \"" + shown + "\"");
        }
        if (!next(value)) failAt(codeLine, "the file ends after a group code (truncated?)");
        line += 2;
        const int groupCode = static_cast<int>(v);
        m_groups.push_back({groupCode, groupCode == 1 ? value : trimmed(value), codeLine});
        if (!value.empty() && value.back() == '\r') m_groups.back().value = trimmed(m_groups.back().value);
    }
}

// strtod sets ERANGE for underflow as well as overflow, so the size of the result tells them
// apart: 1e999 is refused, while 1e-999 passes as a value near zero. The finite test is still
// needed because strtod accepts the words "inf" and "nan" without an error.
double Reader::number(const Group& g) const {
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(g.value.c_str(), &end);
    if (g.value.empty() || *end != '\0') failAt(g.line + 1, "\"" + g.value.substr(0, 40) + "\" is not a number");
    if (errno == ERANGE && std::fabs(v) > 1.0) failAt(g.line + 1, "the number " + g.value.substr(0, 40) + " overflows a double");
    if (!std::isfinite(v)) failAt(g.line + 1, "the number " + g.value.substr(0, 40) + " is not finite");
    return v;
}

long Reader::integer(const Group& g) const {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(g.value.c_str(), &end, 10);
    if (g.value.empty() || *end != '\0') failAt(g.line + 1, "\"" + g.value.substr(0, 40) + "\" is not a whole number");
    // Where long has 32 bits ERANGE catches the overflow; where it has 64 the explicit bounds do,
    // so the same files are refused on both.
    if (errno == ERANGE || v < -2147483648L || v > 2147483647L)
        failAt(g.line + 1, "the number " + g.value.substr(0, 40) + " overflows a 32-bit integer");
    return v;
}

// Expects the cursor on a group of code 0 and stops at the next one or at the end. Callers rely on
// this when they test only the value of the following group.
Record Reader::record() {
    Record r;
    r.type = m_groups[m_at].value;
    r.line = m_groups[m_at].line;
    ++m_at;
    while (m_at < m_groups.size() && m_groups[m_at].code != 0) r.groups.push_back(m_groups[m_at++]);
    return r;
}

void Reader::readHeader() {
    // ENDSEC is left unconsumed for read() to step over.
    while (m_at < m_groups.size() && !(m_groups[m_at].code == 0 && m_groups[m_at].value == "ENDSEC")) {
        const Group& g = m_groups[m_at++];
        // A header variable is a pair of groups, its name under code 9 and its value in the next
        // group. The value is only peeked at here; the loop then passes over it.
        if (g.code == 9 && g.value == "$INSUNITS" && m_at < m_groups.size() && m_groups[m_at].code == 70) {
            m_insunits = integer(m_groups[m_at]);
            m_insunitsLine = m_groups[m_at].line;
        }
    }
}

// Entities up to ENDSEC or ENDBLK; a POLYLINE takes the VERTEX records up
// to its SEQEND, an INSERT its ATTRIBs.
void Reader::readEntities(std::vector<Record>& into) {
    // Running out of groups just ends the loop; read() or readBlocks() then reports the missing
    // end, naming the section or block.
    while (m_at < m_groups.size()) {
        // The reference stays valid while records are consumed, because m_groups no longer grows
        // after split().
        const Group& g = m_groups[m_at];
        if (g.code != 0) failAt(g.line, "an entity was expected (group code 0)");
        if (g.value == "ENDSEC" || g.value == "ENDBLK") return;
        if (g.value == "EOF" || g.value == "SECTION") failAt(g.line, "the section has no ENDSEC");
        Record r = record();
        // Vertices follow their POLYLINE as separate code 0 records, so they must be gathered here
        // or they would appear as entities of their own.
        if (r.type == "POLYLINE" || r.type == "INSERT") {
            while (m_at < m_groups.size() && (m_groups[m_at].value == "VERTEX" || m_groups[m_at].value == "ATTRIB"))
                r.children.push_back(record());
            // The SEQEND record is read and dropped. An INSERT without attributes has none, so its
            // absence is an error for a POLYLINE alone.
            if (m_at < m_groups.size() && m_groups[m_at].value == "SEQEND") record();
            else if (r.type == "POLYLINE") failAt(r.line, "POLYLINE without SEQEND");
            if (r.children.size() > kMaxVertices) failAt(r.line, "more than a million vertices");
        }
        into.push_back(std::move(r));
        // Limits one list, that of the ENTITIES or of a single block; the sum over inserted blocks
        // is limited in expand().
        if (into.size() > kShopMaxEntities) failAt(g.line, "more than " + std::to_string(kShopMaxEntities) + " entities");
    }
}

void Reader::readBlocks() {
    while (m_at < m_groups.size()) {
        const Group& g = m_groups[m_at];
        if (g.code == 0 && g.value == "ENDSEC") return;
        if (!(g.code == 0 && g.value == "BLOCK")) failAt(g.line, "a BLOCK was expected in the BLOCKS section");
        const Record head = record();
        Block block;
        std::string name;
        for (const Group& h : head.groups) {
            if (h.code == 2) name = h.value;
            if (h.code == 10) block.base.first = number(h);
            if (h.code == 20) block.base.second = number(h);
        }
        readEntities(block.records);
        // readEntities() also stops at ENDSEC, so stopping there instead of at ENDBLK means the
        // block was left open.
        if (m_at >= m_groups.size() || m_groups[m_at].value != "ENDBLK") failAt(head.line, "BLOCK " + name + " has no ENDBLK");
        record();  // ENDBLK
        // A later block of the same name replaces the earlier one.
        m_blocks[name] = std::move(block);
    }
}

// Arcs, circles, polylines and inserts are drawn in their object plane: the
// plane of an extrusion (0, 0, -1) is the drawing's seen from below, x
// mirrored.
Affine Reader::planeOf(const Record& r) const {
    double nx = 0, ny = 0, nz = 1;
    for (const Group& g : r.groups) {
        if (g.code == 210) nx = number(g);
        if (g.code == 220) ny = number(g);
        if (g.code == 230) nz = number(g);
    }
    // The tolerance scales with the normal's length, so (0, 0, 5) is as good as (0, 0, 1). A zero
    // normal has no plane and is refused.
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0) || std::fabs(nx) > 1e-9 * len || std::fabs(ny) > 1e-9 * len)
        failAt(r.line, r.type + " is not drawn in the XY plane");
    return nz < 0 ? Affine::scale(-1, 1) : Affine{};
}

// The entity as drawn (object plane applied); false for a type that is not
// a contour's.
bool Reader::convert(const Record& r, ShopEntity& e) {
    using T = ShopEntity::Type;
    e.line = r.line;
    for (const Group& g : r.groups)
        if (g.code == 8) e.layer = g.value;
    // The first group with the code wins, and the fallback stands in when there is none. A
    // malformed number is reported only for codes that are asked for.
    auto get = [&](int code, double fallback) {
        for (const Group& g : r.groups)
            if (g.code == code) return number(g);
        return fallback;
    };
    auto flags = [&]() {
        for (const Group& g : r.groups)
            if (g.code == 70) return integer(g);
        return 0L;
    };
    // The ends of a LINE are world coordinates in DXF, so planeOf() is not applied, unlike for
    // arcs and circles.
    if (r.type == "LINE") {
        e.type = T::Line;
        e.points = {{get(10, 0), get(20, 0)}, {get(11, 0), get(21, 0)}};
        return true;
    }
    if (r.type == "CIRCLE" || r.type == "ARC") {
        e.type = r.type == "CIRCLE" ? T::Circle : T::Arc;
        e.center = {get(10, 0), get(20, 0)};
        e.radius = get(40, 0);
        if (!(e.radius > 0)) failAt(r.line, r.type + " with a radius that is not positive");
        if (e.type == T::Arc) {
            e.startAngle = get(50, 0);
            e.endAngle = get(51, 360);
            // fmod then brings both angles within one turn, the start into [0, 360) and the end to
            // at most one turn above it. An arc from 350 to 10 becomes 350 to 370, and equal
            // angles become a full circle, as do missing ones: 0 and 360 reduce to 0 and 0, then
            // the end is raised to 360.
            if (std::fabs(e.startAngle) > 1e6 || std::fabs(e.endAngle) > 1e6) failAt(r.line, "ARC angle beyond 1e6 degrees");
            e.startAngle = std::fmod(e.startAngle, 360.0);
            e.endAngle = std::fmod(e.endAngle, 360.0);
            if (e.startAngle < 0) e.startAngle += 360;
            while (e.endAngle <= e.startAngle) e.endAngle += 360;
        }
        // The result can be ignored: the plane is the identity or a mirror, both similarities, and
        // only a polyline's bulges can make the mapping fail.
        io::mapEntity(e, planeOf(r));
        return true;
    }
    if (r.type == "ELLIPSE") {
        e.type = T::Ellipse;
        e.center = {get(10, 0), get(20, 0)};
        e.majorAxis = {get(11, 0), get(21, 0)};
        e.ratio = get(40, 1);
        e.startParam = get(41, 0);
        e.endParam = get(42, 2 * 3.14159265358979323846);
        if (e.majorAxis == Point2{0, 0} || !(e.ratio > 0) || e.ratio > 1)
            failAt(r.line, "ELLIPSE with a zero major axis or a ratio outside (0, 1]");
        // Also bounds the loop below, which adds one turn at a time: from -1e6 to 1e6 it takes
        // about 318,000 steps, whereas at huge values adding a turn would no longer change the
        // double.
        if (std::fabs(e.startParam) > 1e6 || std::fabs(e.endParam) > 1e6) failAt(r.line, "ELLIPSE parameter beyond 1e6");
        while (e.endParam <= e.startParam) e.endParam += 2 * 3.14159265358979323846;
        // Centre and axis are world coordinates, so only the sense of rotation changes. A range of
        // 0 to 1.5 becomes -1.5 to 0, which keeps the start below the end.
        if (get(230, 1) < 0) {  // drawn clockwise: the same curve with the parameter reversed
            const double s = e.startParam;
            e.startParam = -e.endParam;
            e.endParam = -s;
        }
        return true;
    }
    if (r.type == "LWPOLYLINE") {
        e.type = T::LwPolyline;
        e.closed = (flags() & 1) != 0;
        // Group order matters: code 10 opens a vertex, and the 20 and 42 after it fill in that
        // vertex. Pushing a zero bulge with each point keeps both vectors the same length even
        // where no 42 is given.
        for (const Group& g : r.groups) {
            if (g.code == 10) {
                if (e.points.size() >= kMaxVertices) failAt(g.line, "more than a million vertices");
                e.points.push_back({number(g), 0});
                e.bulges.push_back(0);
            }
            if (g.code == 20 && !e.points.empty()) e.points.back().second = number(g);
            if (g.code == 42 && !e.points.empty()) e.bulges.back() = number(g);
        }
        if (e.points.size() < 2) failAt(r.line, "LWPOLYLINE with fewer than 2 vertices");
        if (!io::mapEntity(e, planeOf(r))) failAt(r.line, "LWPOLYLINE plane");
        return true;
    }
    if (r.type == "POLYLINE") {
        const long f = flags();
        // Returning false makes expand() count the record as ignored instead of failing.
        if (f & (16 | 64)) return false;  // meshes and polyface meshes
        e.type = T::Polyline;
        e.closed = (f & 1) != 0;
        for (const Record& v : r.children) {
            if (v.type != "VERTEX") continue;
            long vf = 0;
            Point2 p{0, 0};
            double bulge = 0;
            for (const Group& g : v.groups) {
                if (g.code == 10) p.first = number(g);
                if (g.code == 20) p.second = number(g);
                if (g.code == 42) bulge = number(g);
                if (g.code == 70) vf = integer(g);
            }
            if (vf & 16) continue;  // a spline frame's control point, not on the curve
            e.points.push_back(p);
            e.bulges.push_back(bulge);
        }
        // Counted after the frame's control points are dropped, so a polyline made of nothing else
        // is refused too.
        if (e.points.size() < 2) failAt(r.line, "POLYLINE with fewer than 2 vertices");
        // Bit 8 marks a 3D polyline, whose vertices are world coordinates and need no plane.
        if (!(f & 8)) io::mapEntity(e, planeOf(r));
        return true;
    }
    if (r.type == "SPLINE") {
        e.type = T::Spline;
        const long f = flags();
        e.closed = (f & 1) != 0;
        long degree = 3;
        std::size_t fit = 0;
        // Knots, weights and control points come as repeated groups and are collected in file
        // order. Fit points are merely counted, for the message below.
        for (const Group& g : r.groups) {
            if (g.code == 71) degree = integer(g);
            if (g.code == 40) e.knots.push_back(number(g));
            if (g.code == 41) e.weights.push_back(number(g));
            if (g.code == 10) e.points.push_back({number(g), 0});
            if (g.code == 20 && !e.points.empty()) e.points.back().second = number(g);
            if (g.code == 11) ++fit;
            if (e.points.size() > kMaxVertices || e.knots.size() > kMaxVertices) failAt(g.line, "more than a million control points");
        }
        if (e.points.empty() && fit > 0)
            failAt(r.line, "SPLINE given by fit points only; save it with its control points");
        // Checked before the conversion to size_t, where a negative degree would become a huge
        // count.
        if (degree < 1 || degree > kMaxSplineDegree) failAt(r.line, "SPLINE degree " + std::to_string(degree) + " outside 1 to 10");
        e.degree = static_cast<int>(degree);
        const std::size_t n = e.points.size(), p = static_cast<std::size_t>(degree);
        if (n < p + 1) failAt(r.line, "SPLINE with fewer control points than its degree needs");
        // Four control points of degree 3 need 4 + 3 + 1 = 8 knots. This must precede the tests
        // below, which index the knots by p and n.
        if (e.knots.size() != n + p + 1)
            failAt(r.line, "SPLINE with " + std::to_string(e.knots.size()) + " knots for " + std::to_string(n) +
                               " control points of degree " + std::to_string(p));
        // Equal neighbours are allowed, since repeated knots are how a spline is clamped or given
        // a corner.
        for (std::size_t i = 1; i < e.knots.size(); ++i)
            if (e.knots[i] < e.knots[i - 1]) failAt(r.line, "SPLINE knots decrease");
        // The curve lives between knots p and n. For degree 3 with knots 0 0 0 0 1 1 1 1 these are
        // knots[3] = 0 and knots[4] = 1.
        if (!(e.knots[p] < e.knots[n])) failAt(r.line, "SPLINE with an empty parameter range");
        // No weights at all is accepted; once any are given there must be one per control point.
        if (!e.weights.empty()) {
            if (e.weights.size() != n) failAt(r.line, "SPLINE with a weight count other than its control points'");
            for (double w : e.weights)
                if (!(w > 0)) failAt(r.line, "SPLINE with a weight that is not positive");
        }
        return true;
    }
    return false;
}

// The map m takes the records' own coordinates to the job's unit. For an INSERT the function calls
// itself on the block's records with the placement composed into m; the stack holds the names of
// the blocks currently open, and depth equals its size.
void Reader::expand(const std::vector<Record>& records, const Affine& m, int depth, std::vector<std::string>& stack,
                    std::vector<ShopEntity>& out) {
    for (const Record& r : records) {
        // Every record visited counts, so blocks of nothing but inserts
        // cannot multiply without bound either.
        if (++m_expanded > kShopMaxEntities)
            failAt(r.line, "more than " + std::to_string(kShopMaxEntities) + " entities once the blocks are expanded");
        // Tested before the type, so a paper space INSERT is not expanded and its block need not
        // exist.
        bool paper = false;
        for (const Group& g : r.groups)
            if (g.code == 67 && integer(g) == 1) paper = true;
        if (paper) {
            ++m_ignored["paper space"];
            continue;
        }
        if (r.type == "INSERT") {
            std::string name;
            for (const Group& g : r.groups)
                if (g.code == 2) name = g.value;
            const auto block = m_blocks.find(name);
            if (block == m_blocks.end()) failAt(r.line, "INSERT of the block \"" + name + "\", which is not defined");
            // Comparing with all open blocks also catches a loop through others, such as A
            // inserting B inserting A. Inserting one block twice side by side is fine, since its
            // name is popped in between.
            for (const std::string& open : stack)
                if (open == name) failAt(r.line, "the block \"" + name + "\" inserts itself");
            if (depth >= kShopMaxBlockDepth) failAt(r.line, "blocks nested deeper than " + std::to_string(kShopMaxBlockDepth));
            auto get = [&](int code, double fallback) {
                for (const Group& g : r.groups)
                    if (g.code == code) return number(g);
                return fallback;
            };
            auto count = [&](int code) {
                for (const Group& g : r.groups)
                    if (g.code == code) return integer(g);
                return 1L;
            };
            const double sx = get(41, 1), sy = get(42, 1);
            // A zero scale would flatten the block to a line or a point; negative scales pass and
            // mirror it.
            if (sx == 0 || sy == 0) failAt(r.line, "INSERT with a zero scale");
            const long columns = count(70), rows = count(71);
            if (columns < 1 || rows < 1 || columns * rows > 10000) failAt(r.line, "INSERT array of a bad size");
            // The map given to after() acts first, so this turns, then moves to the insertion
            // point, then applies the object plane.
            const Affine place = planeOf(r)
                                     .after(Affine::move(get(10, 0), get(20, 0)))
                                     .after(Affine::turn(get(50, 0)));
            // The base must be subtracted before scaling. With base (1, 0), scale 2, cell offset
            // (10, 0), no turn and insertion at (5, 5), the point (2, 0) goes to (1, 0), (2, 0),
            // (12, 0) and finally (17, 5).
            const Affine local = Affine::scale(sx, sy).after(Affine::move(-block->second.base.first, -block->second.base.second));
            stack.push_back(name);
            for (long i = 0; i < columns; ++i)
                for (long j = 0; j < rows; ++j) {
                    // Sits between the local map and the placement, so the array spacing is turned
                    // with the insert but not multiplied by its scale.
                    const Affine cell = Affine::move(static_cast<double>(i) * get(44, 0), static_cast<double>(j) * get(45, 0));
                    expand(block->second.records, m.after(place.after(cell.after(local))), depth + 1, stack, out);
                }
            stack.pop_back();
            continue;
        }
        ShopEntity e;
        if (!convert(r, e)) {
            // Counts occurrences after expansion: an unread type in a block inserted three times
            // adds three.
            ++m_ignored[r.type];
            continue;
        }
        if (!io::mapEntity(e, m))
            failAt(r.line, "a polyline with arcs inserted with unequal x and y scales (explode the block first)");
        // Has to follow the mapping, since a modest coordinate may leave the range once scales and
        // units are applied. The text repeats the limit of kNestMaxCoordinate as 1e9.
        if (!withinBounds(e)) failAt(r.line, r.type + " reaches beyond +-1e9 (in the job's unit, blocks' scales applied)");
        out.push_back(std::move(e));
    }
}

// Takes one section per turn of the loop, skips those it has no use for, and converts units only
// at the end, when $INSUNITS is known.
std::vector<ShopEntity> Reader::read(const ShopReadOptions& options) {
    bool sawEof = false, sawEntities = false;
    while (m_at < m_groups.size()) {
        const Group& g = m_groups[m_at];
        if (g.code == 0 && g.value == "EOF") {
            sawEof = true;
            break;
        }
        if (!(g.code == 0 && g.value == "SECTION"))
            failAt(g.line, m_at == 0 ? "not a DXF file (it does not start with a SECTION)" : "a SECTION was expected");
        ++m_at;
        if (m_at >= m_groups.size() || m_groups[m_at].code != 2) failAt(g.line, "a SECTION without a name");
        const std::string name = m_groups[m_at++].value;
        if (name == "HEADER") readHeader();
        else if (name == "BLOCKS") readBlocks();
        else if (name == "ENTITIES") {
            readEntities(m_entities);
            sawEntities = true;
        } else {
            while (m_at < m_groups.size() && !(m_groups[m_at].code == 0 && m_groups[m_at].value == "ENDSEC")) ++m_at;
        }
        // The section readers return quietly when the groups run out; this is where truncation is
        // reported, with the line on which the section began.
        if (m_at >= m_groups.size())
            failAt(m_groups.back().line + 1, "the file ends inside the section " + name + " begun at line " +
                                                 std::to_string(g.line) + " (truncated?)");
        ++m_at;  // ENDSEC
    }
    // The empty case is guarded here because back() on an empty vector is undefined.
    const std::size_t last = m_groups.empty() ? 1 : m_groups.back().line;
    if (m_groups.empty()) failAt(1, "not a DXF file (empty)");
    if (!sawEof) failAt(last, "the file ends without EOF (truncated?)");
    if (!sawEntities) failAt(last, "no ENTITIES section");

    // Units: what the user states wins, then $INSUNITS, then the job's unit.
    static const std::map<long, double> kInsunits = {{1, 25.4},   {2, 304.8},  {3, 1609344.0}, {4, 1.0},   {5, 10.0},
                                                      {6, 1000.0}, {7, 1e6},   {8, 2.54e-5},   {9, 0.0254}, {10, 914.4},
                                                      {11, 1e-7},  {12, 1e-6}, {13, 1e-3},     {14, 100.0}};
    const double job = shopUnitInMillimetres(options.units, "units");
    double drawing = job;
    if (!options.drawingUnits.empty()) {
        drawing = shopUnitInMillimetres(options.drawingUnits, "drawing units");
    } else if (m_insunits != 0) {
        // Reached only when the user states no drawing unit, so an unlisted code does no harm if
        // one is given. Code 0, no unit, keeps the job's unit and a factor of 1.
        const auto unit = kInsunits.find(m_insunits);
        if (unit == kInsunits.end()) failAt(m_insunitsLine, "$INSUNITS " + std::to_string(m_insunits) + " is not a length unit");
        drawing = unit->second;
    }
    // Both are millimetres per unit: a drawing in inches for a job in millimetres gives 25.4 / 1,
    // so a length of 2 becomes 50.8.
    const double s = drawing / job;
    std::vector<std::string> stack;
    std::vector<ShopEntity> entities;
    // The starting scale is equal in x and y, hence a similarity, so the unit change alone does
    // not make a polyline with arcs fail.
    expand(m_entities, Affine::scale(s, s), 0, stack, entities);
    return entities;
}

}  // namespace

std::vector<ShopEntity> readDxfEntities(const std::string& text, const std::string& file, const ShopReadOptions& options,
                                        std::map<std::string, std::size_t>* ignored) {
    // Precedes the Reader, whose constructor already splits and copies the whole text.
    io::checkSize(text.size(), file);
    Reader reader(text, file);
    std::vector<ShopEntity> entities = reader.read(options);
    // Replaces the caller's map rather than adding to it, and a null pointer means the counts are
    // not wanted. If reading throws, the map stays untouched.
    if (ignored) *ignored = reader.ignored();
    return entities;
}

// Parsing and assembly stay separate steps, so readDxfEntities() can be used alone for the
// entities before they are joined into parts.
ShopDrawing readDxf(const std::string& text, const std::string& file, const ShopReadOptions& options) {
    std::map<std::string, std::size_t> ignored;
    std::vector<ShopEntity> entities = readDxfEntities(text, file, options, &ignored);
    return io::drawingOf(std::move(entities), std::move(ignored), file, options);
}

}  // namespace ZEL
