// Drawn curves as parametric pieces: their affine maps, their evaluation
// and their flattening on a chosen side.
#pragma once

#include <vector>

#include <zel/Shop.h>

namespace ZEL::io {

/// x' = a x + b y + e, y' = c x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    Point2 apply(Point2 p) const { return {a * p.first + b * p.second + e, c * p.first + d * p.second + f}; }
    Point2 linear(Point2 v) const { return {a * v.first + b * v.second, c * v.first + d * v.second}; }
    double det() const { return a * d - b * c; }
    /// this after first: p -> this(first(p)).
    Affine after(const Affine& first) const;
    static Affine move(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static Affine turn(double degrees);
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
};

/// The affine map of a placement.
Affine affineOf(const ShopTransform& t);

/// The entity under a general affine map. Arcs and circles stay arcs under
/// similarities and become ellipses otherwise; a polyline's bulges need a
/// similarity (returns false otherwise, the entity unchanged).
bool mapEntity(ShopEntity& entity, const Affine& m);

/// One piece of a contour: a segment, a conic arc c + u cos t + v sin t for
/// t in [t0, t1], or a NURBS span range [t0, t1].
struct Piece {
    enum class Kind { Segment, Conic, Nurbs } kind = Kind::Segment;
    Point2 a{0, 0}, b{0, 0};          // segment ends
    Point2 c{0, 0}, u{0, 0}, v{0, 0};  // conic
    double t0 = 0, t1 = 0;
    const ShopEntity* spline = nullptr;  // Nurbs: control points, knots, weights
    bool reversed = false;               // traversed from t1 to t0

    Point2 start() const;
    Point2 end() const;
    /// The point and the derivative (in the traversal direction) at
    /// parameter t.
    Point2 at(double t) const;
    Point2 tangent(double t) const;
};

/// The pieces of an entity in its drawn direction (an empty vector for a
/// degenerate one).
std::vector<Piece> piecesOf(const ShopEntity& entity);

/// Appends the piece's flattened points (its start included, its end left
/// out) to out. side = 0: points on the curve within tol of it; side = +1:
/// the polyline lies on the right of the curve (as traversed) or on it, at
/// most tol from it; side = -1: on the left.
void flattenPiece(const Piece& piece, double tol, int side, std::vector<Point2>& out);

/// Signed area of a closed ring (positive counter-clockwise).
double signedArea(const std::vector<Point2>& ring);

/// Whether p lies inside the ring (even-odd).
bool inside(const std::vector<Point2>& ring, Point2 p);

}  // namespace ZEL::io
