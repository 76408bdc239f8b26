// The problem as the searches see it: one lattice for the strip or sheet,
// every item's allowed orientations rasterised once, and the pieces to place.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <zel/Nest.h>
#include <zel/Occupancy.h>
#include <zel/Resolution.h>

#include "nest/SearchConfig.h"

namespace ZEL::nesting {

/// Filled cells of one raster row, columns col to col + length - 1.
struct CellRun {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint32_t length = 0;
};

/// One orientation of an item: the rotated outline moved so that its box
/// starts at (0, 0), its conservative raster there (grown by the spacing
/// margin), and the exact box size. Placing the raster's cell (0, 0) at
/// strip cell (row, col) puts the outline's box corner at (col v, row v).
struct Orientation {
    double degrees = 0.0;
    double shiftX = 0.0;  ///< model x of the rotated outline's box corner
    double shiftY = 0.0;
    double width = 0.0;   ///< exact box size of the outline
    double height = 0.0;
    std::uint32_t rows = 0;  ///< the grown raster's size in cells
    std::uint32_t cols = 0;
    std::vector<CellRun> runs;  ///< filled cells of the grown raster, row by row
    std::uint64_t cellCount = 0;
    std::shared_ptr<PartMask> mask;
};

struct ItemModel {
    std::uint32_t id = 0;
    double area = 0.0;
    std::vector<Orientation> orientations;  ///< only those that fit across
};

/// Lattice and pieces shared read-only by every search.
struct Model {
    /// The lattice of rowsAcross rows (0: a round cell size from the
    /// pieces), its cells then halved `halvings` times. Halving keeps every
    /// lattice line, so a layout feasible on a coarser model is feasible on
    /// the finer one at twice the row and column.
    Model(const NestProblem& problem, const SearchConfig& config, std::uint32_t rowsAcross, unsigned halvings);

    const NestProblem* problem;
    bool sheetForm = false;
    double cellSize = 0.0;
    std::uint32_t rowsAcross = 0;     ///< strip (or sheet) rows
    std::uint32_t sheetCols = 0;      ///< sheet form: columns of a sheet
    std::uint32_t margin = 0;         ///< spacing margin of the grown rasters, cells
    std::vector<ItemModel> items;
    std::vector<std::uint32_t> pieces;  ///< item index of every piece to place
    double pieceArea = 0.0;             ///< exact area of all pieces
    /// Exact area of all pieces over the area of their cells (first
    /// orientation each): what the lattice leaves of the density.
    double rasterShare = 0.0;
    std::uint32_t capacityCols = 0;     ///< strip columns that hold every piece in a row, each turned widest
    std::shared_ptr<Cellmap> sheetTemplate;  ///< sheet form: one sheet with its defects, grown frame
    std::shared_ptr<PartMask> defectMask;    ///< sheet form with defects: the template's occupied cells

    /// Exact strip length of a piece of orientation o placed at column col.
    double rightEdge(const Orientation& o, std::uint32_t col) const { return col * cellSize + o.width; }
    /// The placement in model units of orientation o of item at (row, col).
    NestPlacement placement(std::uint32_t item, const Orientation& o, std::uint32_t row, std::uint32_t col,
                            std::uint32_t sheet) const;
    /// A blank occupancy frame cols strip cells wide (with the margin frame).
    Cellmap blankFrame(std::uint32_t cols) const;
};

/// The cell size picked when the caller leaves the rows across at 0.
double defaultCellSize(const NestProblem& problem, const SearchConfig& config);

}  // namespace ZEL::nesting
