// Rows of one bit per cell for the fit map: the empty cells of a grid packed
// 64 to a word, and sliding-window ANDs along such rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <zel/Cell.h>

#include "core/PackedRows.h"

namespace ZEL::placement {

using core::kWordBits;
using core::wordsFor;
using core::wordAt;

/// The empty cells of a rows x cols grid, one row of `words` words after the
/// other: bit c % 64 of word c / 64 is set when cell c of the row is empty.
/// The bits past the last column are 0. Rows are packed on request, in
/// order, so a caller can interleave reading the grid with its own writes.
class EmptyBits {
public:
    EmptyBits(const Cell* cells, std::size_t rows, std::size_t cols)
        : m_cells(cells), m_rows(rows), m_cols(cols), m_words(wordsFor(cols)), m_bits(rows * m_words) {}

    /// Packs every row up to `last` (at most the last row) not packed yet.
    void packThrough(std::uint64_t last) noexcept {
        for (; m_packed < m_rows && m_packed <= last; ++m_packed)
            core::packRow<true>(m_cells + m_packed * m_cols, m_cols, m_bits.data() + m_packed * m_words);
    }

    std::size_t words() const noexcept { return m_words; }
    /// Row r, which must have been packed.
    const std::uint64_t* row(std::size_t r) const noexcept { return m_bits.data() + r * m_words; }

private:
    const Cell* m_cells;
    std::size_t m_rows;
    std::size_t m_cols;
    std::size_t m_words;
    std::vector<std::uint64_t> m_bits;
    std::size_t m_packed = 0;
};

/// out(c) = x(c + shift) for the `words` words of a row; bits taken from past
/// the row are 0. out and x must not overlap.
inline void shiftedInto(const std::uint64_t* x, std::uint64_t* out, std::size_t words, std::uint64_t shift) noexcept {
    for (std::size_t i = 0; i < words; ++i) out[i] = wordAt(x, words, i * kWordBits + shift);
}

/// x(c) = x(c) & x(c + shift) in place. Ascending words read only words not
/// yet rewritten, since the shift never points backwards.
inline void andShifted(std::uint64_t* x, std::size_t words, std::uint64_t shift) noexcept {
    for (std::size_t i = 0; i < words; ++i) x[i] &= wordAt(x, words, i * kWordBits + shift);
}

/// x(c) = x(c) & x(c + 1) & ... & x(c + width - 1), bits past the row being 0,
/// for width >= 1: windows of a power of two p double from 1 in place, then two
/// windows of p (p >= width / 2) that overlap cover the whole width. So a row
/// costs 1 + log2(width) passes for any width.
inline void windowAnd(std::uint64_t* x, std::size_t words, std::uint64_t width) noexcept {
    std::uint64_t p = 1;
    for (; 2 * p <= width; p *= 2) andShifted(x, words, p);
    if (width > p) andShifted(x, words, width - p);
}

}  // namespace ZEL::placement
