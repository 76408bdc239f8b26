// Read-side selections of Cellmap: rows, columns, windows and neighbourhoods
// as reference lists, the centroid of masked cells and the non-empty line counts.
#include <zel/Cellmap.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include "core/GridAccess.h"

namespace ZEL {

namespace {

// A signed step from a centre cell, so that a neighbour above or to the left can be expressed as a
// negative value.
struct Offset {
    int dr;
    int dc;
};

// The neighbourhood order that the structuring-element and analysis callers
// depend on: the centre, the distance-1 ring (axis neighbours, then
// diagonals), then the distance-2 ring.
constexpr std::array<Offset, 25> kNeighbourhood{{
    {0, 0},
    {-1, 0}, {1, 0}, {0, -1}, {0, 1},
    {-1, -1}, {1, 1}, {-1, 1}, {1, -1},
    {-2, 0}, {2, 0}, {0, -2}, {0, 2},
    {-2, -2}, {2, 2}, {-2, 2}, {2, -2},
    {-1, -2}, {1, 2}, {-1, 2}, {1, -2},
    {-2, -1}, {2, 1}, {-2, 1}, {2, -1},
}};

// Line counts are derived from 32-bit unsigned dimensions and can exceed what an int holds; such a
// count is reported as the largest int instead of turning negative.
int clampToInt(std::size_t n) noexcept {
    return n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                           : static_cast<int>(n);
}

}  // namespace

// The list refers to the cells inside m_cells, so writes through it change the grid, and anything
// that reallocates m_cells leaves it dangling. A row outside the grid gives an empty list.
CellRefList Cellmap::getRow(std::uint32_t row) {
    CellRefList out;
    if (row >= m_rows || !core::holdsItsCells(*this)) return out;
    out.reserve(m_cols);
    // Widened before multiplying: row 70000 of a 70000-column grid starts at 4.9e9, which would
    // wrap in 32 bits.
    Cell* p = m_cells.data() + static_cast<std::size_t>(row) * m_cols;
    for (std::uint32_t c = 0; c < m_cols; ++c) out.emplace_back(p[c]);
    return out;
}

CellRefList Cellmap::getCol(std::uint32_t col) {
    CellRefList out;
    if (col >= m_cols || m_rows == 0 || !core::holdsItsCells(*this)) return out;
    out.reserve(m_rows);
    Cell* p = m_cells.data() + col;
    for (std::uint32_t r = 0; r < m_rows; ++r, p += m_cols) out.emplace_back(*p);
    return out;
}

// Both ranges are half-open and the result is row-major: rows 1 to 3 and columns 2 to 4 give
// (1,2), (1,3), (2,2), (2,3). A window that reaches past the grid yields an empty list; it is not
// clipped.
CellRefList Cellmap::getCells(std::uint32_t rowBegin, std::uint32_t rowEnd, std::uint32_t colBegin,
                              std::uint32_t colEnd) {
    CellRefList out;
    // Must precede the unsigned subtractions below, which would wrap for a reversed range.
    if (rowBegin >= rowEnd || colBegin >= colEnd) return out;
    if (rowEnd > m_rows || colEnd > m_cols || !core::holdsItsCells(*this)) return out;
    const std::size_t width = colEnd - colBegin;
    out.reserve(static_cast<std::size_t>(rowEnd - rowBegin) * width);
    for (std::uint32_t r = rowBegin; r < rowEnd; ++r) {
        Cell* p = m_cells.data() + static_cast<std::size_t>(r) * m_cols + colBegin;
        for (std::size_t k = 0; k < width; ++k) out.emplace_back(p[k]);
    }
    return out;
}

CellRefList Cellmap::getAdjecentCells(std::uint32_t row, std::uint32_t col, int distance) {
    CellRefList out;
    if (row >= m_rows || col >= m_cols || !core::holdsItsCells(*this)) return out;
    out.reserve(9);
    // The table is ordered by ring, so a distance is just a prefix length: 1, 9 or 25. Any value
    // other than 0 and 1, negative ones included, takes the full 25.
    const std::size_t count = distance == 0 ? 1 : distance == 1 ? 9 : kNeighbourhood.size();
    const std::int64_t rows = m_rows;
    const std::int64_t cols = m_cols;
    for (std::size_t k = 0; k < count; ++k) {
        // Signed 64-bit sums let row 0 with step -1 become -1 and fail the bounds test instead of
        // wrapping.
        const std::int64_t r = static_cast<std::int64_t>(row) + kNeighbourhood[k].dr;
        const std::int64_t c = static_cast<std::int64_t>(col) + kNeighbourhood[k].dc;
        // Neighbours off the grid are skipped without a placeholder, so near an edge a list
        // position no longer identifies a fixed offset. Corner (0,0) of a 2 x 2 grid at distance 1
        // yields (0,0), (1,0), (0,1), (1,1).
        if (r < 0 || r >= rows || c < 0 || c >= cols) continue;
        out.emplace_back(m_cells[static_cast<std::size_t>(r * cols + c)]);
    }
    return out;
}

// Returns the column first, then the row. Each cell sharing at least one bit with the mask weighs
// the same: matches at (0,1), (1,1) and (1,2) have means 4/3 and 2/3, giving {1, 0}.
std::tuple<std::uint32_t, std::uint32_t> Cellmap::getCentroid(const std::bitset<64>& mask) const {
    if (!core::usable(*this)) return {0u, 0u};
    const std::uint64_t m = mask.to_ullong();
    std::uint64_t rowSum = 0;
    std::uint64_t colSum = 0;
    std::uint64_t count = 0;
    const Cell* p = m_cells.data();
    for (std::uint32_t r = 0; r < m_rows; ++r) {
        for (std::uint32_t c = 0; c < m_cols; ++c, ++p) {
            if ((p->val() & m) == 0) continue;
            rowSum += r;
            colSum += c;
            ++count;
        }
    }
    // Avoids dividing by zero; the result equals that of a real centroid in the first cell, so
    // callers cannot tell the two apart.
    if (count == 0) return {0u, 0u};
    const double n = static_cast<double>(count);
    // Means of indices below 2^32 stay below 2^32, so the conversion is exact truncation.
    const auto meanCol = static_cast<std::uint32_t>(std::trunc(static_cast<double>(colSum) / n));
    const auto meanRow = static_cast<std::uint32_t>(std::trunc(static_cast<double>(rowSum) / n));
    return {meanCol, meanRow};
}

std::tuple<std::int32_t, std::int32_t> Cellmap::getAdjustedCentroid(const std::bitset<64>& mask) const {
    // The pair arrives column first, matching the X then Y order below. Column 3 with m_minXLoc -5
    // wraps to 4294967294, which converts to -2.
    const auto [col, row] = getCentroid(mask);
    // 32-bit sums that wrap (done unsigned to stay defined) like the lattice accessors.
    return {static_cast<std::int32_t>(col + static_cast<std::uint32_t>(m_minXLoc)),
            static_cast<std::int32_t>(row + static_cast<std::uint32_t>(m_minYLoc))};
}

int Cellmap::numNonEmptyColumns(const Cell& mask) const {
    if (!core::usable(*this) || m_cols == 1) return 0;
    const std::uint64_t m = mask.val();
    // Columns 0 to m_cols - 2 are examined, which is why a single-column grid returned 0 above.
    const std::size_t examined = m_cols - 1;
    // Row-major pass with one flag per column instead of a strided walk per column.
    std::vector<unsigned char> seen(examined, 0);
    std::size_t count = 0;
    const Cell* row = m_cells.data();
    // Stops early once every examined column has been counted, since further rows cannot add to
    // the total.
    for (std::uint32_t r = 0; r < m_rows && count < examined; ++r, row += m_cols) {
        for (std::size_t c = 0; c < examined; ++c) {
            if (seen[c] == 0 && (row[c].val() & m) != 0) {
                seen[c] = 1;
                ++count;
            }
        }
    }
    return clampToInt(count);
}

int Cellmap::numNonEmptyRows(const Cell& mask) const {
    if (!core::usable(*this) || m_rows == 1) return 0;
    const std::uint64_t m = mask.val();
    std::size_t count = 0;
    const Cell* row = m_cells.data();
    // The last row is not examined, as with the last column in numNonEmptyColumns.
    for (std::uint32_t r = 0; r + 1 < m_rows; ++r, row += m_cols) {
        for (std::uint32_t c = 0; c < m_cols; ++c) {
            if ((row[c].val() & m) != 0) {
                ++count;
                // One match settles the row; leaving here keeps it from being counted twice.
                break;
            }
        }
    }
    return clampToInt(count);
}

}  // namespace ZEL
