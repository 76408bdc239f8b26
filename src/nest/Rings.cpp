// Ring predicates on doubles; orientation signs are exact for the
// coordinate range the validation admits up to rounding of one product.
#include "nest/Rings.h"

#include <algorithm>
#include <cstddef>

namespace ZEL::nesting {
namespace {

// Answers area, crossing and containment questions about rings whose last point joins back to the
// first. Turn directions come from the sign of one cross product, compared with zero without a
// tolerance. ringSelfCrosses needs a ring as openRing returns it, because a repeated closing point
// would count as a touch. ringInsideRing combines pointInRing on the vertices with a crossing test
// on the edges.
double cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

int sign(double v) { return (v > 0.0) - (v < 0.0); }

// Tests only the bounding box of a and b, so callers first make sure that p is collinear with
// them.
bool onSegment(const Point2& p, const Point2& a, const Point2& b) {
    return std::min(a.first, b.first) <= p.first && p.first <= std::max(a.first, b.first) &&
           std::min(a.second, b.second) <= p.second && p.second <= std::max(a.second, b.second);
}

// Closed segments [a, b] and [c, d] share a point.
bool segmentsMeet(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
    const int d1 = sign(cross(c, d, a)), d2 = sign(cross(c, d, b));
    const int d3 = sign(cross(a, b, c)), d4 = sign(cross(a, b, d));
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    // Touching ends and collinear overlaps give a zero sign and end up here: (2,0)-(2,3) meets
    // (0,0)-(4,0) because d3 is 0 and c lies on [a, b].
    return (d1 == 0 && onSegment(a, c, d)) || (d2 == 0 && onSegment(b, c, d)) ||
           (d3 == 0 && onSegment(c, a, b)) || (d4 == 0 && onSegment(d, a, b));
}

// Interiors of the segments cross at one point.
bool segmentsCrossProperly(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
    return sign(cross(c, d, a)) * sign(cross(c, d, b)) < 0 && sign(cross(a, b, c)) * sign(cross(a, b, d)) < 0;
}

}  // namespace

// Drops consecutive repeats and closing copies of the first point, by exact comparison: A, B, B,
// C, A becomes A, B, C.
std::vector<Point2> openRing(const std::vector<Point2>& ring) {
    std::vector<Point2> out;
    out.reserve(ring.size());
    for (const Point2& p : ring)
        if (out.empty() || out.back() != p) out.push_back(p);
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

// Positive for counter-clockwise rings with y upwards: (0,0), (2,0), (2,2), (0,2) gives 4, and the
// reverse order -4.
double signedRingArea(const std::vector<Point2>& ring) {
    double twice = 0.0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& a = ring[i];
        const Point2& b = ring[(i + 1) % n];
        twice += a.first * b.second - b.first * a.second;
    }
    return twice / 2.0;
}

bool ringSelfCrosses(const std::vector<Point2>& ring) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2& a = ring[i];
        const Point2& b = ring[(i + 1) % n];
        // A neighbour edge folding back along this one: collinear and
        // pointing the other way.
        const Point2& c = ring[(i + 2) % n];
        // For (0,0), (4,0), (2,0) the cross product is 0 and the dot product -8, so the ring folds
        // back.
        if (sign(cross(a, b, c)) == 0 &&
            (b.first - a.first) * (c.first - b.first) + (b.second - a.second) * (c.second - b.second) < 0.0)
            return true;
        // Starts two edges on, since neighbours always share a point.
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours across the closing point
            if (segmentsMeet(a, b, ring[j], ring[(j + 1) % n])) return true;
        }
    }
    return false;
}

// Returns 1 inside, 0 on the ring and -1 outside; an empty ring gives -1.
int pointInRing(const Point2& p, const std::vector<Point2>& ring) {
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2& a = ring[i];
        const Point2& b = ring[j];
        if (sign(cross(a, b, p)) == 0 && onSegment(p, a, b)) return 0;
        // Counting an end at p's own height as not above makes a ray through a vertex count
        // correctly, and skips horizontal edges, which would divide by zero below.
        if ((a.second > p.second) != (b.second > p.second)) {
            const double x = a.first + (p.second - a.second) * (b.first - a.first) / (b.second - a.second);
            if (p.first < x) inside = !inside;
        }
    }
    return inside ? 1 : -1;
}

bool ringInsideRing(const std::vector<Point2>& inner, const std::vector<Point2>& outer) {
    for (const Point2& p : inner)
        if (pointInRing(p, outer) < 0) return false;
    // Vertices alone do not settle it: an edge between two inside points can still cut across a
    // notch of the outer ring. Touching is allowed.
    for (std::size_t i = 0; i < inner.size(); ++i)
        for (std::size_t j = 0; j < outer.size(); ++j)
            if (segmentsCrossProperly(inner[i], inner[(i + 1) % inner.size()], outer[j], outer[(j + 1) % outer.size()]))
                return false;
    return true;
}

}  // namespace ZEL::nesting
