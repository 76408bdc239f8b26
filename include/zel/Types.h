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

class Cell;
class AliveCell;
struct Cellmap;
struct StructuringElement;

/// Outcome of an operation. 2 is deliberately unassigned.
enum class ErrorStatus : std::uint32_t {
    Success = 0,
    Failure = 1,
    UnsupportedStrategy = 3,
};

/// Rounding of a model length divided by the resolution value. Any other
/// stored value rounds like Ceil.
enum class MapStrategy : std::uint32_t {
    Round = 0,
    Ceil = 1,
    Floor = 2,
};

/// A caller's bounding-box choice, stored and copied with a Resolution but
/// never interpreted by the library.
enum class BBoxStrategy : std::uint32_t {
    Default = 0,
    Tight = 1,
    Padded = 2,
};

/// Number of cells along the longer side chosen by
/// ResolutionUtil::calculateResolution. Any other value behaves as Optimal.
enum class CellSize : std::uint32_t {
    Fine = 0,
    Optimal = 1,
    Coarse = 2,
};

/// Corner where Cellmap::getFirstCellLocation starts its scan.
enum class NestCorner : std::uint32_t {
    LastRowFirstColumn = 0,
    LastRowLastColumn = 1,
    FirstRowFirstColumn = 2,
    FirstRowLastColumn = 3,
};

/// Loop order of Cellmap::getFirstCellLocation; any value but RowByRow scans
/// column by column.
enum class NestDirection : std::uint32_t {
    RowByRow = 0,
    ColumnByColumn = 1,
};

/// Strategy argument of StructuringElementOperation::diff and reduce. The
/// value 0 has no name and is always rejected.
enum class MaskStrategy : std::uint32_t {
    Horizontal = 1,
    Vertical = 2,
    HorizontalAlternate = 3,
    VerticalAlternate = 4,
};

/// Tolerance band of an accepted circle (CellmapUtils::isCircular).
enum class CircularCheckTolarance : std::uint32_t {
    None = 0,
    Within2Percent = 1,
    Within4Percent = 2,
    Within6Percent = 4,
};

/// Scoring rule of CellmapUtils::isCircular; values other than 1 and 2 score
/// as WeightedSteepPenalty.
enum class CircularCheckLogic : std::uint32_t {
    WeightedSteepPenalty = 0,
    UnweightedInside = 1,
    WeightedPlainPenalty = 2,
};

/// A host's executor for the overloads that can split their work: called with
/// a task count n and a task, it must call task(0) .. task(n - 1), each exactly
/// once, on any threads it likes (the calling one included), and return only
/// when every call has returned. The library starts no thread of its own; a
/// runner is how a host lends it some. The tasks never throw and write
/// disjoint parts of the result, so they need no lock. An empty runner means
/// "run everything on the calling thread".
using TaskRunner = std::function<void(std::size_t count, const std::function<void(std::size_t)>& task)>;

using CellmapPtr = std::shared_ptr<Cellmap>;
using StructuringElementPtr = std::shared_ptr<StructuringElement>;
using CellRefList = std::vector<std::reference_wrapper<Cell>>;
using AliveCellList = std::vector<AliveCell>;
using CellVisitor = std::function<void(Cell&)>;
using ConstCellVisitor = std::function<void(const Cell&)>;
using CellValueFunction = std::function<std::uint64_t(const Cell&)>;
using CellPairFunction = std::function<Cell(Cell, Cell)>;
using Point2 = std::pair<double, double>;  // (x, y)
using Area = std::array<Point2, 2>;        // [0] lower, [1] upper corner
using AreaList = std::vector<Area>;
using Run = std::pair<std::uint32_t, Cell>;  // (count, value)
using RunList = std::vector<Run>;
using SectionResult = std::tuple<std::uint32_t, CellmapPtr, CellmapPtr, RunList>;

}  // namespace ZEL
