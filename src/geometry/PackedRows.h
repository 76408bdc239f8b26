// Rows of one bit per cell, 64 cells a word, as the occupancy and the part
// masks keep them: packing by layer mask, runs and ranges (reading at any
// bit offset is the core rule).
#pragma once

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zel/Cell.h>
#include <zel/Cellmap.h>

#include "core/GridAccess.h"
#include "core/PackedRows.h"

namespace ZEL::geometry {

using core::kWordBits;
using core::wordAt;
using core::wordsFor;

inline int popcount(std::uint64_t x) noexcept { return __builtin_popcountll(x); }
inline int lowestBit(std::uint64_t x) noexcept { return __builtin_ctzll(x); }
inline int highestBit(std::uint64_t x) noexcept { return 63 - __builtin_clzll(x); }

/// Bits of one row of cells: bit c set when (cell c & mask) is non-zero;
/// the bits past the last column stay 0. (core::packRow tests the whole
/// cell; occupancy and part masks select layers.)
inline void packRow(const Cell* cells, std::uint64_t cols, std::uint64_t mask, std::uint64_t* out) noexcept {
    for (std::uint64_t w = 0; w * kWordBits < cols; ++w) {
        const std::uint64_t end = std::min<std::uint64_t>(kWordBits, cols - w * kWordBits);
        const Cell* const base = cells + w * kWordBits;
        std::uint64_t word = 0;
        for (std::uint64_t k = 0; k < end; ++k) word |= std::uint64_t{(base[k].val() & mask) != 0} << k;
        out[w] = word;
    }
}

/// Packs every row of a usable grid into `out` (rows x words words, words =
/// wordsFor(cols)), selecting the layers of `mask`. False, `out` untouched,
/// for a grid the core usability test refuses (no cells, or an array that
/// does not hold rows x cols cells): such a grid packs to 0 x 0.
inline bool packGrid(const Cellmap& grid, std::uint64_t mask, std::vector<std::uint64_t>& out) {
    if (!core::usable(grid)) return false;
    const std::uint64_t rows = grid.rows(), cols = grid.cols(), words = wordsFor(cols);
    out.assign(static_cast<std::size_t>(rows * words), 0);
    const Cell* const cells = core::cellsOf(grid);
    for (std::uint64_t r = 0; r < rows; ++r) packRow(cells + r * cols, cols, mask, out.data() + r * words);
    return true;
}

/// Bit (row, col) of packed rows of `words` words; false outside rows x cols.
inline bool testBit(const std::vector<std::uint64_t>& bits, std::uint64_t words, std::uint64_t rows,
                    std::uint64_t cols, std::uint64_t row, std::uint64_t col) noexcept {
    if (row >= rows || col >= cols) return false;
    return (bits[static_cast<std::size_t>(row * words + col / kWordBits)] >> (col % kWordBits)) & 1u;
}

/// Number of set bits.
inline std::uint64_t countBits(const std::vector<std::uint64_t>& bits) noexcept {
    std::uint64_t n = 0;
    for (std::uint64_t w : bits) n += static_cast<std::uint64_t>(popcount(w));
    return n;
}

/// Bits k of a word at `from` that fall on columns below `cols`.
inline std::uint64_t insideMask(std::uint64_t from, std::uint64_t cols) noexcept {
    if (from >= cols) return 0;
    const std::uint64_t room = cols - from;
    return room >= kWordBits ? ~std::uint64_t{0} : (std::uint64_t{1} << room) - 1;
}

/// ORs (set) or clears (!set) the 64 bits `bits` into a row at bit `from`;
/// words at or past `words` are not touched.
inline void putWordAt(std::uint64_t* row, std::uint64_t words, std::uint64_t from, std::uint64_t bits,
                      bool set) noexcept {
    const std::uint64_t q = from / kWordBits;
    const unsigned b = static_cast<unsigned>(from % kWordBits);
    const std::uint64_t lo = bits << b;
    const std::uint64_t hi = b == 0 ? 0 : bits >> (kWordBits - b);
    if (q < words) row[q] = set ? row[q] | lo : row[q] & ~lo;
    if (hi != 0 && q + 1 < words) row[q + 1] = set ? row[q + 1] | hi : row[q + 1] & ~hi;
}

/// Sets bits first .. last (inclusive) of a row.
inline void setRange(std::uint64_t* row, std::uint64_t first, std::uint64_t last) noexcept {
    const std::uint64_t w0 = first / kWordBits, w1 = last / kWordBits;
    const std::uint64_t head = ~std::uint64_t{0} << (first % kWordBits);
    const std::uint64_t tail = ~std::uint64_t{0} >> (kWordBits - 1 - last % kWordBits);
    if (w0 == w1) {
        row[w0] |= head & tail;
        return;
    }
    row[w0] |= head;
    for (std::uint64_t w = w0 + 1; w < w1; ++w) row[w] = ~std::uint64_t{0};
    row[w1] |= tail;
}

/// A run of set bits of a row: its first column and its length.
struct BitRun {
    std::uint64_t start;
    std::uint64_t length;
};

/// Appends the maximal runs of set bits of a row of `words` words, left to right.
inline void appendRuns(const std::uint64_t* row, std::uint64_t words, std::vector<BitRun>& out) {
    std::uint64_t start = 0;
    bool open = false;
    for (std::uint64_t w = 0; w < words; ++w) {
        std::uint64_t x = row[w];
        std::uint64_t pos = 0;  // bits of this word already consumed
        while (pos < kWordBits) {
            const std::uint64_t rest = pos == 0 ? x : x >> pos;
            if (!open) {
                if (rest == 0) break;
                pos += static_cast<std::uint64_t>(lowestBit(rest));
                start = w * kWordBits + pos;
                open = true;
            } else {
                const std::uint64_t gaps = ~rest & (pos == 0 ? ~std::uint64_t{0} : ~std::uint64_t{0} >> pos);
                if (gaps == 0) break;  // run goes on into the next word
                pos += static_cast<std::uint64_t>(lowestBit(gaps));
                out.push_back({start, w * kWordBits + pos - start});
                open = false;
            }
        }
    }
    if (open) out.push_back({start, words * kWordBits - start});
}

}  // namespace ZEL::geometry
