// The raster grid: rows x cols cells over a window of the global lattice.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include <zel/AliveCell.h>
#include <zel/Cell.h>
#include <zel/Resolution.h>
#include <zel/Types.h>

namespace ZEL {

/// @addtogroup core
/// @{

namespace core {
struct Frame;
struct Adopt;
}  // namespace core

/// Tag selecting the Cellmap constructor that copies geometry but not cells.
struct DoNotCopyCellValues_t {
    explicit constexpr DoNotCopyCellValues_t() = default;
};
/// The tag value: Cellmap(other, DoNotCopyCellValues, fill).
inline constexpr DoNotCopyCellValues_t DoNotCopyCellValues{};

/// Side flags of padd, negativePadd and trim. Sides are always handled in
/// this order (before first row, after last row, before first column, after
/// last column), whatever the order of the bits; other bits are ignored.
/// This one: before the first row (the side of the smallest y).
inline constexpr unsigned char kSideBeforeFirstRow = 0x10;
/// After the last row (the side of the largest y).
inline constexpr unsigned char kSideAfterLastRow = 0x08;
/// Before the first column (the side of the smallest x).
inline constexpr unsigned char kSideBeforeFirstColumn = 0x04;
/// After the last column (the side of the largest x).
inline constexpr unsigned char kSideAfterLastColumn = 0x02;
/// All four sides.
inline constexpr unsigned char kAllSides = 0x1E;

/// A rectangle of rows() x cols() cells, row-major in one array, standing for
/// a window of the global square lattice at one Resolution. Its position is
/// recorded twice: as whole-cell lattice offsets (minXLoc, minYLoc) and as a
/// model origin and extent (xOrigin, yOrigin, xLength, yLength). Row 0 holds
/// the smallest y, column 0 the smallest x.
///
/// Safety rules that hold for every member:
/// - A grid whose cells were moved away keeps its counts but has no cells;
///   every operation then touches no cell (in-place operations do nothing,
///   queries answer as for a grid without cells).
/// - Constructors and resizing operations throw std::length_error when
///   rows x cols would not fit in 32 bits.
/// - getCell and loc check their arguments and throw std::out_of_range
///   instead of reading outside the array.
struct ZEL_API Cellmap {
    /// @name Construction
    /// @{

    /// rows x cols cells of fill at offsets (0, 0).
    Cellmap(const Resolution& res, std::uint32_t rows, std::uint32_t cols, std::uint64_t fill);
    /// rows x cols cells of fill at the given offsets; origin = offsets x
    /// value, lengths = (count - 1) x value (a count of 0 gives -value).
    Cellmap(const Resolution& res, std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc,
            std::int32_t minYLoc, std::uint64_t fill);
    /// Every field exactly as passed, no consistency check; rows x cols cells of fill.
    Cellmap(const Resolution& res, std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc,
            std::int32_t minYLoc, double xOrigin, double yOrigin, double xLength, double yLength,
            std::uint64_t fill);
    /// From a model extent: offsets = apply(origin), counts = apply(|length|) + 1;
    /// origin and lengths stored as passed (sign included).
    /// NaN or infinite extents give a grid with 0 rows and 0 columns; a length
    /// that needs more than 2^31 lines throws std::length_error (apply() could
    /// not count it), as does a cell count beyond 32 bits.
    Cellmap(const Resolution& res, double xOrigin, double yOrigin, double xLength, double yLength,
            std::uint64_t fill);
    /// Rasterised from points: covers their bounding box; each point's value
    /// is ORed into the cell it falls in. With countPoints the top byte of a
    /// cell counts its filled points (saturating at 255) before the OR. More
    /// than 4,000,000,000 cells or more than 2^31 - 1 lines on one axis
    /// (a span too wide for a double included), an empty list, or a NaN or
    /// infinite coordinate give a grid with 0 rows and 0 columns (nothing
    /// allocated).
    Cellmap(const Resolution& res, const AliveCellList& points, bool countPoints);
    /// Copy of every field and of the cells.
    Cellmap(const Cellmap& other);
    /// Copy of every field; the cells are taken over and other keeps its
    /// other fields with an empty cell array.
    Cellmap(Cellmap&& other) noexcept;
    /// Copy of every field with every cell set to fill.
    Cellmap(const Cellmap& other, DoNotCopyCellValues_t, std::uint64_t fill);

    /// Copy of every field and of the cells, made in full before anything
    /// changes: when the copy throws (std::bad_alloc), *this is unchanged.
    Cellmap& operator=(const Cellmap& other);
    /// Scalar fields copied; the cells taken over unless other is *this.
    Cellmap& operator=(Cellmap&& other) noexcept;
    /// Releases the cells.
    virtual ~Cellmap();
    /// @}

    /// @name Geometry
    /// @{

    /// The cell size and rounding rules the grid was built with.
    const Resolution& res() const noexcept { return m_resolution; }
    /// Number of rows.
    std::uint32_t rows() const noexcept { return m_rows; }
    /// Number of columns.
    std::uint32_t cols() const noexcept { return m_cols; }
    /// The global lattice column of cell (0, 0).
    std::int32_t minXLoc() const noexcept { return m_minXLoc; }
    /// The global lattice row of cell (0, 0).
    std::int32_t minYLoc() const noexcept { return m_minYLoc; }
    /// One past the last global column (minXLoc + cols).
    std::int32_t maxXLoc() const noexcept;
    /// One past the last global row (minYLoc + rows).
    std::int32_t maxYLoc() const noexcept;
    /// minXLoc + cols / 2.
    std::int32_t cenXLoc() const noexcept;
    /// minYLoc + rows / 2.
    std::int32_t cenYLoc() const noexcept;
    /// Model-space x of the extent's origin (lower corner).
    double xOrigin() const noexcept { return m_xOrigin; }
    /// Model-space y of the extent's origin (lower corner).
    double yOrigin() const noexcept { return m_yOrigin; }
    /// xOrigin() again.
    double dMinXLoc() const noexcept { return m_xOrigin; }
    /// yOrigin() again.
    double dMinYLoc() const noexcept { return m_yOrigin; }
    /// Model length of the extent along x.
    double xLength() const noexcept { return m_xLength; }
    /// Model length of the extent along y.
    double yLength() const noexcept { return m_yLength; }
    /// xOrigin() + xLength().
    double dMaxXLoc() const noexcept { return m_xOrigin + m_xLength; }
    /// yOrigin() + yLength().
    double dMaxYLoc() const noexcept { return m_yOrigin + m_yLength; }
    /// Model (x, y) of a cell by linear interpolation of the extent:
    /// x = xOrigin + xLength / (cols - 1) * col (xOrigin when cols < 2), y likewise.
    Point2 cellLoc(std::uint32_t row, std::uint32_t col) const noexcept;
    /// Moves the grid to column offset v; the x origin moves by (v - old) x value.
    void minXLoc(std::int32_t v) noexcept;
    /// Moves the grid to row offset v; the y origin moves by (v - old) x value.
    void minYLoc(std::int32_t v) noexcept;
    /// @}

    /// @name Index helpers
    /// @{

    /// row x cols + col, unsigned 32-bit.
    std::uint32_t index(std::uint32_t row, std::uint32_t col) const noexcept { return row * m_cols + col; }
    /// (i / cols, i % cols); throws std::out_of_range for a grid with 0 columns.
    std::pair<std::uint32_t, std::uint32_t> loc(std::uint32_t i) const;
    /// Always 0: the first row of the array.
    std::uint32_t firstRowIndex() const noexcept { return 0; }
    /// Always 0: the first column of the array.
    std::uint32_t firstColIndex() const noexcept { return 0; }
    /// rows - 1 as unsigned (4294967295 for 0 rows).
    std::uint32_t lastRowIndex() const noexcept { return m_rows - 1; }
    /// cols - 1 as unsigned (4294967295 for 0 columns).
    std::uint32_t lastColIndex() const noexcept { return m_cols - 1; }
    /// Length of the cell array.
    std::uint32_t numCells() const noexcept { return static_cast<std::uint32_t>(m_cells.size()); }
    /// @}

    /// @name Cell access
    /// @{

    /// Element i of the cell array; std::out_of_range when i >= numCells().
    Cell& getCell(std::uint32_t i);
    /// Element i of the cell array, read only; std::out_of_range as above.
    const Cell& getCell(std::uint32_t i) const;
    /// Cell (row, col); std::out_of_range when outside the grid or its array.
    Cell& getCell(std::uint32_t row, std::uint32_t col);
    /// Cell (row, col), read only; std::out_of_range as above.
    const Cell& getCell(std::uint32_t row, std::uint32_t col) const;
    /// The start of the cell array in row-major order (empty for a moved-from grid).
    std::vector<Cell>::iterator cellBegin() noexcept { return m_cells.begin(); }
    /// The end of the cell array.
    std::vector<Cell>::iterator cellEnd() noexcept { return m_cells.end(); }
    /// The start of the cell array, read only.
    std::vector<Cell>::const_iterator cellBegin() const noexcept { return m_cells.begin(); }
    /// The end of the cell array, read only.
    std::vector<Cell>::const_iterator cellEnd() const noexcept { return m_cells.end(); }
    /// Calls visitor once per cell in array order. An empty visitor throws
    /// std::bad_function_call before any cell is visited.
    void forEachCell(const CellVisitor& visitor);
    /// Read-only form of forEachCell, with the same order and check.
    void forEachCell(const ConstCellVisitor& visitor) const;
    /// @}

    /// @name Whole-grid values (always Success)
    /// @{

    /// Filled cells become 1, empty cells 0.
    ErrorStatus blackAndWhite();
    /// Empty cells become 1, filled cells 0.
    ErrorStatus invert();
    /// v = v AND mask.
    ErrorStatus runMask(const Cell& mask);
    /// v = 0 where v AND mask is 0; other cells stay whole.
    ErrorStatus selectMask(const Cell& mask);
    /// v = 0 unless v holds every bit of mask; a mask of 0 changes nothing.
    ErrorStatus selectOnlyIfMask(const Cell& mask);
    /// @}

    /// @name Counts and tests
    /// @{

    /// Number of cells sharing a bit with mask.
    int numNonEmptyCells(const Cell& mask) const;
    /// No cell is filled (true without cells).
    bool isBlank() const;
    /// No cell is empty (true without cells).
    bool isEntirelyFilled() const;
    /// The cell array is empty, or rows() or cols() is 0.
    bool isEmpty() const noexcept { return m_cells.empty() || m_rows == 0 || m_cols == 0; }

    /// Throws std::runtime_error "Cellmaps Dont match!" for different sizes.
    /// Otherwise true when both grids have a filled cell at a common position
    /// (so false for grids without cells).
    bool operator&&(const Cellmap& other) const;
    /// Throws std::runtime_error "Cellmaps Don't match!" for different sizes.
    /// Otherwise true when either grid has a filled cell.
    bool operator||(const Cellmap& other) const;

    /// Appends one AliveCell (cellLoc of the cell, whole value) per filled
    /// cell, row by row; always Success.
    ErrorStatus getAliveCells(AliveCellList& out) const;
    /// @}

    /// @name Padding, trimming, resizing (family transform)
    /// @{

    /// Adds count rows or columns of fill on each chosen side; the offsets and
    /// origin move outwards for the sides before row 0 and column 0. Throws
    /// std::length_error, changing nothing, when a count or rows x cols would
    /// exceed 32 bits.
    ErrorStatus padd(std::uint32_t count, unsigned char sides, std::uint64_t fill);
    /// As the unsigned form; a negative count returns Failure and changes nothing.
    ErrorStatus padd(std::int32_t count, unsigned char sides, std::uint64_t fill);
    /// Extends each chosen side by the model distance |distance|: as many lines
    /// as apply(length + d) + 1 needs are added, the length grows by exactly d
    /// and the offset before row 0 / column 0 is re-derived from the new origin.
    /// A NaN distance changes nothing. Throws std::length_error, changing
    /// nothing, when a side would need more lines than apply can count (an
    /// infinite or huge distance) or the grid would exceed 32-bit counts.
    ErrorStatus padd(double distance, unsigned char sides, std::uint64_t fill);
    /// Removes count lines from each chosen side; an axis is skipped when it
    /// holds fewer than count lines. With both sides of an axis chosen the
    /// second side removes at most the lines that remain.
    ErrorStatus negativePadd(std::uint32_t count, unsigned char sides);
    /// Pulls each chosen side in by |distance|, clamped to the current length
    /// of its axis (the clamped value carries on to later sides). A NaN
    /// distance changes nothing.
    ErrorStatus negativePadd(double distance, unsigned char sides);
    /// Removes the empty lines at each chosen side. A blank grid ends with 0
    /// rows and 0 columns.
    ErrorStatus trim(unsigned char sides);
    /// Resamples to rows x cols by nearest lower sampling; false (unchanged)
    /// for a grid without cells, 0 rows or 0 columns. Throws
    /// std::length_error, unchanged, when rows x cols exceeds 32 bits.
    bool reSize(std::uint32_t rows, std::uint32_t cols);
    /// reSize(factor, factor).
    bool reSize(double factor);
    /// Scales the grid about its origin by |xFactor|, |yFactor|; false
    /// (unchanged) for a grid without cells, 0 rows or 0 columns. Sample
    /// positions outside the old grid (a factor of 0, inconsistent lengths)
    /// are clamped to its nearest edge. Also false (unchanged) when a scaled
    /// length or the origin is NaN, or the origin is infinite. Throws
    /// std::length_error, unchanged, when a scaled length needs more lines
    /// than apply can count or the result would exceed 32-bit counts.
    bool reSize(double xFactor, double yFactor);
    /// @}

    /// @name Orientation and windows (family transform)
    /// @{

    /// Reverses the row order (true) or every row (false) in place. Throws
    /// std::out_of_range "invalid vector subscript" for a grid whose counts
    /// exceed its cell array.
    ErrorStatus mirror(bool reverseRows);
    /// Exchanges rows and columns (reflection about the main diagonal); the x
    /// and y offsets, origins and lengths trade places.
    ErrorStatus rotate90();
    /// Turns the shape about the centre by angle + pi (an angle of 0 is a
    /// half turn): pad by max(rows, cols), forward-map every filled cell with
    /// truncation, then trim all sides. Empty cells are not mapped, so they
    /// never erase a filled one; of filled cells that land on one target the
    /// last in row-major order wins, and targets no cell lands on stay empty.
    /// A NaN or infinite angle returns Failure and changes nothing. The
    /// padded grid is never built (the work is sized to the box the turned
    /// cells span), so it sets no limit: std::length_error, unchanged, only
    /// when the turned result itself would exceed 32-bit counts. Cost: at
    /// most two passes over this grid's cells and one write of the result's,
    /// which is built in bands of rows that stay in cache; besides the
    /// result, a few words of memory per row of this grid.
    ErrorStatus rotate(double angle);
    /// A new grid of rows [rowBegin, rowEnd) and columns [colBegin, colEnd),
    /// keeping the cells' lattice positions; an empty handle for bounds out of
    /// order or beyond the grid, or when this grid's cells were moved away.
    CellmapPtr slice(std::uint32_t rowBegin, std::uint32_t rowEnd, std::uint32_t colBegin,
                     std::uint32_t colEnd) const;
    /// @}

    /// @name Selections and neighbourhoods (family placement)
    /// @{

    /// References to the cells of one row; empty when row >= rows().
    CellRefList getRow(std::uint32_t row);
    /// References to the cells of one column; empty when col >= cols().
    CellRefList getCol(std::uint32_t col);
    /// The window rowBegin <= r < rowEnd, colBegin <= c < colEnd, row-major.
    /// Empty when either range is empty or the window reaches outside the grid.
    CellRefList getCells(std::uint32_t rowBegin, std::uint32_t rowEnd, std::uint32_t colBegin,
                         std::uint32_t colEnd);
    /// The cell followed by its neighbours inside the grid in a fixed order:
    /// distance 0 the cell alone, 1 the 3 x 3 block, any other value the 5 x 5
    /// block. Empty when (row, col) lies outside the grid.
    CellRefList getAdjecentCells(std::uint32_t row, std::uint32_t col, int distance);
    /// (mean column, mean row), truncated, of the cells sharing a bit with
    /// mask; (0, 0) when none is selected.
    std::tuple<std::uint32_t, std::uint32_t> getCentroid(const std::bitset<64>& mask) const;
    /// getCentroid plus (minXLoc, minYLoc).
    std::tuple<std::int32_t, std::int32_t> getAdjustedCentroid(const std::bitset<64>& mask) const;
    /// Columns 0 .. cols-2 holding a cell that shares a bit with mask (the last
    /// column is never examined).
    int numNonEmptyColumns(const Cell& mask) const;
    /// Rows 0 .. rows-2 holding a cell that shares a bit with mask (the last
    /// row is never examined).
    int numNonEmptyRows(const Cell& mask) const;
    /// @}

    /// @name Free space and fit search (family placement)
    /// @{

    /// Marks, in place, the empty cells of gaps too small for a part of
    /// partRows x partCols cells. First every horizontal run of empty cells
    /// (within a row) of at most partCols cells becomes 1; then every vertical
    /// run of cells still 0 (within a column) of at most partRows cells
    /// becomes 2. Occupied cells are never changed; marks of an earlier call
    /// count as occupied. Returns true when some vertical run has at least
    /// partRows cells and at least one cell (so a run of exactly partRows
    /// cells gives true and is still marked 2). Any part size is accepted:
    /// partCols >= cols() marks every empty cell 1 and returns false. False,
    /// and nothing changed, for a grid without cells.
    bool getEmptySpaces(std::uint32_t partRows, std::uint32_t partCols);
    /// A new fit map with this grid's geometry; the grid is not changed.
    /// Every cell starts as 3 and (row, col) loses
    /// - bit 0 when the cells (row, col) .. (row, col + partCols) are empty
    ///   and col + partCols <= cols() - 2 (the last column is never room),
    /// - bit 1 when the cells (row, col) .. (row + partRows, col) are empty
    ///   and row + partRows <= rows() - 2 (the last row is never room),
    /// and gains bit 3 (value 8) when the cell (row + partRows, col + partCols)
    /// lies in the grid and is occupied. A cell of 0 is a candidate position
    /// for the part's first cell. A size of 0 asks for one cell: the cell
    /// itself empty and not in the last column (row). Any size is accepted:
    /// partCols >= cols() - 1 leaves no room across, partRows >= rows() - 1
    /// none down, and nothing outside the grid is read. A grid without cells
    /// gives a map without cells. Linear in the number of cells.
    CellmapPtr getFitCells(std::uint32_t partRows, std::uint32_t partCols) const;
    /// Scans for the first cell whose whole value equals value, starting at
    /// corner: rows from the last row down for the LastRow corners, else from
    /// row 0 up; columns from the last column down for the LastColumn
    /// corners, else from column 0 up. RowByRow visits row after row, any
    /// other direction column after column. On success writes row and col
    /// and returns true. False, with row and col untouched, when no cell
    /// matches, the grid has no cells, or corner is not one of the four.
    /// Allocates nothing.
    bool getFirstCellLocation(const Cell& value, NestCorner corner, NestDirection direction,
                              std::uint32_t& row, std::uint32_t& col) const;
    /// @}

protected:
    Resolution m_resolution;    ///< res()
    std::uint32_t m_rows;       ///< rows()
    std::uint32_t m_cols;       ///< cols()
    std::int32_t m_minXLoc;     ///< minXLoc()
    std::int32_t m_minYLoc;     ///< minYLoc()
    double m_xOrigin;           ///< xOrigin()
    double m_yOrigin;           ///< yOrigin()
    double m_xLength;           ///< xLength()
    double m_yLength;           ///< yLength()
    std::vector<Cell> m_cells;  ///< The cells, row-major; rows() x cols() of them unless moved away.

private:
    friend struct core::Adopt;
    /// These position fields, these cells (moved in as they are, no check).
    Cellmap(const Resolution& res, const core::Frame& frame, std::vector<Cell>&& cells) noexcept;
    /// Sets every position field from frame; the cells stay.
    void setFrame(const core::Frame& frame) noexcept;

    void createCellmapFromAliveCells(const AliveCellList& points, bool countPoints);
    void reset() noexcept;
};

/// @}

}  // namespace ZEL
