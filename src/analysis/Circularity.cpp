// The circularity test: a trimmed, convex-filled shape weighed against cones
// over its bounding box.
#include <zel/CellmapUtils.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/ShapeSupport.h"
#include "core/Marks.h"

namespace ZEL {

using analysis::cellsOf;
using analysis::filled;
using analysis::inSpan;
using analysis::Spans;
using analysis::usable;

namespace {

// Heights K - floor(d) of a cone of height K over rows x cols (both at least
// 4) with its peak at (rows / 2, cols / 2), d the distance scaled so that the
// inscribed ellipse lies at K. The squared row and column terms are kept per
// line; each height then costs one square root and one floor, with exactly
// the operations of the per-cell formula.
class Cone {
public:
    Cone() = default;  // no heights; for a rule that needs no such cone
    Cone(std::uint64_t height, std::uint32_t rows, std::uint32_t cols) : m_height(static_cast<std::int64_t>(height)) {
        const std::uint32_t hr = rows / 2;
        const std::uint32_t hc = cols / 2;
        const double rowScale = static_cast<double>(height) / hr;
        const double colScale = static_cast<double>(height) / hc;
        m_rowTerm.resize(rows);
        m_colTerm.resize(cols);
        for (std::uint32_t i = 0; i < rows; ++i) {
            const double a = static_cast<double>(std::abs(static_cast<std::int64_t>(hr) - i)) * rowScale;
            m_rowTerm[i] = a * a;
        }
        for (std::uint32_t j = 0; j < cols; ++j) {
            const double b = static_cast<double>(std::abs(static_cast<std::int64_t>(hc) - j)) * colScale;
            m_colTerm[j] = b * b;
        }
    }

    std::int64_t at(std::uint32_t i, std::uint32_t j) const {
        const double d = std::sqrt(m_colTerm[j] + m_rowTerm[i]);
        return m_height - static_cast<std::int64_t>(std::floor(d));
    }

private:
    std::int64_t m_height = 0;
    std::vector<double> m_rowTerm;
    std::vector<double> m_colTerm;
};

// The work grid of the test, the trimmed and convex-filled copy of the
// source, read in place: cell (r, c) of the bounding box is filled after the
// convex fill exactly when it lies in both spans of the trimmed shape, and
// then carries bits 62 and 63 besides its own.
struct WorkGrid {
    const Cell* cells;
    std::uint32_t stride;
    std::uint32_t rows;
    std::uint32_t cols;
    Spans rowSpan;
    Spans colSpan;

    std::uint64_t source(std::uint32_t r, std::uint32_t c) const {
        return cells[static_cast<std::size_t>(r) * stride + c].val();
    }
    bool isFilled(std::uint32_t r, std::uint32_t c) const { return inSpan(rowSpan, r, c) && inSpan(colSpan, c, r); }
    std::uint64_t value(std::uint32_t r, std::uint32_t c) const {
        return isFilled(r, c) ? source(r, c) | core::kConvexFillMark : source(r, c);
    }
};

// The single-cell shortcut on the edge cells of the work grid: every edge-grid
// cell shares a bit with everyCellMask and exactly one shares a bit with
// singleCellMask. The edge grid keeps a filled work cell when it is first or
// last of its row or column in the work grid.
bool singleCellShortcut(const WorkGrid& work, const Cell& everyCellMask, const Cell& singleCellMask) {
    const auto workFilled = [&work](std::uint32_t r, std::uint32_t c) { return work.isFilled(r, c); };
    Spans edgeRows;
    Spans edgeCols;
    analysis::rowSpans(work.rows, work.cols, workFilled, edgeRows);
    analysis::colSpans(work.rows, work.cols, workFilled, edgeCols);
    const std::uint64_t every = everyCellMask.val();
    const std::uint64_t single = singleCellMask.val();
    std::uint64_t singles = 0;
    for (std::uint32_t r = 0; r < work.rows; ++r)
        for (std::uint32_t c = 0; c < work.cols; ++c) {
            const bool edge = work.isFilled(r, c) && (c == edgeRows.first[r] || c == edgeRows.last[r] ||
                                                      r == edgeCols.first[c] || r == edgeCols.last[c]);
            const std::uint64_t v = edge ? work.value(r, c) : 0u;
            if ((v & every) == 0) return false;
            if ((v & single) != 0) ++singles;
        }
    return singles == 1;
}

double scoreOf(const WorkGrid& work, CircularCheckLogic logic) {
    const std::uint32_t rows = work.rows;
    const std::uint32_t cols = work.cols;
    if (rows < 4 || cols < 4) return 0.0;
    const std::uint64_t halfOfLarger = rows >= cols ? rows / 2 : cols / 2;
    const Cone base(halfOfLarger, rows, cols);
    // Built only for the rule that reads it; its heights are taken only for
    // filled cells outside the base ellipse.
    const bool steepPenalty = logic != CircularCheckLogic::UnweightedInside &&
                              logic != CircularCheckLogic::WeightedPlainPenalty;
    Cone steep;
    if (steepPenalty)
        steep = Cone(static_cast<std::uint64_t>(std::trunc(3.65 * static_cast<double>(halfOfLarger))), rows, cols);

    std::int64_t positive = 0;
    std::int64_t total = 0;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c) {
            const std::int64_t h = base.at(r, c);
            const bool inside = h >= 1;
            if (inside) positive += h;
            if (!work.isFilled(r, c)) continue;
            if (logic == CircularCheckLogic::UnweightedInside)
                total += inside ? 1 : h;
            else if (logic == CircularCheckLogic::WeightedPlainPenalty || inside)
                total += h;
            else
                total += steep.at(r, c);
        }
    return static_cast<double>(total) * 100.0 / static_cast<double>(positive);
}

}  // namespace

// The trimmed work grid, its convex fill and its edge grid are not built:
// the bounding box of the filled cells stands for the trimmed copy, and the
// fill and edge isolation are evaluated per cell from the row and column
// spans, which gives the same cells as building the grids would.
ErrorStatus CellmapUtils::isCircular(const CellmapPtr& cellmap, bool& isCircle, double& score,
                                     CircularCheckTolarance& tolerance, CircularCheckLogic logic,
                                     const Cell& everyCellMask, const Cell& singleCellMask) {
    if (!usable(cellmap)) return ErrorStatus::Failure;
    score = -1.0;
    isCircle = false;
    tolerance = CircularCheckTolarance::None;

    const Cellmap& src = *cellmap;
    const std::uint32_t rows = src.rows();
    const std::uint32_t cols = src.cols();
    const Cell* in = cellsOf(src);
    std::uint32_t r0 = rows, r1 = 0, c0 = cols, c1 = 0;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c)
            if (filled(in[static_cast<std::size_t>(r) * cols + c])) {
                if (r0 == rows) r0 = r;
                r1 = r;
                if (c < c0) c0 = c;
                if (c > c1) c1 = c;
            }
    // Trimming a grid without a filled cell leaves nothing to fill.
    if (r0 == rows) return ErrorStatus::Failure;

    WorkGrid work{in + static_cast<std::size_t>(r0) * cols + c0, cols, r1 - r0 + 1, c1 - c0 + 1, {}, {}};
    const auto sourceFilled = [&work](std::uint32_t r, std::uint32_t c) { return work.source(r, c) != 0; };
    analysis::rowSpans(work.rows, work.cols, sourceFilled, work.rowSpan);
    analysis::colSpans(work.rows, work.cols, sourceFilled, work.colSpan);

    if (std::abs(static_cast<std::int64_t>(work.rows) - static_cast<std::int64_t>(work.cols)) > 10)
        return ErrorStatus::Success;  // too elongated to be a circle

    if (singleCellShortcut(work, everyCellMask, singleCellMask)) {
        isCircle = true;
        score = 100.0;
        return ErrorStatus::Success;
    }

    const double s = scoreOf(work, logic);
    score = s;
    if (s > 94.0) {
        isCircle = true;
        tolerance = s > 98.0   ? CircularCheckTolarance::Within2Percent
                    : s > 96.0 ? CircularCheckTolarance::Within4Percent
                               : CircularCheckTolarance::Within6Percent;
    }
    return ErrorStatus::Success;
}

}  // namespace ZEL
