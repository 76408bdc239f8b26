// Checked sizes: the 32-bit cell count of a grid and the line count a model
// length maps to. Each check has one message, whoever asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <zel/Resolution.h>

namespace ZEL::core {

inline constexpr const char* kCellCountMessage = "Cellmap: rows x cols does not fit in 32 bits";
inline constexpr const char* kLineCountMessage = "Cellmap: line count does not fit in 32 bits";

/// rows x cols as a cell count; std::length_error when either count or the
/// product does not fit in 32 bits. Called before any cell or field changes.
inline std::size_t checkedCellCount(std::uint64_t rows, std::uint64_t cols) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    if (rows > kMax || cols > kMax || (rows != 0 && cols > kMax / rows)) throw std::length_error(kCellCountMessage);
    return static_cast<std::size_t>(rows * cols);
}

/// The whole-line count of an extent length, apply(length) + 1, never
/// negative (a negative resolution value, or inconsistent negative lengths,
/// ask for no line: read as unsigned they would ask for about four billion).
/// A rounded quotient beyond the int32 range of apply (a length of 1e300 or
/// infinity) would saturate into a count far short of the extent, so it is
/// refused with std::length_error instead.
inline std::uint32_t checkedLineCount(const Resolution& res, double length) {
    if (res.roundQuotient(length / res.value()) > 2147483647.0) throw std::length_error(kLineCountMessage);
    const std::int64_t n = static_cast<std::int64_t>(res.apply(length)) + 1;
    return n < 0 ? 0u : static_cast<std::uint32_t>(n);
}

}  // namespace ZEL::core
