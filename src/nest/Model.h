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
    bool mirror = false;  ///< the outline mirrored (x to -x) before the turn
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
    std::vector<Orientation> orientations;  ///< only those that fit across (on some sheet)
    std::uint32_t zoneClass = 0;  ///< stock form: which of a bin's templates it is placed on
    std::uint32_t rank = 0;       ///< placement rank: higher priority first, fillers last
    bool filler = false;
};

/// One sheet type of the stock form on the lattice: its box of rows x cols
/// cells (the frame adds the spacing margin on every side) whose corner is
/// at (originX, originY) in the sheet's own coordinates, and per zone
/// class of the items a frame template with every cell a piece of that
/// class may not cover marked (outside the outline, holes, defects, zones
/// of too low a quality; grown by what the margin asks beyond the pieces'
/// own growth).
struct BinModel {
    std::uint32_t type = 0;  ///< index into NestProblem::sheets
    std::uint32_t rows = 0, cols = 0;
    double originX = 0.0, originY = 0.0;
    double left = 0.0, width = 0.0;  ///< the sheet's x extent, for the length it leaves free
    double area = 0.0;   ///< holes excluded
    double cost = 0.0;
    std::uint32_t stock = 0;  ///< 0: as many as needed
    std::vector<Occupancy> blanks;  ///< the empty frame per zone class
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
    std::uint32_t rowsAcross = 0;     ///< strip rows (stock form: the tallest sheet's)
    std::uint32_t margin = 0;         ///< spacing margin of the grown rasters, cells
    /// Model coordinates of the strip's lattice corner: (margin, margin)
    /// keeps the pieces the problem's margin from the strip's edges.
    double originX = 0.0, originY = 0.0;
    std::vector<ItemModel> items;
    std::vector<std::uint32_t> pieces;  ///< item index of every piece to place
    double pieceArea = 0.0;             ///< exact area of all pieces
    /// Exact area of all pieces over the area of their cells (first
    /// orientation each): what the lattice leaves of the density.
    double rasterShare = 0.0;
    std::uint32_t capacityCols = 0;     ///< strip columns that hold every piece in a row, each turned widest
    std::vector<BinModel> bins;         ///< stock form: the sheet types
    /// Stock form: the sheet types in the order a construction opens them
    /// first (least cost per area, then largest area first).
    std::vector<std::uint32_t> binOrder;
    /// Stock form, per item and sheet type: whether a piece fits the empty
    /// sheet in some orientation.
    std::vector<std::vector<bool>> fitsEmpty;
    std::uint32_t ranks = 1;  ///< distinct placement ranks

    /// Exact strip length of a piece of orientation o placed at column col.
    double rightEdge(const Orientation& o, std::uint32_t col) const { return originX + col * cellSize + o.width; }
    /// The placement in model units of orientation o of item at (row, col)
    /// of the strip, or of sheet type bin (stock form).
    NestPlacement placement(std::uint32_t item, const Orientation& o, std::uint32_t row, std::uint32_t col,
                            std::uint32_t sheet, const BinModel* bin = nullptr) const;
    /// A blank occupancy frame cols strip cells wide (with the margin frame).
    Cellmap blankFrame(std::uint32_t cols) const;
    /// Stock form: the quality thresholds of the items' zone classes
    /// (zones below an item's threshold are kept free of it).
    std::vector<std::uint64_t> zoneThresholds;

private:
    void buildItems(const Resolution& res, double halfGap);
    void buildStock(const Resolution& res, double halfGap);
    /// Whether a raster of that many cells fits the strip, or some sheet's box.
    bool fitsSomewhere(std::uint32_t rawRows, std::uint32_t rawCols) const;
    /// A sheet type's box on the lattice: size, origin, area (no templates).
    BinModel binBox(const NestSheet& sheet) const;
};

/// The cell size picked when the caller leaves the rows across at 0.
double defaultCellSize(const NestProblem& problem, const SearchConfig& config);

}  // namespace ZEL::nesting
