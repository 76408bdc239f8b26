// Rows of one bit per cell: which cells of a grid row are filled (or empty),
// packed 64 to a word, and reading such a row at any bit offset. The fit
// map, the labelling and the packed occupancy read grids this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include <zel/Cell.h>

namespace ZEL::core {

inline constexpr std::size_t kWordBits = 64;

inline constexpr std::size_t wordsFor(std::size_t bits) noexcept { return (bits + kWordBits - 1) / kWordBits; }

/// The 64 bits of a row of `words` words from bit index `from` on, as one
/// word; bits at or past the row's end are 0.
inline std::uint64_t wordAt(const std::uint64_t* row, std::size_t words, std::uint64_t from) noexcept {
    const std::uint64_t q = from / kWordBits;
    const unsigned b = static_cast<unsigned>(from % kWordBits);
    const std::uint64_t lo = q < words ? row[q] : 0;
    if (b == 0) return lo;
    const std::uint64_t hi = q + 1 < words ? row[q + 1] : 0;
    return (lo >> b) | (hi << (kWordBits - b));
}

namespace packed_detail {

// Written out by the fold so that the eight tests need no loop or branch.
template <bool Empty, std::size_t... K>
std::uint64_t flags(const Cell* cells, std::index_sequence<K...>) noexcept {
    return ((std::uint64_t{cells[K].isEmpty() == Empty} << K) | ...);
}

}  // namespace packed_detail

/// Writes wordsFor(cols) words: bit c % 64 of word c / 64 is set when cell c
/// of the row is empty (Empty) or filled (!Empty); bits past the last column
/// are 0.
template <bool Empty>
void packRow(const Cell* line, std::size_t cols, std::uint64_t* out) noexcept {
    const std::size_t whole = cols / kWordBits;
    for (std::size_t w = 0; w < whole; ++w) {
        const Cell* const cells = line + w * kWordBits;
        std::uint64_t word = 0;
        for (std::size_t g = 0; g < kWordBits; g += 8)
            word |= packed_detail::flags<Empty>(cells + g, std::make_index_sequence<8>{}) << g;
        out[w] = word;
    }
    if (whole * kWordBits == cols) return;
    std::uint64_t word = 0;
    for (std::size_t c = whole * kWordBits; c < cols; ++c)
        word |= std::uint64_t{line[c].isEmpty() == Empty} << (c % kWordBits);
    out[whole] = word;
}

}  // namespace ZEL::core
