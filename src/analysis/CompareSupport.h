// Private helpers of the comparison, merge and symmetry sources: the validity
// test, raw cell access and the padding of two grids to their common extent.
#pragma once

#include <zel/Cellmap.h>
#include <zel/Types.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ZEL::analysis {

/// A grid these functions may walk by position: it has rows, columns and
/// exactly rows x cols cells. The last condition also refuses a grid whose
/// counts disagree with its array, so no scan can run past the array.
inline bool usable(const Cellmap& g) noexcept {
    if (g.isEmpty()) return false;
    const auto n = static_cast<std::size_t>(g.cellEnd() - g.cellBegin());
    return n == static_cast<std::size_t>(g.rows()) * g.cols();
}

inline bool usable(const CellmapPtr& g) noexcept { return g && usable(*g); }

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

inline Extent commonExtent(const Cellmap& a, const Cellmap& b) noexcept {
    return {std::min(a.xOrigin(), b.xOrigin()), std::max(a.dMaxXLoc(), b.dMaxXLoc()),
            std::min(a.yOrigin(), b.yOrigin()), std::max(a.dMaxYLoc(), b.dMaxYLoc())};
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

/// Origin alignment of two distinct grids owned by the caller (private
/// copies): pads a, then b, and reports whether they now agree.
inline bool padToCommonExtent(Cellmap& a, Cellmap& b) {
    const Extent e = commonExtent(a, b);
    padToExtent(a, e);
    padToExtent(b, e);
    return columnsAndRowsAgree(a, b);
}

}  // namespace ZEL::analysis
