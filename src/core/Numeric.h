// Conversions from double that the core needs to be defined for every input.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace ZEL::core {

/// Converts a double to int32 by truncation toward zero, saturating at the
/// limits and mapping NaN to 0, so that out-of-range quotients never invoke
/// undefined behaviour (callers then see a size they can reject). Rounded
/// quotients pass through unchanged.
inline std::int32_t saturatingInt32(double v) noexcept {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace ZEL::core
