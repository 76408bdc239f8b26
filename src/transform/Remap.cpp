// Grids rebuilt by a fixed remapping of cell positions: the transpose, and
// the polar pair wrap (strip to disc) and unwrap (disc to strip).
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/Counts.h"
#include "core/GridAccess.h"
#include "transform/CellArray.h"

namespace ZEL {

namespace {

using core::cellsOf;
using core::usable;

// Column k brought into [0, width), as adding or subtracting width until it
// fits would.
std::int64_t wrapColumn(std::int64_t k, std::int64_t width) {
    const std::int64_t m = k % width;
    return m < 0 ? m + width : m;
}

}  // namespace

ErrorStatus CellmapUtils::transpose(const CellmapPtr& source, CellmapPtr& result) {
    if (!usable(source)) return ErrorStatus::Failure;
    const Cellmap& s = *source;
    const core::Frame frame = core::Frame::lattice(s.res(), s.cols(), s.rows(), s.minXLoc(),
                                                   core::shiftLoc(s.minYLoc(), -static_cast<std::int64_t>(s.cols())));
    result = core::Adopt::handle(s.res(), frame, transform::transposedCells(cellsOf(s), s.rows(), s.cols()));
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::wrap(const CellmapPtr& source, CellmapPtr& result) {
    if (!usable(source)) return ErrorStatus::Failure;
    const Cellmap& s = *source;
    const std::uint64_t R = s.rows(), C = s.cols();
    const std::uint64_t side = 2 * R;  // 2R would wrap in 32 bits for R >= 2^31
    core::checkedCellCount(side, side);
    auto out = std::make_shared<Cellmap>(s.res(), static_cast<std::uint32_t>(side), static_cast<std::uint32_t>(side), 0, 0, 0);
    const std::int64_t cy = static_cast<std::int64_t>(side / 2), cx = cy, n = static_cast<std::int64_t>(side);
    const Cell* src = cellsOf(s);
    Cell* dst = cellsOf(*out);
    auto put = [&](double sy, double sx, Cell value) {
        const std::int64_t r = cy + static_cast<std::int64_t>(sy), c = cx + static_cast<std::int64_t>(sx);
        if (r >= 0 && r < n && c >= 0 && c < n) dst[r * n + c] = value;  // always inside: |sy|, |sx| <= R - 1
    };
    // Row 0 has radius 0: all its cells land on the centre whatever the
    // angle. The other rows share one table of the column angles, whose sine
    // and cosine are the same for every row.
    for (std::uint64_t j = 0; j < C; ++j) dst[cy * n + cx] = src[j];
    if (R < 2) {
        result = std::move(out);
        return ErrorStatus::Success;
    }
    std::vector<double> sinT(C), cosT(C);
    for (std::uint64_t j = 0; j < C; ++j) {
        const double theta = static_cast<double>(j) / static_cast<double>(R);
        sinT[j] = std::sin(theta);
        cosT[j] = std::cos(theta);
    }
    for (std::uint64_t i = 1; i < R; ++i) {
        const double rho = static_cast<double>(i);
        const Cell* row = src + i * C;
        for (std::uint64_t j = 0; j < C; ++j) {
            const double sy = rho * sinT[j], sx = rho * cosT[j];
            put(std::ceil(sy), std::ceil(sx), row[j]);
            put(std::floor(sy), std::floor(sx), row[j]);
            put(std::round(sy), std::round(sx), row[j]);
        }
    }
    result = std::move(out);
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::unwrap(const CellmapPtr& source, CellmapPtr& result, bool useLongerSide) {
    if (!usable(source)) return ErrorStatus::Failure;
    const Cellmap& s = *source;
    const std::uint64_t R = s.rows(), C = s.cols();
    // R^2 + C^2 is exact in 64 bits (R x C fits in 32), then one rounding
    // into the double square root.
    const std::uint64_t D =
        useLongerSide ? std::max(R, C) : static_cast<std::uint64_t>(std::trunc(std::sqrt(static_cast<double>(R * R + C * C))));
    const double radiusD = std::ceil(static_cast<double>(D) * 0.5);
    const double widthD = std::trunc(radiusD * 6.283185307179586);
    // Both are whole and at most about 2^35: checkedCells refuses what does
    // not fit a grid before any conversion could lose bits.
    core::checkedCellCount(static_cast<std::uint64_t>(radiusD), static_cast<std::uint64_t>(widthD));
    const std::int64_t radius = static_cast<std::int64_t>(radiusD), width = static_cast<std::int64_t>(widthD);
    auto out = std::make_shared<Cellmap>(s.res(), static_cast<std::uint32_t>(radius), static_cast<std::uint32_t>(width), 0,
                                         0, 0);
    const Cell* src = cellsOf(s);
    Cell* dst = cellsOf(*out);
    const std::int64_t cy = static_cast<std::int64_t>(R / 2), cx = static_cast<std::int64_t>(C / 2);
    for (std::uint64_t i = 0; i < R; ++i) {
        const std::int64_t dy = static_cast<std::int64_t>(i) - cy;
        const Cell* row = src + i * C;
        for (std::uint64_t j = 0; j < C; ++j) {
            const Cell value = row[j];
            if (value.none()) continue;
            const std::int64_t dx = static_cast<std::int64_t>(j) - cx;
            const float r = std::round(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
            const std::int64_t v = std::min(static_cast<std::int64_t>(r), radius - 1);
            const std::int64_t A = static_cast<std::int64_t>(
                std::trunc(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * static_cast<double>(radius)));
            const std::int64_t count = v > 0 ? static_cast<std::int64_t>(std::round(radiusD / static_cast<double>(v))) : width;
            Cell* target = dst + v * width;
            for (std::int64_t k = 0; k < count; ++k) {
                target[wrapColumn(A + k, width)] |= value;
                target[wrapColumn(A - k, width)] |= value;
            }
        }
    }
    result = std::move(out);
    return ErrorStatus::Success;
}

}  // namespace ZEL
