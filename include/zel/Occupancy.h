// Packed occupancy of a sheet and packed masks of parts, with exact
// whole-part fit queries, and the spacing dilation that keeps parts apart.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include <zel/Cellmap.h>
#include <zel/Resolution.h>
#include <zel/Types.h>

// Usage: stamp the parts already placed, then ask where the next one fits.
//
//     const Resolution res(1.0, MapStrategy::Floor, BBoxStrategy::Default);
//     Occupancy sheet(Cellmap(res, 100u, 200u, 0u), std::bitset<64>(1));
//     const PartMask part(*rasterisePolygon(res, outline, 1), std::bitset<64>(1));
//     std::uint32_t row = 0, col = 0;
//     if (sheet.firstFit(part, NestCorner::FirstRowFirstColumn, NestDirection::ColumnByColumn, row, col))
//         sheet.stamp(part, row, col);  // the part's cells are now taken
//
// The fit is exact for the whole part, not its box: a part fits where none
// of its cells meets an occupied one.
namespace ZEL {

/// @addtogroup geometry
/// @{

/// One orientation of a part as packed bits: row-major, 64 cells a word,
/// each row starting on a fresh word. Cell (0, 0) is the part grid's first
/// cell; the grid's lattice offsets are kept so that a placement can be
/// turned back into a model translation (Occupancy::placementShift).
class ZEL_API PartMask {
public:
    /// A cell belongs to the part when (cell & mask) is non-zero. A grid
    /// without cells (0 rows, 0 columns, or cells moved away) gives a mask of
    /// 0 x 0, which is placed nowhere (see Occupancy). Linear in the cells.
    PartMask(const Cellmap& part, const std::bitset<64>& mask);

    /// Row count of the part's box.
    std::uint32_t rows() const noexcept { return m_rows; }
    /// Column count of the part's box.
    std::uint32_t cols() const noexcept { return m_cols; }
    /// Lattice column of cell (0, 0), as the part grid's minXLoc.
    std::int32_t minXLoc() const noexcept { return m_minXLoc; }
    /// Lattice row of cell (0, 0), as the part grid's minYLoc.
    std::int32_t minYLoc() const noexcept { return m_minYLoc; }
    /// Whether cell (row, col) belongs to the part; false outside the box.
    bool test(std::uint32_t row, std::uint32_t col) const noexcept;
    /// Number of cells of the part.
    std::uint64_t count() const noexcept;

    /// Cells for the part's rows one after the other, words() words each;
    /// bit c % 64 of word c / 64 is column c, bits past the last column 0.
    const std::vector<std::uint64_t>& bits() const noexcept { return m_bits; }
    /// Words per row of bits(): (cols() + 63) / 64.
    std::uint32_t words() const noexcept { return m_words; }

private:
    friend class Occupancy;
    friend ZEL_API PartMask dilated(const PartMask& part, double gap, const Resolution& res);
    PartMask(std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc, std::int32_t minYLoc);

    std::uint32_t m_rows = 0;
    std::uint32_t m_cols = 0;
    std::uint32_t m_words = 0;
    std::int32_t m_minXLoc = 0;
    std::int32_t m_minYLoc = 0;
    std::vector<std::uint64_t> m_bits;
};

/// Whole cells a part's mask grows by on every side in dilated(part, gap, res):
/// ceil(gap / v) for v = res.value(). 0 for a gap of 0.
/// Throws std::invalid_argument for a negative or NaN gap or a resolution
/// value that is not positive and finite, std::length_error when the margin
/// does not fit in 32 bits.
ZEL_API std::uint32_t dilationMargin(double gap, const Resolution& res);

/// Spacing: the part's cells grown by every lattice offset (dx, dy) whose two
/// cell squares come closer than gap, i.e. with
/// max(|dx| - 1, 0)^2 + max(|dy| - 1, 0)^2 < (gap / v)^2 (for gap > 0 that
/// includes the 8 neighbours, whose squares touch). The result has
/// m = dilationMargin(gap, res) more rows and columns on every side: its cell
/// (m, m) is the part's cell (0, 0) and its offsets are the part's minus m.
/// A gap of 0 and a mask of 0 x 0 give the part unchanged.
///
/// Guarantee: when parts rasterised exactly (rasterisePolygon) are placed
/// with fitsAt / firstFit of their dilated masks against an Occupancy in
/// which the other parts are stamped undilated, the interiors of any two
/// parts stay at least gap apart in the lattice frame (points p, q of the two
/// interiors have |p - q| >= gap). Because the dilated mask must lie inside
/// the sheet, it also keeps each part m cells from the sheet's edge; a host
/// that wants parts up to the edge pads its sheet grid by m free cells
/// beforehand and marks them occupied except for that purpose.
///
/// The same exceptions as dilationMargin; std::length_error when the grown
/// counts do not fit in 32 bits. Cost: part rows x (part columns + 2m) / 64
/// words per offset row, (2m + 1) offset rows.
ZEL_API PartMask dilated(const PartMask& part, double gap, const Resolution& res);

/// A sheet's occupied cells as packed bits (row-major, 64 cells a word), the
/// state a nesting host changes with stamp / unstamp and queries with the
/// exact fit tests. A place (row, col) puts the part's cell (0, 0) on sheet
/// cell (row, col); the part lies inside the sheet there when
/// row + part.rows() <= rows() and col + part.cols() <= cols(). A part of
/// 0 x 0 lies inside nowhere.
///
/// Not thread-safe for writes; const members may run on several threads.
class ZEL_API Occupancy {
public:
    /// A cell is occupied when (cell & mask) is non-zero. A grid without
    /// cells gives an Occupancy of 0 x 0 in which nothing fits. The sheet's
    /// resolution and lattice offsets are kept for fitMap and placementShift.
    /// Linear in the cells.
    Occupancy(const Cellmap& sheet, const std::bitset<64>& mask);

    /// Row count of the sheet.
    std::uint32_t rows() const noexcept { return m_rows; }
    /// Column count of the sheet.
    std::uint32_t cols() const noexcept { return m_cols; }
    /// Whether sheet cell (row, col) is occupied; false outside the sheet.
    bool test(std::uint32_t row, std::uint32_t col) const noexcept;
    /// Number of occupied cells.
    std::uint64_t count() const noexcept;

    /// True when the part lies inside the sheet at (row, col) and none of its
    /// cells is on an occupied one. Exact. O(part rows x part words).
    bool fitsAt(const PartMask& part, std::uint32_t row, std::uint32_t col) const noexcept;

    /// Number of the part's cells that land on occupied cells at (row, col);
    /// part cells that fall outside the sheet count as well, so overlap is 0
    /// exactly when fitsAt is true (except for a 0 x 0 part: 0, and it never
    /// fits). O(part rows x part words).
    std::uint64_t overlap(const PartMask& part, std::uint32_t row, std::uint32_t col) const noexcept;

    /// One cell per place at which the part lies inside the sheet: 0 where it
    /// fits, 1 where not. (rows - partRows + 1) x (cols - partCols + 1)
    /// cells, with the sheet's resolution, offsets and origin (cell (r, c) of
    /// the map is the place at sheet cell (r, c), so cellLoc agrees with the
    /// sheet's). An empty handle when the part is larger than the sheet in
    /// either direction or 0 x 0. Word-parallel: 64 places per OR of packed
    /// rows; at most 2 x (runs of set cells in the part's rows) x (cols / 64)
    /// word operations per map row (a row blocked everywhere stops early),
    /// plus the map's cells. Working memory: one copy of the sheet's bits per
    /// power-of-two run width the part uses (at most log2(part cols) + 1).
    CellmapPtr fitMap(const PartMask& part) const;

    /// The first place at which the part fits, visited in the order of
    /// Cellmap::getFirstCellLocation on the fit map: corner picks the row and
    /// column order, RowByRow visits row after row, any other direction
    /// column after column. On success writes row and col and returns true;
    /// false, row and col untouched, when no place fits, the part does not
    /// lie inside anywhere, or corner is not one of the four. Exact; the
    /// search works through blocks of 64 places (a row of the map, or 64
    /// columns down every map row) in the visiting order and stops at the
    /// first block holding a fitting place, so a rejected place is never
    /// examined twice. Costs and memory as fitMap at most, usually far less.
    bool firstFit(const PartMask& part, NestCorner corner, NestDirection direction, std::uint32_t& row,
                  std::uint32_t& col) const;

    /// The first fit of firstFit(part, FirstRowFirstColumn, ColumnByColumn,
    /// ...) among the places whose column lies in [fromCol, toCol] (toCol
    /// beyond the last place is taken as the last): a search that knows
    /// where a fit can start, or a strip narrower than the sheet, pays for
    /// those columns only. False, row and col untouched, when none fits
    /// there or fromCol > toCol. Exact; cost proportional to the columns
    /// searched plus the part's width, times its rows and probes.
    bool firstFitInColumns(const PartMask& part, std::uint32_t fromCol, std::uint32_t toCol, std::uint32_t& row,
                           std::uint32_t& col) const;
    /// Sets the part's cells at (row, col) occupied. Part cells outside the
    /// sheet are skipped (nothing outside is written). O(part rows x part words).
    void stamp(const PartMask& part, std::uint32_t row, std::uint32_t col) noexcept;

    /// Clears the part's cells at (row, col), and only those; cells outside the
    /// sheet are skipped. The occupancy keeps one bit per cell, not a count:
    /// where the part had been stamped over cells already occupied (by the
    /// sheet or another part), unstamp frees them too. stamp then unstamp
    /// restores the state exactly when fitsAt was true before the stamp.
    void unstamp(const PartMask& part, std::uint32_t row, std::uint32_t col) noexcept;

    /// Writes the state into a grid of the same size: value where occupied,
    /// 0 where free, every other field of the grid unchanged. Throws
    /// std::invalid_argument, changing nothing, when rows or columns differ
    /// or the grid's cell array does not hold rows x cols cells. Linear.
    void writeTo(Cellmap& sheet, std::uint64_t value) const;

    /// Model translation (dx, dy) that moves the part's geometry to the place
    /// (row, col): ((minXLoc + col - part.minXLoc()) x v,
    /// (minYLoc + row - part.minYLoc()) x v) with the sheet's offsets and
    /// resolution value v, computed in 64-bit integers before the product.
    Point2 placementShift(const PartMask& part, std::uint32_t row, std::uint32_t col) const noexcept;

private:
    bool firstFitByColumns(const PartMask& part, bool rowsDown, bool colsDown, std::uint64_t fromCol,
                           std::uint64_t toCol, std::uint32_t& row, std::uint32_t& col) const;

    Resolution m_res;
    std::uint32_t m_rows = 0;
    std::uint32_t m_cols = 0;
    std::uint32_t m_words = 0;
    std::int32_t m_minXLoc = 0;
    std::int32_t m_minYLoc = 0;
    double m_xOrigin = 0.0;
    double m_yOrigin = 0.0;
    double m_xStep = 0.0;  // model distance between columns, as the sheet's cellLoc uses
    double m_yStep = 0.0;
    std::vector<std::uint64_t> m_bits;
};

/// @}

}  // namespace ZEL
