// Connected-piece labelling, convex fills between the outermost filled cells,
// and reduction of a shape to its edge cells.
#include <zel/CellmapUtils.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/ShapeSupport.h"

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

    // Points every label straight at its root. A parent is never larger than
    // its child, so one ascending sweep sees every parent already resolved.
    void flatten() {
        for (std::size_t l = 1; l < m_parent.size(); ++l) m_parent[l] = m_parent[m_parent[l]];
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

    // First pass: each filled cell takes a label from its left or previous-row
    // neighbours in a fixed order of preference, or a new one; contacts
    // between different labels are recorded as equivalences.
    MinRootSets sets;
    for (std::uint32_t r = 0; r < rows; ++r) {
        const std::size_t rowStart = static_cast<std::size_t>(r) * cols;
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::size_t i = rowStart + c;
            if (!filled(in[i])) continue;  // the result already holds 0
            const bool hasBack = r > 0;
            const std::uint64_t left = c > 0 ? out[i - 1].val() : 0u;
            const std::uint64_t backLeft = hasBack && c > 0 ? out[i - cols - 1].val() : 0u;
            const std::uint64_t back = hasBack ? out[i - cols].val() : 0u;
            const std::uint64_t backRight = hasBack && c + 1 < cols ? out[i - cols + 1].val() : 0u;
            std::uint64_t label;
            if (left != 0) {
                label = left;
                for (const std::uint64_t m : {back, backLeft, backRight})
                    if (m != 0 && m != left)
                        sets.unite(static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(m));
            } else if (back != 0) {
                label = back;
            } else if (backLeft != 0) {
                label = backLeft;
                if (backRight != 0 && backRight != backLeft)
                    sets.unite(static_cast<std::uint32_t>(backLeft), static_cast<std::uint32_t>(backRight));
            } else if (backRight != 0) {
                label = backRight;
            } else {
                label = sets.add();
            }
            out[i] = Cell(label);
        }
    }

    // Second pass: every label becomes the smallest label of its set.
    sets.flatten();
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    for (std::size_t i = 0; i < n; ++i)
        if (filled(out[i])) out[i] = Cell(sets.rootOfFlattened(out[i].val()));

    labels = std::move(result);
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::fillConvexCellmapRow(CellmapPtr& grid, Cell fill) {
    if (!usable(grid)) return ErrorStatus::Failure;
    const std::uint32_t rows = grid->rows();
    const std::uint32_t cols = grid->cols();
    Cell* cells = cellsOf(*grid);
    Spans spans;
    analysis::rowSpans(rows, cols, ArrayOccupancy{cells, cols}, spans);
    for (std::uint32_t r = 0; r < rows; ++r) {
        Cell* row = cells + static_cast<std::size_t>(r) * cols;
        for (std::uint32_t c = spans.first[r]; c <= spans.last[r]; ++c) row[c] |= fill;
    }
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::fillConvexCellmapColumn(CellmapPtr& grid, Cell fill) {
    if (!usable(grid)) return ErrorStatus::Failure;
    const std::uint32_t rows = grid->rows();
    const std::uint32_t cols = grid->cols();
    Cell* cells = cellsOf(*grid);
    Spans spans;
    analysis::colSpans(rows, cols, ArrayOccupancy{cells, cols}, spans);
    for (std::uint32_t r = 0; r < rows; ++r) {
        Cell* row = cells + static_cast<std::size_t>(r) * cols;
        for (std::uint32_t c = 0; c < cols; ++c)
            if (analysis::inSpan(spans, c, r)) row[c] |= fill;
    }
    return ErrorStatus::Success;
}

// Both spans are taken from the grid as it came in, so marking one direction
// cannot widen the other: the result is the intersection of the row and
// column spans. Bits 62 and 63 a cell already carried cannot change it
// either, because such a cell is filled and lies in both of its spans anyway.
// That is why the two marked working copies are not needed.
ErrorStatus CellmapUtils::fillConvexCellmap(CellmapPtr& grid) {
    if (!usable(grid)) return ErrorStatus::Failure;
    const std::uint32_t rows = grid->rows();
    const std::uint32_t cols = grid->cols();
    Cell* cells = cellsOf(*grid);
    Spans rowSpan;
    Spans colSpan;
    analysis::rowSpans(rows, cols, ArrayOccupancy{cells, cols}, rowSpan);
    analysis::colSpans(rows, cols, ArrayOccupancy{cells, cols}, colSpan);
    const Cell mark(0xC000000000000000ULL);
    for (std::uint32_t r = 0; r < rows; ++r) {
        Cell* row = cells + static_cast<std::size_t>(r) * cols;
        for (std::uint32_t c = rowSpan.first[r]; c <= rowSpan.last[r]; ++c)
            if (analysis::inSpan(colSpan, c, r)) row[c] |= mark;
    }
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::isolateEdgeCellsInRow(CellmapPtr& grid) {
    if (!usable(grid)) return ErrorStatus::Failure;
    const std::uint32_t rows = grid->rows();
    const std::uint32_t cols = grid->cols();
    Cell* cells = cellsOf(*grid);
    Spans spans;
    analysis::rowSpans(rows, cols, ArrayOccupancy{cells, cols}, spans);
    for (std::uint32_t r = 0; r < rows; ++r) {
        Cell* row = cells + static_cast<std::size_t>(r) * cols;
        for (std::uint32_t c = spans.first[r] + 1; c < spans.last[r]; ++c) row[c] = Cell();
    }
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::isolateEdgeCellsInColumn(CellmapPtr& grid) {
    if (!usable(grid)) return ErrorStatus::Failure;
    const std::uint32_t rows = grid->rows();
    const std::uint32_t cols = grid->cols();
    Cell* cells = cellsOf(*grid);
    Spans spans;
    analysis::colSpans(rows, cols, ArrayOccupancy{cells, cols}, spans);
    for (std::uint32_t r = 0; r < rows; ++r) {
        Cell* row = cells + static_cast<std::size_t>(r) * cols;
        for (std::uint32_t c = 0; c < cols; ++c)
            if (analysis::strictlyInSpan(spans, c, r)) row[c] = Cell();
    }
    return ErrorStatus::Success;
}

// A cell ends up empty exactly when the row isolation and the column isolation
// would both have emptied it (or it was empty), i.e. when it lies strictly
// inside its row span and strictly inside its column span. Both spans come from
// the unchanged grid, which is what the two isolated working copies would have
// used, so no copy is made.
ErrorStatus CellmapUtils::isolateEdgeCellsOfConvexCellmap(CellmapPtr& grid) {
    if (!usable(grid)) return ErrorStatus::Failure;
    const std::uint32_t rows = grid->rows();
    const std::uint32_t cols = grid->cols();
    Cell* cells = cellsOf(*grid);
    Spans rowSpan;
    Spans colSpan;
    analysis::rowSpans(rows, cols, ArrayOccupancy{cells, cols}, rowSpan);
    analysis::colSpans(rows, cols, ArrayOccupancy{cells, cols}, colSpan);
    for (std::uint32_t r = 0; r < rows; ++r) {
        Cell* row = cells + static_cast<std::size_t>(r) * cols;
        for (std::uint32_t c = rowSpan.first[r] + 1; c < rowSpan.last[r]; ++c)
            if (analysis::strictlyInSpan(colSpan, c, r)) row[c] = Cell();
    }
    return ErrorStatus::Success;
}

}  // namespace ZEL
