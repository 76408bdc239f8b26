// The stages of a nesting job, in the order a host runs them: choose the
// cell size, build the sheet, rasterise the parts in their orientations,
// place them, write the results. Each stage takes plain values and returns
// plain values, so a host can lift any of them into its own program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <zel/Cellmap.h>
#include <zel/Types.h>

#include "job.h"
#include "nester.h"

namespace nest {

/// What the job is asked to do, in model units.
struct JobOptions {
    SheetLayout sheet;                  // size, holes, defects and obstacles
    double cell = 0.0;                  // cell side; 0: chosen from cellSize
    ZEL::CellSize cellSize = ZEL::CellSize::Optimal;
    double spacing = 4.0;               // least gap between two parts
    double margin = 10.0;               // least gap to the sheet's edge and blocked regions
    bool partInPart = true;             // small parts may go into the holes of others
    ZEL::NestCorner corner = ZEL::NestCorner::FirstRowFirstColumn;
    ZEL::NestDirection direction = ZEL::NestDirection::ColumnByColumn;
};

/// The cell side limits: the longer sheet side spans at most
/// kMaxCellsPerSide cells (twice the library's fine grid, which bounds the
/// sheet's memory and the time of a fit search per orientation) and the
/// shorter side at least kMinCellsPerSide.
inline constexpr double kMaxCellsPerSide = 2048;
inline constexpr double kMinCellsPerSide = 8;

/// Stage 1: the cell side, options.cell or the library's choice for
/// options.cellSize over the sheet. Returns an empty string, or why the cell
/// does not suit the sheet (too many cells along it, too few across it).
std::string chooseCell(const JobOptions& options, double& cell);

/// The margin the sheet can take: options.margin, at most a quarter of the
/// shorter sheet side.
double usableMargin(const JobOptions& options);

/// Stage 2 is buildSheet (nester.h): the sheet grid at the chosen cell with
/// its blocked regions and the usable margin.

/// One copy of a part to place.
struct Instance {
    std::size_t kind;     // index of its PartDesign
    std::string name;     // "name" or "name#i" when the design has several copies
    std::uint32_t cells;  // filled cells of the unturned part, for the largest-first order
};

/// The parts ready for placing.
struct PartSet {
    std::vector<std::vector<Orientation>> orientations;  // per design; empty when it cannot fit
    std::vector<Instance> instances;                     // largest first, equal sizes in input order
    std::uint32_t gapCells = 0;                          // the spacing in whole cells, rounded up
};

/// Stage 3: rasterises each design once at the cell side and makes all its
/// allowed orientations with their spacing halos. A design that cannot fit
/// the sheet in any orientation is not rasterised; its copies come last and
/// are reported as not placed. Cost: one rasterising and a few grid
/// operations per design and orientation.
PartSet prepareParts(const std::vector<PartDesign>& designs, const JobOptions& options, double cell);

/// Where one copy went.
struct Result {
    const Instance* instance = nullptr;  // into the PartSet's instances
    bool placed = false;
    std::string orientation;             // Orientation::label
    double x = 0, y = 0;                 // model position of the part box's first cell
    Placement at;
    std::uint32_t rows = 0, cols = 0, cells = 0;
};

/// Stage 4: places the copies in order, each at its best position (see
/// Nester::find), and calls progress (when set) after each one with its
/// index. Returns one result per instance, in the same order.
std::vector<Result> placeParts(Nester& nester, const PartSet& parts,
                               const std::function<void(std::size_t, const Result&)>& progress);

/// Stage 5, the layer file: the final sheet as text (a header, one line per
/// placed part, then the grid row by row from row 0, one hexadecimal value
/// per cell), for checking a layout. False when the file cannot be written.
bool writeLayers(const std::string& path, const ZEL::Cellmap& sheet, std::uint32_t gapCells,
                 const std::vector<Result>& results);

}  // namespace nest
