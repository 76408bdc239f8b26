// Decoding fuzzer bytes into grids, resolutions and operation arguments, with
// the size guards that keep a run inside the fuzzer's memory budget.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include <zel/zel.h>

namespace zelfuzz {

using namespace ZEL;

// Grids larger than this are not grown further by a chain; a valid request
// above it is a memory question, not a safety one.
constexpr std::int64_t kMaxLines = 2048;
constexpr std::uint64_t kMaxCells = std::uint64_t{1} << 20;

inline double pickDouble(FuzzedDataProvider& in) {
    static const double special[] = {0.0,
                                     -0.0,
                                     1.0,
                                     -1.0,
                                     0.5,
                                     0.1,
                                     2.5,
                                     1e-300,
                                     1e300,
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::denorm_min(),
                                     2147483648.0,
                                     -2147483649.0};
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return special[in.ConsumeIntegralInRange<std::size_t>(0, std::size(special) - 1)];
        case 1: return in.ConsumeFloatingPoint<double>();
        default: return in.ConsumeFloatingPointInRange<double>(-100.0, 100.0);
    }
}

inline std::uint64_t pickValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return 0;
        case 1: return in.ConsumeIntegralInRange<std::uint64_t>(1, 4);
        case 2: return in.ConsumeBool() ? ~std::uint64_t{0} : std::uint64_t{1} << 63;
        default: return in.ConsumeIntegral<std::uint64_t>();
    }
}

inline Resolution pickResolution(FuzzedDataProvider& in) {
    double v = 1.0;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: v = 1.0; break;
        case 1: v = 0.25; break;
        case 2: v = 0.1; break;
        default: v = pickDouble(in); break;
    }
    return Resolution(v, static_cast<MapStrategy>(in.ConsumeIntegral<std::uint32_t>() % 5),
                      static_cast<BBoxStrategy>(in.ConsumeIntegral<std::uint32_t>()));
}

/// A grid of up to 64 x 64 cells with arbitrary offsets, origin and lengths
/// (sometimes consistent, sometimes not), filled from a small palette so that
/// shapes, runs and repetitions occur.
inline CellmapPtr pickGrid(FuzzedDataProvider& in) {
    const Resolution res = pickResolution(in);
    const auto rows = in.ConsumeIntegralInRange<std::uint32_t>(0, 64);
    const auto cols = in.ConsumeIntegralInRange<std::uint32_t>(0, 64);
    CellmapPtr g;
    if (in.ConsumeBool()) {
        g = std::make_shared<Cellmap>(res, rows, cols, in.ConsumeIntegralInRange<std::int32_t>(-100, 100),
                                      in.ConsumeIntegralInRange<std::int32_t>(-100, 100), 0u);
    } else {
        g = std::make_shared<Cellmap>(res, rows, cols, in.ConsumeIntegral<std::int32_t>(),
                                      in.ConsumeIntegral<std::int32_t>(), pickDouble(in), pickDouble(in),
                                      pickDouble(in), pickDouble(in), 0u);
    }
    const std::uint64_t palette[4] = {0, pickValue(in), pickValue(in), pickValue(in)};
    const int density = in.ConsumeIntegralInRange<int>(0, 4);
    for (auto it = g->cellBegin(); it != g->cellEnd() && in.remaining_bytes() > 0; ++it) {
        const auto b = in.ConsumeIntegral<std::uint8_t>();
        *it = Cell((b % 5) < density ? palette[b % 4] : 0u);
    }
    return g;
}

/// Number of lines a model length maps to, as the distance paddings and the
/// extent constructor count them; huge for non-finite input.
inline std::int64_t linesFor(const Resolution& res, double length) {
    if (!std::isfinite(length)) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(res.apply(std::fabs(length))) + 1;
}

inline bool smallExtent(const Resolution& res, double xLength, double yLength) {
    const std::int64_t r = linesFor(res, yLength), c = linesFor(res, xLength);
    return r <= kMaxLines && c <= kMaxLines && static_cast<std::uint64_t>(r * c) <= kMaxCells;
}

/// Whether aligning two grids by their model extents stays small.
inline bool smallUnion(const Cellmap& a, const Cellmap& b) {
    const double minX = std::fmin(a.xOrigin(), b.xOrigin()), maxX = std::fmax(a.dMaxXLoc(), b.dMaxXLoc());
    const double minY = std::fmin(a.yOrigin(), b.yOrigin()), maxY = std::fmax(a.dMaxYLoc(), b.dMaxYLoc());
    const double spanX = maxX - minX, spanY = maxY - minY;
    return smallExtent(a.res(), spanX + std::fabs(a.xLength()), spanY + std::fabs(a.yLength())) &&
           smallExtent(b.res(), spanX + std::fabs(b.xLength()), spanY + std::fabs(b.yLength()));
}

}  // namespace zelfuzz
