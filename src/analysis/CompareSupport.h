// Private helpers of the comparison, merge and symmetry sources: the validity
// tests and the padding of two grids to their common extent.
#pragma once

#include <zel/Cellmap.h>
#include <zel/Types.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>

#include "analysis/GridAccess.h"

namespace ZEL::analysis::compare {

using analysis::cellsOf;
using analysis::usable;

/// Whether a grid's origin and far edges are finite numbers (so then are its
/// lengths). Also read from a Footprint.
template <class Grid>
bool finiteExtent(const Grid& g) noexcept {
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

/// The model extent both grids are padded to.
struct Extent {
    double minX;
    double maxX;
    double minY;
    double maxY;
};

/// The union of two grids' (or Footprints') model extents; nothing unless
/// both extents and the union's spans are finite (two far-apart grids can
/// overflow together). Every padding distance taken from it is then finite.
template <class GridA, class GridB>
std::optional<Extent> commonExtent(const GridA& a, const GridB& b) noexcept {
    if (!finiteExtent(a) || !finiteExtent(b)) return std::nullopt;
    const Extent e{std::min(a.xOrigin(), b.xOrigin()), std::max(a.dMaxXLoc(), b.dMaxXLoc()),
                   std::min(a.yOrigin(), b.yOrigin()), std::max(a.dMaxYLoc(), b.dMaxYLoc())};
    if (!std::isfinite(e.maxX - e.minX) || !std::isfinite(e.maxY - e.minY)) return std::nullopt;
    return e;
}

/// Pads g (a grid or a Footprint) with empty cells by model distance out to
/// e. Each side reads the grid as the side before left it, so the far sides
/// see the grown lengths.
template <class Grid>
void padToExtent(Grid& g, const Extent& e) {
    constexpr std::uint64_t kEmpty = 0;
    g.padd(g.xOrigin() - e.minX, kSideBeforeFirstColumn, kEmpty);
    g.padd(e.maxX - (g.xLength() + g.xOrigin()), kSideAfterLastColumn, kEmpty);
    g.padd(g.yOrigin() - e.minY, kSideBeforeFirstRow, kEmpty);
    g.padd(e.maxY - (g.yLength() + g.yOrigin()), kSideAfterLastRow, kEmpty);
}

/// The fields of a grid without its cells, for working out where the grid
/// lies after centring and padding without copying a cell. They are held by
/// two cell-less stand-ins, one with the grid's columns and no rows, one with
/// its rows and no columns. Cellmap::padd by distance and the offset setters
/// change a stand-in's fields exactly as they change the grid's, because each
/// side of padd and each setter touches only its own axis; so the padding
/// arithmetic stays in one place. Reads like a Cellmap for centreOn,
/// commonExtent and padToExtent.
class Footprint {
public:
    explicit Footprint(const Cellmap& g)
        : m_across(g.res(), 0u, g.cols(), g.minXLoc(), g.minYLoc(), g.xOrigin(), g.yOrigin(), g.xLength(),
                   g.yLength(), 0u),
          m_down(g.res(), g.rows(), 0u, g.minXLoc(), g.minYLoc(), g.xOrigin(), g.yOrigin(), g.xLength(),
                 g.yLength(), 0u) {}

    std::uint32_t rows() const noexcept { return m_down.rows(); }
    std::uint32_t cols() const noexcept { return m_across.cols(); }
    std::int32_t minXLoc() const noexcept { return m_across.minXLoc(); }
    std::int32_t minYLoc() const noexcept { return m_down.minYLoc(); }
    double xOrigin() const noexcept { return m_across.xOrigin(); }
    double yOrigin() const noexcept { return m_down.yOrigin(); }
    double xLength() const noexcept { return m_across.xLength(); }
    double yLength() const noexcept { return m_down.yLength(); }
    double dMaxXLoc() const noexcept { return m_across.dMaxXLoc(); }
    double dMaxYLoc() const noexcept { return m_down.dMaxYLoc(); }
    void minXLoc(std::int32_t v) noexcept { m_across.minXLoc(v); }
    void minYLoc(std::int32_t v) noexcept { m_down.minYLoc(v); }

    /// Lines padding has added before row 0 and before column 0: where the
    /// grid's own cell (0, 0) lies in its padded copy.
    std::uint32_t top() const noexcept { return m_top; }
    std::uint32_t left() const noexcept { return m_left; }

    /// Cellmap::padd by distance, one side per call as padToExtent makes
    /// them. Throws std::length_error where padding the grid would: the
    /// stand-ins check their own axis, the cell count is checked here.
    void padd(double distance, unsigned char side, std::uint64_t fill) {
        const bool across = side == kSideBeforeFirstColumn || side == kSideAfterLastColumn;
        Cellmap& axis = across ? m_across : m_down;
        const std::uint32_t before = across ? cols() : rows();
        axis.padd(distance, side, fill);
        if (static_cast<std::uint64_t>(rows()) * cols() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("Cellmap: rows x cols does not fit in 32 bits");
        const std::uint32_t added = (across ? cols() : rows()) - before;
        if (side == kSideBeforeFirstColumn) m_left += added;
        if (side == kSideBeforeFirstRow) m_top += added;
    }

    /// A grid of these fields with every cell 0.
    Cellmap blank() const {
        return Cellmap(m_across.res(), rows(), cols(), minXLoc(), minYLoc(), xOrigin(), yOrigin(), xLength(),
                       yLength(), 0u);
    }

private:
    Cellmap m_across;
    Cellmap m_down;
    std::uint32_t m_top = 0;
    std::uint32_t m_left = 0;
};

/// The success test of origin alignment. Row offsets are deliberately not
/// part of it.
inline bool columnsAndRowsAgree(const Cellmap& a, const Cellmap& b) noexcept {
    return a.minXLoc() == b.minXLoc() && a.maxXLoc() == b.maxXLoc() && a.rows() == b.rows() &&
           a.cols() == b.cols();
}

}  // namespace ZEL::analysis::compare
