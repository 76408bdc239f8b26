// The orientations an item may take: its listed rotations, or the angles the
// free-rotation rule picks, each plain and (where allowed) mirrored.
#pragma once

#include <vector>

#include <zel/Nest.h>

namespace ZEL::nesting {

/// The rotations (degrees) the engine tries for the item: its list, or
/// freeRotations() of its outline when it may take any rotation.
std::vector<double> rotationsOf(const NestItem& item);

/// The outline mirrored in the y axis (x to -x), each ring's winding kept.
Polygon mirroredX(const Polygon& shape);

}  // namespace ZEL::nesting
