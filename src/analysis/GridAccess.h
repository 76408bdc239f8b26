// Private helpers every analysis source shares: which grids may be walked by
// position, and raw access to their row-major cell array.
#pragma once

#include <cstdint>

#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/Types.h>

namespace ZEL::analysis {

/// A grid worth working on: it has rows, columns and exactly rows x cols
/// cells. The last condition also refuses a moved-from grid or one whose
/// counts disagree with its array, so raw indexing never leaves the array.
inline bool usable(const Cellmap& g) noexcept {
    return !g.isEmpty() &&
           static_cast<std::uint64_t>(g.cellEnd() - g.cellBegin()) == static_cast<std::uint64_t>(g.rows()) * g.cols();
}

inline bool usable(const CellmapPtr& g) noexcept { return g && usable(*g); }

/// The row-major cell array of a usable grid.
inline Cell* cellsOf(Cellmap& g) noexcept { return &*g.cellBegin(); }
inline const Cell* cellsOf(const Cellmap& g) noexcept { return &*g.cellBegin(); }

}  // namespace ZEL::analysis
