// Problem validation: every fault the engine would otherwise meet deep in a
// search, found up front and named in one line.
#include <zel/Nest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "nest/Rings.h"
#include "nest/Rotations.h"

namespace ZEL {
namespace {

// Checks a nesting problem before any search starts and throws NestInputError at the first fault,
// so a caller learns of one fault per call. validateProblem runs the checks in an order later ones
// depend on: the margin, then the stock of sheets or else the strip, then the spacing, then each
// item. Sheets and items both pass their shapes through checkPolygon, which tests each ring with
// checkRing before any area or containment test uses it. Nothing in the problem is changed, and a
// normal return means that no check failed.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw NestInputError(where + ": " + what);
}

// Gives the index as well as the id, because shared ids are looked for only after every item has
// been checked: until then an id alone may not single out one item.
std::string itemName(std::size_t index, const NestItem& item) {
    std::ostringstream out;
    out << "item " << index << " (id " << item.id << ")";
    return out.str();
}

// The order matters: the size cap bounds the work of the later tests, and the geometry runs only
// on finite coordinates of limited size.
void checkRing(const std::string& where, const std::vector<Point2>& ring) {
    if (ring.size() > kNestMaxRingPoints)
        fail(where, "more than " + std::to_string(kNestMaxRingPoints) + " points");
    for (const Point2& p : ring) {
        // A NaN compares false with everything, so the range test below would let it through.
        if (!std::isfinite(p.first) || !std::isfinite(p.second)) fail(where, "a coordinate is not a finite number");
        if (std::fabs(p.first) > kNestMaxCoordinate || std::fabs(p.second) > kNestMaxCoordinate)
            fail(where, "a coordinate is beyond +-1e9");
    }
    const std::vector<Point2> open = nesting::openRing(ring);
    if (open.size() < 3) fail(where, "fewer than 3 distinct points");
    // The absolute value accepts either winding, and the negated comparison also rejects NaN. An
    // outline that crosses itself into two equal lobes, such as (0,0) (2,2) (2,0) (0,2), has
    // signed areas that cancel to 0, so it is reported here and not as crossing.
    if (!(std::fabs(nesting::signedRingArea(open)) > 0.0)) fail(where, "the outline has zero area");
    if (nesting::ringSelfCrosses(open)) fail(where, "the outline crosses itself");
}

// The rings meet: a vertex of one, or the mean of a's vertices, lies
// inside the other (a zone drawn on the bin's edges has no vertex inside).
bool ringsMeet(const std::vector<Point2>& a, const std::vector<Point2>& b) {
    auto inside = [](const std::vector<Point2>& ring, const std::vector<Point2>& of) {
        return std::any_of(ring.begin(), ring.end(), [&](const Point2& p) { return nesting::pointInRing(p, of) > 0; });
    };
    // Only the mean of a is tried, so the arguments are not interchangeable: callers pass the hole
    // or zone as a and the bin's outline as b.
    Point2 mean{0.0, 0.0};
    const double count = static_cast<double>(a.size());
    for (const Point2& p : a) mean = {mean.first + p.first / count, mean.second + p.second / count};
    return inside(a, b) || inside(b, a) || nesting::pointInRing(mean, b) > 0;
}

// A piece's holes lie inside its outline. A bin's holes and zones need only
// meet it: real hides have holes and scars that reach past their edge, and
// the part outside is outside anyway.
enum class Holes { Inside, Meeting };

// The outline is checked first because each hole is then compared with it. Holes must lie inside
// unless the caller asks for Meeting, which only a sheet's own outline does.
void checkPolygon(const std::string& where, const Polygon& shape, Holes holes = Holes::Inside) {
    checkRing(where + " outline", shape.outer);
    const std::vector<Point2> outer = nesting::openRing(shape.outer);
    for (std::size_t h = 0; h < shape.holes.size(); ++h) {
        const std::string holeName = where + " hole " + std::to_string(h);
        checkRing(holeName, shape.holes[h]);
        const std::vector<Point2> hole = nesting::openRing(shape.holes[h]);
        if (holes == Holes::Inside && !nesting::ringInsideRing(hole, outer))
            fail(holeName, "the hole is not inside the outline");
        if (holes == Holes::Meeting && !ringsMeet(hole, outer)) fail(holeName, "the hole lies outside the outline");
    }
    if (!(area(shape) > 0.0)) fail(where, holes == Holes::Inside ? "the piece has zero area" : "the bin has zero area");
}

std::string sheetName(std::size_t index, const NestSheet& sheet) {
    return "sheet " + std::to_string(index) + " (bin " + std::to_string(sheet.id) + ")";
}

// The sheet's box: its rectangle, or its outline's bounds.
Area sheetBox(const NestSheet& sheet) {
    // An outline, when given, takes precedence and width and height are ignored; otherwise the
    // rectangle starts at the origin.
    if (sheet.outline.outer.empty()) return Area{Point2{0.0, 0.0}, Point2{sheet.width, sheet.height}};
    return bounds(sheet.outline);
}

// A zone covering a whole 10 x 5 rectangle has all its corners on the edge, yet it passes because
// its mean, (5, 2.5), lies inside.
bool meetsSheet(const std::vector<Point2>& zone, const NestSheet& sheet) {
    const std::vector<Point2> outline =
        sheet.outline.outer.empty()
            ? std::vector<Point2>{{0.0, 0.0}, {sheet.width, 0.0}, {sheet.width, sheet.height}, {0.0, sheet.height}}
            : nesting::openRing(sheet.outline.outer);
    return ringsMeet(nesting::openRing(zone), outline);
}

void checkSheet(std::size_t index, const NestSheet& sheet) {
    const std::string name = sheetName(index, sheet);
    // Width and height are checked only when they define the sheet; an outline's extent is already
    // limited by checkRing.
    if (sheet.outline.outer.empty()) {
        if (!(sheet.width > 0.0) || !(sheet.height > 0.0) || !std::isfinite(sheet.width) ||
            !std::isfinite(sheet.height) || sheet.width > kNestMaxCoordinate || sheet.height > kNestMaxCoordinate)
            fail(name, "width and height must be positive numbers up to 1e9");
    } else {
        checkPolygon(name, sheet.outline, Holes::Meeting);
    }
    if (sheet.count > kNestMaxStock) fail(name, "stock beyond the cap of " + std::to_string(kNestMaxStock));
    if (sheet.cost && (!std::isfinite(*sheet.cost) || *sheet.cost < 0.0 || *sheet.cost > kNestMaxCoordinate))
        fail(name, "cost must be a number from 0 to 1e9");
    // Defects must be valid shapes but, unlike zones, need not meet the sheet.
    for (std::size_t d = 0; d < sheet.defects.size(); ++d)
        checkPolygon(name + " defect " + std::to_string(d), sheet.defects[d]);
    for (std::size_t z = 0; z < sheet.zones.size(); ++z) {
        const std::string zone = name + " zone " + std::to_string(z);
        checkPolygon(zone, sheet.zones[z].shape);
        if (!meetsSheet(sheet.zones[z].shape.outer, sheet)) fail(zone, "the zone lies outside its bin");
    }
}

// The rotated outline's box size, mirrored or not (the same size).
std::pair<double, double> turnedSize(const Polygon& shape, double degrees) {
    const Area box = bounds(rotated(shape, degrees));
    return {box[1].first - box[0].first, box[1].second - box[0].second};
}

// Needs a margin already checked and at least one sheet, since without sheets room would stay
// false.
void checkStock(const NestProblem& problem) {
    if (problem.sheets.size() > kNestMaxSheetTypes)
        fail("sheets", "more than " + std::to_string(kNestMaxSheetTypes) + " sheet types");
    std::vector<std::uint32_t> ids;
    bool room = false;
    for (std::size_t s = 0; s < problem.sheets.size(); ++s) {
        checkSheet(s, problem.sheets[s]);
        ids.push_back(problem.sheets[s].id);
        const Area box = sheetBox(problem.sheets[s]);
        // One sheet with room is enough. The comparison is strict: a margin of 5 on a sheet whose
        // shorter side is 10 leaves nothing.
        room = room || 2.0 * problem.margin < std::min(box[1].first - box[0].first, box[1].second - box[0].second);
    }
    // Sorting brings equal ids together, so the smallest shared id is the one named.
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        fail("sheets", "two sheet types share the id " + std::to_string(*std::adjacent_find(ids.begin(), ids.end())));
    if (!room) fail("margin", "leaves no room on any sheet");
}

// The best zone quality of the stock, or none without zones.
std::optional<std::uint32_t> bestZone(const NestProblem& problem) {
    std::optional<std::uint32_t> best;
    // A zone of quality 0 still sets best to 0, which checkItem treats differently from no zones
    // at all.
    for (const NestSheet& sheet : problem.sheets)
        for (const NestZone& z : sheet.zones) best = std::max(best.value_or(0), z.quality);
    return best;
}

void checkItem(const NestProblem& problem, std::size_t index, std::optional<std::uint32_t> bestQuality) {
    const NestItem& item = problem.items[index];
    const std::string name = itemName(index, item);
    if (item.demand == 0) fail(name, "demand is 0");
    if (item.demand > kNestMaxDemand) fail(name, "demand beyond the cap of " + std::to_string(kNestMaxDemand));
    if (!item.freeRotation && item.rotations.empty()) fail(name, "no allowed orientation");
    for (double r : item.rotations)
        if (!std::isfinite(r)) fail(name, "an orientation is not a finite number");
    if (item.priority > kNestMaxPriority || item.priority < -kNestMaxPriority)
        fail(name, "priority beyond +-" + std::to_string(kNestMaxPriority));
    // A min_quality no zone meets would keep the piece off every zone, as
    // none does: more likely a mistake than meant.
    if (item.minQuality && (!bestQuality || *item.minQuality > *bestQuality))
        fail(name, "min_quality " + std::to_string(*item.minQuality) + " is met by no zone of the stock");
    checkPolygon(name, item.shape);
    // The height test below applies to the strip only.
    if (!problem.sheets.empty()) return;  // a piece that fits no sheet is reported unplaced
    // One fitting orientation suffices, and only height counts. With a strip of 100 and a margin
    // of 5, a piece 30 wide and 120 tall needs 130 upright but 40 when turned by 90 degrees;
    // needing exactly 100 still fits.
    bool fits = false;
    for (double r : nesting::rotationsOf(item))
        fits = fits || turnedSize(item.shape, r).second + 2.0 * problem.margin <= problem.stripHeight;
    if (!fits)
        fail(name, problem.margin > 0.0 ? "is taller than the strip less its margins in every allowed orientation"
                                        : "is taller than the strip in every allowed orientation");
}

}  // namespace

void validateProblem(const NestProblem& problem) {
    // Comes first because the stock, strip and item checks all compute with the margin.
    if (!std::isfinite(problem.margin) || problem.margin < 0.0 || problem.margin > kNestMaxCoordinate)
        fail("margin", "must be a number from 0 to 1e9");
    // Any sheet selects stock mode, in which stripHeight is not checked.
    if (!problem.sheets.empty()) {
        checkStock(problem);
    } else if (!(problem.stripHeight > 0.0) || !std::isfinite(problem.stripHeight) ||
               problem.stripHeight > kNestMaxCoordinate) {
        fail("strip_height", "must be a positive number up to 1e9");
    } else if (2.0 * problem.margin >= problem.stripHeight) {
        fail("margin", "leaves no room in the strip");
    }
    if (!std::isfinite(problem.spacing) || problem.spacing < 0.0 || problem.spacing > kNestMaxCoordinate)
        fail("spacing", "must be a number from 0 to 1e9");
    if (problem.items.empty()) fail("items", "no items to place");

    const std::optional<std::uint32_t> bestQuality = bestZone(problem);
    std::uint64_t pieces = 0;
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < problem.items.size(); ++i) {
        checkItem(problem, i, bestQuality);
        ids.push_back(problem.items[i].id);
        // checkItem has already capped this demand, and the total is kept in 64 bits.
        pieces += problem.items[i].demand;
    }
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        fail("items", "two items share the id " + std::to_string(*std::adjacent_find(ids.begin(), ids.end())));
    // Items that each respect their own demand cap can still exceed this limit together.
    if (pieces > kNestMaxPieces) fail("items", "more than " + std::to_string(kNestMaxPieces) + " pieces in all");
}

}  // namespace ZEL
