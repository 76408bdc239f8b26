// The exact solution check: outlines rebuilt from the instance, mirrored,
// rotated and moved as the solution says, then measured with Boost.Geometry.
#include "SolutionCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

namespace zeltest {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Shape = bg::model::polygon<Point>;
using Box = bg::model::box<Point>;
using Line = bg::model::linestring<Point>;
using Ring = std::vector<std::pair<double, double>>;

// One entry of the instance's items. Its placed count rises as the placements are read and is
// compared with demand only after the last of them.
struct Item {
    std::vector<Ring> rings;  // [0] outer, then holes
    // A list that is present but empty admits no rotation at all; only a missing list lifts the
    // check.
    std::optional<std::vector<double>> rotations;  // none: any rotation
    bool mirror = false;
    std::optional<long> minQuality;
    std::size_t demand = 0;
    std::size_t placed = 0;
};

// One kind of sheet or bin. Copies of it share this entry and are told apart by the copy number of
// each placement.
struct Bin {
    Shape region;  // outline with its holes
    std::vector<Shape> defects;
    std::vector<std::pair<Shape, long>> zones;
    std::size_t stock = 0;  // 0: as many as needed
    double area = 0.0, cost = 0.0;
};

// Reads [x, y] pairs. A missing coordinate or one that is text makes the JSON library throw, so
// malformed input ends the check with an exception rather than a fault.
Ring readRing(const nlohmann::json& points) {
    Ring ring;
    for (const auto& p : points) ring.emplace_back(p.at(0).get<double>(), p.at(1).get<double>());
    return ring;
}

// The outer ring comes first, an order that fromRings and the filled outline of a piece rely on.
// For a type other than "polygon", "data" is itself the one ring.
std::vector<Ring> readShape(const nlohmann::json& shape) {
    std::vector<Ring> rings;
    if (shape.at("type") == "polygon") {
        rings.push_back(readRing(shape.at("data").at("outer")));
        for (const auto& h : shape.at("data").value("inner", nlohmann::json::array())) rings.push_back(readRing(h));
    } else {
        rings.push_back(readRing(shape.at("data")));
    }
    return rings;
}

// Quarter turns exactly, other angles by sine and cosine.
std::pair<double, double> turn(double degrees) {
    const double q = degrees / 90.0;
    // Sine and cosine of a quarter turn carry rounding errors, which would tilt edges that should
    // stay parallel to the axes.
    if (q == std::floor(q)) {
        // The remainder of a negative number is negative or zero in C++, hence the added 4: -90
        // degrees gives q = -1, then -1 + 4 = 3, and so the pair (0, -1).
        const long k = ((static_cast<long>(q) % 4) + 4) % 4;
        static const double c[4] = {1, 0, -1, 0}, s[4] = {0, 1, 0, -1};
        return {c[k], s[k]};
    }
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return {std::cos(r), std::sin(r)};
}

Shape fromRings(const std::vector<Ring>& rings) {
    Shape shape;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        std::vector<Point> ring;
        for (const auto& [x, y] : rings[i]) ring.emplace_back(x, y);
        if (i == 0)
            shape.outer().assign(ring.begin(), ring.end());
        else
            shape.inners().emplace_back(ring.begin(), ring.end());
    }
    // Closes each ring and gives it the direction Boost.Geometry expects. Input rings may run
    // either way and mirroring reverses them; without this step areas could come out negative and
    // the closing edge would be missing.
    bg::correct(shape);
    return shape;
}

// The outline mirrored (x to -x) when asked, then turned, then moved.
Shape place(const std::vector<Ring>& rings, bool mirror, double degrees, double dx, double dy) {
    const auto [c, s] = turn(degrees);
    std::vector<Ring> moved;
    for (const Ring& ring : rings) {
        Ring r;
        // The coordinates are taken by value because mirroring changes x before both new
        // coordinates are computed from it.
        for (auto [x, y] : ring) {
            // Mirroring has to come before the turn: (1, 2) mirrored and turned by 90 degrees ends
            // at (-2, -1), but turned first and mirrored after it would end at (2, 1).
            if (mirror) x = -x;
            r.emplace_back(x * c - y * s + dx, x * s + y * c + dy);
        }
        moved.push_back(std::move(r));
    }
    return fromRings(moved);
}

Shape rectangle(double w, double h) { return fromRings({{{0, 0}, {w, 0}, {w, h}, {0, h}}}); }

double totalArea(const std::vector<Shape>& shapes) {
    double total = 0.0;
    for (const Shape& s : shapes) total += bg::area(s);
    return total;
}

// Pieces that only touch along an edge or at a corner have no common area, so contact counts as 0.
double overlapArea(const Shape& a, const Shape& b) {
    std::vector<Shape> common;
    bg::intersection(a, b, common);
    return totalArea(common);
}

// The region's holes are not part of it, so whatever part of the piece lies over a hole counts as
// outside too.
double outsideArea(const Shape& piece, const Shape& region) {
    std::vector<Shape> outside;
    bg::difference(piece, region, outside);
    return totalArea(outside);
}

// Least distance from the piece to any ring of the region (its boundary).
double distanceToBoundary(const Shape& piece, const Shape& region) {
    // Turns the ring into a bare line. Measured against the region as an area, a piece inside it
    // would have distance 0; against the line it has its true gap to the edge. The ring must
    // already be closed, as fromRings leaves it, or its last edge would be skipped.
    auto line = [](const auto& ring) {
        Line l(ring.begin(), ring.end());
        return l;
    };
    double least = bg::distance(piece, line(region.outer()));
    for (const auto& hole : region.inners()) least = std::min(least, bg::distance(piece, line(hole)));
    return least;
}

std::vector<Shape> readDefects(const nlohmann::json& sheet) {
    std::vector<Shape> defects;
    for (const auto& d : sheet.value("defects", nlohmann::json::array())) defects.push_back(fromRings({readRing(d)}));
    return defects;
}

// The stock, from the options, the solution's "stock", or the instance.
std::map<long, Bin> readStock(const nlohmann::json& instance, const nlohmann::json& solution,
                              const CheckOptions& options) {
    // Ordered by id, so begin() is the lowest one, which placements without a "bin" fall back on.
    // A map left empty tells checkSolution that the problem is a strip.
    std::map<long, Bin> bins;
    auto rectangular = [&](double w, double h, std::vector<Shape> defects) {
        Bin b;
        b.region = rectangle(w, h);
        b.defects = std::move(defects);
        b.area = w * h;
        b.cost = b.area;
        return b;
    };
    // A named empty object, so that sheet can be a reference in both cases and the lookups of
    // "defects" and "count" find nothing instead of throwing.
    const nlohmann::json noSheet = nlohmann::json::object();
    const nlohmann::json& sheet = instance.contains("sheet") ? instance["sheet"] : noSheet;
    if (options.sheetForm) {
        std::vector<Shape> defects;
        for (const Ring& d : options.defects) defects.push_back(fromRings({d}));
        bins[0] = rectangular(options.sheetWidth, options.sheetHeight, defects);
    } else if (solution.contains("stock")) {
        for (const auto& s : solution["stock"])
            bins[s.at("bin").get<long>()] = rectangular(s.at("width").get<double>(), s.at("height").get<double>(),
                                                        readDefects(sheet));
        // The instance's count belongs to its single sheet, so it is applied only when the
        // solution lists one size. With several sizes the stock stays 0, without limit.
        if (solution["stock"].size() == 1 && sheet.contains("count"))
            bins.begin()->second.stock = sheet["count"].get<std::size_t>();
    } else if (instance.contains("bins")) {
        for (const auto& entry : instance["bins"]) {
            Bin b;
            b.region = fromRings(readShape(entry.at("shape")));
            b.defects = readDefects(entry);
            for (const auto& z : entry.value("zones", nlohmann::json::array()))
                b.zones.emplace_back(fromRings(readShape(z.at("shape"))), z.at("quality").get<long>());
            b.stock = entry.value("stock", std::size_t{0});
            // The holes are already subtracted here, so the density of a bin is measured against
            // its usable area, and so is its cost when none is given.
            b.area = bg::area(b.region);
            b.cost = entry.value("cost", b.area);
            bins[entry.at("id").get<long>()] = std::move(b);
        }
    } else if (instance.contains("sheet")) {
        bins[0] = rectangular(sheet.at("width").get<double>(), sheet.at("height").get<double>(), readDefects(sheet));
        bins[0].stock = sheet.value("count", std::size_t{0});
        bins[0].cost = sheet.value("cost", bins[0].area);
    }
    return bins;
}

struct Placed {
    Shape shape;
    Shape filled;  // holes filled: what another piece may not enter without part-in-part
    Box box;
    double area;
    // Stays (0, 0) for every piece in the strip form, so that all pairs there count as being on
    // the same sheet.
    std::pair<long, long> sheet;  // (bin, copy)
    // Position in the solution's list, kept for the messages because skipped placements make it
    // differ from the position in the vector.
    std::size_t index;
};

}  // namespace

std::string CheckReport::text() const {
    std::ostringstream out;
    for (const std::string& f : faults) out << f << "\n";
    return out.str();
}

// Works in passes: each placement by itself, then the counts per item, then pairs on the same
// sheet, then the reported totals. Faults are collected rather than ending the check, but a
// required JSON key that is missing throws.
CheckReport checkSolution(const nlohmann::json& instance, const nlohmann::json& solution, const CheckOptions& options) {
    CheckReport report;
    auto fault = [&](const std::string& what) { report.faults.push_back(what); };

    const std::map<long, Bin> bins = readStock(instance, solution, options);
    const bool stockForm = !bins.empty();
    const double margin = options.margin.value_or(instance.value("margin", 0.0));
    const bool partInPart = options.partInPart.value_or(instance.value("part_in_part", true));
    std::map<long, Item> items;
    double height = stockForm ? 0.0 : instance.at("strip_height").get<double>();
    // On stock, height becomes the longest side of any bin's bounding box and serves only to scale
    // eps; in the strip form the loop does nothing and the strip height stands.
    for (const auto& [id, bin] : bins) {
        const Box box = bg::return_envelope<Box>(bin.region);
        height = std::max({height, box.max_corner().x() - box.min_corner().x(), box.max_corner().y() - box.min_corner().y()});
    }
    for (const auto& entry : instance.at("items")) {
        Item item;
        item.rings = readShape(entry.at("shape"));
        if (entry.contains("allowed_orientations")) item.rotations = entry["allowed_orientations"].get<std::vector<double>>();
        item.mirror = entry.value("allowed_mirror", false);
        if (entry.contains("min_quality")) item.minQuality = entry["min_quality"].get<long>();
        item.demand = entry.at("demand").get<std::size_t>();
        items[entry.at("id").get<long>()] = item;
    }

    std::vector<Placed> placed;
    // Never below 1e-9, however small the strip or the sheets are.
    const double eps = 1e-9 * std::max(1.0, height);
    double pieceArea = 0.0;
    const auto& placements = solution.at("placements");
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const auto& p = placements[i];
        const long id = p.at("item").get<long>();
        const std::string name = "placement " + std::to_string(i) + " (item " + std::to_string(id) + ")";
        const auto it = items.find(id);
        if (it == items.end()) {
            fault(name + ": no such item");
            continue;
        }
        Item& item = it->second;
        // Counted before the other checks, so a placement that breaks another rule still counts
        // towards the demand.
        ++item.placed;
        const double rotation = p.at("rotation").get<double>();
        // Angles are compared as they stand, without reducing full turns: -90 does not match a
        // listed 270.
        if (item.rotations && std::none_of(item.rotations->begin(), item.rotations->end(),
                                           [&](double r) { return std::fabs(r - rotation) < 1e-9; }))
            fault(name + ": rotation " + std::to_string(rotation) + " is not allowed");
        const bool mirror = p.value("mirror", false);
        if (mirror && !item.mirror) fault(name + ": mirrored, but the item does not allow it");
        Placed entry;
        entry.shape = place(item.rings, mirror, rotation, p.at("x").get<double>(), p.at("y").get<double>());
        // The same movement applied to the outer ring alone, so it covers the placed outline
        // exactly, holes included.
        entry.filled = place({item.rings.front()}, mirror, rotation, p.at("x").get<double>(), p.at("y").get<double>());
        entry.box = bg::return_envelope<Box>(entry.shape);
        entry.area = bg::area(entry.shape);
        entry.index = i;
        pieceArea += entry.area;
        report.length = std::max(report.length, entry.box.max_corner().x());
        if (stockForm) {
            const long binId = p.value("bin", bins.begin()->first);
            const long copy = p.value("copy", p.value("sheet", 0L));
            entry.sheet = {binId, copy};
            const auto b = bins.find(binId);
            if (b == bins.end()) {
                fault(name + ": no such bin " + std::to_string(binId));
                // Without a known bin there is nothing to measure against; the piece also stays
                // out of the pair checks and the sheets used.
                continue;
            }
            const Bin& bin = b->second;
            // Copies count from 0: a stock of 2 allows copies 0 and 1, and a stock of 0 sets no
            // upper limit. The negative case is tested first, before the cast to an unsigned type.
            if (copy < 0 || (bin.stock && static_cast<std::size_t>(copy) >= bin.stock))
                fault(name + ": copy " + std::to_string(copy) + " beyond the stock of bin " + std::to_string(binId));
            // Measured against the piece's own area, so slivers from rounding pass: a 2 x 2 piece
            // may have up to 4e-7 outside.
            if (outsideArea(entry.shape, bin.region) > 1e-7 * entry.area) fault(name + ": outline leaves the sheet");
            for (const Shape& d : bin.defects)
                if (overlapArea(entry.shape, d) > 1e-7 * entry.area) fault(name + ": overlaps a defect");
            // An item without min_quality is barred from every zone. One with min_quality 1 may
            // cover a zone of quality 1, but with 2 it may not.
            for (const auto& [zone, quality] : bin.zones)
                if ((!item.minQuality || quality < *item.minQuality) && overlapArea(entry.shape, zone) > 1e-7 * entry.area)
                    fault(name + ": covers a zone of quality " + std::to_string(quality));
            if (margin > 0.0) {
                bool close = distanceToBoundary(entry.shape, bin.region) < margin - eps;
                for (const Shape& d : bin.defects) close = close || bg::distance(entry.shape, d) < margin - eps;
                if (close) fault(name + ": closer than the margin " + std::to_string(margin) + " to an edge");
            }
        } else {
            const double width = solution.at("strip_length").get<double>();
            // The bounding box is enough, since the strip is a rectangle along the axes. With
            // margin 0.5 and height 3, y must stay within 0.5 to 2.5 and x start at 0.5 or later;
            // the right end is held to strip_length without a margin.
            if (entry.box.min_corner().x() < margin - eps || entry.box.min_corner().y() < margin - eps ||
                entry.box.max_corner().x() > width + eps || entry.box.max_corner().y() > height - margin + eps)
                fault(name + (margin > 0.0 ? ": outline leaves the strip less its margin" : ": outline leaves the strip"));
        }
        placed.push_back(std::move(entry));
    }
    report.placed = placed.size();
    // Counts are added up, since an item may be listed more than once.
    std::map<long, std::size_t> unplaced;
    if (solution.contains("unplaced"))
        for (const auto& u : solution["unplaced"]) unplaced[u.at("item").get<long>()] += u.at("count").get<std::size_t>();
    // On stock without an "unplaced" list a shortfall cannot be told from an omission, so only
    // placing more than the demand is a fault.
    const bool exact = !stockForm || solution.contains("unplaced");
    for (const auto& [id, item] : items) {
        // The min keeps the unsigned subtraction from wrapping round: demand 9 with 1 unplaced
        // wants 8, demand 3 with 5 unplaced wants 0.
        const std::size_t want = item.demand - std::min(item.demand, unplaced[id]);
        if (item.placed > item.demand || (exact && item.placed != want))
            fault("item " + std::to_string(id) + ": placed " + std::to_string(item.placed) + " times, demand " +
                  std::to_string(item.demand) + (unplaced[id] ? ", " + std::to_string(unplaced[id]) + " listed unplaced" : ""));
    }

    for (std::size_t a = 0; a < placed.size(); ++a)
        for (std::size_t b = a + 1; b < placed.size(); ++b) {
            const Placed& p = placed[a];
            const Placed& q = placed[b];
            if (p.sheet != q.sheet) continue;
            // A cheap filter before the exact measurements: if one box, grown by the whole
            // spacing, misses the other, the pieces can neither overlap nor be too close.
            Box grown = p.box;
            const double reach = options.spacing + eps;
            grown.min_corner().x(grown.min_corner().x() - reach);
            grown.min_corner().y(grown.min_corner().y() - reach);
            grown.max_corner().x(grown.max_corner().x() + reach);
            grown.max_corner().y(grown.max_corner().y() + reach);
            if (!bg::intersects(grown, q.box)) continue;
            const std::string pair = "placements " + std::to_string(p.index) + " and " + std::to_string(q.index);
            // Taking the smaller area keeps a tiny piece lying on a huge one from passing as
            // rounding.
            const double least = 1e-7 * std::min(p.area, q.area);
            if (overlapArea(p.shape, q.shape) > least) {
                fault(pair + ": overlap");
                continue;
            }
            // Tested both ways, as either piece may be the one with the hole. Real overlaps were
            // dealt with above, so common area with a filled outline must lie in a hole.
            if (!partInPart && (overlapArea(p.filled, q.shape) > least || overlapArea(q.filled, p.shape) > least)) {
                fault(pair + ": one lies in the other's hole");
                continue;
            }
            if (options.spacing > 0.0 && bg::distance(p.shape, q.shape) < options.spacing - eps)
                fault(pair + ": closer than the spacing " + std::to_string(options.spacing));
        }

    if (stockForm) {
        // Gathers the distinct (bin, copy) pairs, so a sheet counts once however many pieces it
        // holds.
        std::map<std::pair<long, long>, bool> used;
        for (const Placed& p : placed) used[p.sheet] = true;
        double usedArea = 0.0;
        for (const auto& [sheet, yes] : used) {
            const auto b = bins.find(sheet.first);
            if (b == bins.end()) continue;
            // A used sheet counts with its full area: three 1 x 2 bars on one 4 x 2 sheet give 6 /
            // 8 = 0.75.
            usedArea += b->second.area;
            report.cost += b->second.cost;
        }
        report.sheets = used.size();
        report.density = usedArea > 0.0 ? pieceArea / usedArea : 0.0;
        if (solution.contains("utilisation") &&
            std::fabs(solution["utilisation"].get<double>() - report.density) > 1e-6 * std::max(report.density, 1e-9))
            fault("reported utilisation differs from the recomputed " + std::to_string(report.density));
        if (solution.contains("cost") &&
            std::fabs(solution["cost"].get<double>() - report.cost) > 1e-6 * std::max(report.cost, 1e-9))
            fault("reported cost differs from the recomputed " + std::to_string(report.cost));
        if (solution.contains("bins_used") && solution["bins_used"].get<std::size_t>() != report.sheets)
            fault("reported bins_used differs from the " + std::to_string(report.sheets) + " sheets the pieces are on");
    } else {
        const double length = solution.at("strip_length").get<double>();
        // Too short is held to the tight eps, while the next test allows a difference of 1e-6 of
        // the length either way.
        if (length < report.length - eps) fault("reported strip length is shorter than the outlines reach");
        if (std::fabs(length - report.length) > 1e-6 * std::max(1.0, length))
            fault("reported strip length " + std::to_string(length) + " is not the outlines' reach " +
                  std::to_string(report.length));
        // Uses the recomputed reach, not the reported length, so an error in that length does not
        // carry over into the density.
        report.density = report.length > 0.0 ? pieceArea / (report.length * height) : 0.0;
        if (std::fabs(solution.at("density").get<double>() - report.density) > 1e-6 * std::max(report.density, 1e-9))
            fault("reported density differs from the recomputed " + std::to_string(report.density));
    }
    return report;
}

}  // namespace zeltest
