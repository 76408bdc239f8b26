// Changing a grid's orientation (mirror, the diagonal exchange rotate90, the
// forward-mapped turn rotate) and copying a window out of it (slice).
#include <zel/Cellmap.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/Counts.h"
#include "core/Frame.h"
#include "core/FreshCells.h"
#include "core/GridAccess.h"
#include "core/Numeric.h"
#include "transform/CellArray.h"

namespace ZEL {

namespace {

// rotate's forward map: a cell (i, j) of the grid sits at (i + pad, j + pad)
// in the padded R x C frame and goes to the target below. The arithmetic is
// the rule's own and must stay as it is (results are compared bit for bit).
struct Turn {
    Turn(std::int64_t rows, std::int64_t cols, std::int64_t margin, double angle)
        : R(rows), C(cols), hr(rows / 2), hc(cols / 2), pad(margin), sinA(std::sin(angle)), cosA(std::cos(angle)) {}

    double rowTerm(std::int64_t i) const { return static_cast<double>(hr - (i + pad)); }
    // Target of column j in the row whose rowTerm is f; false outside the frame.
    bool target(double f, std::int64_t j, std::int64_t& nr, std::int64_t& nc) const {
        const double g = static_cast<double>(hc - (j + pad));
        nr = hr + core::saturatingInt32(g * sinA + f * cosA);
        nc = hc + core::saturatingInt32(g * cosA - f * sinA);
        return nr >= 0 && nr < R && nc >= 0 && nc < C;
    }

    std::int64_t R, C, hr, hc, pad;
    double sinA, cosA;
};

// Rows and columns of the padded frame that some filled cell lands on,
// inclusive; empty when none does.
struct TargetBox {
    std::int64_t top, bottom, left, right;
    bool empty() const { return bottom < top; }
    bool holds(std::int64_t r, std::int64_t c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};

// Along one row the target row and column are monotonic in j (a product
// and a sum in floating point are monotonic in each operand, and so is the
// truncation), so the row's first and last filled cells bound all of its
// targets. Only when one of those lands outside the frame, which the
// margin of the pad rules out, is the row mapped cell by cell.
TargetBox targetBox(const Cell* src, std::int64_t rows, std::int64_t cols, const Turn& turn) {
    TargetBox box{turn.R, -1, turn.C, -1};
    auto note = [&](double f, std::int64_t j) {
        std::int64_t nr, nc;
        if (!turn.target(f, j, nr, nc)) return false;
        box.top = std::min(box.top, nr);
        box.bottom = std::max(box.bottom, nr);
        box.left = std::min(box.left, nc);
        box.right = std::max(box.right, nc);
        return true;
    };
    for (std::int64_t i = 0; i < rows; ++i) {
        const Cell* row = src + i * cols;
        std::int64_t first = 0, last = cols - 1;
        while (first < cols && row[first].none()) ++first;
        if (first == cols) continue;
        while (row[last].none()) --last;
        const double f = turn.rowTerm(i);
        const bool inside = note(f, first);
        if (note(f, last) && inside) continue;
        for (std::int64_t j = first + 1; j < last; ++j)
            if (row[j].any()) note(f, j);
    }
    return box;
}

// Maps every filled cell into dst, the box's grid. Empty cells are not
// mapped: an empty source would write 0 over a filled cell that landed
// there before (truncation folds neighbouring offsets onto one target).
// Of the filled cells that land on one target the last in row-major order
// wins. Such cells lie within two lines of each other on both axes (the
// cells truncated onto one target fit in a 2 x 2 square, turned), so any
// order that keeps row-major order among cells that close gives the same
// grid. The walk goes by bands of kBand rows, each cut into tiles whose
// side edges lean two columns right per row upwards: a cell up to two
// columns right of another and in an earlier row is then never in a later
// tile. A tile's targets are close together, where a whole row's targets
// would be spread over the result (a cache and TLB miss for each write).
// The box test keeps every write inside dst whatever happens.
void mapInto(const Cell* src, std::int64_t rows, std::int64_t cols, const Turn& turn, const TargetBox& box, Cell* dst) {
    constexpr std::int64_t kBand = 16, kTile = 64, kLean = 2;
    const std::int64_t width = box.right - box.left + 1;
    for (std::int64_t i0 = 0; i0 < rows; i0 += kBand) {
        const std::int64_t i1 = std::min(rows, i0 + kBand);
        // Edge k of the band, in row i, lies at column k * kTile - kLean * (i - i0).
        auto edge = [&](std::int64_t k, std::int64_t i) {
            return std::clamp(k * kTile - kLean * (i - i0), std::int64_t{0}, cols);
        };
        for (std::int64_t k = 0; edge(k, i1 - 1) < cols; ++k) {
            for (std::int64_t i = i0; i < i1; ++i) {
                const double f = turn.rowTerm(i);
                const Cell* row = src + i * cols;
                for (std::int64_t j = edge(k, i), end = edge(k + 1, i); j < end; ++j) {
                    if (row[j].none()) continue;
                    std::int64_t nr, nc;
                    if (turn.target(f, j, nr, nc) && box.holds(nr, nc))
                        dst[(nr - box.top) * width + (nc - box.left)] = row[j];
                }
            }
        }
    }
}

}  // namespace

ErrorStatus Cellmap::mirror(bool reverseRows) {
    // The highest position any exchange touches is rows x cols - 1. A grid
    // whose counts exceed its array is refused before the first exchange, so
    // the throw leaves every cell where it was.
    const bool exchanges = reverseRows ? (m_rows >= 2 && m_cols >= 1) : (m_cols >= 2 && m_rows >= 1);
    if (!exchanges) return ErrorStatus::Success;
    if (static_cast<std::uint64_t>(m_rows) * m_cols > m_cells.size()) throw std::out_of_range("invalid vector subscript");
    Cell* cells = m_cells.data();
    const std::size_t rows = m_rows, cols = m_cols;
    if (reverseRows) {
        for (std::size_t i = 0; i < rows / 2; ++i)
            std::swap_ranges(cells + i * cols, cells + (i + 1) * cols, cells + (rows - 1 - i) * cols);
    } else {
        for (std::size_t r = 0; r < rows; ++r) std::reverse(cells + r * cols, cells + (r + 1) * cols);
    }
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::rotate90() {
    if (!core::holdsItsCells(*this)) return ErrorStatus::Success;
    if (m_rows == m_cols) {  // the exchange fits in the array it is in
        transform::transposeSquare(m_cells.data(), m_rows);
        std::swap(m_minXLoc, m_minYLoc);
        std::swap(m_xOrigin, m_yOrigin);
        std::swap(m_xLength, m_yLength);
        return ErrorStatus::Success;
    }
    *this = core::Adopt::grid(m_resolution, core::Frame::of(*this).transposed(),
                              transform::transposedCells(m_cells.data(), m_rows, m_cols));
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::rotate(double angle) {
    // sin and cos of NaN or infinity are NaN, and truncating NaN to an int
    // is undefined; the turn has no meaning then, so the grid stays as it is.
    if (!std::isfinite(angle)) return ErrorStatus::Failure;
    if (!core::holdsItsCells(*this)) return ErrorStatus::Success;
    // The rule is: pad by n = max(rows, cols) blank lines on every side, map
    // each filled cell into a blank grid of that padded size, trim all
    // sides. Neither the padded grid nor the scratch is built: a first pass
    // finds the box the filled targets span (what the trim would keep), and
    // the cells are mapped straight into a grid of that box. Its fields are
    // the padded grid's cut by the trim's counts. This grid stays untouched
    // until the final move, also when a step throws.
    const std::uint32_t n = std::max(m_rows, m_cols);
    const Turn turn(std::int64_t{m_rows} + 2 * std::int64_t{n}, std::int64_t{m_cols} + 2 * std::int64_t{n}, n, angle);
    const TargetBox box = targetBox(m_cells.data(), m_rows, m_cols, turn);
    // The trim's counts: the lines outside the box, and for a blank scratch
    // every row first, then (no row left) every column.
    core::Lines cut{std::uint64_t(turn.R), 0, std::uint64_t(turn.C), 0};
    std::uint64_t rows = 0, cols = 0;
    if (!box.empty()) {
        cut = {std::uint64_t(box.top), std::uint64_t(turn.R - 1 - box.bottom), std::uint64_t(box.left),
               std::uint64_t(turn.C - 1 - box.right)};
        rows = std::uint64_t(box.bottom - box.top + 1);
        cols = std::uint64_t(box.right - box.left + 1);
    }
    core::checkedCellCount(rows, cols);

    // The padded grid's fields cut by the trim's counts; its counts (which
    // may pass 32 bits) are replaced by the box's.
    core::Frame frame = core::Frame::of(*this);
    frame.grow({n, n, n, n}, m_resolution.value());
    frame.cut(cut, m_resolution.value());
    frame.rows = static_cast<std::uint32_t>(rows);
    frame.cols = static_cast<std::uint32_t>(cols);
    Cellmap out = core::Adopt::blank(m_resolution, frame, 0);
    if (!box.empty()) mapInto(m_cells.data(), m_rows, m_cols, turn, box, out.m_cells.data());
    *this = std::move(out);
    return ErrorStatus::Success;
}

CellmapPtr Cellmap::slice(std::uint32_t rowBegin, std::uint32_t rowEnd, std::uint32_t colBegin,
                          std::uint32_t colEnd) const {
    if (rowBegin > rowEnd || colBegin > colEnd || rowEnd > m_rows || colEnd > m_cols) return {};
    if (!core::holdsItsCells(*this)) return {};  // no cells to copy from
    const std::size_t width = colEnd - colBegin;
    std::vector<Cell> cells = core::freshCells(static_cast<std::size_t>(rowEnd - rowBegin) * width);
    for (std::size_t r = rowBegin; r < rowEnd && width != 0; ++r) {
        const auto row = m_cells.begin() + static_cast<std::ptrdiff_t>(r * m_cols + colBegin);
        cells.insert(cells.end(), row, row + static_cast<std::ptrdiff_t>(width));
    }
    const core::Frame frame = core::Frame::lattice(m_resolution, rowEnd - rowBegin, colEnd - colBegin,
                                                   core::shiftLoc(m_minXLoc, colBegin),
                                                   core::shiftLoc(m_minYLoc, rowBegin));
    auto out = core::Adopt::handle(m_resolution, frame, std::move(cells));
    return out;
}

}  // namespace ZEL
