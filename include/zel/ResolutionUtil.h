// Choice of a resolution value for one or several model areas.
#pragma once

#include <cstdint>

#include <zel/Types.h>

namespace ZEL {

/// @addtogroup core
/// @{

/// Static helpers that pick a cell size for an area of the model plane.
class ZEL_API ResolutionUtil {
public:
    /// Cells along the longer side for CellSize::Fine.
    static constexpr std::uint64_t kMaximumRowsOrColumnsInFineCellmap = 1024;
    /// Cells along the longer side for CellSize::Optimal.
    static constexpr std::uint64_t kMaximumRowsOrColumnsInOptimalCellmap = 512;
    /// Cells along the longer side for CellSize::Coarse.
    static constexpr std::uint64_t kMaximumRowsOrColumnsInCoarseCellmap = 256;

    /// The longer side of the area (corners in either order) divided by the
    /// count that size selects (1024, 512 or 256; other values as Optimal).
    /// An area of zero size gives 0.
    static double calculateResolution(const Area& area, CellSize size);

    /// For several areas: 0 for an empty list; with largestOnly the area of the
    /// greatest signed product (y1 - y0) * (x1 - x0), the earlier one on ties;
    /// otherwise the union box of the element-0 minima and element-1 maxima.
    /// Then as the single-area form.
    static double calculateResolution(const AreaList& areas, bool largestOnly, CellSize size);
};

/// @}

}  // namespace ZEL
