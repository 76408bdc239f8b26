// Enumerations, handle aliases and callable types shared by every zel header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <zel/zel_export.h>

namespace ZEL {

/// @addtogroup core
/// @{

class Cell;
class AliveCell;
struct Cellmap;
struct StructuringElement;

/// Outcome of an operation. 2 is deliberately unassigned.
enum class ErrorStatus : std::uint32_t {
    Success = 0,              ///< Done as described.
    Failure = 1,              ///< Refused; the outputs are as they were passed.
    UnsupportedStrategy = 3,  ///< The strategy does not apply to this input; nothing is written.
};

/// Rounding of a model length divided by the resolution value. Any other
/// stored value rounds like Ceil.
enum class MapStrategy : std::uint32_t {
    Round = 0,  ///< To the nearest integer, halves away from zero.
    Ceil = 1,   ///< Up to the next integer.
    Floor = 2,  ///< Down to the previous integer.
};

/// A caller's bounding-box choice, stored and copied with a Resolution but
/// never interpreted by the library.
enum class BBoxStrategy : std::uint32_t {
    Default = 0,  ///< The caller's default box (stored only).
    Tight = 1,    ///< A tight box (stored only).
    Padded = 2,   ///< A padded box (stored only).
};

/// Number of cells along the longer side chosen by
/// ResolutionUtil::calculateResolution. Any other value behaves as Optimal.
enum class CellSize : std::uint32_t {
    Fine = 0,     ///< 1024 cells (ResolutionUtil::kMaximumRowsOrColumnsInFineCellmap).
    Optimal = 1,  ///< 512 cells (ResolutionUtil::kMaximumRowsOrColumnsInOptimalCellmap).
    Coarse = 2,   ///< 256 cells (ResolutionUtil::kMaximumRowsOrColumnsInCoarseCellmap).
};

/// Corner where Cellmap::getFirstCellLocation starts its scan.
enum class NestCorner : std::uint32_t {
    LastRowFirstColumn = 0,   ///< From the last row and column 0.
    LastRowLastColumn = 1,    ///< From the last row and the last column.
    FirstRowFirstColumn = 2,  ///< From row 0 and column 0 (the bottom-left corner).
    FirstRowLastColumn = 3,   ///< From row 0 and the last column.
};

/// Loop order of Cellmap::getFirstCellLocation; any value but RowByRow scans
/// column by column.
enum class NestDirection : std::uint32_t {
    RowByRow = 0,        ///< Every column of a row before the next row.
    ColumnByColumn = 1,  ///< Every row of a column before the next column.
};

/// Strategy argument of StructuringElementOperation::diff and reduce. The
/// value 0 has no name and is always rejected.
enum class MaskStrategy : std::uint32_t {
    Horizontal = 1,           ///< The one that evaluates: the element at every position.
    Vertical = 2,             ///< Evaluates nothing: a 0 x 0 result (diff and reduce).
    HorizontalAlternate = 3,  ///< reduce only: evaluates nothing, a 0 x 0 result.
    VerticalAlternate = 4,    ///< reduce only: evaluates nothing, a 0 x 0 result.
};

/// Tolerance band of an accepted circle (CellmapUtils::isCircular).
enum class CircularCheckTolarance : std::uint32_t {
    None = 0,            ///< No band: not accepted, or accepted by the single-cell shortcut.
    Within2Percent = 1,  ///< Score above 98.
    Within4Percent = 2,  ///< Score above 96.
    Within6Percent = 4,  ///< Score above 94.
};

/// Scoring rule of CellmapUtils::isCircular; values other than 1 and 2 score
/// as WeightedSteepPenalty.
enum class CircularCheckLogic : std::uint32_t {
    WeightedSteepPenalty = 0,  ///< A filled cell scores the ellipse's cone height inside it, a steeper cone's outside.
    UnweightedInside = 1,      ///< A filled cell scores 1 inside the ellipse, the cone height outside.
    WeightedPlainPenalty = 2,  ///< A filled cell scores the cone height, inside or outside.
};

/// A host's executor for the overloads that can split their work: called with
/// a task count n and a task, it must call task(0) .. task(n - 1), each exactly
/// once, on any threads it likes (the calling one included), and return only
/// when every call has returned. The library starts no thread of its own; a
/// runner is how a host lends it some. The tasks never throw and write
/// disjoint parts of the result, so they need no lock. An empty runner means
/// "run everything on the calling thread".
using TaskRunner = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

/// A shared handle to a grid; the operations that take grids by handle.
using CellmapPtr = std::shared_ptr<Cellmap>;
/// A shared handle to a structuring element.
using StructuringElementPtr = std::shared_ptr<StructuringElement>;
/// References to cells of one grid (a row, a column, a window).
using CellRefList = std::vector<std::reference_wrapper<Cell>>;
/// Sampled points with their values, as a grid is rasterised from them.
using AliveCellList = std::vector<AliveCell>;
/// Called once per cell that it may change (Cellmap::forEachCell).
using CellVisitor = std::function<void(Cell&)>;
/// Called once per cell that it reads.
using ConstCellVisitor = std::function<void(const Cell&)>;
/// A number per cell, such as the heat of dumpHeatmapBMP.
using CellValueFunction = std::function<std::uint64_t(const Cell&)>;
/// Combines two cells into one (the callables of StructuringElementOperation).
using CellPairFunction = std::function<Cell(Cell, Cell)>;
/// A point (x, y) in model units.
using Point2 = std::pair<double, double>;  // (x, y)
/// A box of the model plane: [0] the lower, [1] the upper corner.
using Area = std::array<Point2, 2>;        // [0] lower, [1] upper corner
/// Several boxes (ResolutionUtil::calculateResolution).
using AreaList = std::vector<Area>;
/// A run of equal cells: (count, value).
using Run = std::pair<std::uint32_t, Cell>;  // (count, value)
/// Runs in row-major order (CellmapUtils::getConsecutiveCountValuesInCellmap).
using RunList = std::vector<Run>;
/// The shift, the section grid, its filled copy and its runs, as
/// CellmapUtils::findUniqueSectionHZ finds them.
using SectionResult = std::tuple<std::uint32_t, CellmapPtr, CellmapPtr, RunList>;

/// @}

}  // namespace ZEL
