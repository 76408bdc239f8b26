// Work on raw row-major cell arrays shared by the transforms: growing and
// shrinking by whole lines, cache-blocked transposition.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include <zel/Cell.h>

#include "core/Frame.h"
#include "core/FreshCells.h"

namespace ZEL::transform {

using core::Lines;

/// The first filled cell of [first, last), or last. Blocks of 8 cells (a
/// cache line) are tested with one OR, and an empty block costs no branch
/// per cell.
inline const Cell* firstFilled(const Cell* first, const Cell* last) noexcept {
    constexpr std::ptrdiff_t kBlock = 8;
    for (; last - first >= kBlock; first += kBlock) {
        std::uint64_t any = 0;
        for (std::ptrdiff_t k = 0; k < kBlock; ++k) any |= first[k].val();
        if (any != 0) break;
    }
    while (first != last && first->none()) ++first;
    return first;
}

/// One past the last filled cell of [first, last), or first when every
/// cell is empty; the same blocks from the end.
inline const Cell* filledEnd(const Cell* first, const Cell* last) noexcept {
    constexpr std::ptrdiff_t kBlock = 8;
    for (; last - first >= kBlock; last -= kBlock) {
        std::uint64_t any = 0;
        for (std::ptrdiff_t k = 1; k <= kBlock; ++k) any |= last[-k].val();
        if (any != 0) break;
    }
    while (last != first && last[-1].none()) --last;
    return last;
}

/// Surrounds the rows x cols array with lines of fill. Row-only growth that
/// fits in the array's spare capacity shifts the cells once inside it; any
/// other growth builds the new array once at its final size, so that no
/// cell is moved twice (a reallocation followed by a shift). The caller has
/// checked the final size; on bad_alloc the array is unchanged.
inline void growLines(std::vector<Cell>& cells, std::size_t rows, std::size_t cols, const Lines& add, Cell fill) {
    const std::size_t newCols = cols + add.left + add.right;
    const std::size_t newRows = rows + add.top + add.bottom;
    const bool rowsOnly = add.left == 0 && add.right == 0;
    if (rowsOnly && cells.capacity() >= newRows * newCols) {
        cells.insert(cells.begin(), add.top * cols, fill);
        cells.insert(cells.end(), add.bottom * cols, fill);
        return;
    }
    std::vector<Cell> out = core::freshCells(newRows * newCols);
    core::appendFilled(out, add.top * newCols, fill);
    if (rowsOnly) {
        out.insert(out.end(), cells.begin(), cells.end());
    } else {
        for (std::size_t r = 0; r < rows; ++r) {
            const auto row = cells.begin() + static_cast<std::ptrdiff_t>(r * cols);
            out.insert(out.end(), add.left, fill);
            out.insert(out.end(), row, row + static_cast<std::ptrdiff_t>(cols));
            out.insert(out.end(), add.right, fill);
        }
    }
    core::appendFilled(out, add.bottom * newCols, fill);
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
    std::vector<Cell> out = core::freshCells(keepRows * keepCols);
    for (std::size_t r = cut.top; r < cut.top + keepRows; ++r) {
        const auto first = cells.begin() + static_cast<std::ptrdiff_t>(r * cols + cut.left);
        out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(keepCols));
    }
    cells.swap(out);
}

// Transposition works on 8 x 8 tiles: a tile row is one 64-byte cache line
// on either side, so every line is read or written whole while it is in
// cache. A walk by larger square tiles with a power-of-two grid side keeps
// all rows of a tile in one cache set (their stride is a multiple of 4 KiB),
// and the lines evict each other long before they are used up.
inline constexpr std::size_t kTileSide = 8;

// Source columns per strip of the transpose (see transposedCells): one tile
// wide for a source that stays in the last-level cache with its result (up
// to kCachedSourceBytes), four tiles for one read from memory.
inline constexpr std::size_t kWideStripCells = 4 * kTileSide;
inline constexpr std::size_t kCachedSourceBytes = std::size_t{16} << 20;

/// dst[c * dstStride + r] = src[r * srcStride + c] for the h x w tile at src.
inline void transposeTile(const Cell* src, std::size_t srcStride, Cell* dst, std::size_t dstStride, std::size_t h,
                          std::size_t w) noexcept {
    if (h != kTileSide || w != kTileSide) {
        for (std::size_t r = 0; r < h; ++r)
            for (std::size_t c = 0; c < w; ++c) dst[c * dstStride + r] = src[r * srcStride + c];
        return;
    }
    // Steps of 2 x 2 cells, which compilers turn into paired vector loads
    // and stores.
    for (std::size_t r = 0; r < kTileSide; r += 2) {
        const Cell* s0 = src + r * srcStride;
        const Cell* s1 = s0 + srcStride;
        for (std::size_t c = 0; c < kTileSide; c += 2) {
            Cell* d0 = dst + c * dstStride + r;
            Cell* d1 = d0 + dstStride;
            const Cell a0 = s0[c], a1 = s0[c + 1], b0 = s1[c], b1 = s1[c + 1];
            d0[0] = a0;
            d0[1] = b0;
            d1[0] = a1;
            d1[1] = b1;
        }
    }
}

/// The transpose of the rows x cols array src as a fresh array, each cell
/// written once: strips of source columns are transposed by 8 x 8 tiles
/// straight into the target rows they make, which are appended blank first
/// so that they are in cache when the tiles land. A source read from memory
/// goes in strips of 32 columns, four whole cache lines of each source row
/// (32 target rows, 1 MiB at 4096 rows): strips of 8 columns, one line per
/// row, ran 1.5x slower on 4096 x 4096 (memory serves a walk down a column
/// of single lines far below its rate for runs of lines). A source in cache
/// goes in strips of 8, which ran 1.6x faster than 32 on 1024 x 1024 (rows
/// 8 KiB apart: the lines of a wider strip compete for the same sets of the
/// first-level cache).
inline std::vector<Cell> transposedCells(const Cell* src, std::size_t rows, std::size_t cols) {
    std::vector<Cell> out = core::freshCells(rows * cols);
    const std::size_t stripCells = rows * cols * sizeof(Cell) <= kCachedSourceBytes ? kTileSide : kWideStripCells;
    for (std::size_t c0 = 0; c0 < cols; c0 += stripCells) {
        const std::size_t width = std::min(stripCells, cols - c0);
        const std::size_t at = out.size();
        core::appendFilled(out, width * rows, Cell{});
        Cell* const strip = out.data() + at;
        for (std::size_t r = 0; r < rows; r += kTileSide) {
            const std::size_t h = std::min(kTileSide, rows - r);
            for (std::size_t c = 0; c < width; c += kTileSide)
                transposeTile(src + r * cols + c0 + c, cols, strip + c * rows + r, rows, h,
                              std::min(kTileSide, width - c));
        }
    }
    return out;
}

/// Exchanges the h x w tile at a with the w x h tile at b, each transposed
/// (a[i][j] with b[j][i]); both have row stride n. With a == b (a diagonal
/// tile, h == w) it transposes the tile in place.
inline void exchangeTiles(Cell* a, Cell* b, std::size_t n, std::size_t h, std::size_t w) noexcept {
    if (a == b) {
        for (std::size_t i = 0; i < h; ++i)
            for (std::size_t j = i + 1; j < w; ++j) std::swap(a[i * n + j], a[j * n + i]);
        return;
    }
    if (h != kTileSide || w != kTileSide) {
        for (std::size_t i = 0; i < h; ++i)
            for (std::size_t j = 0; j < w; ++j) std::swap(a[i * n + j], b[j * n + i]);
        return;
    }
    for (std::size_t i = 0; i < kTileSide; i += 2) {
        for (std::size_t j = 0; j < kTileSide; j += 2) {
            Cell* a0 = a + i * n + j;
            Cell* a1 = a0 + n;
            Cell* b0 = b + j * n + i;
            Cell* b1 = b0 + n;
            const Cell x00 = a0[0], x01 = a0[1], x10 = a1[0], x11 = a1[1];
            const Cell y00 = b0[0], y01 = b0[1], y10 = b1[0], y11 = b1[1];
            a0[0] = y00;
            a0[1] = y10;
            a1[0] = y01;
            a1[1] = y11;
            b0[0] = x00;
            b0[1] = x10;
            b1[0] = x01;
            b1[1] = x11;
        }
    }
}

/// Transposes the n x n array in place: each tile above the diagonal trades
/// places with its mirror tile below it. Nothing is allocated, and every
/// cell is read and written once.
inline void transposeSquare(Cell* cells, std::size_t n) noexcept {
    for (std::size_t r = 0; r < n; r += kTileSide) {
        const std::size_t h = std::min(kTileSide, n - r);
        for (std::size_t c = r; c < n; c += kTileSide)
            exchangeTiles(cells + r * n + c, cells + c * n + r, n, h, std::min(kTileSide, n - c));
    }
}

}  // namespace ZEL::transform
