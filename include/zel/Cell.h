// One grid cell: 64 independent layer flags in a single word.
#pragma once

#include <bitset>
#include <cstdint>
#include <stdexcept>

#include <zel/Types.h>

namespace ZEL {

/// @addtogroup core
/// @{

/// The content of one grid cell. A cell with no bit set is empty, any other
/// cell is filled. Trivially copyable: a grid's cells are a dense word array.
class ZEL_API Cell {
public:
    /// All bits clear.
    constexpr Cell() noexcept = default;
    /// Bits taken from the value (bit n has weight 2^n).
    constexpr Cell(std::uint64_t value) noexcept : m_bits(value) {}  // NOLINT(google-explicit-constructor): implicit by design
    /// Bits taken from the bitset.
    Cell(const std::bitset<64>& bits) noexcept : m_bits(bits) {}  // NOLINT(google-explicit-constructor)

    /// Value 0.
    static constexpr Cell zero() noexcept { return Cell(); }
    /// All 64 bits set (0xFFFFFFFFFFFFFFFF), not the value 1.
    static constexpr Cell one() noexcept { return Cell(~std::uint64_t{0}); }

    /// The bits as an unsigned 64-bit number.
    std::uint64_t val() const noexcept { return m_bits.to_ullong(); }
    /// Replaces all 64 bits.
    void val(std::uint64_t value) noexcept { m_bits = std::bitset<64>(value); }
    /// Replaces all 64 bits.
    void val(const std::bitset<64>& bits) noexcept { m_bits = bits; }
    /// A copy of the bits.
    std::bitset<64> bitset() const noexcept { return m_bits; }

    /// Sets (value true) or clears one bit. Throws std::out_of_range
    /// "invalid bitset position" for bit 64 or higher, leaving the cell as it was.
    void set(unsigned char bit, bool value) {
        checkBit(bit);
        m_bits.set(bit, value);
    }
    /// Whether one bit is set; throws as set() does.
    bool test(unsigned char bit) const {
        checkBit(bit);
        return m_bits.test(bit);
    }

    /// Clears all bits.
    void reset() noexcept { m_bits.reset(); }
    /// All 64 bits set.
    bool all() const noexcept { return m_bits.all(); }
    /// At least one bit set (the cell is filled).
    bool any() const noexcept { return m_bits.any(); }
    /// No bit set.
    bool none() const noexcept { return m_bits.none(); }
    /// No bit set (same test as none()).
    bool isEmpty() const noexcept { return m_bits.none(); }

    /// The same 64 bits.
    bool operator==(const Cell& other) const noexcept { return m_bits == other.m_bits; }
    /// Not the same 64 bits.
    bool operator!=(const Cell& other) const noexcept { return m_bits != other.m_bits; }
    /// Unsigned comparison of the 64-bit values.
    bool operator<(const Cell& other) const noexcept { return val() < other.val(); }
    /// Bitwise AND into this cell.
    Cell& operator&=(const Cell& other) noexcept {
        m_bits &= other.m_bits;
        return *this;
    }
    /// Bitwise OR into this cell.
    Cell& operator|=(const Cell& other) noexcept {
        m_bits |= other.m_bits;
        return *this;
    }

private:
    static void checkBit(unsigned char bit) {
        if (bit >= 64) throw std::out_of_range("invalid bitset position");
    }

    std::bitset<64> m_bits;
};

/// @}

}  // namespace ZEL
