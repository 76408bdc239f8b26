// Fuzz target: polygons rasterised from hostile coordinates and resolutions,
// and packed occupancies queried, stamped and compared with their own fit
// maps. Any crash, sanitizer report, hang or broken invariant is a finding.
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

#include "FuzzInput.h"

using namespace zelfuzz;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::vector<Point2> pickRing(FuzzedDataProvider& in) {
    std::vector<Point2> ring;
    const auto n = in.ConsumeIntegralInRange<int>(0, 24);
    for (int i = 0; i < n; ++i) ring.emplace_back(pickDouble(in), pickDouble(in));
    return ring;
}

void runPolygon(FuzzedDataProvider& in) {
    const Resolution res = pickResolution(in);
    Polygon p{pickRing(in), {}};
    if (in.ConsumeBool()) p.holes.push_back(pickRing(in));
    if (in.ConsumeBool()) p = rotated(p, pickDouble(in));
    // Boxes up to the 32-bit limit are valid requests; rasterise those the
    // fuzzer can afford, and every one that must be refused before any
    // allocation (non-finite, or too large to count).
    // Holes may be dropped (degenerate ones are ignored), so the outer ring
    // alone gives the fewest cells the rasteriser can be asked for, and all
    // rings together the most.
    const double v = res.value();  // the rasteriser divides each coordinate first
    auto spans = [v](const Area& box) {
        return std::make_pair(box[1].first / v - box[0].first / v, box[1].second / v - box[0].second / v);
    };
    const auto [w0, h0] = spans(bounds(Polygon{p.outer, {}}));
    const auto [w, h] = spans(bounds(p));
    const bool finite = std::isfinite(w) && std::isfinite(h) && v > 0;
    const double fewest = std::fmax(1.0, std::floor(w0)) * std::fmax(1.0, std::floor(h0));
    const double most = (w + 2) * (h + 2);
    if (finite && fewest <= 4.3e9 && most > static_cast<double>(kMaxCells)) return;
    if (!finite && std::isfinite(w0) && std::isfinite(h0) && v > 0 && (w0 + 2) * (h0 + 2) > static_cast<double>(kMaxCells))
        return;
    try {
        const CellmapPtr g = rasterisePolygon(res, p, pickValue(in) | 1u);
        if (g) check(g->numCells() == static_cast<std::uint64_t>(g->rows()) * g->cols() && !g->isBlank());
    } catch (const std::length_error&) {
    }
}

void runOccupancy(FuzzedDataProvider& in) {
    const CellmapPtr sheet = pickGrid(in);
    const CellmapPtr part = pickGrid(in);
    const std::bitset<64> mask(pickValue(in));
    Occupancy occ(*sheet, mask);
    PartMask pm(*part, mask);
    if (in.ConsumeBool()) {
        try {
            pm = dilated(pm, in.ConsumeFloatingPointInRange<double>(0.0, 3.0), Resolution(1.0, MapStrategy::Round,
                                                                                         BBoxStrategy::Default));
        } catch (const std::invalid_argument&) {
        }
    }
    const CellmapPtr map = occ.fitMap(pm);
    bool stamped = false;  // the map holds until the first stamp
    for (int k = 0; k < 8 && in.remaining_bytes() > 0; ++k) {
        const auto r = in.ConsumeIntegralInRange<std::uint32_t>(0, 70), c = in.ConsumeIntegralInRange<std::uint32_t>(0, 70);
        const bool fits = occ.fitsAt(pm, r, c);
        check(fits == (pm.rows() != 0 && pm.cols() != 0 && occ.overlap(pm, r, c) == 0 &&
                       std::uint64_t{r} + pm.rows() <= occ.rows() && std::uint64_t{c} + pm.cols() <= occ.cols()));
        if (map && !stamped && r < map->rows() && c < map->cols()) check(map->getCell(r, c).val() == (fits ? 0u : 1u));
        if (in.ConsumeBool()) {
            stamped = true;
            const std::uint64_t before = occ.count();
            occ.stamp(pm, r, c);
            if (fits) check(occ.count() == before + pm.count());
            if (in.ConsumeBool()) occ.unstamp(pm, r, c);
        }
    }
    std::uint32_t row = 0, col = 0;
    const auto corner = static_cast<NestCorner>(in.ConsumeIntegralInRange<std::uint32_t>(0, 4));
    const auto direction = static_cast<NestDirection>(in.ConsumeIntegralInRange<std::uint32_t>(0, 1));
    if (occ.firstFit(pm, corner, direction, row, col)) check(occ.fitsAt(pm, row, col));
    Cellmap out(*sheet);
    try {
        occ.writeTo(out, 1);
    } catch (const std::invalid_argument&) {
        check(out.rows() != occ.rows() || out.cols() != occ.cols() ||
              out.numCells() != static_cast<std::uint64_t>(occ.rows()) * occ.cols());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        runPolygon(in);
    else
        runOccupancy(in);
    return 0;
}
