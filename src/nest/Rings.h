// Ring predicates the validation needs: closing-point removal, signed area,
// proper self-crossing and containment of one ring in another.
#pragma once

#include <vector>

#include <zel/Types.h>

namespace ZEL::nesting {

/// The ring without its repeated closing point and without consecutive
/// duplicate points.
std::vector<Point2> openRing(const std::vector<Point2>& ring);

/// Shoelace area, positive for counter-clockwise rings.
double signedRingArea(const std::vector<Point2>& ring);

/// True when two edges that are not neighbours on the ring meet (touching
/// included), or two neighbours fold back onto each other. O(n^2).
bool ringSelfCrosses(const std::vector<Point2>& ring);

/// -1 when p lies outside the ring, 0 on its boundary, 1 inside (crossing
/// number).
int pointInRing(const Point2& p, const std::vector<Point2>& ring);

/// True when every vertex of inner lies inside or on outer and no edge of
/// inner properly crosses an edge of outer.
bool ringInsideRing(const std::vector<Point2>& inner, const std::vector<Point2>& outer);

}  // namespace ZEL::nesting
