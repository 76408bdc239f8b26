// The exact solution check: outlines rebuilt from the instance, rotated and
// moved as the solution says, then measured with Boost.Geometry.
#include "SolutionCheck.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

namespace zeltest {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Shape = bg::model::polygon<Point>;
using Box = bg::model::box<Point>;
using Ring = std::vector<std::pair<double, double>>;

// An instance item with a running count of its placements, compared with the demand once all
// placements are read.
struct Item {
    std::vector<Ring> rings;  // [0] outer, then holes
    std::vector<double> rotations;
    std::size_t demand = 0;
    std::size_t placed = 0;
};

// Only the first two numbers of a point are used; a point with fewer makes at() throw, which ends
// the check with an exception and not a fault.
Ring readRing(const nlohmann::json& points) {
    Ring ring;
    for (const auto& p : points) ring.emplace_back(p.at(0).get<double>(), p.at(1).get<double>());
    return ring;
}

// Quarter turns exactly, other angles by sine and cosine.
std::pair<double, double> turn(double degrees) {
    // Computed cosines of quarter turns are not exactly zero, which would tilt edges that ought to
    // lie flush. Whole multiples of 90 therefore use a table.
    const double q = degrees / 90.0;
    if (q == std::floor(q)) {
        // The remainder of a negative number is negative in C++, so 4 is added before the second
        // one: -90 gives -1, then 3, and so cosine 0 and sine -1.
        const long k = ((static_cast<long>(q) % 4) + 4) % 4;
        static const double c[4] = {1, 0, -1, 0}, s[4] = {0, 1, 0, -1};
        return {c[k], s[k]};
    }
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return {std::cos(r), std::sin(r)};
}

Shape place(const Item& item, double degrees, double dx, double dy) {
    const auto [c, s] = turn(degrees);
    Shape shape;
    for (std::size_t i = 0; i < item.rings.size(); ++i) {
        std::vector<Point> ring;
        // Turns about the origin of the outline's own coordinates first, then shifts. With 90
        // degrees and a shift of (2, 0), the point (1, 1) goes to (-1, 1) and then to (1, 1).
        for (const auto& [x, y] : item.rings[i]) ring.emplace_back(x * c - y * s + dx, x * s + y * c + dy);
        if (i == 0)
            shape.outer().assign(ring.begin(), ring.end());
        else
            shape.inners().emplace_back(ring.begin(), ring.end());
    }
    // Closes open rings and sets the direction of the outer ring and the holes. Without it an
    // outline listed the other way round would have a negative area.
    bg::correct(shape);
    return shape;
}

Shape fromRing(const Ring& ring) {
    Shape shape;
    for (const auto& [x, y] : ring) shape.outer().emplace_back(x, y);
    bg::correct(shape);
    return shape;
}

// Two outlines can meet in several separate pieces, so their areas are summed. Outlines that
// merely touch along an edge share no area.
double overlapArea(const Shape& a, const Shape& b) {
    std::vector<Shape> common;
    bg::intersection(a, b, common);
    double total = 0.0;
    for (const Shape& s : common) total += bg::area(s);
    return total;
}

}  // namespace

std::string CheckReport::text() const {
    std::ostringstream out;
    for (const std::string& f : faults) out << f << "\n";
    return out.str();
}

CheckReport checkSolution(const nlohmann::json& instance, const nlohmann::json& solution, const CheckOptions& options) {
    CheckReport report;
    // Faults are collected and the check goes on, so one report can name several.
    auto fault = [&](const std::string& what) { report.faults.push_back(what); };

    std::map<long, Item> items;
    // The strip height is read only in strip form, so an instance for sheets need not have that
    // field.
    double height = options.sheetForm ? options.sheetHeight : instance.at("strip_height").get<double>();
    for (const auto& entry : instance.at("items")) {
        Item item;
        const auto& shape = entry.at("shape");
        if (shape.at("type") == "polygon") {
            item.rings.push_back(readRing(shape.at("data").at("outer")));
            for (const auto& h : shape.at("data").value("inner", nlohmann::json::array())) item.rings.push_back(readRing(h));
        } else {
            item.rings.push_back(readRing(shape.at("data")));
        }
        item.rotations = entry.at("allowed_orientations").get<std::vector<double>>();
        item.demand = entry.at("demand").get<std::size_t>();
        // Keyed by id, not by position: two entries with the same id would leave only the later
        // one.
        items[entry.at("id").get<long>()] = item;
    }

    struct Placed {
        Shape shape;
        Box box;
        double area;
        long sheet;
        std::size_t index;
    };
    std::vector<Placed> placed;
    // The tolerance grows with the height but never falls below 1e-9: a height of 40 gives 4e-8.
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
            // An unknown item has no outline to measure, so it adds nothing to the area, the
            // length or the number placed.
            continue;
        }
        Item& item = it->second;
        // Counted before the rotation and position are judged, so a badly placed piece is not
        // reported as missing too.
        ++item.placed;
        const double rotation = p.at("rotation").get<double>();
        // Angles are compared as numbers, not modulo a full turn: 360 does not match an allowed 0.
        if (std::none_of(item.rotations.begin(), item.rotations.end(),
                         [&](double r) { return std::fabs(r - rotation) < 1e-9; }))
            fault(name + ": rotation " + std::to_string(rotation) + " is not allowed");
        Placed entry;
        entry.shape = place(item, rotation, p.at("x").get<double>(), p.at("y").get<double>());
        entry.box = bg::return_envelope<Box>(entry.shape);
        entry.area = bg::area(entry.shape);
        entry.sheet = options.sheetForm ? p.value("sheet", 0L) : 0L;
        // Keeps the position in the solution, since skipped placements make it differ from the
        // position in this list.
        entry.index = i;
        pieceArea += entry.area;
        // The length is the furthest x that an outline reaches, measured here and not taken from
        // the solution.
        report.length = std::max(report.length, entry.box.max_corner().x());
        const double width = options.sheetForm ? options.sheetWidth : solution.at("strip_length").get<double>();
        if (entry.box.min_corner().x() < -eps || entry.box.min_corner().y() < -eps ||
            entry.box.max_corner().x() > width + eps || entry.box.max_corner().y() > height + eps)
            fault(name + ": outline leaves the " + (options.sheetForm ? "sheet" : "strip"));
        if (options.sheetForm)
            for (const Ring& d : options.defects)
                if (overlapArea(entry.shape, fromRing(d)) > 1e-7 * entry.area) fault(name + ": overlaps a defect");
        placed.push_back(std::move(entry));
    }
    report.placed = placed.size();
    for (const auto& [id, item] : items) {
        // On sheets a piece may be left out, so only a surplus is a fault; a strip must hold the
        // exact demand.
        if (item.placed > item.demand || (!options.sheetForm && item.placed != item.demand))
            fault("item " + std::to_string(id) + ": placed " + std::to_string(item.placed) + " times, demand " +
                  std::to_string(item.demand));
    }

    for (std::size_t a = 0; a < placed.size(); ++a)
        for (std::size_t b = a + 1; b < placed.size(); ++b) {
            const Placed& p = placed[a];
            const Placed& q = placed[b];
            if (p.sheet != q.sheet) continue;
            Box grown = p.box;
            // Boxes further apart than the spacing cannot break it, so growing one box by that
            // much rules out distant pairs before the costly polygon tests.
            const double reach = options.spacing + eps;
            grown.min_corner().x(grown.min_corner().x() - reach);
            grown.min_corner().y(grown.min_corner().y() - reach);
            grown.max_corner().x(grown.max_corner().x() + reach);
            grown.max_corner().y(grown.max_corner().y() + reach);
            if (!bg::intersects(grown, q.box)) continue;
            const std::string pair = "placements " + std::to_string(p.index) + " and " + std::to_string(q.index);
            // Measured against the smaller piece, so that a small one lying inside a large one
            // still counts.
            if (overlapArea(p.shape, q.shape) > 1e-7 * std::min(p.area, q.area)) {
                fault(pair + ": overlap");
                // Overlapping pieces are at distance 0 and would break any spacing as well; one
                // fault per pair is enough.
                continue;
            }
            if (options.spacing > 0.0 && bg::distance(p.shape, q.shape) < options.spacing - eps)
                fault(pair + ": closer than the spacing " + std::to_string(options.spacing));
        }

    if (options.sheetForm) {
        long sheets = 0;
        // Sheets count from 0, so the highest number plus one is the count, and an empty sheet
        // below it is included.
        for (const Placed& p : placed) sheets = std::max(sheets, p.sheet + 1);
        // Divides by the full sheet area, defects included: ten unit squares on two 3 x 3 sheets
        // give 10 / 18.
        report.density = sheets ? pieceArea / (static_cast<double>(sheets) * options.sheetWidth * options.sheetHeight) : 0.0;
        if (solution.contains("utilisation") &&
            std::fabs(solution["utilisation"].get<double>() - report.density) > 1e-6 * std::max(report.density, 1e-9))
            fault("reported utilisation differs from the recomputed " + std::to_string(report.density));
    } else {
        const double length = solution.at("strip_length").get<double>();
        // A reported length that is clearly too short raises this fault and the next one; one that
        // is too long raises only the next.
        if (length < report.length - eps) fault("reported strip length is shorter than the outlines reach");
        if (std::fabs(length - report.length) > 1e-6 * std::max(1.0, length))
            fault("reported strip length " + std::to_string(length) + " is not the outlines' reach " +
                  std::to_string(report.length));
        // Uses the measured length, so a wrong reported length does not carry over into the
        // density. With nothing placed the length may be 0, and the density is then 0 instead of a
        // division by zero.
        report.density = report.length > 0.0 ? pieceArea / (report.length * height) : 0.0;
        if (std::fabs(solution.at("density").get<double>() - report.density) > 1e-6 * std::max(report.density, 1e-9))
            fault("reported density differs from the recomputed " + std::to_string(report.density));
    }
    return report;
}

}  // namespace zeltest
