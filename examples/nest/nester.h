// The placement engine of the demo: the sheet grid, the orientations of a
// part and the search for the first free position from a corner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <zel/Cellmap.h>
#include <zel/Resolution.h>
#include <zel/Types.h>

#include "job.h"

namespace nest {

/// Layer bits of the sheet. Bit 63 marks holes and defects, bit 62 the
/// margin; every placed part gets one of the bits 0 to 61.
inline constexpr std::uint64_t kHoleBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kMarginBit = std::uint64_t{1} << 62;
inline constexpr unsigned kPartLayers = 62;

/// Builds the sheet: a grid over [0, width] x [0, height] from points, with
/// holes and defects as kHoleBit cells and the margin as kMarginBit cells
/// along the outer edge and around every hole and defect.
ZEL::Cellmap buildSheet(const SheetLayout& layout, const ZEL::Resolution& res, double margin);

/// A filled run of a grid row: columns [begin, end) of row `row`.
struct RowRun {
    std::uint32_t row, begin, end;
};

/// One orientation of a part, ready for the search.
struct Orientation {
    std::string label;           // "0", "90", "M180" (mirrored, then turned), ...
    ZEL::CellmapPtr part;        // the oriented part; filled cells are the part
    std::vector<RowRun> runs;    // the part's filled runs, for the overlap check
    std::vector<RowRun> halo;    // runs of the halo grid: the cells kept free once
                                 // the part is placed
    std::uint32_t haloRows = 0, haloCols = 0;
    std::uint32_t haloRow = 0;   // where the part's first cell lies in the halo grid
    std::uint32_t haloCol = 0;
    std::uint32_t cells = 0;     // filled cells of the part
};

/// All distinct orientations the part may take, from its rasterised grid:
/// quarter turns and mirrors are exact cell moves (rotate90, mirror), the
/// eighth turns use rotate. Each orientation's halo is the part padded by
/// the spacing (padd) and dilated by gapCells; with fillHoles its enclosed
/// holes belong to the halo too, so no part can be placed inside them.
std::vector<Orientation> makeOrientations(const ZEL::Cellmap& base, Turns turns, bool mirror, double spacing,
                                          std::uint32_t gapCells, bool fillHoles);

struct Placement {
    std::size_t orientation = 0;
    std::uint32_t row = 0, col = 0;  // sheet cell of the part's first cell
    unsigned bit = 0;
};

/// The sheet during nesting: the layer grid that the picture shows, and the
/// keep-out grid (blocked cells plus every placed part's halo) that the
/// search runs on.
class Nester {
public:
    Nester(ZEL::Cellmap sheet, ZEL::NestCorner corner, ZEL::NestDirection direction, std::size_t partCount);

    /// Finds the best position over all orientations: in each orientation the
    /// first fit-map candidate, in the scan order of the corner and direction,
    /// whose cells are all free; across orientations the one nearest the
    /// corner (earlier orientation on ties). False when none fits.
    bool find(const std::vector<Orientation>& orientations, Placement& out) const;

    /// Writes the part into the layer grid with a layer bit of its own and its
    /// halo into the keep-out grid; returns the bit.
    unsigned commit(const Orientation& o, const Placement& at);

    const ZEL::Cellmap& layers() const { return m_layers; }
    /// Cells that were free before nesting started.
    std::uint64_t usableCells() const { return m_usable; }

private:
    bool fits(const Orientation& o, std::uint32_t row, std::uint32_t col) const;
    unsigned chooseBit(std::uint32_t row0, std::uint32_t col0, std::uint32_t row1, std::uint32_t col1) const;

    struct Box {
        std::int64_t r0, c0, r1, c1;  // inclusive, halo extent
        unsigned bit;
    };

    ZEL::Cellmap m_layers;
    ZEL::Cellmap m_keepout;
    ZEL::NestCorner m_corner;
    ZEL::NestDirection m_direction;
    std::size_t m_partCount;
    std::uint64_t m_usable = 0;
    std::vector<Box> m_boxes;
};

}  // namespace nest
