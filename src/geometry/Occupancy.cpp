// Packed sheet occupancy: exact fit tests, the word-parallel fit map and the
// first fitting place, stamping parts in and out.
#include <zel/Occupancy.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/Frame.h"
#include "core/FreshCells.h"
#include "core/GridAccess.h"
#include "geometry/PackedRows.h"

namespace ZEL {

using geometry::kWordBits;

namespace {

// A part row's cells as windows of power-of-two widths: a run of L cells at
// column s is the window of 2^k cells at s and, unless L = 2^k, the one at
// s + L - 2^k (2^k the largest power of two up to L); the two overlap.
struct Probe {
    std::uint32_t row;     // part row
    std::uint64_t offset;  // first column of the window
    unsigned level;        // window width 2^level
};

unsigned floorLog2(std::uint64_t x) noexcept { return static_cast<unsigned>(geometry::highestBit(x)); }

std::vector<Probe> probesOf(const PartMask& part, std::uint64_t& levels) {
    std::vector<Probe> probes;
    std::vector<geometry::BitRun> runs;
    levels = 0;
    for (std::uint32_t i = 0; i < part.rows(); ++i) {
        runs.clear();
        geometry::appendRuns(part.bits().data() + static_cast<std::size_t>(i) * part.words(), part.words(), runs);
        for (const geometry::BitRun& run : runs) {
            const unsigned k = floorLog2(run.length);
            levels |= std::uint64_t{1} << k;
            probes.push_back({i, run.start, k});
            const std::uint64_t width = std::uint64_t{1} << k;
            if (run.length != width) probes.push_back({i, run.start + run.length - width, k});
        }
    }
    // Wide windows block the most places: taken first, they let a row or
    // column of places that is blocked everywhere stop early.
    std::stable_sort(probes.begin(), probes.end(), [](const Probe& a, const Probe& b) { return a.level > b.level; });
    return probes;
}

// Probes between two tests of whether every place is blocked already.
constexpr std::size_t kProbesPerTest = 8;

// The sheet's occupancy as windows of every width 2^k up to the part's need:
// bit x of level k, row r is set when any of the cells x .. x + 2^k - 1 of
// row r is occupied. Rows carry zero words past the sheet so that a probe
// reads any place's window without a bounds test.
class WindowPlanes {
public:
    /// Levels whose bit is set in `used` are kept; the others are only steps
    /// towards the wider windows. The planes cover the window bits of the
    /// places in words [firstWord, endWord) of each row: the sheet's words
    /// from firstWord up to `reach` columns past endWord are read, so that a
    /// search over a stretch of the sheet costs that stretch, not the sheet.
    WindowPlanes(const std::vector<std::uint64_t>& bits, std::uint64_t rows, std::uint64_t words, std::uint64_t used,
                 std::uint64_t reach, std::uint64_t firstWord, std::uint64_t endWord)
        : m_first(firstWord),
          m_stride(endWord - firstWord + geometry::wordsFor(reach) + 2),
          m_planes(static_cast<std::size_t>(geometry::highestBit(used)) + 1) {
        std::vector<std::uint64_t> level(rows * m_stride, 0);
        const std::uint64_t copyEnd = std::min(words, endWord + geometry::wordsFor(reach) + 1);
        for (std::uint64_t r = 0; r < rows && firstWord < copyEnd; ++r)
            std::copy(bits.begin() + static_cast<std::ptrdiff_t>(r * words + firstWord),
                      bits.begin() + static_cast<std::ptrdiff_t>(r * words + copyEnd),
                      level.begin() + static_cast<std::ptrdiff_t>(r * m_stride));
        for (std::size_t k = 0; k < m_planes.size(); ++k) {
            if (k > 0) {
                // level k from level k - 1 in place: ascending words read only
                // words not yet rewritten, as the shift points forwards.
                const std::uint64_t half = std::uint64_t{1} << (k - 1);
                for (std::uint64_t r = 0; r < rows; ++r) {
                    std::uint64_t* row = level.data() + r * m_stride;
                    for (std::uint64_t w = 0; w < m_stride; ++w) row[w] |= geometry::wordAt(row, m_stride, w * kWordBits + half);
                }
            }
            if ((used >> k) & 1u) m_planes[k] = level;
        }
    }

    /// The 64 window bits of level k, row r, from sheet bit `from` (at or
    /// after the first word's first bit).
    const std::uint64_t* at(unsigned k, std::uint64_t r, std::uint64_t from) const noexcept {
        return m_planes[k].data() + r * m_stride + from / kWordBits - m_first;
    }
    std::uint64_t stride() const noexcept { return m_stride; }

private:
    std::uint64_t m_first;
    std::uint64_t m_stride;
    std::vector<std::vector<std::uint64_t>> m_planes;
};

/// The 64 bits at src[0] >> b | src[1] << (64 - b).
inline std::uint64_t readShifted(const std::uint64_t* src, unsigned b) noexcept {
    return b == 0 ? src[0] : (src[0] >> b) | (src[1] << (kWordBits - b));
}

}  // namespace

Occupancy::Occupancy(const Cellmap& sheet, const std::bitset<64>& mask)
    : m_res(sheet.res()),
      m_minXLoc(sheet.minXLoc()),
      m_minYLoc(sheet.minYLoc()),
      m_xOrigin(sheet.xOrigin()),
      m_yOrigin(sheet.yOrigin()),
      m_xStep(sheet.cols() > 1 ? sheet.xLength() / static_cast<double>(sheet.cols() - 1) : 0.0),
      m_yStep(sheet.rows() > 1 ? sheet.yLength() / static_cast<double>(sheet.rows() - 1) : 0.0) {
    if (!geometry::packGrid(sheet, mask.to_ullong(), m_bits)) return;  // 0 x 0: nothing fits
    m_rows = sheet.rows();
    m_cols = sheet.cols();
    m_words = static_cast<std::uint32_t>(geometry::wordsFor(m_cols));
}

bool Occupancy::test(std::uint32_t row, std::uint32_t col) const noexcept {
    return geometry::testBit(m_bits, m_words, m_rows, m_cols, row, col);
}

std::uint64_t Occupancy::count() const noexcept { return geometry::countBits(m_bits); }

namespace {

bool liesInside(const PartMask& part, std::uint64_t rows, std::uint64_t cols, std::uint64_t row,
                std::uint64_t col) noexcept {
    return part.rows() != 0 && part.cols() != 0 && row + part.rows() <= rows && col + part.cols() <= cols;
}

}  // namespace

bool Occupancy::fitsAt(const PartMask& part, std::uint32_t row, std::uint32_t col) const noexcept {
    if (!liesInside(part, m_rows, m_cols, row, col)) return false;
    for (std::uint64_t i = 0; i < part.rows(); ++i) {
        const std::uint64_t* sheet = m_bits.data() + (row + i) * m_words;
        const std::uint64_t* cells = part.bits().data() + i * part.words();
        for (std::uint64_t j = 0; j < part.words(); ++j)
            if (cells[j] & geometry::wordAt(sheet, m_words, col + j * kWordBits)) return false;
    }
    return true;
}

namespace {

// The overlap count's loop, one body for both variants below.
[[gnu::always_inline]] inline std::uint64_t countOverlap(const std::uint64_t* bits, std::uint64_t words,
                                                         std::uint64_t rows, std::uint64_t cols,
                                                         const PartMask& part, std::uint32_t row,
                                                         std::uint32_t col) noexcept {
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < part.rows(); ++i) {
        const std::uint64_t* cells = part.bits().data() + i * part.words();
        const bool rowInside = row + i < rows;
        const std::uint64_t* sheet = rowInside ? bits + (row + i) * words : nullptr;
        for (std::uint64_t j = 0; j < part.words(); ++j) {
            const std::uint64_t from = col + j * kWordBits;
            const std::uint64_t blocked =
                rowInside ? geometry::wordAt(sheet, words, from) | ~geometry::insideMask(from, cols) : ~std::uint64_t{0};
            n += static_cast<std::uint64_t>(geometry::popcount(cells[j] & blocked));
        }
    }
    return n;
}

std::uint64_t countOverlapPortable(const std::uint64_t* bits, std::uint64_t words, std::uint64_t rows,
                                   std::uint64_t cols, const PartMask& part, std::uint32_t row,
                                   std::uint32_t col) noexcept {
    return countOverlap(bits, words, rows, cols, part, row, col);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The library is built for the baseline x86-64, whose bit count is a
// library routine; a nesting search spends a sixth of its time in it. The
// processor's own instruction, where it has one, gives the same counts.
[[gnu::target("popcnt")]] std::uint64_t countOverlapPopcnt(const std::uint64_t* bits, std::uint64_t words,
                                                          std::uint64_t rows, std::uint64_t cols,
                                                          const PartMask& part, std::uint32_t row,
                                                          std::uint32_t col) noexcept {
    return countOverlap(bits, words, rows, cols, part, row, col);
}

using OverlapCounter = std::uint64_t (*)(const std::uint64_t*, std::uint64_t, std::uint64_t, std::uint64_t,
                                         const PartMask&, std::uint32_t, std::uint32_t) noexcept;

OverlapCounter overlapCounter() noexcept {
    static const OverlapCounter chosen = __builtin_cpu_supports("popcnt") ? countOverlapPopcnt : countOverlapPortable;
    return chosen;
}
#else
auto overlapCounter() noexcept { return countOverlapPortable; }
#endif

}  // namespace

std::uint64_t Occupancy::overlap(const PartMask& part, std::uint32_t row, std::uint32_t col) const noexcept {
    return overlapCounter()(m_bits.data(), m_words, m_rows, m_cols, part, row, col);
}

namespace {

// The blocked places of the fit map (bit set: the part does not fit there),
// word-parallel over the probes: a row of map words, or one map word down
// every map row.
class FitRows {
public:
    /// The planes cover map words [firstWord, endWord) (every map word by
    /// default); row() needs them all, column(w) only w's.
    FitRows(const PartMask& part, const std::vector<std::uint64_t>& bits, std::uint64_t rows, std::uint64_t cols,
            std::uint64_t words, std::uint64_t firstWord = 0, std::uint64_t endWord = ~std::uint64_t{0})
        : m_mapRows(rows - part.rows() + 1),
          m_mapCols(cols - part.cols() + 1),
          m_mapWords(geometry::wordsFor(m_mapCols)),
          m_probes(probesOf(part, m_levels)),
          m_planes(bits, rows, words, m_levels == 0 ? 1 : m_levels, part.cols(), firstWord,
                   std::min(endWord, m_mapWords)) {}

    std::uint64_t mapWords() const noexcept { return m_mapWords; }

    /// acc[w] = blocked bits of map row r, word w, for every map word.
    void row(std::uint64_t r, std::uint64_t* acc) const noexcept {
        std::fill(acc, acc + m_mapWords, std::uint64_t{0});
        for (std::size_t i = 0; i < m_probes.size(); ++i) {
            const Probe& p = m_probes[i];
            const std::uint64_t* src = m_planes.at(p.level, r + p.row, p.offset);
            const unsigned b = static_cast<unsigned>(p.offset % kWordBits);
            if (b == 0) {
                for (std::uint64_t w = 0; w < m_mapWords; ++w) acc[w] |= src[w];
            } else {
                for (std::uint64_t w = 0; w < m_mapWords; ++w) acc[w] |= (src[w] >> b) | (src[w + 1] << (kWordBits - b));
            }
            if (i % kProbesPerTest == kProbesPerTest - 1 && rowBlocked(acc)) return;
        }
    }
    /// acc[r] = blocked bits of map word w in map row r, for every map row.
    void column(std::uint64_t w, std::uint64_t* acc) const noexcept {
        std::fill(acc, acc + m_mapRows, std::uint64_t{0});
        const std::uint64_t stride = m_planes.stride();
        for (std::size_t i = 0; i < m_probes.size(); ++i) {
            const Probe& p = m_probes[i];
            const std::uint64_t* src = m_planes.at(p.level, p.row, w * kWordBits + p.offset);
            const unsigned b = static_cast<unsigned>(p.offset % kWordBits);
            for (std::uint64_t r = 0; r < m_mapRows; ++r, src += stride) acc[r] |= readShifted(src, b);
            if (i % kProbesPerTest == kProbesPerTest - 1 && columnBlocked(acc, w)) return;
        }
    }
    /// Bits of map word w that are places of the map.
    std::uint64_t places(std::uint64_t w) const noexcept { return geometry::insideMask(w * kWordBits, m_mapCols); }

private:
    bool rowBlocked(const std::uint64_t* acc) const noexcept {
        for (std::uint64_t w = 0; w < m_mapWords; ++w)
            if ((acc[w] | ~places(w)) != ~std::uint64_t{0}) return false;
        return true;
    }
    bool columnBlocked(const std::uint64_t* acc, std::uint64_t w) const noexcept {
        const std::uint64_t outside = ~places(w);
        for (std::uint64_t r = 0; r < m_mapRows; ++r)
            if ((acc[r] | outside) != ~std::uint64_t{0}) return false;
        return true;
    }

    std::uint64_t m_mapRows;
    std::uint64_t m_mapCols;
    std::uint64_t m_mapWords;
    std::uint64_t m_levels = 0;
    std::vector<Probe> m_probes;
    WindowPlanes m_planes;
};

}  // namespace

CellmapPtr Occupancy::fitMap(const PartMask& part) const {
    if (!liesInside(part, m_rows, m_cols, 0, 0)) return CellmapPtr();
    const std::uint32_t mapRows = m_rows - part.rows() + 1, mapCols = m_cols - part.cols() + 1;
    const core::Frame frame{mapRows, mapCols, m_minXLoc, m_minYLoc, m_xOrigin, m_yOrigin,
                            m_xStep * (mapCols - 1), m_yStep * (mapRows - 1)};
    const FitRows fit(part, m_bits, m_rows, m_cols, m_words);
    std::vector<std::uint64_t> acc(fit.mapWords());
    std::vector<Cell> cells = core::freshCells(static_cast<std::size_t>(mapRows) * mapCols);
    // Each row goes in as zeros (whole lines into the fresh pages) and its
    // fitting places are set while it is in cache.
    for (std::uint64_t r = 0; r < mapRows; ++r) {
        fit.row(r, acc.data());
        const std::size_t at = cells.size();
        core::appendFilled(cells, mapCols, Cell{});
        Cell* const out = cells.data() + at;
        for (std::uint64_t w = 0; w < acc.size(); ++w) {
            if (acc[w] == 0) continue;
            const std::uint64_t n = std::min<std::uint64_t>(kWordBits, mapCols - w * kWordBits);
            for (std::uint64_t k = 0; k < n; ++k) out[w * kWordBits + k] = Cell((acc[w] >> k) & 1u);
        }
    }
    return core::Adopt::handle(m_res, frame, std::move(cells));
}

namespace {

// Map words the column-by-column first fit covers with its first planes;
// each later stretch is twice the one before, so a fit found d words into
// the search costs O(d + part width) words of planes, not the sheet's.
constexpr std::uint64_t kFirstStretchWords = 8;

}  // namespace

bool Occupancy::firstFit(const PartMask& part, NestCorner corner, NestDirection direction, std::uint32_t& row,
                         std::uint32_t& col) const {
    if (static_cast<std::uint32_t>(corner) > 3u || !liesInside(part, m_rows, m_cols, 0, 0)) return false;
    const bool rowsDown = corner == NestCorner::LastRowFirstColumn || corner == NestCorner::LastRowLastColumn;
    const bool colsDown = corner == NestCorner::LastRowLastColumn || corner == NestCorner::FirstRowLastColumn;
    if (direction != NestDirection::RowByRow)
        return firstFitByColumns(part, rowsDown, colsDown, 0, m_cols - part.cols(), row, col);

    const std::uint64_t mapRows = m_rows - part.rows() + 1;
    const FitRows fit(part, m_bits, m_rows, m_cols, m_words);
    const std::uint64_t words = fit.mapWords();
    std::vector<std::uint64_t> acc(words);
    for (std::uint64_t i = 0; i < mapRows; ++i) {
        const std::uint64_t r = rowsDown ? mapRows - 1 - i : i;
        fit.row(r, acc.data());
        for (std::uint64_t j = 0; j < words; ++j) {
            const std::uint64_t w = colsDown ? words - 1 - j : j;
            const std::uint64_t free = ~acc[w] & fit.places(w);
            if (free == 0) continue;
            row = static_cast<std::uint32_t>(r);
            const auto bit = static_cast<std::uint64_t>(colsDown ? geometry::highestBit(free) : geometry::lowestBit(free));
            col = static_cast<std::uint32_t>(w * kWordBits + bit);
            return true;
        }
    }
    return false;
}

bool Occupancy::firstFitInColumns(const PartMask& part, std::uint32_t fromCol, std::uint32_t toCol,
                                  std::uint32_t& row, std::uint32_t& col) const {
    if (!liesInside(part, m_rows, m_cols, 0, 0) || fromCol > toCol || fromCol > m_cols - part.cols()) return false;
    return firstFitByColumns(part, false, false, fromCol, std::min<std::uint32_t>(toCol, m_cols - part.cols()), row,
                             col);
}

// Column by column over the places with fromCol <= col <= toCol: one word of
// 64 columns down every map row at a time, the planes built a stretch of
// words at a time in the visiting order.
bool Occupancy::firstFitByColumns(const PartMask& part, bool rowsDown, bool colsDown, std::uint64_t fromCol,
                                  std::uint64_t toCol, std::uint32_t& row, std::uint32_t& col) const {
    const std::uint64_t mapRows = m_rows - part.rows() + 1;
    const std::uint64_t firstWord = fromCol / kWordBits, lastWord = toCol / kWordBits;
    const std::uint64_t span = lastWord - firstWord + 1;
    // Places of map word w inside [fromCol, toCol].
    auto inRange = [&](std::uint64_t w) {
        std::uint64_t bits = ~std::uint64_t{0};
        if (w == firstWord) bits &= ~std::uint64_t{0} << (fromCol % kWordBits);
        if (w == lastWord && toCol % kWordBits != kWordBits - 1) bits &= (std::uint64_t{1} << (toCol % kWordBits + 1)) - 1;
        return bits;
    };
    std::vector<std::uint64_t> column(mapRows);
    std::uint64_t stretch = std::max(kFirstStretchWords, 2 * geometry::wordsFor(part.cols()));
    for (std::uint64_t done = 0; done < span; done += stretch, stretch *= 2) {
        const std::uint64_t count = std::min(stretch, span - done);
        // The stretch's words in sheet order: [low, low + count).
        const std::uint64_t low = colsDown ? lastWord + 1 - done - count : firstWord + done;
        const FitRows fit(part, m_bits, m_rows, m_cols, m_words, low, low + count);
        for (std::uint64_t j = 0; j < count; ++j) {
            const std::uint64_t w = colsDown ? low + count - 1 - j : low + j;
            fit.column(w, column.data());
            const std::uint64_t places = fit.places(w) & inRange(w);
            std::uint64_t any = 0;
            for (std::uint64_t& bits : column) {
                bits = ~bits & places;
                any |= bits;
            }
            if (any == 0) continue;
            const std::uint64_t bit =
                static_cast<std::uint64_t>(colsDown ? geometry::highestBit(any) : geometry::lowestBit(any));
            for (std::uint64_t i = 0; i < mapRows; ++i) {
                const std::uint64_t r = rowsDown ? mapRows - 1 - i : i;
                if (!((column[r] >> bit) & 1u)) continue;
                row = static_cast<std::uint32_t>(r);
                col = static_cast<std::uint32_t>(w * kWordBits + bit);
                return true;
            }
        }
    }
    return false;
}

namespace {

void putPart(const PartMask& part, std::vector<std::uint64_t>& bits, std::uint64_t rows, std::uint64_t cols,
             std::uint64_t words, std::uint64_t row, std::uint64_t col, bool set) noexcept {
    for (std::uint64_t i = 0; i < part.rows() && row + i < rows; ++i) {
        std::uint64_t* sheet = bits.data() + (row + i) * words;
        const std::uint64_t* cells = part.bits().data() + i * part.words();
        for (std::uint64_t j = 0; j < part.words(); ++j) {
            const std::uint64_t from = col + j * kWordBits;
            geometry::putWordAt(sheet, words, from, cells[j] & geometry::insideMask(from, cols), set);
        }
    }
}

}  // namespace

void Occupancy::stamp(const PartMask& part, std::uint32_t row, std::uint32_t col) noexcept {
    putPart(part, m_bits, m_rows, m_cols, m_words, row, col, true);
}

void Occupancy::unstamp(const PartMask& part, std::uint32_t row, std::uint32_t col) noexcept {
    putPart(part, m_bits, m_rows, m_cols, m_words, row, col, false);
}

void Occupancy::writeTo(Cellmap& sheet, std::uint64_t value) const {
    if (sheet.rows() != m_rows || sheet.cols() != m_cols ||
        sheet.numCells() != static_cast<std::uint64_t>(m_rows) * m_cols)
        throw std::invalid_argument("Occupancy::writeTo: the grid's size differs from the occupancy's");
    auto out = sheet.cellBegin();
    for (std::uint64_t r = 0; r < m_rows; ++r) {
        const std::uint64_t* bits = m_bits.data() + r * m_words;
        for (std::uint64_t c = 0; c < m_cols; ++c, ++out)
            *out = Cell(((bits[c / kWordBits] >> (c % kWordBits)) & 1u) ? value : 0);
    }
}

Point2 Occupancy::placementShift(const PartMask& part, std::uint32_t row, std::uint32_t col) const noexcept {
    const std::int64_t dx = static_cast<std::int64_t>(m_minXLoc) + col - part.minXLoc();
    const std::int64_t dy = static_cast<std::int64_t>(m_minYLoc) + row - part.minYLoc();
    return Point2(static_cast<double>(dx) * m_res.value(), static_cast<double>(dy) * m_res.value());
}

}  // namespace ZEL
