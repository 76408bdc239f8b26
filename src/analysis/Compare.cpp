// Aligning two grids on a common centre or extent, and the tolerant shape
// comparisons built on it: isSame, contains, isFungible, isOverlapping.
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "analysis/CompareSupport.h"
#include "core/Marks.h"

namespace ZEL {

namespace {

namespace support = analysis::compare;
using support::alignable;
using support::cellsOf;
using support::usable;

using core::kDifferenceMark;

/// Moves a grid onto the centre of reference; its origin follows.
void centreOn(const Cellmap& reference, Cellmap& moved) noexcept {
    core::Frame frame = core::Frame::of(moved);
    frame.centreOn(core::Frame::of(reference), moved.res().value());
    moved.minXLoc(frame.minXLoc);
    moved.minYLoc(frame.minYLoc);
}

/// The aligned pair of the comparisons, worked out on the grids' fields
/// only: where private copies of two alignable grids, centred on each other
/// and padded to their common extent, would lie. Nothing when centring
/// pushed that extent beyond the finite range. The comparisons read the
/// grids' own cells in place through it, so no copy is made; only isSame's
/// difference grid is built, once, at the aligned size.
struct AlignedFrames {
    support::Footprint first;
    support::Footprint second;
};

std::optional<AlignedFrames> alignFootprints(support::Footprint first, support::Footprint second) {
    second.centreOn(first.frame());
    const std::optional<support::Extent> extent = support::commonExtent(first, second);
    if (!extent) return std::nullopt;
    support::padToExtent(first, *extent);
    support::padToExtent(second, *extent);
    return AlignedFrames{first, second};
}

std::optional<AlignedFrames> alignedFrames(const Cellmap& first, const Cellmap& second) {
    return alignFootprints(support::Footprint(first), support::Footprint(second));
}

/// Whether contains may work in place on an aligned pair: the two frames
/// have equal counts, so the union taken by flat index is the union by
/// position, and the isSame calls, which align the union (laid out in the
/// first frame) with each aligned grid once more, would find both already
/// aligned: centring moves nothing and padding adds no line. That holds
/// wherever the cell sizes divide the extents evenly; otherwise (a
/// resolution such as 0.3 under Ceil, grids of two resolutions) the second
/// alignment can move a grid against the union, and contains then works on
/// the copies themselves.
bool realignsToItself(const AlignedFrames& frames) {
    const support::Footprint& unionFrame = frames.first;
    if (unionFrame.rows() != frames.second.rows() || unionFrame.cols() != frames.second.cols()) return false;
    for (const support::Footprint* other : {&frames.first, &frames.second}) {
        const std::optional<AlignedFrames> again = alignFootprints(unionFrame, *other);
        if (!again || again->first.frame() != unionFrame.frame() || again->second.frame() != other->frame())
            return false;
    }
    return true;
}

/// A grid as its aligned copy shows it: the grid's own cells, optionally
/// mirrored (rows reversed, each row reversed, or both, as Cellmap::mirror
/// leaves them), at (top, left) of a frame of the padded size, empty all
/// around them.
class Layer {
public:
    Layer(const Cellmap& grid, const support::Footprint& frame, bool reverseRows = false,
          bool reverseEachRow = false) noexcept
        : m_cells(cellsOf(grid)),
          m_rows(grid.rows()),
          m_cols(grid.cols()),
          m_top(frame.top()),
          m_left(frame.left()),
          m_frameRows(frame.rows()),
          m_frameCols(frame.cols()),
          m_reverseRows(reverseRows),
          m_reverseEachRow(reverseEachRow) {}

    std::uint32_t frameRows() const noexcept { return m_frameRows; }
    std::uint32_t frameCols() const noexcept { return m_frameCols; }

    /// One row of the frame, read by frame column.
    class Row {
    public:
        Row() = default;
        Row(const Cell* cells, std::uint32_t left, std::uint32_t cols, bool reversed) noexcept
            : m_cells(cells), m_left(left), m_cols(cols), m_reversed(reversed) {}
        bool filled(std::uint32_t j) const noexcept {
            if (m_cells == nullptr || j < m_left || j - m_left >= m_cols) return false;
            const std::uint32_t c = j - m_left;
            return m_cells[m_reversed ? m_cols - 1 - c : c].any();
        }
        /// The cells of frame columns 0 .. width - 1 in order, when the row
        /// shows them as they are, without padding; else nullptr. The scans
        /// take this common case (grids already aligned) at array speed.
        const Cell* plain(std::uint32_t width) const noexcept {
            return m_left == 0 && m_cols == width && !m_reversed ? m_cells : nullptr;
        }

    private:
        const Cell* m_cells = nullptr;  // nullptr: a row of padding
        std::uint32_t m_left = 0;
        std::uint32_t m_cols = 0;
        bool m_reversed = false;
    };

    Row row(std::uint32_t i) const noexcept {
        if (i < m_top || i - m_top >= m_rows) return Row();
        const std::uint32_t r = i - m_top;
        const std::uint32_t own = m_reverseRows ? m_rows - 1 - r : r;
        return Row(m_cells + static_cast<std::size_t>(own) * m_cols, m_left, m_cols, m_reverseEachRow);
    }

    bool filled(std::uint32_t i, std::uint32_t j) const noexcept { return row(i).filled(j); }

private:
    const Cell* m_cells;
    std::uint32_t m_rows;
    std::uint32_t m_cols;
    std::uint32_t m_top;
    std::uint32_t m_left;
    std::uint32_t m_frameRows;
    std::uint32_t m_frameCols;
    bool m_reverseRows;
    bool m_reverseEachRow;
};

/// Whether `second` holds a cell of occupancy `filled` in the 3 x 3 block
/// around (i, j), clipped to the span of both frames: outside its own frame
/// `second` reads as empty. For frames of equal size these are exactly the
/// cells that getAdjecentCells(i, j, 1) lists on the aligned copy; looking
/// them up in place spares a heap list per differing position.
bool blockHasOccupancy(const Layer& second, std::uint32_t rowSpan, std::uint32_t colSpan, std::uint32_t i,
                       std::uint32_t j, bool filled) noexcept {
    const std::uint32_t r0 = i == 0 ? 0 : i - 1, r1 = std::min(i + 1, rowSpan - 1);
    const std::uint32_t c0 = j == 0 ? 0 : j - 1, c1 = std::min(j + 1, colSpan - 1);
    for (std::uint32_t r = r0; r <= r1; ++r) {
        const Layer::Row row = second.row(r);
        for (std::uint32_t c = c0; c <= c1; ++c)
            if (row.filled(c) == filled) return true;
    }
    return false;
}

/// Calls scan(filledA, filledB) with readers of frame column j of two rows:
/// plain array reads when both rows lie whole and unreversed in their frames
/// (the common case, which the compiler can vectorise), the clipped reads of
/// Layer::Row otherwise.
template <class Scan>
bool scanRowPair(const Layer::Row& a, const Layer::Row& b, std::uint32_t cols, Scan scan) {
    const Cell* pa = a.plain(cols);
    const Cell* pb = b.plain(cols);
    if (pa != nullptr && pb != nullptr)
        return scan([pa](std::uint32_t j) { return pa[j].any(); }, [pb](std::uint32_t j) { return pb[j].any(); });
    return scan([&a](std::uint32_t j) { return a.filled(j); }, [&b](std::uint32_t j) { return b.filled(j); });
}

/// The tolerant comparison of isSame on an aligned pair: every cell of
/// `first`'s frame needs a cell of the same occupancy in `second`'s 3 x 3
/// block at the same position. Failed positions get the difference mark in
/// `marks` (laid out like `first`'s frame) when given; the scan ends at the
/// first one, in row-major order, when `stop` is set.
bool sameWithinOneCell(const Layer& first, const Layer& second, Cell* marks, bool stop) noexcept {
    const std::uint32_t rows = first.frameRows(), cols = first.frameCols();
    const std::uint32_t rowSpan = std::max(rows, second.frameRows());
    const std::uint32_t colSpan = std::max(cols, second.frameCols());
    bool same = true;
    for (std::uint32_t i = 0; i < rows; ++i) {
        // Scans row i with the given readers of frame columns; false to stop.
        const bool goOn = scanRowPair(first.row(i), second.row(i), cols, [&](auto filledA, auto filledB) {
            for (std::uint32_t j = 0; j < cols; ++j) {
                const bool filled = filledA(j);
                if (filled == filledB(j) || blockHasOccupancy(second, rowSpan, colSpan, i, j, filled)) continue;
                same = false;
                if (marks != nullptr) marks[static_cast<std::size_t>(i) * cols + j] |= Cell(kDifferenceMark);
                if (stop) return false;
            }
            return true;
        });
        if (!goOn) return false;
    }
    return same;
}

/// isSame of the union of an aligned pair (position by position over
/// `first`'s frame) against `outer`, one of the two, without building the
/// union: a position of the union differs from `outer` exactly where `inner`,
/// the other one, is filled and `outer` is empty, and is then accepted when
/// `outer` holds a filled cell in the 3 x 3 block (cells outside both frames
/// are empty, so clipping the block cannot matter).
bool holdsWithinOneCell(const Layer& outer, const Layer& inner, std::uint32_t rows, std::uint32_t cols) noexcept {
    const std::uint32_t rowSpan = std::max(outer.frameRows(), inner.frameRows());
    const std::uint32_t colSpan = std::max(outer.frameCols(), inner.frameCols());
    for (std::uint32_t i = 0; i < rows; ++i) {
        const bool held = scanRowPair(outer.row(i), inner.row(i), cols, [&](auto filledOuter, auto filledInner) {
            for (std::uint32_t j = 0; j < cols; ++j)
                if (filledInner(j) && !filledOuter(j) && !blockHasOccupancy(outer, rowSpan, colSpan, i, j, true))
                    return false;
            return true;
        });
        if (!held) return false;
    }
    return true;
}

/// contains on an aligned pair: first the union against the first grid,
/// then, only when that fails, against the second. Both flags are written.
void containsLayers(const Layer& first, const Layer& second, bool& oneContainsOther, bool& secondContainsFirst) {
    const std::uint32_t rows = first.frameRows(), cols = first.frameCols();
    const bool firstHoldsSecond = holdsWithinOneCell(first, second, rows, cols);
    secondContainsFirst = !firstHoldsSecond && holdsWithinOneCell(second, first, rows, cols);
    oneContainsOther = firstHoldsSecond || secondContainsFirst;
}

/// contains step by step on aligned copies: the union of the two by flat
/// index (cells past the second copy's array read as empty), then isSame of
/// the union with each copy, which aligns them once more. The candidate is
/// the second grid, mirrored as the flags say.
ErrorStatus containsByCopies(const Cellmap& first, const Cellmap& second, bool reverseRows, bool reverseEachRow,
                             bool& oneContainsOther, bool& secondContainsFirst) {
    auto a = std::make_shared<Cellmap>(first);
    auto b = std::make_shared<Cellmap>(second);
    if (reverseRows) b->mirror(true);
    if (reverseEachRow) b->mirror(false);
    centreOn(*a, *b);
    const std::optional<support::Extent> extent = support::commonExtent(*a, *b);
    if (!extent) return ErrorStatus::Failure;
    support::padToExtent(*a, *extent);
    support::padToExtent(*b, *extent);
    auto both = std::make_shared<Cellmap>(*a);
    const std::size_t n = std::min(both->numCells(), b->numCells());
    Cell* to = cellsOf(*both);
    const Cell* from = cellsOf(*b);
    for (std::size_t k = 0; k < n; ++k) to[k] |= from[k];
    bool same = false;
    if (CellmapUtils::isSame(both, a, same, true) == ErrorStatus::Success && same) {
        oneContainsOther = true;
        return ErrorStatus::Success;
    }
    const ErrorStatus status = CellmapUtils::isSame(both, b, same, true);
    if (status == ErrorStatus::Success && same) oneContainsOther = secondContainsFirst = true;
    return status;
}

/// contains of first and second (mirrored as the flags say) on their aligned
/// frames: in place where that gives what the copies give, else on copies.
ErrorStatus containsPair(const Cellmap& first, const Cellmap& second, const AlignedFrames& frames, bool reverseRows,
                         bool reverseEachRow, bool& oneContainsOther, bool& secondContainsFirst) {
    if (!realignsToItself(frames))
        return containsByCopies(first, second, reverseRows, reverseEachRow, oneContainsOther, secondContainsFirst);
    containsLayers(Layer(first, frames.first), Layer(second, frames.second, reverseRows, reverseEachRow),
                   oneContainsOther, secondContainsFirst);
    return ErrorStatus::Success;
}

// Count differences of the fungibility size test, on the true values so
// that no count wraps.
bool closeInSize(std::uint32_t a, std::uint32_t b) noexcept {
    const std::int64_t d = static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
    return d <= 5 && d >= -5;
}

}  // namespace

ErrorStatus CellmapUtils::makeCenterSame(const CellmapPtr& reference, CellmapPtr& moved) {
    if (!usable(reference) || !usable(moved)) return ErrorStatus::Failure;
    centreOn(*reference, *moved);
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::makeOriginSame(CellmapPtr& first, CellmapPtr& second) {
    if (!alignable(first) || !alignable(second)) return ErrorStatus::Failure;
    const std::optional<support::Extent> extent = support::commonExtent(*first, *second);
    if (!extent) return ErrorStatus::Failure;
    // Padding happens on copies that replace the grids only once every side
    // has been padded, so an allocation failure leaves both as they were.
    Cellmap a(*first);
    support::padToExtent(a, *extent);
    if (first.get() == second.get()) {
        // One grid passed twice is padded twice, as two calls would.
        support::padToExtent(a, *extent);
        *first = std::move(a);
        return ErrorStatus::Success;
    }
    Cellmap b(*second);
    support::padToExtent(b, *extent);
    const bool agree = support::columnsAndRowsAgree(a, b);
    *first = std::move(a);
    *second = std::move(b);
    return agree ? ErrorStatus::Success : ErrorStatus::Failure;
}

ErrorStatus CellmapUtils::isSame(const CellmapPtr& first, const CellmapPtr& second, CellmapPtr& difference,
                                 bool& same, bool stopAtFirstDifference) {
    same = false;
    if (!alignable(first) || !alignable(second)) return ErrorStatus::Failure;
    const std::optional<AlignedFrames> frames = alignedFrames(*first, *second);
    if (!frames) return ErrorStatus::Failure;
    auto marks = std::make_shared<Cellmap>(frames->first.blank());
    const bool result = sameWithinOneCell(Layer(*first, frames->first), Layer(*second, frames->second),
                                          usable(*marks) ? cellsOf(*marks) : nullptr, stopAtFirstDifference);
    difference = std::move(marks);
    same = result;
    return ErrorStatus::Success;
}

// Without a difference grid nobody sees the marks, so the first difference
// settles the answer whatever stopAtFirstDifference says.
ErrorStatus CellmapUtils::isSame(const CellmapPtr& first, const CellmapPtr& second, bool& same,
                                 bool /*stopAtFirstDifference*/) {
    same = false;
    if (!alignable(first) || !alignable(second)) return ErrorStatus::Failure;
    const std::optional<AlignedFrames> frames = alignedFrames(*first, *second);
    if (!frames) return ErrorStatus::Failure;
    same = sameWithinOneCell(Layer(*first, frames->first), Layer(*second, frames->second), nullptr, true);
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::contains(const CellmapPtr& first, const CellmapPtr& second, bool& oneContainsOther,
                                   bool& secondContainsFirst) {
    oneContainsOther = false;
    secondContainsFirst = false;
    if (!alignable(first) || !alignable(second)) return ErrorStatus::Failure;
    const std::optional<AlignedFrames> frames = alignedFrames(*first, *second);
    if (!frames) return ErrorStatus::Failure;
    return containsPair(*first, *second, *frames, false, false, oneContainsOther, secondContainsFirst);
}

ErrorStatus CellmapUtils::isFungible(const CellmapPtr& first, const CellmapPtr& second, bool& fungible,
                                     bool& secondContainsFirst) {
    fungible = false;
    secondContainsFirst = false;
    if (!alignable(first) || !alignable(second)) return ErrorStatus::Failure;
    const Cellmap& a = *first;
    const Cellmap& b = *second;
    if (!closeInSize(a.rows(), b.rows()) || !closeInSize(a.cols(), b.cols())) return ErrorStatus::Success;

    // Mirroring keeps the geometry, so every candidate lies where the second
    // grid does and one alignment serves all four trials (a pair that cannot
    // be aligned fails them all alike). The candidates are the second grid's
    // cells read in mirrored order rather than mirrored copies. Trial order:
    // as it is, rows reversed, each row reversed, both (a half turn).
    const std::optional<AlignedFrames> frames = alignedFrames(a, b);
    if (!frames) return ErrorStatus::Failure;
    const struct {
        bool reverseRows, reverseEachRow;
    } trials[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    ErrorStatus status = ErrorStatus::Success;
    for (const auto& trial : trials) {
        bool found = false;
        secondContainsFirst = false;
        status = containsPair(a, b, *frames, trial.reverseRows, trial.reverseEachRow, found, secondContainsFirst);
        if (status == ErrorStatus::Success && found) {
            fungible = true;
            return status;
        }
    }
    secondContainsFirst = false;
    return status;
}

ErrorStatus CellmapUtils::isOverlapping(CellmapPtr& first, CellmapPtr& second, bool& overlapping) {
    if (!usable(first) || !usable(second)) return ErrorStatus::Failure;
    const Cellmap& a = *first;
    const Cellmap& b = *second;
    if (!support::columnsAndRowsAgree(a, b)) return ErrorStatus::Failure;
    const Cell* pa = cellsOf(a);
    const Cell* pb = cellsOf(b);
    const std::size_t n = static_cast<std::size_t>(a.rows()) * a.cols();
    for (std::size_t k = 0; k < n; ++k) {
        if (pa[k].any() && pb[k].any()) {
            overlapping = true;
            return ErrorStatus::Success;
        }
    }
    overlapping = false;
    return ErrorStatus::Success;
}

}  // namespace ZEL
