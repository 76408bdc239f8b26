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

// The repetition test of findUniqueSectionHZ for one shift. A cell (r, c) of a
// compared block differs from the cell one shift to the left by value (exact
// mode) or by occupancy; a difference is forgiven at shifts of 3 or more when
// the neighbourhood of the left cell holds a cell of the same occupancy as
// (r, c).
class RepetitionTest {
public:
    RepetitionTest(const Cellmap& src, int radius, bool exact)
        : m_cells(cellsOf(src)), m_rows(src.rows()), m_cols(src.cols()), m_radius(radius), m_exact(exact) {}

    // Whether (r, c) ends up marked in the section grid of shift s.
    bool marked(std::uint32_t r, std::uint32_t c, std::uint32_t s) const {
        const Cell& here = at(r, c);
        const Cell& left = at(r, c - s);
        const bool differ = m_exact ? here != left : filled(here) != filled(left);
        if (!differ) return false;
        return s < 3 || !neighbourhoodHas(r, c - s, filled(here));
    }

private:
    const Cell& at(std::uint32_t r, std::uint32_t c) const { return m_cells[static_cast<std::size_t>(r) * m_cols + c]; }

    // The cells getAdjecentCells lists for this radius (0: the cell, 1: the
    // 3 x 3 block, 2: the 5 x 5 block, clipped to the grid). Only whether
    // one matches counts, so their order does not matter.
    bool neighbourhoodHas(std::uint32_t r, std::uint32_t c, bool occupied) const {
        const std::int64_t k = m_radius;
        const std::int64_t r0 = std::max<std::int64_t>(0, r - k);
        const std::int64_t r1 = std::min<std::int64_t>(m_rows - 1, r + k);
        const std::int64_t c0 = std::max<std::int64_t>(0, c - k);
        const std::int64_t c1 = std::min<std::int64_t>(m_cols - 1, c + k);
        for (std::int64_t rr = r0; rr <= r1; ++rr)
            for (std::int64_t cc = c0; cc <= c1; ++cc)
                if (filled(at(static_cast<std::uint32_t>(rr), static_cast<std::uint32_t>(cc))) == occupied)
                    return true;
        return false;
    }

    const Cell* m_cells;
    std::uint32_t m_rows;
    std::uint32_t m_cols;
    int m_radius;
    bool m_exact;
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
    const RepetitionTest test(src, radius, exact);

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
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 2 * s; c < tail; ++c)
                if (!holds[c] && test.marked(r, c, s)) holds[c] = 1;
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
        for (std::uint32_t c = 2 * s; c < tail; ++c)
            if (test.marked(r, c, s)) out[rowStart + c] = Cell(kSectionMark);
    }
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
