// The operations with a goal at 4096 x 4096 that the other files do not
// already measure in that form, and the zel side of the threaded rows: each
// threaded row runs the same call with a runner of four threads.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include <zel/CellmapUtils.h>
#include <zel/StructuringElement.h>
#include <zel/StructuringElementOperation.h>

#include "BenchCommon.h"

namespace zelbench {
namespace {

constexpr std::uint32_t kSide = 4096;

// A runner of n threads started per call, taking tasks from one counter:
// what a host with no pool of its own would pass.
ZEL::TaskRunner threads(unsigned n) {
    return [n](std::size_t count, const std::function<void(std::size_t)>& task) {
        std::atomic<std::size_t> next{0};
        auto work = [&] {
            for (std::size_t k = next++; k < count; k = next++) task(k);
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < n; ++t) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
    };
}

const bool registered = [] {
    paused("padd_8", Sheet::Random30, kSide, [](ZEL::Cellmap& g) { g.padd(8u, ZEL::kAllSides, 0); });
    paused("rotate_30deg", Sheet::Random30, kSide, [](ZEL::Cellmap& g) { g.rotate(30.0 * std::acos(-1.0) / 180.0); });
    // A 15 x 15 part: 14 cells beyond the first in each direction.
    query("getFitCells_15x15", Sheet::Random30, kSide, [](const ZEL::CellmapPtr& g) {
        ZEL::CellmapPtr fit = g->getFitCells(14, 14);
        benchmark::DoNotOptimize(fit);
    });
    for (Sheet s : {Sheet::Noise30, Sheet::Noise60}) {
        restored("selectMask", s, kSide, [](ZEL::CellmapPtr& g) { g->selectMask(ZEL::Cell(0x00FF00FF00FF00FFu)); });
        restored("selectOnlyIfMask", s, kSide, [](ZEL::CellmapPtr& g) { g->selectOnlyIfMask(ZEL::Cell(1u)); });
    }

    const ZEL::TaskRunner four = threads(4);
    for (Sheet s : {Sheet::Noise30, Sheet::Noise60, Sheet::Sparse})
        query("explodeCellmapIntoConnectedLoops_threads4", s, kSide, [four](const ZEL::CellmapPtr& g) {
            ZEL::CellmapPtr labels;
            ZEL::CellmapUtils::explodeCellmapIntoConnectedLoops(g, labels, four);
            benchmark::DoNotOptimize(labels);
        });
    const ZEL::StructuringElement element(unitResolution(), 3, 3, 0, 0, ZEL::Cell::one().val(), 1, 1);
    const ZEL::StructuringElementOperation dilation(element, ZEL::CellAnd{}, ZEL::CellOr{});
    query("diff_3x3_named_threads4", Sheet::Random30, kSide, [four, dilation](const ZEL::CellmapPtr& g) {
        ZEL::CellmapPtr out;
        dilation.diff(g, ZEL::MaskStrategy::Horizontal, out, four);
        benchmark::DoNotOptimize(out);
    });
    return true;
}();

}  // namespace
}  // namespace zelbench
