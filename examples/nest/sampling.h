// Turning model shapes into point lists for the Cellmap point constructor.
#pragma once

#include <cstdint>

#include <zel/Types.h>

#include "job.h"

namespace nest {

/// Samples the whole shape, outline and interior, on a lattice of the given
/// step (aligned to the shape's lower-left corner) and appends one point per
/// sample carrying value. A step of half the cell size or less puts at least
/// one point into every cell the shape covers, so the rasterised part is solid.
void sampleShape(const Shape& shape, double step, std::uint64_t value, ZEL::AliveCellList& out);

/// The same for a blocked sheet region, clipped to [0, width] x [0, height]
/// before sampling, so that it neither stretches the sheet grid nor costs
/// points off the sheet however large it is.
void sampleBlocked(const Blocked& region, double width, double height, double step, std::uint64_t value,
                   ZEL::AliveCellList& out);

}  // namespace nest
