// Rows of one bit per cell: which cells of a grid row are filled (or empty),
// packed 64 to a word, and reading such a row at any bit offset. The fit
// map, the labelling and the packed occupancy read grids this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include <zel/Cell.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// The empty cells among 16 as 16 bits, two cells to a register: the high
// half of each cell is ORed onto its low half, the low halves of four cells
// gathered into one register and compared with 0, and the comparisons packed
// down to bytes for one movemask. About 2.5 instructions a cell against 7
// for the tests one at a time, which is what the packing of a row from
// cache costs.
inline std::uint64_t emptyOf16(const Cell* cells) noexcept {
    static_assert(sizeof(Cell) == 8, "a cell is one 64-bit word");
    const __m128i zero = _mm_setzero_si128();
    __m128i lows[4];
    for (int k = 0; k < 4; ++k) {
        const auto* at = reinterpret_cast<const __m128i*>(cells + 4 * k);
        const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
        const __m128i ao = _mm_or_si128(a, _mm_srli_epi64(a, 32)), bo = _mm_or_si128(b, _mm_srli_epi64(b, 32));
        const __m128 four = _mm_shuffle_ps(_mm_castsi128_ps(ao), _mm_castsi128_ps(bo), _MM_SHUFFLE(2, 0, 2, 0));
        lows[k] = _mm_cmpeq_epi32(_mm_castps_si128(four), zero);
    }
    const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(lows[0], lows[1]), _mm_packs_epi32(lows[2], lows[3]));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes)));
}
#endif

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
#if defined(__SSE2__)
        for (std::size_t g = 0; g < kWordBits; g += 16) word |= packed_detail::emptyOf16(cells + g) << g;
        if (!Empty) word = ~word;
#else
        for (std::size_t g = 0; g < kWordBits; g += 8)
            word |= packed_detail::flags<Empty>(cells + g, std::make_index_sequence<8>{}) << g;
#endif
        out[w] = word;
    }
    if (whole * kWordBits == cols) return;
    std::uint64_t word = 0;
    for (std::size_t c = whole * kWordBits; c < cols; ++c)
        word |= std::uint64_t{line[c].isEmpty() == Empty} << (c % kWordBits);
    out[whole] = word;
}

}  // namespace ZEL::core
