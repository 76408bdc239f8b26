// Whole-polygon transforms and measures: rotation, translation, area, bounds.
#include <zel/Polygon.h>

#include <algorithm>
#include <cmath>

namespace ZEL {

namespace {

// Transforms build a new polygon by running a point map over the outer ring and then over the
// holes, keeping ring and point order, so the input stays unchanged. Measures read the rings
// directly: the area combines one shoelace sum per ring, and the bounds grow over the points of
// the outer ring and the holes.
template <class PointMap>
Polygon mapPoints(const Polygon& polygon, PointMap map) {
    Polygon out;
    out.outer.reserve(polygon.outer.size());
    for (const Point2& p : polygon.outer) out.outer.push_back(map(p));
    out.holes.reserve(polygon.holes.size());
    for (const auto& hole : polygon.holes) {
        std::vector<Point2> ring;
        ring.reserve(hole.size());
        for (const Point2& p : hole) ring.push_back(map(p));
        out.holes.push_back(std::move(ring));
    }
    return out;
}

// Twice the signed shoelace area; a repeated closing point adds nothing.
double doubledSignedArea(const std::vector<Point2>& ring) {
    // Also keeps back() below from being called on an empty ring.
    if (ring.size() < 3) return 0.0;
    double sum = 0.0;
    // Starting from the last point brings in the closing edge, so a ring need not repeat its first
    // point.
    const Point2* prev = &ring.back();
    for (const Point2& p : ring) {
        sum += prev->first * p.second - p.first * prev->second;
        prev = &p;
    }
    return sum;
}

}  // namespace

Polygon rotated(const Polygon& polygon, double degrees) {
    // Quarter turns are done by swapping and negating, so that a part turned
    // by 90 degrees lands on exactly the lattice lines it should.
    const double turns = std::fmod(degrees, 360.0) / 90.0;
    if (std::isfinite(turns) && turns == std::floor(turns)) {
        // fmod keeps the sign, so the index is shifted into 0 .. 3: -90 gives -1, then 3, and
        // takes the default case, (x, y) to (y, -x).
        switch ((static_cast<int>(turns) % 4 + 4) % 4) {
            case 0: return polygon;
            case 1: return mapPoints(polygon, [](const Point2& p) { return Point2(-p.second, p.first); });
            case 2: return mapPoints(polygon, [](const Point2& p) { return Point2(-p.first, -p.second); });
            default: return mapPoints(polygon, [](const Point2& p) { return Point2(p.second, -p.first); });
        }
    }
    const double radians = degrees * (3.14159265358979323846 / 180.0);
    const double c = std::cos(radians), s = std::sin(radians);
    return mapPoints(polygon, [c, s](const Point2& p) {
        return Point2(c * p.first - s * p.second, s * p.first + c * p.second);
    });
}

Polygon translated(const Polygon& polygon, double dx, double dy) {
    return mapPoints(polygon, [dx, dy](const Point2& p) { return Point2(p.first + dx, p.second + dy); });
}

// Absolute values per ring make the winding direction irrelevant. A 4 x 4 square with a 1 x 1 hole
// gives (32 - 2) / 2 = 15.
double area(const Polygon& polygon) {
    double a = std::fabs(doubledSignedArea(polygon.outer));
    for (const auto& hole : polygon.holes) a -= std::fabs(doubledSignedArea(hole));
    return a / 2.0;
}

Area bounds(const Polygon& polygon) {
    bool any = false;
    Area box{Point2(0.0, 0.0), Point2(0.0, 0.0)};
    auto take = [&](const std::vector<Point2>& ring) {
        for (const Point2& p : ring) {
            // The first point replaces the zero box, which would otherwise pull the origin into
            // the bounds; a polygon without points keeps it.
            if (!any) {
                box = {p, p};
                any = true;
                continue;
            }
            box[0].first = std::min(box[0].first, p.first);
            box[0].second = std::min(box[0].second, p.second);
            box[1].first = std::max(box[1].first, p.first);
            box[1].second = std::max(box[1].second, p.second);
        }
    };
    take(polygon.outer);
    for (const auto& hole : polygon.holes) take(hole);
    return box;
}

}  // namespace ZEL
