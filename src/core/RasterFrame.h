// Where the rasteriser puts a grid for a set of points, without building it:
// for operations whose results are defined as rasterised points but whose
// cells are better written in one pass of their own.
#pragma once

#include <zel/AliveCell.h>
#include <zel/Resolution.h>
#include <zel/Types.h>

#include "core/Frame.h"

namespace ZEL::core {

/// The position fields the point constructor of Cellmap gives these points
/// (extremes folded in list order, counts by the map strategy). False, with
/// every field 0, where it would build no cells: no points, a non-finite
/// coordinate, or counts it refuses.
bool rasterFrame(const Resolution& res, const AliveCellList& points, Frame& frame);

}  // namespace ZEL::core
