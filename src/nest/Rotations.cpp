// The free-rotation rule: quarter turns plus the turns that lay the long
// edges of the convex hull along the strip, where straight outlines pack
// against the strip's edges and against each other.
#include "nest/Rotations.h"

#include <algorithm>
#include <cmath>

namespace ZEL {
namespace {

constexpr double kPi = 3.14159265358979323846;
/// Hull edges shorter than this share of the longest one do not steer the
/// angles: a short edge along the strip wins nothing.
constexpr double kLongEdgeShare = 0.25;
/// Long edges taken: small hulls (a rectangle, a triangle) have few sides
/// worth aligning, round ones more.
constexpr std::size_t kSmallHullVertices = 8;
constexpr std::size_t kEdgesSmallHull = 2;
constexpr std::size_t kEdgesLargeHull = 3;
/// Angles closer than this (degrees) count as one.
constexpr double kSameAngle = 0.5;
constexpr std::size_t kMaxFreeAngles = 16;

double cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Andrew's monotone chain, counter-clockwise, no collinear points.
std::vector<Point2> hull(std::vector<Point2> points) {
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return points;
    std::vector<Point2> h(2 * points.size());
    std::size_t k = 0;
    for (const Point2& p : points) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p) <= 0) --k;
        h[k++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(h[k - 2], h[k - 1], points[i]) <= 0) --k;
        h[k++] = points[i];
    }
    h.resize(k - 1);
    return h;
}

double normalised(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0) d += 360.0;
    return d >= 360.0 - 1e-12 ? 0.0 : d;
}

bool near(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d) < kSameAngle;
}

}  // namespace

std::vector<double> freeRotations(const Polygon& shape) {
    std::vector<double> angles{0.0, 90.0, 180.0, 270.0};
    const std::vector<Point2> h = hull(shape.outer);
    if (h.size() < 3) return angles;
    struct Edge {
        double length, degrees;
    };
    std::vector<Edge> edges;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const Point2& a = h[i];
        const Point2& b = h[(i + 1) % h.size()];
        const double dx = b.first - a.first, dy = b.second - a.second;
        // Turning by -atan2(dy, dx) lays the edge along +x.
        edges.push_back(Edge{std::hypot(dx, dy), normalised(-std::atan2(dy, dx) * 180.0 / kPi)});
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.length > b.length; });
    const std::size_t take = h.size() <= kSmallHullVertices ? kEdgesSmallHull : kEdgesLargeHull;
    for (std::size_t e = 0; e < std::min(take, edges.size()) && angles.size() < kMaxFreeAngles; ++e) {
        if (edges[e].length < kLongEdgeShare * edges.front().length) break;
        for (int quarter = 0; quarter < 4 && angles.size() < kMaxFreeAngles; ++quarter) {
            // Rounded to 1e-9 degree: the angle is written into the solution.
            const double a = normalised(std::round((edges[e].degrees + 90.0 * quarter) * 1e9) / 1e9);
            if (std::none_of(angles.begin(), angles.end(), [&](double b) { return near(a, b); })) angles.push_back(a);
        }
    }
    return angles;
}

namespace nesting {

std::vector<double> rotationsOf(const NestItem& item) {
    return item.freeRotation ? freeRotations(item.shape) : item.rotations;
}

Polygon mirroredX(const Polygon& shape) {
    auto flip = [](std::vector<Point2> ring) {
        for (Point2& p : ring) p.first = -p.first;
        std::reverse(ring.begin(), ring.end());
        return ring;
    };
    Polygon out;
    out.outer = flip(shape.outer);
    for (const auto& h : shape.holes) out.holes.push_back(flip(h));
    return out;
}

}  // namespace nesting
}  // namespace ZEL
