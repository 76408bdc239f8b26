// The rasteriser's rule for the line a coordinate falls in. Rasterising and
// every operation that must put results where the rasteriser would use it.
#pragma once

#include <cstdint>

#include <zel/Resolution.h>

namespace ZEL::core {

/// Line of a coordinate delta model units from a grid's origin: the delta
/// rounded by the map strategy (Resolution::apply), clamped into the grid's
/// lines. For a positive resolution and a delta measured from the minimum
/// the clamp never changes a result (rounding is monotonic); it keeps a
/// zero or NaN resolution from addressing outside the array. lines >= 1.
inline std::uint32_t rasterLine(const Resolution& res, double delta, std::uint32_t lines) noexcept {
    const std::int32_t i = res.apply(delta);
    if (i < 0) return 0;
    return static_cast<std::uint32_t>(i) >= lines ? lines - 1 : static_cast<std::uint32_t>(i);
}

}  // namespace ZEL::core
