// Work on raw row-major cell arrays shared by the transforms: growing and
// shrinking by whole lines, the frame fields a cut leaves, cache-blocked
// transposition, checked sizes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include <zel/Cell.h>

namespace ZEL::transform {

/// Lines added or removed on each side of a grid, in side-table order.
struct Lines {
    std::uint64_t top = 0;
    std::uint64_t bottom = 0;
    std::uint64_t left = 0;
    std::uint64_t right = 0;
};

/// rows x cols as a cell count; std::length_error when either count or the
/// product does not fit in 32 bits. Called before any cell or field changes.
inline std::size_t checkedCells(std::uint64_t rows, std::uint64_t cols) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    if (rows > kMax || cols > kMax || (rows != 0 && cols > kMax / rows))
        throw std::length_error("Cellmap: rows x cols does not fit in 32 bits");
    return static_cast<std::size_t>(rows * cols);
}

/// Lattice offset moved by delta lines. Offsets wrap in 32 bits like the
/// core's lattice sums instead of overflowing a signed int.
inline std::int32_t shiftLoc(std::int32_t loc, std::int64_t delta) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(loc) + static_cast<std::uint32_t>(delta));
}

/// Truncation toward zero into 32 bits that is defined for every double:
/// NaN gives 0, values beyond the range saturate.
inline std::int32_t truncInt32(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

/// The frame fields after removing cut lines one side after the other, in
/// side-table order: lines before row 0 or column 0 move the offset and
/// origin inwards, and every removed line shortens its axis by one cell.
/// trim and rotate share it so that their doubles take the same steps.
inline void cutFrame(const Lines& cut, double value, std::int32_t& minXLoc, std::int32_t& minYLoc, double& xOrigin,
                     double& yOrigin, double& xLength, double& yLength) noexcept {
    if (cut.top != 0) {
        yLength -= static_cast<double>(cut.top) * value;
        minYLoc = shiftLoc(minYLoc, static_cast<std::int64_t>(cut.top));
        yOrigin += static_cast<double>(cut.top) * value;
    }
    if (cut.bottom != 0) yLength -= static_cast<double>(cut.bottom) * value;
    if (cut.left != 0) {
        xLength -= static_cast<double>(cut.left) * value;
        minXLoc = shiftLoc(minXLoc, static_cast<std::int64_t>(cut.left));
        xOrigin += static_cast<double>(cut.left) * value;
    }
    if (cut.right != 0) xLength -= static_cast<double>(cut.right) * value;
}

/// Surrounds the rows x cols array with lines of fill. Row-only growth is a
/// block move inside the array; growth by columns builds the new array once
/// at its final size. The caller has checked the final size; on bad_alloc
/// the array is unchanged.
inline void growLines(std::vector<Cell>& cells, std::size_t rows, std::size_t cols, const Lines& add, Cell fill) {
    const std::size_t newCols = cols + add.left + add.right;
    const std::size_t newRows = rows + add.top + add.bottom;
    if (add.left == 0 && add.right == 0) {
        cells.reserve(newRows * newCols);
        cells.insert(cells.begin(), add.top * cols, fill);
        cells.insert(cells.end(), add.bottom * cols, fill);
        return;
    }
    std::vector<Cell> out;
    out.reserve(newRows * newCols);
    out.insert(out.end(), add.top * newCols, fill);
    for (std::size_t r = 0; r < rows; ++r) {
        const auto row = cells.begin() + static_cast<std::ptrdiff_t>(r * cols);
        out.insert(out.end(), add.left, fill);
        out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(cols));
        out.insert(out.end(), add.right, fill);
    }
    out.insert(out.end(), add.bottom * newCols, fill);
    cells.swap(out);
}

/// Removes lines from the sides of the rows x cols array; every count must
/// lie within the grid (top + bottom <= rows, left + right <= cols). Row-only
/// removal is a block move; removal of columns builds the smaller array once,
/// which also gives back the memory of a large grid cut down.
inline void dropLines(std::vector<Cell>& cells, std::size_t rows, std::size_t cols, const Lines& cut) {
    const std::size_t keepRows = rows - cut.top - cut.bottom;
    if (cut.left == 0 && cut.right == 0) {
        cells.erase(cells.end() - static_cast<std::ptrdiff_t>(cut.bottom * cols), cells.end());
        cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(cut.top * cols));
        return;
    }
    const std::size_t keepCols = cols - cut.left - cut.right;
    std::vector<Cell> out;
    out.reserve(keepRows * keepCols);
    for (std::size_t r = cut.top; r < cut.top + keepRows; ++r) {
        const auto first = cells.begin() + static_cast<std::ptrdiff_t>(r * cols + cut.left);
        out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(keepCols));
    }
    cells.swap(out);
}

/// dst[c * rows + r] = src[r * cols + c] for the rows x cols array src. Walks
/// square tiles so that both the reads and the writes stay in cache; a plain
/// column walk over a large grid misses on every write.
inline void transposeCells(const Cell* src, std::size_t rows, std::size_t cols, Cell* dst) noexcept {
    constexpr std::size_t kTile = 32;  // two 8 KiB tiles fit in L1
    for (std::size_t r0 = 0; r0 < rows; r0 += kTile) {
        const std::size_t r1 = std::min(rows, r0 + kTile);
        for (std::size_t c0 = 0; c0 < cols; c0 += kTile) {
            const std::size_t c1 = std::min(cols, c0 + kTile);
            for (std::size_t r = r0; r < r1; ++r)
                for (std::size_t c = c0; c < c1; ++c) dst[c * rows + r] = src[r * cols + c];
        }
    }
}

}  // namespace ZEL::transform
