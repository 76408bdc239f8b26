// Rasterising sampled outlines into grids, and the whole-grid value passes.
#include <zel/Cell.h>

#include "BenchCommon.h"

namespace zelbench {
namespace {

struct PointSet {
    const char* name;
    std::size_t count;
    std::uint32_t side;
};
constexpr PointSet kPointSets[] = {{"1M", 1000000, 1024}, {"10M", 10000000, 4096}};

const bool registered = [] {
    for (const PointSet& set : kPointSets) {
        for (bool count : {false, true}) {
            const std::string op = count ? "rasterise_counted" : "rasterise";
            add(op + "/outlines/" + set.name, std::uint64_t{set.side} * set.side, false,
                [set, count](benchmark::State& st) {
                    const ZEL::AliveCellList points = makeOutlinePoints(set.count, set.side);
                    for (auto _ : st) {
                        ZEL::Cellmap grid(unitResolution(), points, count);
                        benchmark::DoNotOptimize(&*grid.cellBegin());
                    }
                });
        }
    }

    for (std::uint32_t side : kSides)
        for (Sheet s : kSheets) {
            restored("invert", s, side, [](ZEL::CellmapPtr& g) { g->invert(); });
            restored("selectMask", s, side, [](ZEL::CellmapPtr& g) { g->selectMask(ZEL::Cell(0x00FF00FF00FF00FFu)); });
            // The mask keeps every bit the sheets use, so each pass sees the same cells.
            repeated("runMask", s, side, [](ZEL::Cellmap& g) { g.runMask(ZEL::Cell(0x00FFFFFFFFFFFFFFu)); });
        }
    return true;
}();

}  // namespace
}  // namespace zelbench
