// StructuringElementOperation: folding an element over windows, the sliding
// evaluations diff and reduce, and the element comparisons.
#include <zel/StructuringElementOperation.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace ZEL {

StructuringElementOperation::StructuringElementOperation(const StructuringElement& element, CellPairFunction apply,
                                                         CellPairFunction accumulate)
    : Cellmap(element),
      m_seCenCol(element.getSECen_Col()),
      m_seCenRow(element.getSECen_Row()),
      m_applyFunction(std::move(apply)),
      m_accumulateFunction(std::move(accumulate)) {}

StructuringElementOperation::StructuringElementOperation(const StructuringElementOperation& other) = default;

// std::function::swap is noexcept; swapping with an empty callable both moves
// the callable in and leaves the source empty, which a plain move does not promise.
StructuringElementOperation::StructuringElementOperation(StructuringElementOperation&& other) noexcept
    : Cellmap(std::move(other)), m_seCenCol(other.m_seCenCol), m_seCenRow(other.m_seCenRow) {
    m_applyFunction.swap(other.m_applyFunction);
    m_accumulateFunction.swap(other.m_accumulateFunction);
}

// Built in a copy first so that a failing copy (cells or callables) leaves
// *this whole.
StructuringElementOperation& StructuringElementOperation::operator=(const StructuringElementOperation& other) {
    StructuringElementOperation copy(other);
    return *this = std::move(copy);
}

StructuringElementOperation& StructuringElementOperation::operator=(StructuringElementOperation&& other) noexcept {
    Cellmap::operator=(std::move(other));
    m_seCenCol = other.m_seCenCol;
    m_seCenRow = other.m_seCenRow;
    if (this != &other) {
        m_applyFunction = nullptr;
        m_accumulateFunction = nullptr;
        m_applyFunction.swap(other.m_applyFunction);
        m_accumulateFunction.swap(other.m_accumulateFunction);
    }
    return *this;
}

StructuringElementOperation::~StructuringElementOperation() = default;

namespace {

// The fold of one window: every apply call first, then every accumulate call,
// each in entry order. cellAt(k) yields window entry k; partials has room for
// n cells and is reused by the caller across windows. result is written only
// after the last call, so a throwing callable leaves it as it was.
template <typename CellAt>
void foldWindow(std::size_t n, CellAt cellAt, const Cell* element, Cell* partials, const CellPairFunction& apply,
                const CellPairFunction& accumulate, Cell& result) {
    if (n == 0) return;
    for (std::size_t k = 0; k < n; ++k) partials[k] = apply(cellAt(k), element[k]);
    Cell r = result;
    for (std::size_t k = 0; k < n; ++k) r = accumulate(r, partials[k]);
    result = r;
}

bool holdsItsCells(const Cellmap& g) {
    return static_cast<std::size_t>(g.cellEnd() - g.cellBegin()) == static_cast<std::size_t>(g.rows()) * g.cols();
}

}  // namespace

ErrorStatus StructuringElementOperation::applyStructuringElement(const CellRefList& window, Cell& result) const {
    if (window.empty()) return ErrorStatus::Success;
    if (window.size() > m_cells.size()) return ErrorStatus::Failure;  // no element cell to pair with
    std::vector<Cell> partials(window.size());
    foldWindow(
        window.size(), [&window](std::size_t k) -> const Cell& { return window[k].get(); }, m_cells.data(),
        partials.data(), m_applyFunction, m_accumulateFunction, result);
    return ErrorStatus::Success;
}

namespace {

// Sliding evaluation over every position (i, j) with the R x C window whose
// first cell is (i, j), in row-major order; place(i, j) gives the model point
// of a position's result. The caller has checked that input holds its cells
// and is at least as large as the element, and that the element holds its own.
template <typename Place>
CellmapPtr slide(const Cellmap& input, std::uint32_t R, std::uint32_t C, const Cell* element,
                 const CellPairFunction& apply, const CellPairFunction& accumulate, Place place) {
    const std::uint32_t cols = input.cols();
    const std::uint64_t lastI = input.rows() - R;
    const std::uint64_t lastJ = cols - C;
    const std::size_t windowCells = static_cast<std::size_t>(R) * C;
    const Cell* in = &*input.cellBegin();

    AliveCellList points;
    points.reserve(static_cast<std::size_t>((lastI + 1) * (lastJ + 1)));
    std::vector<Cell> partials(windowCells);
    for (std::uint64_t i = 0; i <= lastI; ++i) {
        for (std::uint64_t j = 0; j <= lastJ; ++j) {
            Cell v;
            foldWindow(
                windowCells,
                [in, i, j, C, cols](std::size_t k) -> const Cell& { return in[(i + k / C) * cols + j + k % C]; },
                element, partials.data(), apply, accumulate, v);
            const Point2 at = place(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
            points.emplace_back(at.first, at.second, v.val());
        }
    }
    return std::make_shared<Cellmap>(input.res(), points, false);
}

bool canSlide(const Cellmap& input, std::uint32_t R, std::uint32_t C) {
    return !input.isEmpty() && holdsItsCells(input) && input.rows() >= R && input.cols() >= C;
}

}  // namespace

ErrorStatus StructuringElementOperation::diff(const CellmapPtr& input, MaskStrategy strategy, CellmapPtr& out) const {
    if (!input) return ErrorStatus::Failure;
    const auto s = static_cast<std::uint32_t>(strategy);
    if (s != 1 && s != 2) return ErrorStatus::UnsupportedStrategy;
    CellmapPtr result;
    if (s == 1) {
        if (!cellsMatchCounts() || !canSlide(*input, m_rows, m_cols)) return ErrorStatus::Failure;
        const double value = input->res().value();
        const std::uint32_t cenCol = m_seCenCol, cenRow = m_seCenRow;
        result = slide(*input, m_rows, m_cols, m_cells.data(), m_applyFunction, m_accumulateFunction,
                       [value, cenCol, cenRow](std::uint32_t i, std::uint32_t j) {
                           return Point2(static_cast<double>(static_cast<std::uint32_t>(j + cenCol)) * value,
                                         static_cast<double>(static_cast<std::uint32_t>(i + cenRow)) * value);
                       });
    } else {
        result = std::make_shared<Cellmap>(input->res(), AliveCellList(), false);
    }
    out = std::move(result);
    return ErrorStatus::Success;
}

ErrorStatus StructuringElementOperation::reduce(const CellmapPtr& input, MaskStrategy strategy,
                                                CellmapPtr& out) const {
    if (!input) return ErrorStatus::Failure;
    const auto s = static_cast<std::uint32_t>(strategy);
    if (s == 0) return ErrorStatus::UnsupportedStrategy;
    if ((s == 1 || s == 3) && m_cols > input->cols()) return ErrorStatus::UnsupportedStrategy;
    if ((s == 2 || s == 4) && m_rows > input->rows()) return ErrorStatus::UnsupportedStrategy;
    CellmapPtr result;
    if (s == 1) {
        if (!cellsMatchCounts() || !canSlide(*input, m_rows, m_cols)) return ErrorStatus::Failure;
        const double value = input->res().value();
        result = slide(*input, m_rows, m_cols, m_cells.data(), m_applyFunction, m_accumulateFunction,
                       [value](std::uint32_t i, std::uint32_t j) {
                           return Point2(static_cast<std::int32_t>(j) * value, static_cast<std::int32_t>(i) * value);
                       });
    } else {
        result = std::make_shared<Cellmap>(input->res(), AliveCellList(), false);
    }
    out = std::move(result);
    return ErrorStatus::Success;
}

bool StructuringElementOperation::isAlmostSame(const CellmapPtr& other) {
    if (!other) return false;
    const std::uint32_t R = m_rows, C = m_cols;
    if (R == 0 || C == 0) return true;
    if (!cellsMatchCounts() || !holdsItsCells(*other) || other->rows() < R || other->cols() < C) return false;
    const Cell* theirs = &*other->cellBegin();
    const std::size_t theirCols = other->cols();
    // The cell itself, the four axis neighbours and the main-diagonal pair;
    // the anti-diagonal neighbours are deliberately not consulted.
    static constexpr int kOffsets[7][2] = {{0, 0}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, 1}};
    for (std::uint32_t i = 0; i < R; ++i) {
        for (std::uint32_t j = 0; j < C; ++j) {
            const Cell v = theirs[i * theirCols + j];
            bool accepted = false;
            for (const auto& o : kOffsets) {
                const std::int64_t r = static_cast<std::int64_t>(i) + o[0];
                const std::int64_t c = static_cast<std::int64_t>(j) + o[1];
                if (r < 0 || c < 0 || r >= R || c >= C) continue;
                if (m_cells[static_cast<std::size_t>(r) * C + static_cast<std::size_t>(c)] == v) {
                    accepted = true;
                    break;
                }
            }
            if (!accepted) return false;
        }
    }
    return true;
}

bool StructuringElementOperation::overlaping(const CellmapPtr& other) const {
    if (!other || other->rows() != m_rows || other->cols() != m_cols) return false;
    // Equal counts give equal arrays unless one side's cells were moved away.
    const std::size_t n = std::min(static_cast<std::size_t>(other->cellEnd() - other->cellBegin()), m_cells.size());
    const Cell* theirs = n ? &*other->cellBegin() : nullptr;
    for (std::size_t k = 0; k < n; ++k)
        if (theirs[k].any() && m_cells[k].any()) return true;
    return false;
}

}  // namespace ZEL
