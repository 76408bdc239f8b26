// Helpers of the shop tests: the sample drawings, an evaluation of drawn
// entities written apart from the library's, and plane distances.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <zel/Shop.h>

namespace shoptest {

using ZEL::Point2;
using ZEL::ShopEntity;

constexpr double kPi = 3.14159265358979323846;

inline std::string sample(const std::string& name) { return std::string(ZEL_SHOP_DATA_DIR) + "/" + name; }

inline double dist(Point2 a, Point2 b) { return std::hypot(a.first - b.first, a.second - b.second); }

inline double segmentDistance(Point2 p, Point2 a, Point2 b) {
    const double dx = b.first - a.first, dy = b.second - a.second;
    const double len2 = dx * dx + dy * dy;
    // t is the position along a to b of the point nearest p; a segment whose ends coincide keeps t
    // = 0, so its distance is simply that to a.
    double t = len2 > 0 ? ((p.first - a.first) * dx + (p.second - a.second) * dy) / len2 : 0.0;
    // Clamping keeps the nearest point on the segment. For a = (0, 0), b = (4, 0) and p = (7, 4),
    // t is 28 / 16 = 1.75, becomes 1, and the distance is 5.
    t = std::fmin(1.0, std::fmax(0.0, t));
    return dist(p, {a.first + t * dx, a.second + t * dy});
}

inline double ringDistance(Point2 p, const std::vector<Point2>& ring) {
    double best = INFINITY;
    // The modulo adds the edge from the last point back to the first, so rings are passed without
    // repeating their first point. An empty ring leaves the distance infinite.
    for (std::size_t i = 0; i < ring.size(); ++i) best = std::fmin(best, segmentDistance(p, ring[i], ring[(i + 1) % ring.size()]));
    return best;
}

// Even-odd test with a ray towards +x. A point on the ring itself can come out either way, so
// ReaderTest pairs this with ringDistance and a small tolerance.
inline bool strictlyInside(Point2 p, const std::vector<Point2>& ring) {
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const Point2 a = ring[i], b = ring[j];
        // Comparing one end strictly counts a vertex at p's height once for the two edges passing
        // through it, and skips horizontal edges, which keeps the divisor below from being zero.
        if ((a.second > p.second) != (b.second > p.second) &&
            p.first < (b.first - a.first) * (p.second - a.second) / (b.second - a.second) + a.first)
            in = !in;
    }
    return in;
}

// de Boor on homogeneous points, for splines.
inline Point2 splineAt(const ShopEntity& s, double t) {
    const std::size_t p = static_cast<std::size_t>(s.degree), n = s.points.size();
    // Finds the knot span holding t, stopping at n - 1 so that the end parameter falls in the last
    // span. With degree 2, four points and knots 0 0 0 0.5 1 1 1, both t = 0.5 and t = 1 give k =
    // 3.
    std::size_t k = p;
    while (k + 1 < n && s.knots[k + 1] <= t) ++k;
    std::vector<std::array<double, 3>> d;
    for (std::size_t j = 0; j <= p; ++j) {
        const double w = s.weights.empty() ? 1.0 : s.weights[k - p + j];
        d.push_back({w * s.points[k - p + j].first, w * s.points[k - p + j].second, w});
    }
    for (std::size_t r = 1; r <= p; ++r)
        for (std::size_t j = p; j >= r; --j) {
            // j runs downwards because d is overwritten in place: d[j - 1] must still hold the
            // previous round's value.
            const double lo = s.knots[j + k - p], hi = s.knots[j + 1 + k - r];
            // Repeated knots make spans of zero length; a = 0 avoids dividing by them.
            const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
            for (int c = 0; c < 3; ++c) d[j][c] = (1 - a) * d[j - 1][c] + a * d[j][c];
        }
    return {d[p][0] / d[p][2], d[p][1] / d[p][2]};
}

/// Points along the entity as drawn, count per curved stretch, its ends included.
inline std::vector<Point2> samples(const ShopEntity& e, int count = 200) {
    std::vector<Point2> out;
    // Samples c + u cos a + v sin a from s to t. When t is below s the curve runs clockwise, which
    // negative bulges rely on.
    auto conic = [&](Point2 c, Point2 u, Point2 v, double s, double t) {
        for (int i = 0; i <= count; ++i) {
            const double a = s + (t - s) * i / count;
            out.push_back({c.first + u.first * std::cos(a) + v.first * std::sin(a),
                           c.second + u.second * std::cos(a) + v.second * std::sin(a)});
        }
    };
    using T = ShopEntity::Type;
    switch (e.type) {
        case T::Line:
            for (int i = 0; i <= count; ++i) {
                const double s = static_cast<double>(i) / count;
                out.push_back({e.points[0].first + s * (e.points[1].first - e.points[0].first),
                               e.points[0].second + s * (e.points[1].second - e.points[0].second)});
            }
            break;
        case T::Circle: conic(e.center, {e.radius, 0}, {0, e.radius}, 0, 2 * kPi); break;
        case T::Arc:
            // The sweep isn't wrapped: an arc crossing 0 degrees needs an end angle above its
            // start, such as 350 to 370.
            conic(e.center, {e.radius, 0}, {0, e.radius}, e.startAngle * kPi / 180, e.endAngle * kPi / 180);
            break;
        case T::Ellipse:
            // The minor axis is the major one turned a quarter left and scaled: (3, 1) with ratio
            // 0.4 gives (-0.4, 1.2).
            conic(e.center, e.majorAxis, {-e.majorAxis.second * e.ratio, e.majorAxis.first * e.ratio}, e.startParam,
                  e.endParam);
            break;
        case T::LwPolyline:
        case T::Polyline: {
            const std::size_t n = e.points.size();
            // Three vertices give three stretches when closed and two when open, where the last
            // bulge is not read.
            for (std::size_t i = 0; i + (e.closed ? 0 : 1) < n; ++i) {
                const Point2 a = e.points[i], b = e.points[(i + 1) % n];
                const double bulge = e.bulges.empty() ? 0.0 : e.bulges[i];
                if (bulge == 0) {
                    out.push_back(a);
                    out.push_back(b);
                    continue;
                }
                // Centre from the chord and the included angle.
                const double theta = 4 * std::atan(bulge), len = dist(a, b);
                const double r = len / 2 / std::sin(std::fabs(theta) / 2);
                const Point2 mid{(a.first + b.first) / 2, (a.second + b.second) / 2};
                const Point2 left{-(b.second - a.second) / len, (b.first - a.first) / len};
                // Past a half turn the cosine is negative, which moves the centre to the other
                // side of the chord.
                const double toCentre = r * std::cos(std::fabs(theta) / 2) * (theta > 0 ? 1 : -1);
                const Point2 c{mid.first + left.first * toCentre, mid.second + left.second * toCentre};
                const double start = std::atan2(a.second - c.second, a.first - c.first);
                conic(c, {r, 0}, {0, r}, start, start + theta);
            }
            break;
        }
        case T::Spline: {
            // The curve is defined only between these two knots, not over the whole knot vector.
            const double s = e.knots[static_cast<std::size_t>(e.degree)], t = e.knots[e.points.size()];
            for (int i = 0; i <= count * 4; ++i) out.push_back(splineAt(e, s + (t - s) * i / (count * 4)));
            break;
        }
    }
    return out;
}

/// The placement's map of a point: mirror, turn, move.
inline Point2 placed(Point2 p, const ZEL::ShopTransform& t) {
    // Mirroring must come before turning: with a rotation of 90, (1, 0) goes to (0, -1), while the
    // opposite order would give (0, 1).
    if (t.mirror) p.first = -p.first;
    const double r = t.rotation * kPi / 180;
    return {p.first * std::cos(r) - p.second * std::sin(r) + t.x, p.first * std::sin(r) + p.second * std::cos(r) + t.y};
}

}  // namespace shoptest

namespace shoptest {

/// Group code and value lines of a minimal DXF: an optional HEADER, an
/// optional BLOCKS section and the ENTITIES.
inline std::string groups(std::initializer_list<std::pair<int, std::string>> pairs) {
    std::string out;
    for (const auto& [code, value] : pairs) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

inline std::string dxfText(const std::string& entities, const std::string& blocks = "", const std::string& header = "") {
    std::string out;
    if (!header.empty()) out += groups({{0, "SECTION"}, {2, "HEADER"}}) + header + groups({{0, "ENDSEC"}});
    if (!blocks.empty()) out += groups({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks + groups({{0, "ENDSEC"}});
    return out + groups({{0, "SECTION"}, {2, "ENTITIES"}}) + entities + groups({{0, "ENDSEC"}, {0, "EOF"}});
}

inline std::string num(double v) {
    char text[40];
    // 17 significant digits let a double survive the trip through text unchanged.
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

inline std::string lineEntity(double x0, double y0, double x1, double y1) {
    return groups({{0, "LINE"}, {8, "0"}, {10, num(x0)}, {20, num(y0)}, {11, num(x1)}, {21, num(y1)}});
}

inline std::string circleEntity(double x, double y, double r) {
    return groups({{0, "CIRCLE"}, {8, "0"}, {10, num(x)}, {20, num(y)}, {40, num(r)}});
}

/// A closed LWPOLYLINE of (x, y, bulge) vertices.
inline std::string polylineEntity(const std::vector<std::array<double, 3>>& vertices) {
    std::string out = groups({{0, "LWPOLYLINE"}, {8, "0"}, {90, std::to_string(vertices.size())}, {70, "1"}});
    for (const auto& v : vertices) out += groups({{10, num(v[0])}, {20, num(v[1])}, {42, num(v[2])}});
    return out;
}

}  // namespace shoptest
