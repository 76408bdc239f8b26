// Section analysis: runs of equal cells, the column summary, the search for a
// horizontal repetition and the split of a grid into one grid per cell value.
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "analysis/ShapeSupport.h"
#include "core/Marks.h"

namespace ZEL {

using analysis::cellsOf;
using analysis::filled;
using analysis::usable;

namespace {

using core::kSectionMark;

void appendRuns(const Cell* cells, std::size_t n, RunList& runs) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && cells[j] == cells[i]) ++j;
        runs.emplace_back(static_cast<std::uint32_t>(j - i), cells[i]);
        i = j;
    }
}

// The one-row summary of a grid: the grid's geometry with one row whose y
// length is the resolution value, a cell marked where its column holds
// anything.
CellmapPtr columnSummary(const Cellmap& src) {
    auto out = std::make_shared<Cellmap>(src.res(), 1u, src.cols(), src.minXLoc(), src.minYLoc(), src.xOrigin(),
                                         src.yOrigin(), src.xLength(), src.res().value(), 0u);
    const std::uint32_t rows = src.rows();
    const std::uint32_t cols = src.cols();
    const Cell* in = cellsOf(src);
    Cell* mark = cellsOf(*out);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const Cell* row = in + static_cast<std::size_t>(r) * cols;
        for (std::uint32_t c = 0; c < cols; ++c)
            if (filled(row[c])) mark[c] = Cell(kSectionMark);
    }
    return out;
}

// The occupancy of a grid by columns, 64 rows to a word: bit r % 64 of word
// r / 64 of column c is set when (r, c) is filled. Bits past the last row
// are 0. The section search compares whole columns a word at a time.
class ColumnBits {
public:
    ColumnBits(std::size_t rows, std::size_t cols) : m_words((rows + 63) / 64), m_bits(cols * m_words, 0) {}

    std::size_t words() const noexcept { return m_words; }
    std::uint64_t* col(std::size_t c) noexcept { return m_bits.data() + c * m_words; }
    const std::uint64_t* col(std::size_t c) const noexcept { return m_bits.data() + c * m_words; }

private:
    std::size_t m_words;
    std::vector<std::uint64_t> m_bits;
};

ColumnBits filledColumns(const Cell* in, std::size_t rows, std::size_t cols) {
    ColumnBits out(rows, cols);
    for (std::size_t r = 0; r < rows; ++r) {
        const Cell* row = in + r * cols;
        const std::uint64_t bit = std::uint64_t{1} << (r % 64);
        for (std::size_t c = 0; c < cols; ++c)
            if (filled(row[c])) out.col(c)[r / 64] |= bit;
    }
    return out;
}

// Bit r of the result is set when bit r - 1, r or r + 1 of x is (rows past
// either end read as clear).
void dilateRowsByOne(const std::uint64_t* x, std::size_t words, std::uint64_t* out) noexcept {
    for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t below = w > 0 ? x[w - 1] >> 63 : 0;
        const std::uint64_t above = w + 1 < words ? x[w + 1] << 63 : 0;
        out[w] = x[w] | (x[w] << 1) | below | (x[w] >> 1) | above;
    }
}

// For every column c, the rows r whose block of the given radius around
// (r, c), clipped to the grid, holds a cell set in `occupancy`: the cells
// getAdjecentCells lists for that radius (0 the cell, 1 the 3 x 3 block,
// 2 the 5 x 5 block).
ColumnBits nearby(const ColumnBits& occupancy, std::size_t rows, std::size_t cols, int radius) {
    const std::size_t words = occupancy.words();
    ColumnBits grown(rows, cols);
    std::vector<std::uint64_t> step(words);
    for (std::size_t c = 0; c < cols; ++c) {
        std::copy(occupancy.col(c), occupancy.col(c) + words, grown.col(c));
        for (int k = 0; k < radius; ++k) {
            dilateRowsByOne(grown.col(c), words, step.data());
            std::copy(step.begin(), step.end(), grown.col(c));
        }
    }
    ColumnBits out(rows, cols);
    const auto k = static_cast<std::size_t>(radius);
    for (std::size_t c = 0; c < cols; ++c) {
        const std::size_t first = c >= k ? c - k : 0, last = std::min(cols - 1, c + k);
        for (std::size_t n = first; n <= last; ++n)
            for (std::size_t w = 0; w < words; ++w) out.col(c)[w] |= grown.col(n)[w];
    }
    return out;
}

// The repetition test of findUniqueSectionHZ. A cell (r, c) of a compared
// block differs from the cell one shift to the left by value (exact mode) or
// by occupancy; a difference is forgiven at shifts of 3 or more when the
// neighbourhood of the left cell holds a cell of the same occupancy as
// (r, c). In occupancy mode whole columns are compared a word at a time, the
// neighbourhoods looked up in two tables made once for every shift. In
// exact mode every cell is filled, so the left cell itself forgives every
// difference at shifts of 3 or more, and only shifts 1 and 2 compare values.
class RepetitionTest {
public:
    RepetitionTest(const Cell* cells, std::uint32_t rows, std::uint32_t cols, int radius, bool exact)
        : m_cells(cells),
          m_rows(rows),
          m_cols(cols),
          m_exact(exact),
          m_filled(exact ? ColumnBits(0, 0) : filledColumns(cells, rows, cols)),
          m_nearFilled(exact ? ColumnBits(0, 0) : nearby(m_filled, rows, cols, radius)),
          m_nearEmpty(exact ? ColumnBits(0, 0) : nearby(emptyColumns(), rows, cols, radius)) {}

    // Whether column c holds a marked cell in the section grid of shift s.
    bool columnMarked(std::uint32_t c, std::uint32_t s) const noexcept {
        if (m_exact) {
            if (s >= 3) return false;
            for (std::uint32_t r = 0; r < m_rows; ++r)
                if (at(r, c) != at(r, c - s)) return true;
            return false;
        }
        for (std::size_t w = 0; w < m_filled.words(); ++w)
            if (markWord(c, s, w) != 0) return true;
        return false;
    }

    // Sets the section mark in the cells of column c that the test marks.
    void markColumn(std::uint32_t c, std::uint32_t s, Cell* out) const noexcept {
        if (m_exact) {
            if (s >= 3) return;
            for (std::uint32_t r = 0; r < m_rows; ++r)
                if (at(r, c) != at(r, c - s)) out[static_cast<std::size_t>(r) * m_cols + c] = Cell(kSectionMark);
            return;
        }
        for (std::size_t w = 0; w < m_filled.words(); ++w)
            for (std::uint64_t m = markWord(c, s, w); m != 0; m &= m - 1) {
                const std::size_t r = w * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
                out[r * m_cols + c] = Cell(kSectionMark);
            }
    }

private:
    const Cell& at(std::uint32_t r, std::uint32_t c) const { return m_cells[static_cast<std::size_t>(r) * m_cols + c]; }

    // The marked rows of word w of column c at shift s (occupancy mode).
    std::uint64_t markWord(std::uint32_t c, std::uint32_t s, std::size_t w) const noexcept {
        const std::uint64_t here = m_filled.col(c)[w];
        const std::uint64_t differ = here ^ m_filled.col(c - s)[w];
        if (s < 3) return differ;
        const std::uint64_t unforgiven = (here & ~m_nearFilled.col(c - s)[w]) | (~here & ~m_nearEmpty.col(c - s)[w]);
        return differ & unforgiven;
    }

    // The empty cells by column, bits past the last row clear.
    ColumnBits emptyColumns() const {
        ColumnBits out(m_rows, m_cols);
        const std::size_t words = out.words();
        const std::uint64_t lastWord = m_rows % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (m_rows % 64)) - 1;
        for (std::size_t c = 0; c < m_cols; ++c) {
            for (std::size_t w = 0; w < words; ++w) out.col(c)[w] = ~m_filled.col(c)[w];
            out.col(c)[words - 1] &= lastWord;
        }
        return out;
    }

    const Cell* m_cells;
    std::uint32_t m_rows;
    std::uint32_t m_cols;
    bool m_exact;
    ColumnBits m_filled;
    ColumnBits m_nearFilled;
    ColumnBits m_nearEmpty;
};

// First column of the tail that is copied rather than compared: the first
// block start 2s, 3s, ... whose block would reach or pass the last column.
std::uint64_t tailStart(std::uint64_t cols, std::uint64_t s) {
    std::uint64_t j = 2 * s;
    while (j + s < cols) j += s;
    return j;
}

std::uint32_t longestZeroRun(const std::vector<char>& columnHolds) {
    std::uint32_t best = 0;
    std::uint32_t run = 0;
    for (const char holds : columnHolds) {
        run = holds ? 0u : run + 1;
        best = std::max(best, run);
    }
    return best;
}

}  // namespace

ErrorStatus CellmapUtils::getConsecutiveCountValuesInCellmap(const CellmapPtr& source, RunList& runs) {
    if (!usable(source)) return ErrorStatus::Failure;
    RunList found;
    appendRuns(cellsOf(*source), source->numCells(), found);
    runs.reserve(runs.size() + found.size());
    for (Run& run : found) runs.push_back(run);  // no reallocation: cannot throw
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::getHZReducedCellmap(const CellmapPtr& source, CellmapPtr& out) {
    if (!usable(source)) return ErrorStatus::Failure;
    out = columnSummary(*source);
    return ErrorStatus::Success;
}

// Only the best candidate is kept: every shift is scored by the longest run of
// columns its section grid leaves empty, computed from per-column flags
// without building the grid, and only the winning shift's section grid,
// summary and runs are built at the end. Memory stays at one grid whatever
// the shift limit; the result equals that of building and ranking every
// candidate.
ErrorStatus CellmapUtils::findUniqueSectionHZ(const CellmapPtr& source, SectionResult& result, int shiftLimit,
                                              int neighbourhoodDistance) {
    if (!usable(source)) return ErrorStatus::Failure;
    const Cellmap& src = *source;
    const std::uint32_t rows = src.rows();
    const std::uint32_t cols = src.cols();

    std::int64_t limit = shiftLimit;
    if (limit < 0 || limit > cols / 2) limit = cols / 4;
    if (limit <= 1) return ErrorStatus::Success;  // no shift to try

    if (cols < 20 || rows < 20) neighbourhoodDistance = 0;
    // getAdjecentCells gives the cell alone for 0, the 3 x 3 block for 1 and
    // the 5 x 5 block for every other value; lowering a distance of 2 or more
    // to 2 at shifts of 11 or more therefore leaves the block as it is.
    const int radius = neighbourhoodDistance == 0 ? 0 : neighbourhoodDistance == 1 ? 1 : 2;

    const Cell* in = cellsOf(src);
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    const bool exact = std::none_of(in, in + n, [](const Cell& c) { return c.val() == 0; });
    const RepetitionTest test(in, rows, cols, radius, exact);

    // Columns of the source that hold anything: copied columns of a section
    // grid hold something exactly there.
    std::vector<char> sourceHolds(cols, 0);
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c)
            if (filled(in[static_cast<std::size_t>(r) * cols + c])) sourceHolds[c] = 1;

    std::vector<char> holds(cols, 0);
    std::uint32_t bestShift = 0;
    std::int64_t bestLongest = -1;
    for (std::uint32_t s = 1; s < limit; ++s) {
        const auto tail = static_cast<std::uint32_t>(tailStart(cols, s));
        std::fill(holds.begin(), holds.end(), 0);
        std::copy(sourceHolds.begin(), sourceHolds.begin() + s, holds.begin());
        std::copy(sourceHolds.begin() + tail, sourceHolds.end(), holds.begin() + tail);
        for (std::uint32_t c = 2 * s; c < tail; ++c) holds[c] = test.columnMarked(c, s) ? 1 : 0;
        const std::uint32_t longest = longestZeroRun(holds);
        // Longest empty stretch first, then the smaller shift: a later shift
        // replaces the best only with a strictly longer stretch.
        if (static_cast<std::int64_t>(longest) > bestLongest) {
            bestLongest = longest;
            bestShift = s;
        }
    }
    if (!(static_cast<double>(bestLongest) > 0.3 * static_cast<double>(cols))) return ErrorStatus::Success;

    const std::uint32_t s = bestShift;
    const auto tail = static_cast<std::uint32_t>(tailStart(cols, s));
    auto section = std::make_shared<Cellmap>(src, DoNotCopyCellValues, 0u);
    Cell* out = cellsOf(*section);
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * cols;
        std::copy(in + rowStart, in + rowStart + s, out + rowStart);
        std::copy(in + rowStart + tail, in + rowStart + cols, out + rowStart + tail);
    }
    for (std::uint32_t c = 2 * s; c < tail; ++c) test.markColumn(c, s, out);
    CellmapPtr summary = columnSummary(*section);
    RunList runs;
    appendRuns(cellsOf(*summary), summary->numCells(), runs);
    result = SectionResult(s, std::move(section), std::move(summary), std::move(runs));
    return ErrorStatus::Success;
}

// The columns of the source's long empty stretches are left with the mark as
// well: the output is uniformly marked.
ErrorStatus CellmapUtils::getUniqueSectionFilledCellmap(const CellmapPtr& source, CellmapPtr& out) {
    if (!usable(source)) return ErrorStatus::Failure;
    out = std::make_shared<Cellmap>(*source, DoNotCopyCellValues, kSectionMark);
    return ErrorStatus::Success;
}

// One pass finds every value's bounding box, a second writes each filled cell
// into its value's grid; a map lookup per cell (skipped while the value
// repeats) replaces the two passes per distinct value.
ErrorStatus CellmapUtils::splitIntoUniqueCellmaps(const CellmapPtr& source, std::vector<CellmapPtr>& grids) {
    if (!usable(source)) return ErrorStatus::Failure;
    const Cellmap& src = *source;
    const std::uint32_t rows = src.rows();
    const std::uint32_t cols = src.cols();
    const Cell* in = cellsOf(src);

    struct Piece {
        std::uint32_t r0, r1, c0, c1;
        Cell* cells;
        std::uint32_t cols;
    };
    std::map<std::uint64_t, Piece> pieces;
    auto last = pieces.end();
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::uint64_t v = in[static_cast<std::size_t>(r) * cols + c].val();
            if (v == 0) continue;
            if (last == pieces.end() || last->first != v) {
                auto [it, added] = pieces.try_emplace(v, Piece{r, r, c, c, nullptr, 0});
                last = it;
                if (added) continue;
            }
            Piece& p = last->second;
            p.r1 = r;  // rows only grow in this scan
            p.c0 = std::min(p.c0, c);
            p.c1 = std::max(p.c1, c);
        }

    std::vector<CellmapPtr> made;
    made.reserve(pieces.size());
    for (auto& [v, p] : pieces) {
        const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(src.minXLoc()) + p.c0);
        const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(src.minYLoc()) + p.r0);
        made.push_back(std::make_shared<Cellmap>(src.res(), p.r1 - p.r0 + 1, p.c1 - p.c0 + 1, x, y, 0u));
        p.cells = cellsOf(*made.back());
        p.cols = p.c1 - p.c0 + 1;
    }

    last = pieces.end();
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c) {
            const Cell& v = in[static_cast<std::size_t>(r) * cols + c];
            if (!filled(v)) continue;
            if (last == pieces.end() || last->first != v.val()) last = pieces.find(v.val());
            const Piece& p = last->second;
            p.cells[static_cast<std::size_t>(r - p.r0) * p.cols + (c - p.c0)] = v;
        }

    grids.reserve(grids.size() + made.size());
    for (CellmapPtr& g : made) grids.push_back(std::move(g));  // no reallocation: cannot throw
    return ErrorStatus::Success;
}

}  // namespace ZEL
