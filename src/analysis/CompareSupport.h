// Private helpers of the comparison, merge and symmetry sources: the validity
// tests, raw cell access and the padding of two grids to their common extent.
#pragma once

#include <zel/Cellmap.h>
#include <zel/Types.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

// A namespace of its own: the shape analyses keep helpers of the same names
// in ShapeSupport.h, and two inline definitions must not meet under one name.
namespace ZEL::analysis::compare {

/// A grid these functions may walk by position: it has rows, columns and
/// exactly rows x cols cells. The last condition also refuses a grid whose
/// counts disagree with its array, so no scan can run past the array.
inline bool usable(const Cellmap& g) noexcept {
    if (g.isEmpty()) return false;
    const auto n = static_cast<std::size_t>(g.cellEnd() - g.cellBegin());
    return n == static_cast<std::size_t>(g.rows()) * g.cols();
}

inline bool usable(const CellmapPtr& g) noexcept { return g && usable(*g); }

/// Whether a grid's origin and far edges are finite numbers (so then are its
/// lengths).
inline bool finiteExtent(const Cellmap& g) noexcept {
    return std::isfinite(g.xOrigin()) && std::isfinite(g.yOrigin()) && std::isfinite(g.dMaxXLoc()) &&
           std::isfinite(g.dMaxYLoc());
}

/// A usable grid that may also be padded or resampled by model distance: a
/// finite extent at a finite, positive resolution value. Padding towards an
/// infinite extent, or by any distance over a zero cell size, would ask for
/// the largest grid the lattice allows instead of failing.
inline bool alignable(const Cellmap& g) noexcept {
    const double v = g.res().value();
    return usable(g) && std::isfinite(v) && v > 0.0 && finiteExtent(g);
}

inline bool alignable(const CellmapPtr& g) noexcept { return g && alignable(*g); }

/// First cell of a usable grid's array.
inline const Cell* cells(const Cellmap& g) noexcept { return &*g.cellBegin(); }
inline Cell* cells(Cellmap& g) noexcept { return &*g.cellBegin(); }

/// The model extent both grids are padded to.
struct Extent {
    double minX;
    double maxX;
    double minY;
    double maxY;
};

/// The union of two grids' model extents; nothing unless both extents and
/// the union's spans are finite (two far-apart grids can overflow together).
/// Every padding distance taken from it is then finite.
inline std::optional<Extent> commonExtent(const Cellmap& a, const Cellmap& b) noexcept {
    if (!finiteExtent(a) || !finiteExtent(b)) return std::nullopt;
    const Extent e{std::min(a.xOrigin(), b.xOrigin()), std::max(a.dMaxXLoc(), b.dMaxXLoc()),
                   std::min(a.yOrigin(), b.yOrigin()), std::max(a.dMaxYLoc(), b.dMaxYLoc())};
    if (!std::isfinite(e.maxX - e.minX) || !std::isfinite(e.maxY - e.minY)) return std::nullopt;
    return e;
}

/// Pads g with empty cells by model distance out to e. Each side reads the
/// grid as the side before left it, so the far sides see the grown lengths.
inline void padToExtent(Cellmap& g, const Extent& e) {
    constexpr std::uint64_t kEmpty = 0;
    g.padd(g.xOrigin() - e.minX, kSideBeforeFirstColumn, kEmpty);
    g.padd(e.maxX - (g.xLength() + g.xOrigin()), kSideAfterLastColumn, kEmpty);
    g.padd(g.yOrigin() - e.minY, kSideBeforeFirstRow, kEmpty);
    g.padd(e.maxY - (g.yLength() + g.yOrigin()), kSideAfterLastRow, kEmpty);
}

/// The success test of origin alignment. Row offsets are deliberately not
/// part of it.
inline bool columnsAndRowsAgree(const Cellmap& a, const Cellmap& b) noexcept {
    return a.minXLoc() == b.minXLoc() && a.maxXLoc() == b.maxXLoc() && a.rows() == b.rows() &&
           a.cols() == b.cols();
}

}  // namespace ZEL::analysis::compare
