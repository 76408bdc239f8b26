// The embedded default job and the reader of the parts file.
#include "job.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <sstream>

namespace nest {

namespace {

// Turns a parts file into PartDesign values, or supplies built-in ones, and answers size questions
// about them. readParts strips each line to tokens and hands them to parseLine, which checks name,
// count, orientations and numbers in turn and then builds the shape with the same helpers that
// defaultParts uses. Errors travel up as text, empty meaning success, and readParts puts the file
// name and line number in front. The caller's list is replaced only once the whole file has
// passed.
constexpr int kMaxCountPerLine = 1000;
constexpr double kMaxCoordinate = 1e7;

Shape polygon(std::vector<Vec2> vertices) {
    Shape s;
    s.kind = Shape::Kind::Polygon;
    s.vertices = std::move(vertices);
    return s;
}

Shape rectangle(double w, double h) { return polygon({{0, 0}, {w, 0}, {w, h}, {0, h}}); }

Shape circle(double r) {
    Shape s;
    s.kind = Shape::Kind::Circle;
    s.radius = r;
    return s;
}

Shape ring(double outer, double inner) {
    Shape s;
    s.kind = Shape::Kind::Ring;
    s.radius = outer;
    s.innerRadius = inner;
    return s;
}

PartDesign part(const char* name, int count, Turns turns, bool mirror, Shape shape) {
    PartDesign p;
    p.name = name;
    p.count = count;
    p.turns = turns;
    p.mirror = mirror;
    p.shape = std::move(shape);
    return p;
}

// Whole token as a finite number; strtod alone would accept "12abc" and "inf".
bool toNumber(const std::string& token, double& value) {
    // Without this, strtod would stop at the start of an empty token, which is also its end, and
    // the token would pass as 0.
    if (token.empty()) return false;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(token.c_str(), &end);
    if (end != token.c_str() + token.size() || errno == ERANGE || !std::isfinite(v)) return false;
    if (std::fabs(v) > kMaxCoordinate) return false;
    value = v;
    return true;
}

bool toCount(const std::string& token, int& value) {
    // Six digits reach 999999 at most, so v cannot overflow a 32-bit int; parseLine applies the
    // tighter limit of kMaxCountPerLine.
    if (token.empty() || token.size() > 6) return false;
    int v = 0;
    for (char ch : token) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    value = v;
    return true;
}

bool validName(const std::string& name) {
    for (char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        ch == '-' || ch == '_' || ch == '.';
        if (!ok) return false;
    }
    return !name.empty() && name.size() <= 32;
}

bool toOrientation(const std::string& token, Turns& turns, bool& mirror) {
    std::string base = token;
    mirror = false;
    const std::string suffix = "+mirror";
    // The strict comparison leaves a bare "+mirror" whole, so that it fails below for lack of a
    // base. "quarter+mirror" has 14 characters and the suffix 7, so resize leaves "quarter".
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
        mirror = true;
        base.resize(base.size() - suffix.size());
    }
    if (base == "none") turns = Turns::None;
    else if (base == "half") turns = Turns::Half;
    else if (base == "quarter") turns = Turns::Quarter;
    else if (base == "eighth") turns = Turns::Eighth;
    else return false;
    return true;
}

// Even-odd filling gives a polygon area unless all its vertices lie on one
// line. The signed (shoelace) area would not do: a bow-tie's two halves
// cancel although both are filled.
bool enclosesArea(const std::vector<Vec2>& v) {
    // Needs at least one vertex; parseLine calls this only with three or more. Copies of the first
    // vertex give no direction, so the loop looks for the first one that differs; if none does,
    // the polygon is a single point.
    const Vec2& a = v[0];
    std::size_t k = 1;
    while (k < v.size() && v[k] == a) ++k;
    if (k == v.size()) return false;
    const double dx = v[k].first - a.first, dy = v[k].second - a.second;
    const double scale = dx * dx + dy * dy;
    for (std::size_t i = k + 1; i < v.size(); ++i) {
        const double cross = dx * (v[i].second - a.second) - dy * (v[i].first - a.first);
        const double ex = v[i].first - a.first, ey = v[i].second - a.second;
        // Both sides scale with the two lengths, so this tests the sine of the angle against 1e-9
        // whatever the part's size. For (0,0), (160,0), (160,50) the cross product is 160 * 50 =
        // 8000 against a bound of about 0.00003. A vertex equal to the first gives 0 > 0 and is
        // passed over.
        if (std::fabs(cross) > 1e-9 * std::sqrt(scale * (ex * ex + ey * ey))) return true;
    }
    return false;
}

// Parses one non-blank line; returns an empty string or what is wrong with it.
std::string parseLine(const std::vector<std::string>& tok, PartDesign& out) {
    if (tok.size() < 4) return "expected NAME COUNT ORIENTATIONS SHAPE NUMBERS..., got " +
                               std::to_string(tok.size()) + " field(s)";
    if (!validName(tok[0])) return "bad part name '" + tok[0] + "' (use up to 32 letters, digits, '-', '_', '.')";
    out.name = tok[0];
    if (!toCount(tok[1], out.count) || out.count < 1 || out.count > kMaxCountPerLine)
        return "bad count '" + tok[1] + "' (a whole number from 1 to " + std::to_string(kMaxCountPerLine) + ")";
    if (!toOrientation(tok[2], out.turns, out.mirror))
        return "bad orientations '" + tok[2] + "' (none, half, quarter or eighth, optionally with +mirror)";

    const std::string& kind = tok[3];
    std::vector<double> v;
    // The numbers are converted before the shape name is looked at, so a bad number is reported
    // first even when the shape is unknown too.
    for (std::size_t i = 4; i < tok.size(); ++i) {
        double x = 0;
        if (!toNumber(tok[i], x)) return "'" + tok[i] + "' is not a number of sensible size";
        v.push_back(x);
    }
    if (kind == "rect") {
        if (v.size() != 2) return "rect needs 2 numbers (W H), got " + std::to_string(v.size());
        if (v[0] <= 0 || v[1] <= 0) return "rect sides must be positive";
        out.shape = rectangle(v[0], v[1]);
    } else if (kind == "circle") {
        if (v.size() != 1) return "circle needs 1 number (R), got " + std::to_string(v.size());
        if (v[0] <= 0) return "circle radius must be positive";
        out.shape = circle(v[0]);
    } else if (kind == "ring") {
        if (v.size() != 2) return "ring needs 2 numbers (R r), got " + std::to_string(v.size());
        if (v[1] <= 0 || v[0] <= v[1]) return "ring needs R > r > 0";
        out.shape = ring(v[0], v[1]);
    } else if (kind == "poly") {
        if (v.size() % 2 != 0) return "poly needs x y pairs, got an odd count of numbers";
        if (v.size() < 6) return "poly needs at least 3 vertices";
        std::vector<Vec2> pts;
        for (std::size_t i = 0; i < v.size(); i += 2) pts.emplace_back(v[i], v[i + 1]);
        if (!enclosesArea(pts)) return "poly encloses no area (its vertices lie on one line)";
        out.shape = polygon(std::move(pts));
    } else {
        return "unknown shape '" + kind + "' (rect, circle, ring or poly)";
    }
    return {};
}

}  // namespace

// Positions scale with each side but radii with the shorter one, so the discs stay inside a narrow
// sheet. For 1000 x 500, m is 500: the round hole sits at (620, 260) with radius 45, the rectangle
// spans 300 to 370 by 110 to 220, and the defect has radius 7.5.
std::vector<Blocked> defaultHoles(double width, double height) {
    const double m = std::min(width, height);
    Blocked round;
    round.round = true;
    round.cx = 0.62 * width;
    round.cy = 0.52 * height;
    round.r = 0.09 * m;
    Blocked rect;
    rect.x0 = 0.30 * width;
    rect.y0 = 0.22 * height;
    rect.x1 = 0.37 * width;
    rect.y1 = 0.44 * height;
    Blocked defect;  // a flaw in the material, blocked like a hole
    defect.round = true;
    defect.cx = 0.86 * width;
    defect.cy = 0.78 * height;
    defect.r = 0.015 * m;
    return {round, rect, defect};
}

// The L shapes have unequal arms, so mirroring gives them orientations that turning cannot; discs
// and the ring look the same at every angle and need no turns. The counts add up to the 29 parts
// named in the help text.
std::vector<PartDesign> defaultParts() {
    const std::vector<Vec2> bracket = {{0, 0}, {160, 0}, {160, 50}, {50, 50}, {50, 120}, {0, 120}};
    const std::vector<Vec2> corner = {{0, 0}, {90, 0}, {90, 30}, {30, 30}, {30, 70}, {0, 70}};
    const std::vector<Vec2> gusset = {{0, 0}, {150, 0}, {0, 100}};
    return {
        part("panel", 2, Turns::Quarter, false, rectangle(260, 140)),
        part("plate", 3, Turns::Quarter, false, rectangle(180, 90)),
        part("strip", 2, Turns::Quarter, false, rectangle(300, 40)),
        part("tile", 4, Turns::Quarter, false, rectangle(90, 60)),
        part("bracket", 3, Turns::Quarter, true, polygon(bracket)),
        part("corner", 3, Turns::Quarter, true, polygon(corner)),
        part("ring", 1, Turns::None, false, ring(85, 55)),
        part("flange", 2, Turns::None, false, circle(50)),
        part("disc", 4, Turns::None, false, circle(25)),
        part("gusset", 3, Turns::Eighth, true, polygon(gusset)),
        part("label", 2, Turns::Half, false, rectangle(120, 35)),
    };
}

bool readParts(std::istream& in, const std::string& fileName, std::vector<PartDesign>& parts, std::string& error) {
    std::vector<PartDesign> result;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a file saved with CRLF line ends
        const std::size_t hash = line.find('#');
        // Cutting at the first '#' allows a comment after the fields as well; a line that was all
        // comment yields no tokens and is skipped.
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::vector<std::string> tok;
        for (std::string w; words >> w;) tok.push_back(w);
        if (tok.empty()) continue;
        PartDesign p;
        const std::string what = parseLine(tok, p);
        if (!what.empty()) {
            error = fileName + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        }
        result.push_back(std::move(p));
    }
    // getline ends the loop both at the end of the file and on a failure, so a partly read file
    // must be told apart here before it is accepted.
    if (in.bad()) {
        error = fileName + ": read error";
        return false;
    }
    if (result.empty()) {
        error = fileName + ": no parts (every line is blank or a comment)";
        return false;
    }
    parts = std::move(result);
    return true;
}

Vec2 shapeSize(const Shape& shape) {
    // The hole of a ring does not matter here, so the outer diameter serves both round kinds. A
    // polygon must have at least one vertex for the lines below.
    if (shape.kind != Shape::Kind::Polygon) return {2 * shape.radius, 2 * shape.radius};
    double x0 = shape.vertices[0].first, x1 = x0, y0 = shape.vertices[0].second, y1 = y0;
    for (const Vec2& p : shape.vertices) {
        x0 = std::min(x0, p.first);
        x1 = std::max(x1, p.first);
        y0 = std::min(y0, p.second);
        y1 = std::max(y1, p.second);
    }
    return {x1 - x0, y1 - y0};
}

bool mayFit(const PartDesign& part, double width, double height) {
    // Mirroring keeps the box size, so part.mirror is not consulted. Margins and holes are not
    // taken off either, so true means only that the part is worth trying.
    const Vec2 size = shapeSize(part.shape);
    const double w = size.first, h = size.second;
    switch (part.turns) {
        case Turns::None:
        case Turns::Half: return w <= width && h <= height;
        // A quarter turn swaps the sides: a 300 x 40 part misses a 200 x 400 sheet as drawn but
        // fits it turned.
        case Turns::Quarter: return (w <= width && h <= height) || (w <= height && h <= width);
        case Turns::Eighth: break;
    }
    // Turned freely a part needs at least its longer side along a diagonal.
    return std::max(w, h) <= std::hypot(width, height);
}

std::string orientationName(Turns turns, bool mirror) {
    std::string s;
    switch (turns) {
        case Turns::None: s = "none"; break;
        case Turns::Half: s = "half"; break;
        case Turns::Quarter: s = "quarter"; break;
        case Turns::Eighth: s = "eighth"; break;
    }
    return mirror ? s + "+mirror" : s;
}

}  // namespace nest
