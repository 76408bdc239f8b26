// The one test of whether a grid's cells may be walked by position, and raw
// access to the row-major cell array of a grid that passes it. Every
// subsystem uses these; none keeps a test of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/Types.h>

namespace ZEL::core {

/// Whether the cell array holds exactly rows() x cols() cells: false for a
/// grid whose cells were moved away (counts kept, array gone). Raw indexing
/// by (row, col) stays inside the array exactly when this holds.
inline bool holdsItsCells(const Cellmap& g) noexcept {
    return static_cast<std::uint64_t>(g.cellEnd() - g.cellBegin()) == static_cast<std::uint64_t>(g.rows()) * g.cols();
}

/// A grid worth working on: it has rows, columns and exactly rows x cols
/// cells.
inline bool usable(const Cellmap& g) noexcept { return !g.isEmpty() && holdsItsCells(g); }

inline bool usable(const CellmapPtr& g) noexcept { return g && usable(*g); }

/// The row-major cell array of a usable grid.
inline Cell* cellsOf(Cellmap& g) noexcept { return &*g.cellBegin(); }
inline const Cell* cellsOf(const Cellmap& g) noexcept { return &*g.cellBegin(); }

}  // namespace ZEL::core
