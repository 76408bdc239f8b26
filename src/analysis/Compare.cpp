// Aligning two grids on a common centre or extent, and the tolerant shape
// comparisons built on it: isSame, contains, isFungible, isOverlapping.
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/CompareSupport.h"

namespace ZEL {

namespace {

namespace support = analysis::compare;
using support::alignable;
using support::cells;
using support::usable;

constexpr std::uint64_t kDifferenceMark = std::uint64_t{1} << 63;

/// Read-only window on a grid's cells. A grid that is not usable is seen as
/// 0 x 0, so no scan can leave its array.
struct View {
    const Cell* cells;
    std::uint32_t rows;
    std::uint32_t cols;
};

View view(const Cellmap& g) noexcept {
    if (!usable(g)) return {nullptr, 0, 0};
    return {cells(g), g.rows(), g.cols()};
}

// Offsets wrap in 32 bits (computed unsigned) instead of overflowing.
std::int32_t centredOffset(std::int32_t referenceOffset, std::uint32_t referenceCount, std::uint32_t movedCount) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(referenceOffset) + referenceCount / 2 -
                                     movedCount / 2);
}

void centreOn(const Cellmap& reference, Cellmap& moved) noexcept {
    const std::int32_t x = centredOffset(reference.minXLoc(), reference.cols(), moved.cols());
    const std::int32_t y = centredOffset(reference.minYLoc(), reference.rows(), moved.rows());
    moved.minXLoc(x);
    moved.minYLoc(y);
}

using AlignedPair = std::pair<Cellmap, Cellmap>;

/// The aligned pair of the comparisons: private copies of two alignable
/// grids centred on each other, then padded to their common extent; nothing
/// when centring pushed that extent beyond the finite range. The second copy
/// is taken by value so that callers holding a fresh copy (a mirrored
/// candidate) hand it over instead of copying it again.
std::optional<AlignedPair> alignedPair(const Cellmap& first, Cellmap second) {
    centreOn(first, second);
    const std::optional<support::Extent> extent = support::commonExtent(first, second);
    if (!extent) return std::nullopt;
    Cellmap a(first);
    support::padToExtent(a, *extent);
    support::padToExtent(second, *extent);
    return AlignedPair(std::move(a), std::move(second));
}

/// Whether `second`, read as if extended with empty cells to span both
/// grids, holds a cell of occupancy `filled` in the 3 x 3 block around
/// (i, j). For grids of equal size these are exactly the cells that
/// getAdjecentCells(i, j, 1) lists on `second`; looking them up in place
/// spares a heap list per differing position.
bool blockHasOccupancy(const View& second, std::uint32_t rowSpan, std::uint32_t colSpan, std::uint32_t i,
                       std::uint32_t j, bool filled) noexcept {
    const std::uint32_t r0 = i == 0 ? 0 : i - 1, r1 = std::min(i + 1, rowSpan - 1);
    const std::uint32_t c0 = j == 0 ? 0 : j - 1, c1 = std::min(j + 1, colSpan - 1);
    for (std::uint32_t r = r0; r <= r1; ++r) {
        for (std::uint32_t c = c0; c <= c1; ++c) {
            const bool occupied = r < second.rows && c < second.cols &&
                                  second.cells[static_cast<std::size_t>(r) * second.cols + c].any();
            if (occupied == filled) return true;
        }
    }
    return false;
}

/// The tolerant comparison of isSame on an aligned pair: every cell of
/// `first` needs a cell of the same occupancy in `second`'s 3 x 3 block at
/// the same position. Positions outside `second` read as empty. Failed
/// positions get the difference mark in `marks` (laid out like `first`)
/// when given; the scan ends at the first one when `stop` is set.
bool sameWithinOneCell(const View& first, const View& second, Cell* marks, bool stop) noexcept {
    const std::uint32_t rowSpan = std::max(first.rows, second.rows);
    const std::uint32_t colSpan = std::max(first.cols, second.cols);
    bool same = true;
    for (std::uint32_t i = 0; i < first.rows; ++i) {
        const Cell* rowA = first.cells + static_cast<std::size_t>(i) * first.cols;
        const Cell* rowB = i < second.rows ? second.cells + static_cast<std::size_t>(i) * second.cols : nullptr;
        for (std::uint32_t j = 0; j < first.cols; ++j) {
            const bool filled = rowA[j].any();
            const bool other = rowB != nullptr && j < second.cols && rowB[j].any();
            if (filled == other || blockHasOccupancy(second, rowSpan, colSpan, i, j, filled)) continue;
            same = false;
            if (marks != nullptr) marks[static_cast<std::size_t>(i) * first.cols + j] |= Cell(kDifferenceMark);
            if (stop) return false;
        }
    }
    return same;
}

/// contains on an alignable first grid and a private copy of the second.
/// Both flags are written here (false first); Failure when the pair cannot
/// be aligned.
ErrorStatus containsCopy(const Cellmap& first, Cellmap second, bool& oneContainsOther, bool& secondContainsFirst) {
    oneContainsOther = false;
    secondContainsFirst = false;
    const std::optional<AlignedPair> pair = alignedPair(first, std::move(second));
    if (!pair) return ErrorStatus::Failure;
    const View va = view(pair->first), vb = view(pair->second);
    // The union of the two shapes, position by position over a's extent.
    std::vector<Cell> both(pair->first.cellBegin(), pair->first.cellEnd());
    const std::uint32_t rows = std::min(va.rows, vb.rows), cols = std::min(va.cols, vb.cols);
    for (std::uint32_t i = 0; i < rows; ++i)
        for (std::uint32_t j = 0; j < cols; ++j)
            both[static_cast<std::size_t>(i) * va.cols + j] |= vb.cells[static_cast<std::size_t>(i) * vb.cols + j];
    const View vu{both.data(), va.rows, va.cols};
    // The union already lies in a's geometry and a and b are aligned, so the
    // two comparisons run on them directly rather than on re-aligned copies.
    if (sameWithinOneCell(vu, va, nullptr, true)) {
        oneContainsOther = true;
        return ErrorStatus::Success;
    }
    if (sameWithinOneCell(vu, vb, nullptr, true)) {
        oneContainsOther = true;
        secondContainsFirst = true;
    }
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
    const std::optional<AlignedPair> pair = alignedPair(*first, Cellmap(*second));
    if (!pair) return ErrorStatus::Failure;
    const auto& [a, b] = *pair;
    auto marks = std::make_shared<Cellmap>(a, DoNotCopyCellValues, std::uint64_t{0});
    const bool result = sameWithinOneCell(view(a), view(b), usable(*marks) ? cells(*marks) : nullptr,
                                          stopAtFirstDifference);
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
    const std::optional<AlignedPair> pair = alignedPair(*first, Cellmap(*second));
    if (!pair) return ErrorStatus::Failure;
    same = sameWithinOneCell(view(pair->first), view(pair->second), nullptr, true);
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::contains(const CellmapPtr& first, const CellmapPtr& second, bool& oneContainsOther,
                                   bool& secondContainsFirst) {
    oneContainsOther = false;
    secondContainsFirst = false;
    if (!alignable(first) || !alignable(second)) return ErrorStatus::Failure;
    return containsCopy(*first, Cellmap(*second), oneContainsOther, secondContainsFirst);
}

ErrorStatus CellmapUtils::isFungible(const CellmapPtr& first, const CellmapPtr& second, bool& fungible,
                                     bool& secondContainsFirst) {
    fungible = false;
    secondContainsFirst = false;
    if (!alignable(first) || !alignable(second)) return ErrorStatus::Failure;
    const Cellmap& a = *first;
    const Cellmap& b = *second;
    if (!closeInSize(a.rows(), b.rows()) || !closeInSize(a.cols(), b.cols())) return ErrorStatus::Success;

    // The candidates in trial order: as it is, rows reversed, each row
    // reversed, both (a half turn). Each trial gets a fresh copy, which
    // containsCopy takes over as its private second grid. Mirroring keeps the
    // geometry, so a pair that cannot be aligned fails every trial alike.
    bool found = false;
    ErrorStatus status = containsCopy(a, Cellmap(b), found, secondContainsFirst);
    for (int trial = 1; trial <= 3 && !found && status == ErrorStatus::Success; ++trial) {
        Cellmap candidate(b);
        if (trial == 1) {
            candidate.mirror(true);
        } else {
            candidate.mirror(false);
            if (trial == 3) candidate.mirror(true);
        }
        status = containsCopy(a, std::move(candidate), found, secondContainsFirst);
    }
    fungible = found;
    return status;
}

ErrorStatus CellmapUtils::isOverlapping(CellmapPtr& first, CellmapPtr& second, bool& overlapping) {
    if (!usable(first) || !usable(second)) return ErrorStatus::Failure;
    const Cellmap& a = *first;
    const Cellmap& b = *second;
    if (!support::columnsAndRowsAgree(a, b)) return ErrorStatus::Failure;
    const Cell* pa = cells(a);
    const Cell* pb = cells(b);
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
