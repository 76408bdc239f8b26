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

#include "core/Counts.h"
#include "core/Frame.h"
#include "core/GridAccess.h"

namespace ZEL::analysis::compare {

using core::cellsOf;
using core::usable;

/// Whether a grid's origin and far edges are finite numbers (so then are its
/// lengths). Also read from a Footprint.
template <class Grid>
bool finiteExtent(const Grid& g) noexcept {
    return std::isfinite(g.xOrigin()) && std::isfinite(g.yOrigin()) && std::isfinite(g.dMaxXLoc()) &&
           std::isfinite(g.dMaxYLoc());
}

/// A grid that may be placed by model position: its cells were not moved
/// away, its extent is finite and so is its cell size, which is positive.
/// Padding towards an infinite extent, or by any distance over a zero cell
/// size, would ask for the largest grid the lattice allows instead of failing.
inline bool placeable(const Cellmap& g) noexcept {
    const double v = g.res().value();
    return core::holdsItsCells(g) && std::isfinite(v) && v > 0.0 && finiteExtent(g);
}

/// A usable grid that may also be padded or resampled by model distance: a
/// placeable grid with rows and columns.
inline bool alignable(const Cellmap& g) noexcept { return usable(g) && placeable(g); }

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

/// Where a grid lies after centring and padding, worked out on its fields
/// alone without copying a cell. padd and the offset setters change the
/// frame exactly as they change the grid (core::Frame holds the arithmetic
/// for both). Reads like a Cellmap for commonExtent and padToExtent.
class Footprint {
public:
    explicit Footprint(const Cellmap& g) : m_res(g.res()), m_frame(core::Frame::of(g)) {}
    Footprint(const Resolution& res, const core::Frame& frame) : m_res(res), m_frame(frame) {}

    const Resolution& res() const noexcept { return m_res; }
    const core::Frame& frame() const noexcept { return m_frame; }
    std::uint32_t rows() const noexcept { return m_frame.rows; }
    std::uint32_t cols() const noexcept { return m_frame.cols; }
    double xOrigin() const noexcept { return m_frame.xOrigin; }
    double yOrigin() const noexcept { return m_frame.yOrigin; }
    double xLength() const noexcept { return m_frame.xLength; }
    double yLength() const noexcept { return m_frame.yLength; }
    double dMaxXLoc() const noexcept { return m_frame.xOrigin + m_frame.xLength; }
    double dMaxYLoc() const noexcept { return m_frame.yOrigin + m_frame.yLength; }

    /// Centred on the reference as makeCenterSame centres a grid.
    void centreOn(const core::Frame& reference) noexcept { m_frame.centreOn(reference, m_res.value()); }

    /// Lines padding has added before row 0 and before column 0: where the
    /// grid's own cell (0, 0) lies in its padded copy.
    std::uint32_t top() const noexcept { return m_top; }
    std::uint32_t left() const noexcept { return m_left; }

    /// Cellmap::padd by distance. Throws std::length_error where padding the
    /// grid would, leaving the footprint as it was.
    void padd(double distance, unsigned char sides, std::uint64_t /*fill*/) {
        if (std::isnan(distance)) return;
        core::Frame next = m_frame;
        const core::Lines added = next.padByDistance(m_res, std::fabs(distance), sides);
        core::checkedCellCount(next.rows, next.cols);
        m_frame = next;
        m_top += static_cast<std::uint32_t>(added.top);
        m_left += static_cast<std::uint32_t>(added.left);
    }

    /// A grid of these fields with every cell 0.
    Cellmap blank() const { return core::Adopt::blank(m_res, m_frame, 0u); }

private:
    Resolution m_res;
    core::Frame m_frame;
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
