// Static operations on grid handles: rasterising helpers, transposing and
// polar remaps, circular elements, and the shape analyses.
#pragma once

#include <cstdint>
#include <vector>

#include <zel/AliveCell.h>
#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/Resolution.h>
#include <zel/StructuringElement.h>
#include <zel/Types.h>

namespace ZEL {

/// @addtogroup analysis
/// @{

/// Stateless operations on grids passed by handle. Unless stated otherwise a
/// grid is usable when its handle is non-empty and it has cells, rows and
/// columns; an unusable grid gives ErrorStatus::Failure before anything is
/// changed. Output handles are written only after validation; output lists
/// are appended to, never cleared.
class ZEL_API CellmapUtils {
public:
    /// Value rule of a circular structuring element.
    enum class CircularStructuralElementType : std::uint32_t {
        Uniform = 0,        ///< Inside cells hold value, outside cells 0.
        Graded = 1,         ///< Inside cells hold value - floor(d), outside cells 0.
        UniformSigned = 2,  ///< Inside cells hold value, outside cells -value (two's complement).
        GradedSigned = 3,   ///< Every cell holds value - floor(d), negative outside.
    };

    /// @name Points and areas
    /// @{

    /// Appends AliveCell(x, y, value) to list.
    static void addAliveCell(AliveCellList& list, double x, double y, std::uint64_t value);
    /// A new grid covering area (corners in either order) at grid's resolution,
    /// with grid's cells copied where the two overlap in the lattice. An empty
    /// handle for an unusable grid; a 0 x 0 grid when the area is too large.
    static CellmapPtr getCellmapForArea(const CellmapPtr& grid, const Area& area);
    /// @}

    /// @name Transpose, wrap, unwrap (family transform)
    /// @{

    /// result = C x R grid with cell (j, i) = source (i, j), at offsets
    /// (minXLoc, minYLoc - C), built from sizes at the source's resolution.
    static ErrorStatus transpose(const CellmapPtr& source, CellmapPtr& result);
    /// Bends the strip into a 2R x 2R disc at offsets (0, 0): row i is the
    /// radius, column j the angle j / R; each cell is written to the ceil,
    /// floor and rounded target, later sources overwriting earlier ones.
    /// Throws std::length_error, result untouched, when 2R x 2R exceeds 32 bits.
    static ErrorStatus wrap(const CellmapPtr& source, CellmapPtr& result);
    /// Unrolls the disc around the source's centre cell into a strip of
    /// ceil(D / 2) rows and trunc(2 pi ceil(D / 2)) columns, D the longer side
    /// (useLongerSide) or the truncated diagonal; each filled cell is ORed
    /// into its radius row over the columns around its angle. Throws
    /// std::length_error, result untouched, when the strip exceeds 32 bits.
    static ErrorStatus unwrap(const CellmapPtr& source, CellmapPtr& result, bool useLongerSide);
    /// @}

    /// @name Structuring elements (family morphology)
    /// @{

    /// A rows x cols elliptical element with centre (rows / 2, cols / 2) whose
    /// cells follow type (values above 3 as GradedSigned); a cell is inside
    /// when value - floor(d) >= 0 as signed 64-bit, computed in double
    /// precision. Failure, out untouched, when rows or cols is below 4. Values
    /// of 2^63 and above give no meaningful element but stay defined.
    static ErrorStatus makeCircularStructuralElement(const Resolution& res, std::uint32_t rows, std::uint32_t cols,
                                                     std::uint64_t value, CircularStructuralElementType type,
                                                     StructuringElementPtr& out);
    /// The same with rows = cols = size.
    static ErrorStatus makeCircularStructuralElement(const Resolution& res, std::uint32_t size, std::uint64_t value,
                                                     CircularStructuralElementType type, StructuringElementPtr& out);
    /// @}

    /// @name Alignment and comparison
    ///
    /// Here "usable" also requires the cell array to hold exactly rows x cols
    /// cells; a grid whose counts disagree with its array is refused like one
    /// without cells. The functions that pad by model distance (all but
    /// makeCenterSame and isOverlapping) also refuse, with Failure and nothing
    /// changed, a grid whose origin, lengths or far edges are not finite or
    /// whose resolution value is not finite and positive, and a pair whose
    /// common extent spans more than a double holds: padding towards such an
    /// extent has no meaningful size. An extent that needs more lines than
    /// apply can count, or more than 2^32 - 1 cells, throws std::length_error
    /// from the padding, with the inputs unchanged.
    /// @{

    /// Moves `moved` so that its lattice centre equals that of `reference`
    /// (offsets and origin only; resolutions are not compared).
    static ErrorStatus makeCenterSame(const CellmapPtr& reference, CellmapPtr& moved);
    /// Pads both grids by model distance to the union of their extents;
    /// Failure when they still differ in column offset, columns or rows (the
    /// padding stays). The grids are padded as copies and replaced only when
    /// all sides are done, so an allocation failure changes neither. One grid
    /// passed as both is padded twice, as two calls would, and agrees.
    static ErrorStatus makeOriginSame(CellmapPtr& first, CellmapPtr& second);
    /// Whether the shapes match within one cell after centre and origin
    /// alignment; difference receives the marks (bit 63). The aligned copies
    /// are not built: where they would lie is worked out from the grids'
    /// fields and their cells are read in place, so the difference grid is
    /// the only grid allocated.
    /// Every cell of the first copy needs a cell of the same occupancy in the
    /// 3 x 3 block of the second copy at its position, which is deliberately
    /// not symmetric. When the aligned copies still differ in size (other
    /// resolutions, rounding), the second is read as if extended with empty
    /// cells to cover the first; nothing outside either grid is read. same is
    /// false on Failure, difference untouched. The inputs are only read.
    static ErrorStatus isSame(const CellmapPtr& first, const CellmapPtr& second, CellmapPtr& difference,
                              bool& same, bool stopAtFirstDifference);
    /// As the five-argument form, dropping the difference grid; no grid of
    /// marks is built and the scan ends at the first difference.
    static ErrorStatus isSame(const CellmapPtr& first, const CellmapPtr& second, bool& same,
                              bool stopAtFirstDifference);
    /// Whether one shape contains the other (within the isSame tolerance), and
    /// whether it is the second that contains the first. The union of the
    /// aligned copies is taken position by position over the first copy
    /// (cells outside the second copy empty, as in isSame) and compared with
    /// both copies as they are, without aligning them again. Neither the
    /// copies nor the union are built; no grid is allocated.
    static ErrorStatus contains(const CellmapPtr& first, const CellmapPtr& second, bool& oneContainsOther,
                                bool& secondContainsFirst);
    /// Whether the shapes are interchangeable as they are or mirrored (rows
    /// reversed, rows reversed within, both), tried in that order with
    /// contains; the mirrored candidates are the second grid read in
    /// mirrored order, not copies. Counts that differ by more than 5 give
    /// false with Success (the differences are taken on the true counts, so
    /// that counts above 2^31 cannot wrap into a small difference).
    static ErrorStatus isFungible(const CellmapPtr& first, const CellmapPtr& second, bool& fungible,
                                  bool& secondContainsFirst);
    /// Whether two already aligned grids have a filled cell at a common
    /// position. Failure, flag untouched, when they differ in column offset,
    /// columns or rows.
    static ErrorStatus isOverlapping(CellmapPtr& first, CellmapPtr& second, bool& overlapping);
    /// @}

    /// @name Symmetry
    /// @{

    /// Mirror symmetry across the horizontal middle line (one-cell tolerance,
    /// top byte ignored); difference marks failed pairs with bit 0. With
    /// stopAtFirstDifference only the first failure, column by column, is
    /// marked.
    static ErrorStatus isHZSymmetric(CellmapPtr grid, bool& symmetric, CellmapPtr& difference,
                                     bool stopAtFirstDifference);
    /// Mirror symmetry across the vertical middle line; marks with bit 1.
    static ErrorStatus isVLSymmetric(CellmapPtr grid, bool& symmetric, CellmapPtr& difference,
                                     bool stopAtFirstDifference);
    /// symmetry = 1 (horizontal) | 2 (vertical); difference = a blank map.
    static ErrorStatus isSymmetric(CellmapPtr grid, unsigned char& symmetry, CellmapPtr& difference,
                                   bool stopAtFirstDifference);
    /// @}

    /// @name Sections
    /// These never change the source. A source whose cells were moved away
    /// (counts kept, no cell array) is unusable like one with 0 rows or columns.
    /// @{

    /// Appends one (count, value) run per maximal stretch of equal 64-bit
    /// values in row-major order; runs continue across row ends, so the counts
    /// add up to rows x cols. Nothing is appended on Failure.
    static ErrorStatus getConsecutiveCountValuesInCellmap(const CellmapPtr& source, RunList& runs);
    /// out = a one-row grid with the source's resolution, cols, offsets,
    /// origin and x length (copied as they stand, NaN included) and the
    /// resolution value as y length; cell j holds bit 63 when column j holds
    /// a filled cell, else 0.
    static ErrorStatus getHZReducedCellmap(const CellmapPtr& source, CellmapPtr& out);
    /// Looks for the shift s (1 .. shiftLimit - 1) under which the grid
    /// repeats itself along x. A shiftLimit that is negative or above cols / 2
    /// becomes cols / 4; below 20 rows or columns the neighbourhood is the
    /// cell alone, otherwise neighbourhoodDistance 0 is the cell, 1 the 3 x 3
    /// block and any other value (negative ones too) the 5 x 5 block. Exact
    /// mode (no empty cell) compares whole values, otherwise occupancy.
    /// Candidates rank by their longest empty column stretch, then by the
    /// smaller shift; the best replaces all four elements of result only when
    /// that stretch is strictly longer than 0.3 x cols. With no shift to try
    /// or no candidate passing, result stays as passed and Success is
    /// returned. With a neighbourhood, a shift one off a true period p also
    /// repeats (the block around (r, c - p + 1) holds (r, c - p)) and can win
    /// by a longer empty stretch, its tail block being shorter: 2048 columns
    /// of period 64 give shift 63. Only the winning section grid is built:
    /// memory stays at one grid and a few column flags whatever the limit,
    /// while the time still grows with shifts x cells.
    static ErrorStatus findUniqueSectionHZ(const CellmapPtr& source, SectionResult& result, int shiftLimit,
                                           int neighbourhoodDistance);
    /// out = a grid of the source's geometry with every cell
    /// 0x8000000000000000. The long empty stretches of the source's column
    /// summary are given no other value: the grid is uniformly marked.
    static ErrorStatus getUniqueSectionFilledCellmap(const CellmapPtr& source, CellmapPtr& out);
    /// Appends one grid per distinct filled value, ascending as unsigned
    /// 64-bit numbers, each covering the bounding box of that value's cells
    /// (which hold the value; all its other cells are 0). Its offsets are the
    /// source's plus the box corner, wrapping as 32-bit lattice offsets do
    /// (as maxXLoc does); its origin and lengths follow from offsets and
    /// counts. A source without filled cells appends nothing; nothing is
    /// appended when an allocation fails.
    static ErrorStatus splitIntoUniqueCellmaps(const CellmapPtr& source, std::vector<CellmapPtr>& grids);
    /// @}

    /// @name Connectivity, convex fill, edges
    /// A cell is filled when any bit is set. The first and last filled cell of
    /// an empty row or column both count as index 0. The in-place forms work on
    /// the grid behind the handle and never replace the handle; on Failure
    /// (unusable grid, moved-from cells included) nothing changes.
    /// @{

    /// labels = a grid of the source's geometry whose filled cells hold the
    /// number of their 8-connected piece as a whole 64-bit value, empty cells
    /// 0. A piece's number is the smallest label the row-major first pass gave
    /// it (that of its first cell), and numbers are not closed up: a piece
    /// that took two first-pass labels leaves a gap. Iterative, linear in
    /// cells but for the near-constant disjoint-set steps; besides the result
    /// it holds a bit per cell and a 32-bit word per 2 x 2 block.
    static ErrorStatus explodeCellmapIntoConnectedLoops(const CellmapPtr& source, CellmapPtr& labels);
    /// The same labelling with a host's runner: bands of rows are scanned
    /// and written as tasks of the runner; joining the bands and numbering
    /// the pieces stay on the calling thread. The result is the same as
    /// without a runner; an empty runner is the plain form.
    static ErrorStatus explodeCellmapIntoConnectedLoops(const CellmapPtr& source, CellmapPtr& labels,
                                                        const TaskRunner& runner);
    /// ORs fill into every cell from the first to the last filled column of
    /// each row (column 0 of an empty row).
    static ErrorStatus fillConvexCellmapRow(CellmapPtr& grid, Cell fill);
    /// ORs fill into every cell from the first to the last filled row of each
    /// column (row 0 of an empty column).
    static ErrorStatus fillConvexCellmapColumn(CellmapPtr& grid, Cell fill);
    /// ORs 0xC000000000000000 into every cell inside both its row span and its
    /// column span, both taken from the grid as passed (the intersection, not
    /// one fill fed into the other). A blank grid gains the mark at (0, 0) only.
    static ErrorStatus fillConvexCellmap(CellmapPtr& grid);
    /// Empties the cells strictly between the first and last filled cell of each row.
    static ErrorStatus isolateEdgeCellsInRow(CellmapPtr& grid);
    /// Empties the cells strictly between the first and last filled cell of each column.
    static ErrorStatus isolateEdgeCellsInColumn(CellmapPtr& grid);
    /// Keeps a filled cell only when it is the first or last filled cell of its
    /// row or of its column (spans of the grid as passed); empties all others.
    static ErrorStatus isolateEdgeCellsOfConvexCellmap(CellmapPtr& grid);
    /// @}

    /// @name Circularity
    /// @{

    /// Scores the shape's bounding box, convex-filled, against the inscribed
    /// ellipse (100 = perfect) and sorts an accepted circle (score > 94) into
    /// a band: > 98 Within2Percent, > 96 Within4Percent, else Within6Percent.
    /// Logic values other than 1 and 2 score as WeightedSteepPenalty. An
    /// unusable grid gives Failure with the three results untouched; for a
    /// usable one they are first set to false, -1.0 and None, so a grid
    /// without a filled cell gives Failure with those values, and a box whose
    /// row and column counts differ by more than 10 gives Success with them.
    /// The single-cell shortcut accepts with 100 and band None when every
    /// cell of the box's edge grid, empty ones included, shares a bit with
    /// everyCellMask and exactly one shares a bit with singleCellMask; with
    /// both masks Cell::one() that is exactly a single filled cell. Otherwise
    /// a box under 4 rows or columns scores 0. The grid is only read, no copy
    /// of it is made, and its model lengths are not used.
    static ErrorStatus isCircular(const CellmapPtr& cellmap, bool& isCircle, double& score,
                                  CircularCheckTolarance& tolerance, CircularCheckLogic logic,
                                  const Cell& everyCellMask, const Cell& singleCellMask);
    /// @}

    /// @name Merging
    /// @{

    /// A new grid over the union of the model extents, at the first grid's
    /// resolution, with every cell ORed in at its model position. An empty
    /// handle for an empty list; a copy for a list of one (an empty handle
    /// for a list holding only an empty handle). In longer lists, empty
    /// handles and grids whose cells were moved away are skipped (they add
    /// neither extent nor cells; "first grid" means the first one kept), while
    /// a grid of 0 rows or 0 columns adds its extent and no cells; an empty handle
    /// is returned when none is left. Entries whose origin or lengths are not
    /// finite, or whose resolution value is not finite and positive, are
    /// skipped likewise, and extents that together span more than a double
    /// holds give an empty handle. A union that needs more lines than apply
    /// can count, or more than 2^32 - 1 cells, throws std::length_error. A
    /// position that rounding puts one line past the far edge is clamped onto
    /// it; a NaN position or one farther out (only a grid with a negative
    /// length has such cells) is dropped.
    static CellmapPtr mergeCellmaps(const std::vector<CellmapPtr>& grids);
    /// Pads target to the common extent with source (makeOriginSame on a copy
    /// of source) and ORs source's cells in. Failure, target padded but
    /// nothing merged, when the padded grids differ in column offset, columns
    /// or rows; Failure, nothing changed, for the grids makeOriginSame refuses.
    static ErrorStatus mergeCellmaps(CellmapPtr& target, const CellmapPtr& source);
    /// @}
};

/// @}

}  // namespace ZEL
