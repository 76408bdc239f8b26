// Changing a grid's orientation (mirror, the diagonal exchange rotate90, the
// forward-mapped turn rotate) and copying a window out of it (slice).
#include <zel/Cellmap.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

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
    double colTerm(std::int64_t j) const { return static_cast<double>(hc - (j + pad)); }
    // Target row of column j in the row whose rowTerm is f.
    std::int64_t rowOf(double f, std::int64_t j) const {
        return hr + core::saturatingInt32(colTerm(j) * sinA + f * cosA);
    }
    // Target of column j in the row whose rowTerm is f; false outside the frame.
    bool target(double f, std::int64_t j, std::int64_t& nr, std::int64_t& nc) const {
        const double g = colTerm(j);
        nr = hr + core::saturatingInt32(g * sinA + f * cosA);
        nc = hc + core::saturatingInt32(g * cosA - f * sinA);
        return nr >= 0 && nr < R && nc >= 0 && nc < C;
    }
    // Along one row the target row is monotonic in j: a product and a sum
    // in floating point are monotonic in each operand, and so is the
    // truncation. It falls as j grows when sinA > 0 and rises (or stays)
    // otherwise.
    bool falling() const { return sinA > 0; }
    // The column near which the target row of the row with rowTerm f
    // reaches r: the map solved for j in real numbers, a guess for the
    // exact search (NaN when the row's targets do not depend on j).
    double columnNear(double f, std::int64_t r) const {
        return static_cast<double>(hc - pad) - (static_cast<double>(r - hr) - f * cosA) / sinA;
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

// The first and last filled column of one source row; last < first when
// the row is empty.
struct RowSpan {
    std::int64_t first, last;
};

// The box, and each row's filled span. The target row and column are
// monotonic in j along one row (see Turn::falling; the column likewise), so
// the row's first and last filled cells bound all of its targets. Only when
// one of those lands outside the frame, which the margin of the pad rules
// out, is the row mapped cell by cell.
TargetBox targetBox(const Cell* src, std::int64_t rows, std::int64_t cols, const Turn& turn,
                    std::vector<RowSpan>& spans) {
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
    spans.assign(static_cast<std::size_t>(rows), RowSpan{0, -1});
    for (std::int64_t i = 0; i < rows; ++i) {
        const Cell* row = src + i * cols;
        const std::int64_t first = transform::firstFilled(row, row + cols) - row;
        if (first == cols) continue;
        const std::int64_t last = transform::filledEnd(row + first, row + cols) - row - 1;
        spans[static_cast<std::size_t>(i)] = {first, last};
        const double f = turn.rowTerm(i);
        const bool inside = note(f, first);
        if (note(f, last) && inside) continue;
        for (std::int64_t j = first + 1; j < last; ++j)
            if (row[j].any()) note(f, j);
    }
    return box;
}

// The first x in [lo, end) for which the monotonic test q (false, then
// true) holds, or end. The search gallops out from the guess, then halves,
// so a guess off by d costs about 2 log2(d) tests.
template <class Test>
std::int64_t firstTrue(std::int64_t lo, std::int64_t end, double guess, Test q) {
    std::int64_t g = lo;
    if (guess >= static_cast<double>(end))
        g = end;
    else if (guess > static_cast<double>(lo))
        g = static_cast<std::int64_t>(guess);
    std::int64_t a, b;  // q(a) false or a == lo - 1; q(b) true or b == end
    if (g == end || q(g)) {
        b = g;
        for (std::int64_t step = 1;; step *= 2) {
            a = b - step;
            if (a < lo) {
                a = lo - 1;
                break;
            }
            if (!q(a)) break;
            b = a;
        }
    } else {
        a = g;
        for (std::int64_t step = 1;; step *= 2) {
            b = a + step;
            if (b >= end) {
                b = end;
                break;
            }
            if (q(b)) break;
            a = b;
        }
    }
    while (b - a > 1) {
        const std::int64_t m = a + (b - a) / 2;
        (q(m) ? b : a) = m;
    }
    return b;
}

// The columns of one source row not mapped yet, [lo, hi], and the target
// row of the next one the walk takes: hi when target rows fall along the
// row, lo otherwise. Cells are taken in the order of their target rows.
struct RowWalk {
    std::int64_t i, lo, hi, next;
};

// Maps the filled cells of columns [a, b) of one source row (rowTerm f)
// that land in the rows [r0, r0 + rows) of band, a width-wide slice of the
// box from its column left. whole truncates as the rule does; the terms are
// the ones Turn::target computes (g steps by exactly 1.0, as colTerm does).
template <class Whole>
void mapRun(const Cell* row, std::int64_t a, std::int64_t b, double f, const Turn& turn, Whole whole, Cell* band,
            std::int64_t r0, std::int64_t rows, std::int64_t left, std::int64_t width) {
    const double fc = f * turn.cosA, fs = f * turn.sinA;
    const std::int64_t dr0 = turn.hr - r0, dc0 = turn.hc - left;
    double g = turn.colTerm(a);
    for (std::int64_t j = a; j < b; ++j, g -= 1.0) {
        if (row[j].none()) continue;
        const std::int64_t dr = dr0 + whole(g * turn.sinA + fc);
        const std::int64_t dc = dc0 + whole(g * turn.cosA - fs);
        if (static_cast<std::uint64_t>(dr) < static_cast<std::uint64_t>(rows) &&
            static_cast<std::uint64_t>(dc) < static_cast<std::uint64_t>(width))
            band[dr * width + dc] = row[j];
    }
}

// Asks for the cells [a, b) of a row ahead of their use (one request per
// 64-byte line); a hint only.
inline void prefetchCells(const Cell* row, std::int64_t a, std::int64_t b) {
#if defined(__GNUC__)
    for (std::int64_t j = a; j < b; j += 8) __builtin_prefetch(row + j);
#else
    (void)row;
    (void)a;
    (void)b;
#endif
}

// Bands of output rows this many bytes wide or less (at least one row): a
// band stays in the core's cache (1 MiB L2 on the machines measured, with
// room for the source lines) while it is blanked and every cell landing in
// it is written. Each source row's runs for the next kAhead bands are
// requested while the band is mapped: a band takes a short run from each
// of a few thousand rows, too many streams for the hardware to follow, and
// without the requests the walk waits on memory (measured 30 % slower).
constexpr std::int64_t kBandBytes = std::int64_t{768} << 10;
constexpr std::int64_t kAhead = 2;

// Maps every filled cell into a fresh grid of the box, band by band of
// output rows. Empty cells are not mapped: an empty source would write 0
// over a filled cell that landed there before (truncation folds
// neighbouring offsets onto one target). Of the filled cells that land on
// one target the last in row-major order wins: each band appends its rows
// blank, then takes from each source row, in row order, the cells whose
// target row falls in the band, left to right. Those cells form one run of
// the row (target rows are monotonic along it) next to the previous band's
// run; the run's end is found with the forward map itself, from a guess by
// the inverse, so every cell lands where the rule puts it. Each output cell
// is written twice while it is in cache, once blank.
std::vector<Cell> mapByBands(const Cell* src, std::int64_t cols, const Turn& turn, const TargetBox& box,
                             const std::vector<RowSpan>& spans) {
    const std::int64_t width = box.right - box.left + 1;
    const std::int64_t height = box.bottom - box.top + 1;
    const std::int64_t bandRows =
        std::max(std::int64_t{1}, kBandBytes / (width * static_cast<std::int64_t>(sizeof(Cell))));
    const bool falling = turn.falling();
    // Within these bounds no term reaches 2^31 (|g| < C, |f| < R) or is
    // NaN (the angle is finite), so a plain truncation is the rule's.
    const bool plain = turn.R + turn.C < (std::int64_t{1} << 31);

    std::vector<RowWalk> walks;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const RowSpan s = spans[i];
        if (s.last < s.first) continue;
        const auto row = static_cast<std::int64_t>(i);
        walks.push_back({row, s.first, s.last, turn.rowOf(turn.rowTerm(row), falling ? s.last : s.first)});
    }
    // Walks by the band they start in; the active ones in row order.
    std::vector<std::size_t> byStart(walks.size());
    for (std::size_t k = 0; k < walks.size(); ++k) byStart[k] = k;
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](std::size_t a, std::size_t b) { return walks[a].next < walks[b].next; });
    std::vector<std::size_t> active, joining, merged;
    std::size_t pending = 0;

    std::vector<Cell> cells = core::freshCells(static_cast<std::size_t>(width * height));
    for (std::int64_t r0 = box.top; r0 <= box.bottom; r0 += bandRows) {
        const std::int64_t r1 = std::min(box.bottom + 1, r0 + bandRows);
        core::appendFilled(cells, static_cast<std::size_t>((r1 - r0) * width), Cell{});
        Cell* band = cells.data() + (r0 - box.top) * width;

        joining.clear();
        while (pending < byStart.size() && walks[byStart[pending]].next < r1) joining.push_back(byStart[pending++]);
        std::sort(joining.begin(), joining.end());
        merged.clear();
        std::merge(active.begin(), active.end(), joining.begin(), joining.end(), std::back_inserter(merged));
        active.swap(merged);

        for (const std::size_t k : active) {
            RowWalk& w = walks[k];
            if (w.next >= r1) continue;
            const double f = turn.rowTerm(w.i);
            auto rowAt = [&](std::int64_t j) { return turn.rowOf(f, j); };
            const double guess = turn.columnNear(f, r1);
            const Cell* row = src + w.i * cols;
            std::int64_t a, b;  // this band's run, [a, b)
            if (falling) {
                a = firstTrue(w.lo, w.hi + 1, guess, [&](std::int64_t j) { return rowAt(j) < r1; });
                b = w.hi + 1;
                w.hi = a - 1;
                if (w.hi >= w.lo) w.next = rowAt(w.hi);
                prefetchCells(row, std::max(w.lo, a - kAhead * (b - a)), a);
            } else {
                a = w.lo;
                b = firstTrue(w.lo, w.hi + 1, guess, [&](std::int64_t j) { return rowAt(j) >= r1; });
                w.lo = b;
                if (w.hi >= w.lo) w.next = rowAt(w.lo);
                prefetchCells(row, b, std::min(w.hi + 1, b + kAhead * (b - a)));
            }
            if (plain)
                mapRun(row, a, b, f, turn, [](double v) { return static_cast<std::int64_t>(v); }, band, r0, r1 - r0,
                       box.left, width);
            else
                mapRun(row, a, b, f, turn, [](double v) { return std::int64_t{core::saturatingInt32(v)}; }, band, r0,
                       r1 - r0, box.left, width);
        }
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](std::size_t k) { return walks[k].hi < walks[k].lo; }),
                     active.end());
    }
    return cells;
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
    std::vector<RowSpan> spans;
    const TargetBox box = targetBox(m_cells.data(), m_rows, m_cols, turn, spans);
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
    std::vector<Cell> cells;
    if (!box.empty()) cells = mapByBands(m_cells.data(), m_cols, turn, box, spans);
    *this = core::Adopt::grid(m_resolution, frame, std::move(cells));
    return ErrorStatus::Success;
}

CellmapPtr Cellmap::slice(std::uint32_t rowBegin, std::uint32_t rowEnd, std::uint32_t colBegin,
                          std::uint32_t colEnd) const {
    if (rowBegin > rowEnd || colBegin > colEnd || rowEnd > m_rows || colEnd > m_cols) return {};
    if (!core::holdsItsCells(*this)) return {};  // no cells to copy from
    const std::size_t width = colEnd - colBegin;
    std::vector<Cell> cells = core::freshCells(static_cast<std::size_t>(rowEnd - rowBegin) * width);
    for (std::size_t r = rowBegin; r < rowEnd && width != 0; ++r) {
        const Cell* row = m_cells.data() + r * m_cols + colBegin;
        core::appendCells(cells, row, row + width);
    }
    const core::Frame frame = core::Frame::lattice(m_resolution, rowEnd - rowBegin, colEnd - colBegin,
                                                   core::shiftLoc(m_minXLoc, colBegin),
                                                   core::shiftLoc(m_minYLoc, rowBegin));
    auto out = core::Adopt::handle(m_resolution, frame, std::move(cells));
    return out;
}

}  // namespace ZEL
