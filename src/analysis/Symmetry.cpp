// Mirror-symmetry tests of one grid across its horizontal and vertical middle
// lines, with a one-cell tolerance and the rasteriser's top byte ignored.
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "analysis/CompareSupport.h"
#include "core/Marks.h"

namespace ZEL {

namespace {

using analysis::compare::cellsOf;
using analysis::compare::usable;

// Bits 56 to 63 may hold the rasteriser's point counter; they say nothing
// about the shape.
using core::kShapeBits;

enum class Axis { Horizontal, Vertical };

/// Whether value matches a cell of the 3 x 3 block around (r, c) clipped to
/// the grid: the cells getAdjecentCells(r, c, 1) lists, looked up in place.
/// Only whether one matches counts, so (r, c) itself, the usual match of a
/// symmetric shape, is tried first.
bool matchesNear(const Cell* grid, std::uint32_t rows, std::uint32_t cols, std::uint32_t r, std::uint32_t c,
                 std::uint64_t value) noexcept {
    auto matches = [value](const Cell& cell) { return ((cell.val() ^ value) & kShapeBits) == 0; };
    if (matches(grid[static_cast<std::size_t>(r) * cols + c])) return true;
    const std::uint32_t r0 = r == 0 ? 0 : r - 1, r1 = std::min(r + 1, rows - 1);
    const std::uint32_t c0 = c == 0 ? 0 : c - 1, c1 = std::min(c + 1, cols - 1);
    for (std::uint32_t i = r0; i <= r1; ++i) {
        const Cell* row = grid + static_cast<std::size_t>(i) * cols;
        for (std::uint32_t j = c0; j <= c1; ++j)
            if (matches(row[j])) return true;
    }
    return false;
}

/// Compares every cell of the first half (rows across the horizontal line,
/// columns across the vertical one) with the block around its mirror
/// position. Failed pairs get the axis bit in `marks` (laid out like the
/// grid) when given. Without `stop` every failure is marked. With it the
/// scan ends at the first failure in column-by-column order (columns
/// ascending, rows ascending within a column), the only pair marked. The
/// scan still follows the array row by row, since a column walk strides a
/// whole row per step: rows come in ascending order, so the first failure
/// found in a row settles the best column so far, and later rows need only
/// be looked at left of it.
bool mirrored(const Cellmap& g, Axis axis, Cell* marks, bool stop) noexcept {
    const std::uint32_t rows = g.rows(), cols = g.cols();
    const Cell* p = cellsOf(g);
    const bool horizontal = axis == Axis::Horizontal;
    const Cell mark(horizontal ? core::kHorizontalSymmetryMark : core::kVerticalSymmetryMark);
    const std::uint32_t halfRows = horizontal ? rows / 2 : rows;
    const std::uint32_t halfCols = horizontal ? cols : cols / 2;
    auto matches = [&](std::uint32_t r, std::uint32_t c) {
        const std::uint32_t mr = horizontal ? rows - 1 - r : r;
        const std::uint32_t mc = horizontal ? c : cols - 1 - c;
        return matchesNear(p, rows, cols, mr, mc, p[static_cast<std::size_t>(r) * cols + c].val());
    };
    auto markPair = [&](std::uint32_t r, std::uint32_t c) {
        if (marks == nullptr) return;
        const std::uint32_t mr = horizontal ? rows - 1 - r : r;
        const std::uint32_t mc = horizontal ? c : cols - 1 - c;
        marks[static_cast<std::size_t>(r) * cols + c] |= mark;
        marks[static_cast<std::size_t>(mr) * cols + mc] |= mark;
    };
    if (!stop) {
        bool symmetric = true;
        for (std::uint32_t r = 0; r < halfRows; ++r)
            for (std::uint32_t c = 0; c < halfCols; ++c)
                if (!matches(r, c)) {
                    symmetric = false;
                    markPair(r, c);
                }
        return symmetric;
    }
    std::uint32_t limit = halfCols;  // failures at or right of it come later
    std::uint32_t firstRow = 0;
    for (std::uint32_t r = 0; r < halfRows && limit > 0; ++r)
        for (std::uint32_t c = 0; c < limit; ++c)
            if (!matches(r, c)) {
                // Without marks any failure gives the answer.
                if (marks == nullptr) return false;
                firstRow = r;
                limit = c;
                break;
            }
    if (limit == halfCols) return true;
    markPair(firstRow, limit);
    return false;
}

ErrorStatus mirroredWithMap(const CellmapPtr& grid, Axis axis, bool& symmetric, CellmapPtr& difference,
                            bool stopAtFirstDifference) {
    if (!usable(grid)) return ErrorStatus::Failure;
    auto marks = std::make_shared<Cellmap>(*grid, DoNotCopyCellValues, std::uint64_t{0});
    const bool result = mirrored(*grid, axis, cellsOf(*marks), stopAtFirstDifference);
    difference = std::move(marks);
    symmetric = result;
    return ErrorStatus::Success;
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the handle by value is the interface
ErrorStatus CellmapUtils::isHZSymmetric(CellmapPtr grid, bool& symmetric, CellmapPtr& difference,
                                        bool stopAtFirstDifference) {
    return mirroredWithMap(grid, Axis::Horizontal, symmetric, difference, stopAtFirstDifference);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the handle by value is the interface
ErrorStatus CellmapUtils::isVLSymmetric(CellmapPtr grid, bool& symmetric, CellmapPtr& difference,
                                        bool stopAtFirstDifference) {
    return mirroredWithMap(grid, Axis::Vertical, symmetric, difference, stopAtFirstDifference);
}

// The two answers do not depend on stopAtFirstDifference and their maps are
// never handed out, so both scans run without maps and end at the first
// failure.
// NOLINTNEXTLINE(performance-unnecessary-value-param): the handle by value is the interface
ErrorStatus CellmapUtils::isSymmetric(CellmapPtr grid, unsigned char& symmetry, CellmapPtr& difference,
                                      bool /*stopAtFirstDifference*/) {
    if (!usable(grid)) return ErrorStatus::Failure;
    auto blank = std::make_shared<Cellmap>(*grid, DoNotCopyCellValues, std::uint64_t{0});
    unsigned char code = 0;
    if (mirrored(*grid, Axis::Horizontal, nullptr, true)) code |= core::kHorizontalSymmetryMark;
    if (mirrored(*grid, Axis::Vertical, nullptr, true)) code |= core::kVerticalSymmetryMark;
    difference = std::move(blank);
    symmetry = code;
    return ErrorStatus::Success;
}

}  // namespace ZEL
