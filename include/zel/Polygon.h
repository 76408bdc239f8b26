// Polygons in model units and their exact, conservative rasterising onto the
// global lattice of a Resolution.
#pragma once

#include <cstdint>
#include <vector>

#include <zel/Cellmap.h>
#include <zel/Resolution.h>
#include <zel/Types.h>

namespace ZEL {

/// @addtogroup geometry
/// @{

/// A polygon in model units: one outer ring and any number of holes. Rings
/// may be closed (last point repeating the first) or not, in either winding.
/// The covered region is the even-odd region of all rings together, which for
/// holes lying inside the outer ring and rings that do not cross is the outer
/// ring minus the holes.
struct Polygon {
    std::vector<Point2> outer;               ///< The outer ring.
    std::vector<std::vector<Point2>> holes;  ///< The holes, one ring each.
};

/// The polygon turned counter-clockwise by `degrees` about (0, 0). Whole
/// multiples of 90 degrees are exact (coordinates swapped and negated, no
/// sine or cosine rounding). Linear in the number of points; never throws
/// except std::bad_alloc. A non-finite angle gives NaN coordinates, which
/// rasterisePolygon then refuses.
ZEL_API Polygon rotated(const Polygon& polygon, double degrees);

/// The polygon moved by (dx, dy). Linear in the number of points.
ZEL_API Polygon translated(const Polygon& polygon, double dx, double dy);

/// Area of the outer ring minus the areas of the holes (each ring's area by
/// the shoelace formula, taken without sign, so winding does not matter).
/// 0 for rings of fewer than 3 points. Linear in the number of points.
ZEL_API double area(const Polygon& polygon);

/// Bounding box of every point of every ring: [0] the lower corner, [1] the
/// upper one. A polygon without points gives two corners at (0, 0).
/// Linear in the number of points.
ZEL_API Area bounds(const Polygon& polygon);

/// Rasterises the polygon onto the global lattice of res: the smallest grid
/// that holds every cell whose square meets the polygon's interior with
/// positive area; those cells hold `value`, every other cell 0.
///
/// A cell's square is the set of model points res maps to it, per axis for
/// lattice index X and resolution value v:
/// - MapStrategy::Round: [(X - 1/2) v, (X + 1/2) v),
/// - MapStrategy::Floor: [X v, (X + 1) v),
/// - MapStrategy::Ceil (and every other stored value): ((X - 1) v, X v].
/// Whether a side is open or closed never matters for a positive area.
///
/// Exactness: each vertex is taken to lattice units by the division that
/// Resolution::apply uses (x / v); from there every decision is exact, so a
/// polygon edge lying on a cell border never fills the cell on its other side
/// and a cell touched only at a corner is not filled. Two polygons whose
/// interiors overlap therefore always share a filled cell: raster
/// non-overlap implies exact non-overlap. Where two edges of the polygon lie
/// on top of each other (a hole sharing a side with the outer ring) the
/// cells along them are filled: the result may then be larger than exact,
/// never smaller.
///
/// The grid: offsets minXLoc / minYLoc are the lattice indices of the first
/// filled column and row, counts span the filled cells' box, origin =
/// offset x v and lengths = (count - 1) x v (as Cellmap(res, rows, cols,
/// minXLoc, minYLoc, 0) gives them).
///
/// Failure: an empty handle when the outer ring has fewer than 3 distinct
/// points, a coordinate is NaN or infinite, the resolution value is not
/// positive and finite, or the outer ring's points all lie on one line
/// (decided exactly, in lattice units). Holes with fewer than 3 distinct
/// points or on one line are ignored. A ring that crosses itself is taken
/// by the even-odd rule (a figure of eight covers both loops, although its
/// signed area is 0). std::length_error when the lattice indices of the
/// polygon's box do not fit in 32-bit signed offsets or its cells exceed
/// 32-bit counts. Never a partial grid.
///
/// Cost: one scanline pass, linear in the box's cells plus the edges and the
/// cell rows they cross (no per-cell polygon test); edges are sorted once.
ZEL_API CellmapPtr rasterisePolygon(const Resolution& res, const Polygon& polygon, std::uint64_t value);

/// @}

}  // namespace ZEL
