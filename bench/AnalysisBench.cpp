// Shape analyses on whole sheets: comparison, merging, symmetry, labelling,
// convex fills and edge isolation, section search and the circularity score.
#include <vector>

#include <zel/Cell.h>
#include <zel/CellmapUtils.h>

#include "BenchCommon.h"

namespace zelbench {
namespace {

using ZEL::CellmapPtr;
using ZEL::CellmapUtils;

// Registers timed runs of the CellmapUtils analyses while static objects are initialised, before
// the benchmarks run. Each body builds its input outside the timed loop and then calls one
// analysis per iteration. Analyses that leave their input alone go through query or add, and those
// that change it in place go through restored or reset their target with the timer paused. Inputs
// come from the shared sheet(), so a body that changes a grid works on a copy.
CellmapPtr copyOf(const ZEL::Cellmap& g) { return std::make_shared<ZEL::Cellmap>(g); }

void comparisons(Sheet s, std::uint32_t side) {
    // The braces widen the first factor, so the product is computed in 64 bits: 4096 * 4096 is
    // 16,777,216, but a side of 65,536 would wrap to 0 in 32 bits.
    const std::uint64_t cells = std::uint64_t{side} * side;
    // A sheet against an equal copy: the comparison runs to the end.
    add(benchName("isSame", sheetName(s), side), cells, false, [s, side](benchmark::State& st) {
        // Two separate copies, equal in content but distinct as grids.
        const CellmapPtr a = copyOf(sheet(s, side)), b = copyOf(sheet(s, side));
        for (auto _ : st) {
            // Declared inside the loop, so each iteration starts from a null pointer and the
            // release of a returned grid is timed too.
            CellmapPtr difference;
            bool same = false;
            CellmapUtils::isSame(a, b, difference, same, false);
            benchmark::DoNotOptimize(same);
        }
    });
    add(benchName("contains", sheetName(s), side), cells, false, [s, side](benchmark::State& st) {
        const CellmapPtr a = copyOf(sheet(s, side)), b = copyOf(sheet(s, side));
        for (auto _ : st) {
            bool one = false, second = false;
            CellmapUtils::contains(a, b, one, second);
            benchmark::DoNotOptimize(one);
        }
    });
    // Against a mirrored copy: the plain trial fails, the first mirror matches.
    add(benchName("isFungible", sheetName(s), side), cells, false, [s, side](benchmark::State& st) {
        const CellmapPtr a = copyOf(sheet(s, side)), b = copyOf(sheet(s, side));
        // Done once before the loop on this body's own copy, so the mirroring is not timed and the
        // shared sheet stays as it was.
        b->mirror(true);
        for (auto _ : st) {
            bool fungible = false, second = false;
            CellmapUtils::isFungible(a, b, fungible, second);
            benchmark::DoNotOptimize(fungible);
        }
    });
}

void merging(Sheet s, std::uint32_t side) {
    const std::uint64_t cells = std::uint64_t{side} * side;
    // A side of 1024 gives 512, so the tiles are four squares of 512 x 512 cells.
    const std::uint32_t h = side / 2;
    // Four quadrants, each at its own lattice position, merged back into one sheet.
    add(benchName("mergeCellmaps_list4", sheetName(s), side), cells, false, [s, side, h](benchmark::State& st) {
        const ZEL::Cellmap& g = sheet(s, side);
        const std::vector<CellmapPtr> tiles = {g.slice(0, h, 0, h), g.slice(0, h, h, side), g.slice(h, side, 0, h),
                                               g.slice(h, side, h, side)};
        for (auto _ : st) {
            CellmapPtr merged = CellmapUtils::mergeCellmaps(tiles);
            benchmark::DoNotOptimize(merged);
        }
    });
    // The right half merged into the left half, which grows to the whole sheet.
    add(benchName("mergeCellmaps_pair", sheetName(s), side), cells, false, [s, side, h](benchmark::State& st) {
        const ZEL::Cellmap& g = sheet(s, side);
        const CellmapPtr left = g.slice(0, side, 0, h), right = g.slice(0, side, h, side);
        // left stays untouched as the master copy, and target is the grid that grows.
        CellmapPtr target = copyOf(*left);
        for (auto _ : st) {
            // Without this reset the second iteration would merge into a sheet that is already
            // whole. The assignment may reallocate, so its cost is kept out of the timing.
            st.PauseTiming();
            *target = *left;
            st.ResumeTiming();
            CellmapUtils::mergeCellmaps(target, right);
            // Makes the compiler treat the merged cells as used, so their writes are kept.
            benchmark::ClobberMemory();
        }
    });
}

void symmetry(Sheet s, std::uint32_t side) {
    using Test = ZEL::ErrorStatus (*)(CellmapPtr, bool&, CellmapPtr&, bool);
    // Both tests share one signature, so a table of names and function pointers registers them
    // with the same body.
    const struct {
        const char* name;
        Test test;
    } tests[] = {{"isHZSymmetric", &CellmapUtils::isHZSymmetric}, {"isVLSymmetric", &CellmapUtils::isVLSymmetric}};
    // The lambda copies the function pointer instead of referring to t, because the benchmark runs
    // long after this table is gone.
    for (const auto& t : tests)
        query(t.name, s, side, [test = t.test](const CellmapPtr& g) {
            bool symmetric = false;
            CellmapPtr difference;
            test(g, symmetric, difference, false);
            benchmark::DoNotOptimize(symmetric);
        });
    query("isSymmetric", s, side, [](const CellmapPtr& g) {
        unsigned char symmetry = 0;
        CellmapPtr difference;
        CellmapUtils::isSymmetric(g, symmetry, difference, false);
        benchmark::DoNotOptimize(symmetry);
    });
}

// The value itself is not needed: initialising it runs the lambda once, and that registers the
// benchmarks.
const bool registered = [] {
    for (std::uint32_t side : kSides) {
        for (Sheet s : kSheets) {
            comparisons(s, side);
            restored("fillConvexCellmapRow", s, side,
                     [](CellmapPtr& g) { CellmapUtils::fillConvexCellmapRow(g, ZEL::Cell(std::uint64_t{1} << 60)); });
            // Goes through restored because the fill works in place: a second pass without the
            // restore would meet a sheet that is already filled. The 1 is widened before the
            // shift, as bit 60 does not fit a 32-bit int.
            restored("fillConvexCellmapColumn", s, side, [](CellmapPtr& g) {
                CellmapUtils::fillConvexCellmapColumn(g, ZEL::Cell(std::uint64_t{1} << 60));
            });
            restored("fillConvexCellmap", s, side, [](CellmapPtr& g) { CellmapUtils::fillConvexCellmap(g); });
            restored("isolateEdgeCellsInRow", s, side, [](CellmapPtr& g) { CellmapUtils::isolateEdgeCellsInRow(g); });
            restored("isolateEdgeCellsInColumn", s, side,
                     [](CellmapPtr& g) { CellmapUtils::isolateEdgeCellsInColumn(g); });
            restored("isolateEdgeCellsOfConvexCellmap", s, side,
                     [](CellmapPtr& g) { CellmapUtils::isolateEdgeCellsOfConvexCellmap(g); });
        }
        for (Sheet s : {Sheet::Random30, Sheet::Sparse}) merging(s, side);
        // A symmetric sheet is scanned to the end; a random one fails at
        // almost every cell, the worst case of the difference marking.
        for (Sheet s : {Sheet::Symmetric, Sheet::Random30}) symmetry(s, side);
        // The label grid starts as null in each iteration, and dropping it is part of the measured
        // time.
        for (Sheet s : {Sheet::Random30, Sheet::Random60, Sheet::Sparse, Sheet::Noise30, Sheet::Noise60})
            query("explodeCellmapIntoConnectedLoops", s, side, [](const CellmapPtr& g) {
                CellmapPtr labels;
                CellmapUtils::explodeCellmapIntoConnectedLoops(g, labels);
                benchmark::DoNotOptimize(labels);
            });
    }

    // The default shift limit (cols / 4) makes the search shifts x cells; the
    // smaller strip shows the growth (4x the cells, 2x the shifts).
    struct Strip {
        std::uint32_t rows, cols;
    };
    // The strips have 262,144 and 1,048,576 cells with shift limits of 256 and 512, so a search
    // that compares all cells at each shift would take about 8 times as long on the larger one.
    for (const Strip strip : {Strip{256, 1024}, Strip{512, 2048}}) {
        const std::string size = std::to_string(strip.rows) + "x" + std::to_string(strip.cols);
        slow(add("findUniqueSectionHZ/strip/" + size, std::uint64_t{strip.rows} * strip.cols, false,
                 [strip](benchmark::State& st) {
                     // Built when the benchmark runs, not when it is registered, so a strip that
                     // is filtered out costs nothing.
                     const CellmapPtr g = std::make_shared<ZEL::Cellmap>(makeRepeatingStrip(strip.rows, strip.cols));
                     for (auto _ : st) {
                         ZEL::SectionResult result;
                         CellmapUtils::findUniqueSectionHZ(g, result, -1, 1);
                         benchmark::DoNotOptimize(std::get<0>(result));
                     }
                 }));
    }

    for (std::uint32_t side : kSides)
        add(benchName("isCircular", "disc", side), std::uint64_t{side} * side, false, [side](benchmark::State& st) {
            const CellmapPtr g = std::make_shared<ZEL::Cellmap>(makeDisc(side));
            for (auto _ : st) {
                // The result variables are set afresh in each iteration, so no call starts from
                // the values of the one before.
                bool circle = false;
                double score = 0;
                ZEL::CircularCheckTolarance tolerance = ZEL::CircularCheckTolarance::None;
                CellmapUtils::isCircular(g, circle, score, tolerance, ZEL::CircularCheckLogic::WeightedSteepPenalty,
                                         ZEL::Cell::one(), ZEL::Cell::one());
                benchmark::DoNotOptimize(score);
            }
        });
    return true;
}();

}  // namespace
}  // namespace zelbench
