// Fuzz target: two decoded grids compared, aligned and merged, and points and
// areas rasterised. Any crash, sanitizer report or hang is a finding.
#include <cmath>
#include <stdexcept>
#include <vector>

#include "FuzzInput.h"

using namespace zelfuzz;

namespace {

void runPoints(FuzzedDataProvider& in) {
    const Resolution res = pickResolution(in);
    AliveCellList pts;
    const auto n = in.ConsumeIntegralInRange<int>(0, 40);
    for (int i = 0; i < n; ++i) CellmapUtils::addAliveCell(pts, pickDouble(in), pickDouble(in), pickValue(in));
    // The span the rasteriser sees: bounds of the points themselves.
    double minX = pts.empty() ? 0 : pts.front().xLoc(), maxX = minX;
    double minY = pts.empty() ? 0 : pts.front().yLoc(), maxY = minY;
    for (const auto& p : pts) {
        minX = std::fmin(minX, p.xLoc());
        maxX = std::fmax(maxX, p.xLoc());
        minY = std::fmin(minY, p.yLoc());
        maxY = std::fmax(maxY, p.yLoc());
    }
    // Sizes up to the rasteriser's own limit are valid requests; keep those
    // that a fuzzer process can afford, and always try the hostile ones that
    // must be refused without allocating (non-finite or over the limit).
    const bool hostile = !std::isfinite(maxX - minX) || !std::isfinite(maxY - minY) ||
                         static_cast<double>(linesFor(res, maxX - minX)) * static_cast<double>(linesFor(res, maxY - minY)) > 4.1e9;
    const bool degenerate = linesFor(res, maxX - minX) <= 0 || linesFor(res, maxY - minY) <= 0;
    if (hostile || degenerate || smallExtent(res, maxX - minX, maxY - minY)) {
        Cellmap g(res, pts, in.ConsumeBool());
        AliveCellList back;
        g.getAliveCells(back);
    }
}

void runPair(FuzzedDataProvider& in, CellmapPtr a, CellmapPtr b) {
    bool f1 = false, f2 = false;
    CellmapPtr out;
    const bool small = smallUnion(*a, *b);
    switch (in.ConsumeIntegralInRange<int>(0, 8)) {
        case 0: CellmapUtils::makeCenterSame(a, b); break;
        case 1:
            if (small) CellmapUtils::makeOriginSame(a, b);
            break;
        case 2:
            if (small) CellmapUtils::isSame(a, b, out, f1, in.ConsumeBool());
            break;
        case 3:
            if (small) CellmapUtils::contains(a, b, f1, f2);
            break;
        case 4:
            if (small) CellmapUtils::isFungible(a, b, f1, f2);
            break;
        case 5: CellmapUtils::isOverlapping(a, b, f1); break;
        case 6:
            if (small) {
                std::vector<CellmapPtr> list{a, in.ConsumeBool() ? CellmapPtr() : b, b};
                out = CellmapUtils::mergeCellmaps(list);
            }
            break;
        case 7:
            if (small) CellmapUtils::mergeCellmaps(a, b);
            break;
        default: {
            const double x0 = pickDouble(in), y0 = pickDouble(in), x1 = pickDouble(in), y1 = pickDouble(in);
            if (smallExtent(a->res(), x1 - x0, y1 - y0)) out = CellmapUtils::getCellmapForArea(a, Area{{{x0, y0}, {x1, y1}}});
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    try {
        if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
            runPoints(in);
            return 0;
        }
        CellmapPtr a = pickGrid(in);
        CellmapPtr b = in.ConsumeBool() ? pickGrid(in) : std::make_shared<Cellmap>(*a);
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0) Cellmap taken(std::move(*b));
        for (int step = 0; step < 4 && in.remaining_bytes() > 0; ++step) runPair(in, a, b);
    } catch (const std::length_error&) {  // a size beyond 32 bits of cells: the documented refusal
    }
    return 0;
}
