// Boost.Geometry as the exact reference of the geometry tests: polygons of
// zel converted, areas of cell squares met by a polygon, and the random
// polygons the tests draw.
#pragma once

// Boost.Geometry's distance code trips GCC's may-be-uninitialized analysis
// inside its own headers; the reference is only read, never changed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <zel/Polygon.h>

namespace geomtest {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMulti = bg::model::multi_polygon<BPolygon>;

inline BPolygon toBoost(const ZEL::Polygon& p) {
    BPolygon out;
    for (const auto& q : p.outer) out.outer().push_back(BPoint(q.first, q.second));
    for (const auto& h : p.holes) {
        out.inners().emplace_back();
        for (const auto& q : h) out.inners().back().push_back(BPoint(q.first, q.second));
    }
    bg::correct(out);  // closes the rings and orients them as Boost expects
    return out;
}

/// Lower left corner of the square of lattice cell x on one axis, in model
/// units: the square is [x - t, x - t + 1] x v.
inline double cellShift(ZEL::MapStrategy s) {
    return s == ZEL::MapStrategy::Round ? 0.5 : s == ZEL::MapStrategy::Floor ? 0.0 : 1.0;
}

inline BPolygon cellSquare(const ZEL::Resolution& res, std::int64_t gx, std::int64_t gy) {
    const double t = cellShift(res.mapStrategy()), v = res.value();
    const double x0 = (static_cast<double>(gx) - t) * v, y0 = (static_cast<double>(gy) - t) * v;
    BPolygon sq;
    bg::append(sq.outer(), BPoint(x0, y0));
    bg::append(sq.outer(), BPoint(x0, y0 + v));
    bg::append(sq.outer(), BPoint(x0 + v, y0 + v));
    bg::append(sq.outer(), BPoint(x0 + v, y0));
    bg::append(sq.outer(), BPoint(x0, y0));
    bg::correct(sq);
    return sq;
}

inline double overlapArea(const BPolygon& a, const BPolygon& b) {
    BMulti out;
    bg::intersection(a, b, out);
    return bg::area(out);
}

/// Rounds to a multiple of 1/16: with a power-of-two resolution every
/// crossing of such polygons with the lattice is exact enough that a
/// positive overlap is never near the double rounding of the reference.
inline double dyadic(double x) { return std::round(x * 16.0) / 16.0; }

/// A star-shaped ring about (cx, cy): n points at sorted random angles with
/// radii in [r0, r1], counter-clockwise, dyadic coordinates.
inline std::vector<ZEL::Point2> starRing(std::mt19937& rng, double cx, double cy, double r0, double r1, int n) {
    std::uniform_real_distribution<double> angle(0.0, 2.0 * 3.14159265358979323846), radius(r0, r1);
    std::vector<double> angles(static_cast<std::size_t>(n));
    for (double& a : angles) a = angle(rng);
    std::sort(angles.begin(), angles.end());
    std::vector<ZEL::Point2> ring;
    for (double a : angles) {
        const double r = radius(rng);
        ZEL::Point2 p(dyadic(cx + r * std::cos(a)), dyadic(cy + r * std::sin(a)));
        if (ring.empty() || ring.back() != p) ring.push_back(p);
    }
    return ring;
}

}  // namespace geomtest
