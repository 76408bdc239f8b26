// Connected-piece labelling, convex fills between the outermost filled cells,
// and reduction of a shape to its edge cells.
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/ShapeSupport.h"
#include "core/Marks.h"

namespace ZEL {

using analysis::ArrayOccupancy;
using analysis::cellsOf;
using analysis::filled;
using analysis::Spans;
using analysis::usable;

namespace {

// Disjoint sets over first-pass labels in which every root is the smallest
// label of its set: linking always hangs the larger root under the smaller
// one, and path halving only ever points a label at a smaller one. The final
// label of a piece is therefore its smallest first-pass label, exactly what
// the equivalence groups of the two-pass labelling give, at near-linear cost
// instead of a group list searched once per cell.
class MinRootSets {
public:
    MinRootSets() : m_parent(1, 0u) {}  // label 0 stands for "empty"

    std::uint32_t add() {
        const auto label = static_cast<std::uint32_t>(m_parent.size());
        m_parent.push_back(label);
        return label;
    }

    std::uint32_t find(std::uint32_t x) {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }

    void unite(std::uint32_t a, std::uint32_t b) {
        a = find(a);
        b = find(b);
        if (a < b)
            m_parent[b] = a;
        else if (b < a)
            m_parent[a] = b;
    }

    // Labels handed out so far; the last one is this count.
    std::uint32_t count() const { return static_cast<std::uint32_t>(m_parent.size() - 1); }

    // Points every label straight at its root and returns the smallest label
    // that is not a root (0 when every label is one). A parent is never
    // larger than its child, so one ascending sweep sees every parent
    // already resolved.
    std::uint32_t flatten() {
        std::uint32_t lowest = 0;
        for (std::size_t l = 1; l < m_parent.size(); ++l) {
            m_parent[l] = m_parent[m_parent[l]];
            if (lowest == 0 && m_parent[l] != l) lowest = static_cast<std::uint32_t>(l);
        }
        return lowest;
    }

    std::uint32_t rootOfFlattened(std::uint64_t label) const { return m_parent[static_cast<std::size_t>(label)]; }

private:
    std::vector<std::uint32_t> m_parent;
};

}  // namespace

ErrorStatus CellmapUtils::explodeCellmapIntoConnectedLoops(const CellmapPtr& source, CellmapPtr& labels) {
    if (!usable(source)) return ErrorStatus::Failure;
    const Cellmap& src = *source;
    const std::uint32_t rows = src.rows();
    const std::uint32_t cols = src.cols();
    auto result = std::make_shared<Cellmap>(src, DoNotCopyCellValues, 0u);
    const Cell* in = cellsOf(src);
    Cell* out = cellsOf(*result);

    // First pass, row-major. A filled cell with no filled neighbour among
    // left, back-left, back and back-right opens a new label, exactly as the
    // fixed order of preference does; otherwise it takes a neighbour's label.
    // Which one does not change the result, since every label ends as the
    // smallest of its set and the sets are the pieces, so the choice follows
    // the contacts instead and needs at most one union. Each labelled cell is
    // already in one set with its labelled earlier neighbours. Back touches
    // the other three, which were joined to it when they or back were
    // labelled; without back, left shares the set of back-left (its own
    // back), and back-right is joined to back-left or else to left.
    MinRootSets sets;
    std::vector<std::uint32_t> opened(rows);  // labels handed out before each row
    for (std::uint32_t r = 0; r < rows; ++r) {
        opened[r] = sets.count();
        const Cell* row = in + static_cast<std::size_t>(r) * cols;
        Cell* lab = out + static_cast<std::size_t>(r) * cols;
        const Cell* prev = r > 0 ? lab - cols : nullptr;
        auto above = [prev](std::uint32_t c) {
            return static_cast<std::uint32_t>(prev != nullptr ? prev[c].val() : 0u);
        };
        for (std::uint32_t c = 0; c < cols; ++c) {
            if (!filled(row[c])) continue;  // the result already holds 0
            std::uint32_t label = above(c);
            if (label == 0) {
                const std::uint32_t backRight = c + 1 < cols ? above(c + 1) : 0u;
                const std::uint32_t backLeft = c > 0 ? above(c - 1) : 0u;
                const auto left = static_cast<std::uint32_t>(c > 0 ? lab[c - 1].val() : 0u);
                if (backRight != 0) {
                    label = backRight;
                    if (backLeft != 0)
                        sets.unite(backRight, backLeft);
                    else if (left != 0)
                        sets.unite(backRight, left);
                } else if (backLeft != 0) {
                    label = backLeft;
                } else if (left != 0) {
                    label = left;
                } else {
                    label = sets.add();
                }
            }
            lab[c] = Cell(label);
        }
    }

    // Second pass: every label becomes the smallest label of its set; 0 (an
    // empty cell) is its own root, so cells are rewritten without a test.
    // Labels are handed out in row order, so the rows before the one that
    // opened the smallest non-root label hold only smaller labels, all of
    // them roots: the pass starts at that row, and is skipped when no two
    // labels were joined.
    const std::uint32_t lowest = sets.flatten();
    if (lowest != 0) {
        const auto opener = std::lower_bound(opened.begin(), opened.end(), lowest) - 1;
        const auto firstRow = static_cast<std::size_t>(opener - opened.begin());
        const std::size_t n = static_cast<std::size_t>(rows) * cols;
        for (std::size_t i = firstRow * cols; i < n; ++i) out[i] = Cell(sets.rootOfFlattened(out[i].val()));
    }

    labels = std::move(result);
    return ErrorStatus::Success;
}

namespace {

// Which line spans an in-place fill or isolation reads.
enum class SpanNeed { Rows, Columns, Both };

// The shared frame of the fills and isolations: refuse an unusable grid, take
// the spans the operation needs from the grid as it came in, then hand every
// row to visit(row, r, rowSpan, colSpan). Spans not asked for stay empty.
template <class Visit>
ErrorStatus editRowsBySpans(CellmapPtr& grid, SpanNeed need, Visit visit) {
    if (!usable(grid)) return ErrorStatus::Failure;
    const std::uint32_t rows = grid->rows();
    const std::uint32_t cols = grid->cols();
    Cell* cells = cellsOf(*grid);
    Spans rowSpan;
    Spans colSpan;
    if (need != SpanNeed::Columns) analysis::rowSpans(rows, cols, ArrayOccupancy{cells, cols}, rowSpan);
    if (need != SpanNeed::Rows) analysis::colSpans(rows, cols, ArrayOccupancy{cells, cols}, colSpan);
    for (std::uint32_t r = 0; r < rows; ++r)
        visit(cells + static_cast<std::size_t>(r) * cols, r, cols, rowSpan, colSpan);
    return ErrorStatus::Success;
}

}  // namespace

ErrorStatus CellmapUtils::fillConvexCellmapRow(CellmapPtr& grid, Cell fill) {
    return editRowsBySpans(grid, SpanNeed::Rows,
                           [fill](Cell* row, std::uint32_t r, std::uint32_t, const Spans& rowSpan, const Spans&) {
                               for (std::uint32_t c = rowSpan.first[r]; c <= rowSpan.last[r]; ++c) row[c] |= fill;
                           });
}

ErrorStatus CellmapUtils::fillConvexCellmapColumn(CellmapPtr& grid, Cell fill) {
    return editRowsBySpans(grid, SpanNeed::Columns,
                           [fill](Cell* row, std::uint32_t r, std::uint32_t cols, const Spans&, const Spans& colSpan) {
                               for (std::uint32_t c = 0; c < cols; ++c)
                                   if (analysis::inSpan(colSpan, c, r)) row[c] |= fill;
                           });
}

// Both spans are taken from the grid as it came in, so marking one direction
// cannot widen the other: the result is the intersection of the row and
// column spans. Bits 62 and 63 a cell already carried cannot change it
// either, because such a cell is filled and lies in both of its spans anyway.
// That is why the two marked working copies are not needed.
ErrorStatus CellmapUtils::fillConvexCellmap(CellmapPtr& grid) {
    const Cell mark(core::kConvexFillMark);
    return editRowsBySpans(grid, SpanNeed::Both,
                           [mark](Cell* row, std::uint32_t r, std::uint32_t, const Spans& rowSpan, const Spans& colSpan) {
                               for (std::uint32_t c = rowSpan.first[r]; c <= rowSpan.last[r]; ++c)
                                   if (analysis::inSpan(colSpan, c, r)) row[c] |= mark;
                           });
}

ErrorStatus CellmapUtils::isolateEdgeCellsInRow(CellmapPtr& grid) {
    return editRowsBySpans(grid, SpanNeed::Rows,
                           [](Cell* row, std::uint32_t r, std::uint32_t, const Spans& rowSpan, const Spans&) {
                               for (std::uint32_t c = rowSpan.first[r] + 1; c < rowSpan.last[r]; ++c) row[c] = Cell();
                           });
}

ErrorStatus CellmapUtils::isolateEdgeCellsInColumn(CellmapPtr& grid) {
    return editRowsBySpans(grid, SpanNeed::Columns,
                           [](Cell* row, std::uint32_t r, std::uint32_t cols, const Spans&, const Spans& colSpan) {
                               for (std::uint32_t c = 0; c < cols; ++c)
                                   if (analysis::strictlyInSpan(colSpan, c, r)) row[c] = Cell();
                           });
}

// A cell ends up empty exactly when the row isolation and the column isolation
// would both have emptied it (or it was empty), i.e. when it lies strictly
// inside its row span and strictly inside its column span. Both spans come from
// the unchanged grid, which is what the two isolated working copies would have
// used, so no copy is made.
ErrorStatus CellmapUtils::isolateEdgeCellsOfConvexCellmap(CellmapPtr& grid) {
    return editRowsBySpans(grid, SpanNeed::Both,
                           [](Cell* row, std::uint32_t r, std::uint32_t, const Spans& rowSpan, const Spans& colSpan) {
                               for (std::uint32_t c = rowSpan.first[r] + 1; c < rowSpan.last[r]; ++c)
                                   if (analysis::strictlyInSpan(colSpan, c, r)) row[c] = Cell();
                           });
}

}  // namespace ZEL
