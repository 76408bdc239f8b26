// Mirror-symmetry tests of one grid across its horizontal and vertical middle
// lines, with a one-cell tolerance and the rasteriser's top byte ignored.
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "analysis/CompareSupport.h"

namespace ZEL {

namespace {

using analysis::compare::cells;
using analysis::compare::usable;

// Bits 56 to 63 may hold the rasteriser's point counter; they say nothing
// about the shape.
constexpr std::uint64_t kShapeBits = 0x00FFFFFFFFFFFFFFull;

enum class Axis { Horizontal, Vertical };

/// Whether value matches a cell of the 3 x 3 block around (r, c) clipped to
/// the grid: the cells getAdjecentCells(r, c, 1) lists, looked up in place.
bool matchesNear(const Cell* grid, std::uint32_t rows, std::uint32_t cols, std::uint32_t r, std::uint32_t c,
                 std::uint64_t value) noexcept {
    const std::uint32_t r0 = r == 0 ? 0 : r - 1, r1 = std::min(r + 1, rows - 1);
    const std::uint32_t c0 = c == 0 ? 0 : c - 1, c1 = std::min(c + 1, cols - 1);
    for (std::uint32_t i = r0; i <= r1; ++i) {
        const Cell* row = grid + static_cast<std::size_t>(i) * cols;
        for (std::uint32_t j = c0; j <= c1; ++j)
            if (((row[j].val() ^ value) & kShapeBits) == 0) return true;
    }
    return false;
}

/// Compares every cell of the first half (rows across the horizontal line,
/// columns across the vertical one) with the block around its mirror
/// position. Failed pairs get the axis bit in `marks` (laid out like the
/// grid) when given. With `stop` the scan runs column by column and ends at
/// the first failure, so that failure is the first in that order; without
/// it every failure is marked and the order does not matter, so the scan
/// follows the array row by row.
bool mirrored(const Cellmap& g, Axis axis, Cell* marks, bool stop) noexcept {
    const std::uint32_t rows = g.rows(), cols = g.cols();
    const Cell* p = cells(g);
    const bool horizontal = axis == Axis::Horizontal;
    const Cell mark(horizontal ? 1u : 2u);
    const std::uint32_t halfRows = horizontal ? rows / 2 : rows;
    const std::uint32_t halfCols = horizontal ? cols : cols / 2;
    bool symmetric = true;
    // Returns whether the scan goes on.
    auto check = [&](std::uint32_t r, std::uint32_t c) {
        const std::uint32_t mr = horizontal ? rows - 1 - r : r;
        const std::uint32_t mc = horizontal ? c : cols - 1 - c;
        const std::size_t k = static_cast<std::size_t>(r) * cols + c;
        if (matchesNear(p, rows, cols, mr, mc, p[k].val())) return true;
        symmetric = false;
        if (marks != nullptr) {
            marks[k] |= mark;
            marks[static_cast<std::size_t>(mr) * cols + mc] |= mark;
        }
        return !stop;
    };
    if (stop) {
        for (std::uint32_t c = 0; c < halfCols; ++c)
            for (std::uint32_t r = 0; r < halfRows; ++r)
                if (!check(r, c)) return false;
    } else {
        for (std::uint32_t r = 0; r < halfRows; ++r)
            for (std::uint32_t c = 0; c < halfCols; ++c) check(r, c);
    }
    return symmetric;
}

ErrorStatus mirroredWithMap(const CellmapPtr& grid, Axis axis, bool& symmetric, CellmapPtr& difference,
                            bool stopAtFirstDifference) {
    if (!usable(grid)) return ErrorStatus::Failure;
    auto marks = std::make_shared<Cellmap>(*grid, DoNotCopyCellValues, std::uint64_t{0});
    const bool result = mirrored(*grid, axis, cells(*marks), stopAtFirstDifference);
    difference = std::move(marks);
    symmetric = result;
    return ErrorStatus::Success;
}

}  // namespace

ErrorStatus CellmapUtils::isHZSymmetric(CellmapPtr grid, bool& symmetric, CellmapPtr& difference,
                                        bool stopAtFirstDifference) {
    return mirroredWithMap(grid, Axis::Horizontal, symmetric, difference, stopAtFirstDifference);
}

ErrorStatus CellmapUtils::isVLSymmetric(CellmapPtr grid, bool& symmetric, CellmapPtr& difference,
                                        bool stopAtFirstDifference) {
    return mirroredWithMap(grid, Axis::Vertical, symmetric, difference, stopAtFirstDifference);
}

// The two answers do not depend on stopAtFirstDifference and their maps are
// never handed out, so both scans run without maps and end at the first
// failure.
ErrorStatus CellmapUtils::isSymmetric(CellmapPtr grid, unsigned char& symmetry, CellmapPtr& difference,
                                      bool /*stopAtFirstDifference*/) {
    if (!usable(grid)) return ErrorStatus::Failure;
    auto blank = std::make_shared<Cellmap>(*grid, DoNotCopyCellValues, std::uint64_t{0});
    unsigned char code = 0;
    if (mirrored(*grid, Axis::Horizontal, nullptr, true)) code |= 1u;
    if (mirrored(*grid, Axis::Vertical, nullptr, true)) code |= 2u;
    difference = std::move(blank);
    symmetry = code;
    return ErrorStatus::Success;
}

}  // namespace ZEL
