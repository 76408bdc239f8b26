// Problem validation: every fault the engine would otherwise meet deep in a
// search, found up front and named in one line.
#include <zel/Nest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "nest/Rings.h"

namespace ZEL {
namespace {

// Checks a problem from the outside in and throws NestInputError at the first fault, with the
// place and the reason joined in one line. validateProblem tests the sheet or strip, then the
// spacing, then each item, and finally what concerns the items together; shapes go through
// checkPolygon, which hands each ring to checkRing. The order matters, as cheap tests of counts
// and finite values come before the geometry that relies on them. Returning normally means that
// every check passed.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw NestInputError(where + ": " + what);
}

// Gives the position as well as the id, because ids are not yet known to be unique when item
// faults are reported.
std::string itemName(std::size_t index, const NestItem& item) {
    std::ostringstream out;
    out << "item " << index << " (id " << item.id << ")";
    return out.str();
}

void checkRing(const std::string& where, const std::vector<Point2>& ring) {
    // Comes first so that the size of the ring is bounded before any geometry runs on it.
    if (ring.size() > kNestMaxRingPoints)
        fail(where, "more than " + std::to_string(kNestMaxRingPoints) + " points");
    for (const Point2& p : ring) {
        // Must precede the range test: comparisons with NaN are false, so a NaN would slip through
        // the one below.
        if (!std::isfinite(p.first) || !std::isfinite(p.second)) fail(where, "a coordinate is not a finite number");
        if (std::fabs(p.first) > kNestMaxCoordinate || std::fabs(p.second) > kNestMaxCoordinate)
            fail(where, "a coordinate is beyond +-1e9");
    }
    // The remaining checks use the ring openRing returns, so a ring with three or more raw points
    // can still fail the count.
    const std::vector<Point2> open = nesting::openRing(ring);
    if (open.size() < 3) fail(where, "fewer than 3 distinct points");
    // Written as a negated "greater than" so that a NaN area is refused too.
    if (!(std::fabs(nesting::signedRingArea(open)) > 0.0)) fail(where, "the outline has zero area");
    if (nesting::ringSelfCrosses(open)) fail(where, "the outline crosses itself");
}

void checkPolygon(const std::string& where, const Polygon& shape) {
    checkRing(where + " outline", shape.outer);
    // Taken only after the outline has passed, so holes are compared with a valid ring.
    const std::vector<Point2> outer = nesting::openRing(shape.outer);
    for (std::size_t h = 0; h < shape.holes.size(); ++h) {
        const std::string holeName = where + " hole " + std::to_string(h);
        checkRing(holeName, shape.holes[h]);
        if (!nesting::ringInsideRing(nesting::openRing(shape.holes[h]), outer))
            fail(holeName, "the hole is not inside the outline");
    }
    if (!(area(shape) > 0.0)) fail(where, "the piece has zero area");
}

}  // namespace

void validateProblem(const NestProblem& problem) {
    const bool sheetForm = problem.sheet.has_value();
    if (sheetForm) {
        const NestSheet& sheet = *problem.sheet;
        // The negated comparisons refuse zero, negative and NaN sizes alike.
        if (!(sheet.width > 0.0) || !(sheet.height > 0.0) || !std::isfinite(sheet.width) ||
            !std::isfinite(sheet.height) || sheet.width > kNestMaxCoordinate || sheet.height > kNestMaxCoordinate)
            fail("sheet", "width and height must be positive numbers up to 1e9");
        for (std::size_t d = 0; d < sheet.defects.size(); ++d)
            checkPolygon("sheet defect " + std::to_string(d), sheet.defects[d]);
    } else if (!(problem.stripHeight > 0.0) || !std::isfinite(problem.stripHeight) ||
               problem.stripHeight > kNestMaxCoordinate) {
        fail("strip_height", "must be a positive number up to 1e9");
    }
    // Zero spacing is allowed. The finite test is needed for NaN, which neither comparison would
    // catch.
    if (!std::isfinite(problem.spacing) || problem.spacing < 0.0 || problem.spacing > kNestMaxCoordinate)
        fail("spacing", "must be a number from 0 to 1e9");
    if (problem.items.empty()) fail("items", "no items to place");

    // Height is limited in both forms; width only on a sheet, since a strip's length is open.
    const double across = sheetForm ? problem.sheet->height : problem.stripHeight;
    std::uint64_t pieces = 0;
    std::vector<std::uint32_t> ids;
    for (std::size_t i = 0; i < problem.items.size(); ++i) {
        const NestItem& item = problem.items[i];
        const std::string name = itemName(i, item);
        ids.push_back(item.id);
        if (item.demand == 0) fail(name, "demand is 0");
        if (item.demand > kNestMaxDemand) fail(name, "demand beyond the cap of " + std::to_string(kNestMaxDemand));
        // The sum is 64 bits wide and each demand is already capped, so the total is compared with
        // its own cap after the loop.
        pieces += item.demand;
        if (item.rotations.empty()) fail(name, "no allowed orientation");
        for (double r : item.rotations)
            if (!std::isfinite(r)) fail(name, "an orientation is not a finite number");
        // Has to pass before the shape is rotated and measured below.
        checkPolygon(name, item.shape);
        bool fits = false;
        for (double r : item.rotations) {
            const Area box = bounds(rotated(item.shape, r));
            const double height = box[1].second - box[0].second;
            const double width = box[1].first - box[0].first;
            // One fitting orientation is enough, and equal sizes count as fitting. A piece 30 wide
            // and 120 tall fails upright in a strip of height 100 but passes if a quarter turn is
            // allowed, its height then being 30.
            fits = fits || (height <= across && (!sheetForm || width <= problem.sheet->width));
        }
        if (!fits)
            fail(name, sheetForm ? "fits the sheet in no allowed orientation"
                                 : "is taller than the strip in every allowed orientation");
    }
    // Sorting brings equal ids together without touching the order of the items. The message names
    // the smallest shared id: 7, 3, 7, 3 sorts to 3, 3, 7, 7 and reports 3.
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end())
        fail("items", "two items share the id " + std::to_string(*std::adjacent_find(ids.begin(), ids.end())));
    if (pieces > kNestMaxPieces) fail("items", "more than " + std::to_string(kNestMaxPieces) + " pieces in all");
}

}  // namespace ZEL
