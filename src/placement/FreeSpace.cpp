// Placement side of Cellmap: marking sheet gaps too small for a part, the fit
// map of candidate positions, and the corner-first search for a cell value.
#include <zel/Cellmap.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ZEL {

namespace {

// Marks getEmptySpaces leaves in the sheet's own empty cells.
constexpr std::uint64_t kNarrowGap = 1;
constexpr std::uint64_t kShortGap = 2;

// Bits of a fit map; a "no room" bit stays set unless the part fits that way.
constexpr std::uint64_t kNoHorizontalRoom = 1;
constexpr std::uint64_t kNoVerticalRoom = 2;
constexpr std::uint64_t kFarCornerOccupied = 8;


// One axis of a corner-first scan: the k-th line visited, counted from the
// corner's side.
struct LineOrder {
    std::uint32_t count;
    bool fromLast;
    std::uint32_t at(std::uint32_t k) const noexcept { return fromLast ? count - 1 - k : k; }
};

// Column-by-column scans walk strips this wide down the rows instead of one
// column at a time: a strip of 64-bit cells is one cache line per row, where a
// single column would cost a line per cell on a wide sheet.
constexpr std::uint32_t kStripWidth = 8;

}  // namespace

bool Cellmap::getEmptySpaces(std::uint32_t partRows, std::uint32_t partCols) {
    if (isEmpty() || !cellsMatchCounts()) return false;
    const std::size_t rows = m_rows;
    const std::size_t cols = m_cols;
    Cell* const cells = m_cells.data();

    // Horizontal pass: a run ends at an occupied cell or after the last column.
    for (std::size_t r = 0; r < rows; ++r) {
        Cell* const line = cells + r * cols;
        std::size_t start = 0;
        for (std::size_t c = 0; c <= cols; ++c) {
            if (c < cols && line[c].isEmpty()) continue;
            // Cells of a long run are empty already; only a narrow run is marked.
            if (c - start <= partCols) std::fill(line + start, line + c, Cell(kNarrowGap));
            start = c + 1;
        }
    }

    // Vertical pass, done row by row with the length of the open run of each
    // column, so the sheet is read in memory order. The horizontal marks are
    // in place by now and end runs like occupied cells; the short-gap marks
    // land above the current row and are never read again.
    bool roomLeft = false;
    std::vector<std::uint32_t> openRun(cols, 0);
    const auto closeRun = [&](std::size_t c, std::size_t endRow) {
        const std::uint32_t n = openRun[c];
        if (n == 0) return;
        openRun[c] = 0;
        if (n >= partRows) roomLeft = true;
        if (n > partRows) return;
        for (std::size_t r = endRow - n; r < endRow; ++r) cells[r * cols + c] = Cell(kShortGap);
    };
    for (std::size_t r = 0; r < rows; ++r) {
        const Cell* const line = cells + r * cols;
        for (std::size_t c = 0; c < cols; ++c) {
            if (line[c].isEmpty())
                ++openRun[c];
            else
                closeRun(c, r);
        }
    }
    for (std::size_t c = 0; c < cols; ++c) closeRun(c, rows);
    return roomLeft;
}

CellmapPtr Cellmap::getFitCells(std::uint32_t partRows, std::uint32_t partCols) const {
    if (isEmpty() || !cellsMatchCounts())
        return std::make_shared<Cellmap>(*this, DoNotCopyCellValues, kNoHorizontalRoom | kNoVerticalRoom);
    const std::size_t rows = m_rows;
    const std::size_t cols = m_cols;
    // Sizes near 2^32 must not wrap: a part of that extent fits nowhere.
    const std::uint64_t needAcross = std::uint64_t{partCols} + 1;
    const std::uint64_t needDown = std::uint64_t{partRows} + 1;
    const Cell* const src = m_cells.data();

    // Output row r needs the sheet's row r (room across) and row r + partRows
    // (room down, far corner), so that row leads the pass by partRows rows.
    // down[c] is the run of empty cells ending at the leading row in column c,
    // the last row excluded: room down once it reaches partRows + 1. Each row
    // is put together in a buffer that stays in the cache and appended to the
    // map once, so no map cell is filled first and rewritten later.
    std::vector<std::uint32_t> down(cols, 0);
    const auto countDown = [&](std::size_t lead) {
        const Cell* const line = src + lead * cols;
        const bool lastRow = lead + 1 == rows;
        for (std::size_t c = 0; c < cols; ++c) down[c] = line[c].isEmpty() && !lastRow ? down[c] + 1 : 0;
    };
    const std::size_t firstLead = std::min<std::uint64_t>(partRows, rows);
    for (std::size_t lead = 0; lead < firstLead; ++lead) countDown(lead);

    std::vector<Cell> cells;
    cells.reserve(rows * cols);
    std::vector<std::uint64_t> fitRow(cols);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint64_t lead = r + std::uint64_t{partRows};
        if (lead < rows) {
            countDown(lead);
            for (std::size_t c = 0; c < cols; ++c) fitRow[c] = down[c] >= needDown ? 0 : kNoVerticalRoom;
            // The far corner of (r, c) is (lead, c + partCols).
            const Cell* const leadLine = src + lead * cols;
            for (std::size_t c = 0; c + partCols < cols; ++c)
                if (!leadLine[c + partCols].isEmpty()) fitRow[c] |= kFarCornerOccupied;
        } else {
            std::fill(fitRow.begin(), fitRow.end(), kNoVerticalRoom);
        }
        // Right to left: across is the run of empty cells starting at c, the
        // last column excluded.
        const Cell* const line = src + r * cols;
        std::uint64_t across = 0;
        for (std::size_t c = cols; c-- > 0;) {
            across = line[c].isEmpty() && c + 1 < cols ? across + 1 : 0;
            if (across < needAcross) fitRow[c] |= kNoHorizontalRoom;
        }
        cells.insert(cells.end(), fitRow.begin(), fitRow.end());
    }

    // A grid of no rows takes this grid's geometry without allocating cells.
    auto fit = std::make_shared<Cellmap>(m_resolution, 0u, m_cols, m_minXLoc, m_minYLoc, m_xOrigin, m_yOrigin,
                                         m_xLength, m_yLength, 0u);
    fit->m_rows = m_rows;
    fit->m_cells = std::move(cells);
    return fit;
}

bool Cellmap::getFirstCellLocation(const Cell& value, NestCorner corner, NestDirection direction,
                                   std::uint32_t& row, std::uint32_t& col) const {
    bool lastRowFirst = false;
    bool lastColFirst = false;
    switch (corner) {
        case NestCorner::LastRowFirstColumn: lastRowFirst = true; break;
        case NestCorner::LastRowLastColumn: lastRowFirst = true; lastColFirst = true; break;
        case NestCorner::FirstRowFirstColumn: break;
        case NestCorner::FirstRowLastColumn: lastColFirst = true; break;
        default: return false;
    }
    if (isEmpty() || !cellsMatchCounts()) return false;
    const LineOrder rowOrder{m_rows, lastRowFirst};
    const LineOrder colOrder{m_cols, lastColFirst};
    const std::size_t cols = m_cols;
    const Cell* const cells = m_cells.data();

    if (direction == NestDirection::RowByRow) {
        for (std::uint32_t i = 0; i < m_rows; ++i) {
            const std::uint32_t r = rowOrder.at(i);
            const Cell* const line = cells + r * cols;
            for (std::uint32_t j = 0; j < m_cols; ++j) {
                const std::uint32_t c = colOrder.at(j);
                if (line[c] != value) continue;
                row = r;
                col = c;
                return true;
            }
        }
        return false;
    }

    // Within a strip the first match of each row narrows the columns that
    // can still win; rows come in scan order, so a later row never replaces
    // an earlier find in the same column.
    for (std::uint32_t first = 0; first < m_cols; first += std::min(kStripWidth, m_cols - first)) {
        const std::uint32_t width = std::min(kStripWidth, m_cols - first);
        std::uint32_t best = width;
        std::uint32_t bestRow = 0;
        for (std::uint32_t i = 0; i < m_rows && best != 0; ++i) {
            const std::uint32_t r = rowOrder.at(i);
            const Cell* const line = cells + r * cols;
            for (std::uint32_t k = 0; k < best; ++k) {
                if (line[colOrder.at(first + k)] != value) continue;
                best = k;
                bestRow = r;
                break;
            }
        }
        if (best < width) {
            row = bestRow;
            col = colOrder.at(first + best);
            return true;
        }
    }
    return false;
}

}  // namespace ZEL
