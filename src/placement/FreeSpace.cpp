// Placement side of Cellmap: marking sheet gaps too small for a part, the fit
// map of candidate positions, and the corner-first search for a cell value.
#include <zel/Cellmap.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/Frame.h"
#include "core/GridAccess.h"
#include "core/Marks.h"
#include "core/FreshCells.h"
#include "placement/BitRows.h"

namespace ZEL {

namespace {

using core::kFarCornerOccupied;
using core::kNarrowGap;
using core::kNoHorizontalRoom;
using core::kNoVerticalRoom;
using core::kShortGap;

// Byte k of kSpread[b] is bit k of b: eight map bits become the low bits of
// eight bytes in three table reads, one per kind of mark.
constexpr std::array<std::uint64_t, 256> spreadTable() {
    std::array<std::uint64_t, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b)
        for (std::size_t k = 0; k < 8; ++k) t[b] |= std::uint64_t{(b >> k) & 1u} << (8 * k);
    return t;
}
constexpr std::array<std::uint64_t, 256> kSpread = spreadTable();
static_assert(kNoHorizontalRoom == 1 && kNoVerticalRoom == 2 && kFarCornerOccupied == 8,
              "putFitCells shifts each mark into place");

// Spelled out by the fold so that the compiler merges the eight byte stores
// into one, whatever the byte order of the machine.
template <std::size_t... K>
void putBytes(std::uint64_t bytes, std::uint8_t* out, std::index_sequence<K...>) noexcept {
    ((out[K] = static_cast<std::uint8_t>(bytes >> (8 * K))), ...);
}

// The 64 map cells of one word of the three mark rows: their values as bytes
// first, then widened in one fixed-length loop the compiler vectorises.
void putFitCells(std::uint64_t noAcross, std::uint64_t noDown, std::uint64_t corner, Cell* out) noexcept {
    std::uint8_t values[placement::kWordBits];
    for (std::size_t g = 0; g < placement::kWordBits; g += 8) {
        const std::uint64_t bytes = kSpread[(noAcross >> g) & 0xFFu] | kSpread[(noDown >> g) & 0xFFu] << 1 |
                                    kSpread[(corner >> g) & 0xFFu] << 3;
        putBytes(bytes, values + g, std::make_index_sequence<8>{});
    }
    for (std::size_t k = 0; k < placement::kWordBits; ++k) out[k] = Cell(values[k]);
}

// Room down for the rows of a fit map in ascending order: (r, c) has room when
// the cells (r .. r + partRows, c) are empty and none is in the last row.
// That is an AND over a window of partRows + 1 rows, done as van Herk and
// Gil-Werman do: the rows fall into blocks of the window's height, each
// window is the tail of one block ANDed with the head of the next; a block's
// tails are built when its first row comes, the head is a running AND. Row r
// reads packed rows up to r + partRows.
class RoomDown {
public:
    RoomDown(const placement::EmptyBits& empty, std::size_t rows, std::uint32_t partRows)
        : m_empty(empty),
          m_rows(rows),
          m_words(empty.words()),
          m_height(std::uint64_t{partRows} + 1),
          m_possible(m_height < rows),
          m_tails(m_possible ? static_cast<std::size_t>(m_height) * m_words : 0),
          m_head(m_words) {}

    // Writes the room-down bits of row r; rows must come 0, 1, 2, ...
    void nextRow(std::size_t r, std::uint64_t* out) {
        if (!m_possible) {
            std::fill(out, out + m_words, 0);
            return;
        }
        const std::size_t k = r % m_height;
        if (k == 0) {
            buildTails(r);
            std::copy(tail(k), tail(k) + m_words, out);
            return;
        }
        // The window's rows past its own block's end: the next block's first k.
        const std::uint64_t joining = r + m_height - 1;
        for (std::size_t w = 0; w < m_words; ++w) {
            m_head[w] = (k == 1 ? ~std::uint64_t{0} : m_head[w]) & usable(joining, w);
            out[w] = tail(k)[w] & m_head[w];
        }
    }

private:
    // tail(k) = AND of the usable rows first + k .. the block's last row.
    void buildTails(std::size_t first) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(m_height, m_rows - first));
        for (std::size_t w = 0; w < m_words; ++w) tail(count - 1)[w] = usable(first + count - 1, w);
        for (std::size_t k = count - 1; k-- > 0;)
            for (std::size_t w = 0; w < m_words; ++w) tail(k)[w] = tail(k + 1)[w] & usable(first + k, w);
    }
    // Empty bits of row i where it can give room: never the last row or past it.
    std::uint64_t usable(std::uint64_t i, std::size_t w) const noexcept {
        return i + 1 < m_rows ? m_empty.row(static_cast<std::size_t>(i))[w] : 0;
    }
    std::uint64_t* tail(std::size_t k) noexcept { return m_tails.data() + k * m_words; }

    const placement::EmptyBits& m_empty;
    std::size_t m_rows;
    std::size_t m_words;
    std::uint64_t m_height;
    bool m_possible;
    std::vector<std::uint64_t> m_tails;
    std::vector<std::uint64_t> m_head;
};

// One axis of a corner-first scan: the k-th line visited, counted from the
// corner's side.
struct LineOrder {
    std::uint32_t count;
    bool fromLast;
    std::uint32_t at(std::uint32_t k) const noexcept { return fromLast ? count - 1 - k : k; }
};

// Column-by-column scans walk strips of columns down the rows instead of one
// column at a time. The first strip is one 4 KiB page of cells per row; each
// later one is as wide as all before it. A find in the first columns so stops
// after reading a page of every row, at most about twice the columns up to the
// find are read, and a sheet without a match is read mostly in strips wide
// enough to stream like a row-by-row scan (narrow strips cost a page walk and a
// fresh prefetch stream per row and strip).
constexpr std::uint32_t kFirstStripWidth = 512;

}  // namespace

bool Cellmap::getEmptySpaces(std::uint32_t partRows, std::uint32_t partCols) {
    if (!core::usable(*this)) return false;
    const std::size_t rows = m_rows;
    const std::size_t cols = m_cols;
    Cell* const cells = m_cells.data();
    // The only allocation comes before the first mark, so a failing one
    // leaves the sheet as it was.
    std::vector<std::uint32_t> openRun(cols, 0);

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
    if (!core::usable(*this))
        return std::make_shared<Cellmap>(*this, DoNotCopyCellValues, kNoHorizontalRoom | kNoVerticalRoom);
    const std::size_t rows = m_rows;
    const std::size_t cols = m_cols;
    placement::EmptyBits empty(m_cells.data(), rows, cols);
    const std::size_t words = empty.words();
    RoomDown roomDown(empty, rows, partRows);
    // Sizes near 2^32 must not wrap: a part of that extent fits nowhere.
    const bool roomAcrossAnywhere = std::uint64_t{partCols} + 1 < cols;
    const std::uint64_t lastWordMask =
        cols % placement::kWordBits == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (cols % placement::kWordBits)) - 1;

    // Each row of the map is appended and filled in while it is in cache.
    std::vector<std::uint64_t> across(words), down(words), occupied(words), corner(words);
    std::vector<Cell> fitTail(placement::kWordBits);
    std::vector<Cell> cells = core::freshCells(rows * cols);
    for (std::size_t r = 0; r < rows; ++r) {
        // Reading the sheet only as far as this row needs keeps its reads
        // and the map's writes in one stream.
        empty.packThrough(r + std::uint64_t{partRows});
        // Room across: partCols + 1 empty cells from c on, the last column excluded.
        if (roomAcrossAnywhere) {
            std::copy(empty.row(r), empty.row(r) + words, across.begin());
            across[(cols - 1) / placement::kWordBits] &= ~(std::uint64_t{1} << ((cols - 1) % placement::kWordBits));
            placement::windowAnd(across.data(), words, std::uint64_t{partCols} + 1);
        } else {
            std::fill(across.begin(), across.end(), 0);
        }
        roomDown.nextRow(r, down.data());
        // The far corner of (r, c) is (r + partRows, c + partCols).
        const std::uint64_t cornerRow = r + std::uint64_t{partRows};
        if (cornerRow < rows && partCols < cols) {
            const std::uint64_t* const line = empty.row(cornerRow);
            for (std::size_t w = 0; w < words; ++w) occupied[w] = ~line[w];
            occupied[words - 1] &= lastWordMask;
            placement::shiftedInto(occupied.data(), corner.data(), words, partCols);
        } else {
            std::fill(corner.begin(), corner.end(), 0);
        }
        // Whole words go straight into the map's new row, zeroed first while
        // it is in cache (a fresh page takes whole lines faster than single
        // cells); a part word goes through the buffer.
        const std::size_t whole = cols / placement::kWordBits;
        const std::size_t at = cells.size();
        core::appendFilled(cells, whole * placement::kWordBits, Cell{});
        Cell* const out = cells.data() + at;
        for (std::size_t w = 0; w < whole; ++w)
            if ((~across[w] | ~down[w] | corner[w]) != 0)  // 64 fitting places stay as appended
                putFitCells(~across[w], ~down[w], corner[w], out + w * placement::kWordBits);
        if (whole != words) {
            putFitCells(~across[whole], ~down[whole], corner[whole], fitTail.data());
            core::appendCells(cells, fitTail.data(), fitTail.data() + cols % placement::kWordBits);
        }
    }

    return core::Adopt::handle(m_resolution, core::Frame::of(*this), std::move(cells));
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
    if (!core::usable(*this)) return false;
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
    for (std::uint32_t first = 0, width = 0; first < m_cols; first += width) {
        width = std::min(std::max(kFirstStripWidth, first), m_cols - first);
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
