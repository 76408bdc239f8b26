// Sliding a square structuring element over a sheet (a dilation: AND then OR).
#include <zel/Cell.h>
#include <zel/StructuringElement.h>
#include <zel/StructuringElementOperation.h>

#include "BenchCommon.h"

namespace zelbench {
namespace {

// A dilation through the caller's own lambdas (two calls per element cell)
// or through the library's named cell operations (the word-parallel path).
ZEL::StructuringElementOperation dilation(std::uint32_t size, bool named) {
    const ZEL::StructuringElement element(unitResolution(), size, size, 0, 0, ZEL::Cell::one().val(), size / 2,
                                          size / 2);
    if (named) return ZEL::StructuringElementOperation(element, ZEL::CellAnd{}, ZEL::CellOr{});
    return ZEL::StructuringElementOperation(
        element, [](ZEL::Cell a, ZEL::Cell b) { return ZEL::Cell(a.val() & b.val()); },
        [](ZEL::Cell a, ZEL::Cell b) { return ZEL::Cell(a.val() | b.val()); });
}

struct Case {
    std::uint32_t element;
    std::uint32_t side;
};
// The 15 x 15 element costs 25 times the 3 x 3 one per position, so it runs
// on grids of 256 and 1024 instead of 1024 and 4096 (still a 16x step).
constexpr Case kCases[] = {{3, 1024}, {3, 4096}, {15, 256}, {15, 1024}};

const bool registered = [] {
    for (const Case& c : kCases)
        for (bool named : {false, true})
        for (bool isDiff : {true, false}) {
            const std::string op = std::string(isDiff ? "diff_" : "reduce_") + std::to_string(c.element) + "x" +
                                   std::to_string(c.element) + (named ? "_named" : "");
            auto* b = add(benchName(op, sheetName(Sheet::Random30), c.side), std::uint64_t{c.side} * c.side, false,
                          [c, isDiff, named](benchmark::State& st) {
                              const auto input = std::make_shared<ZEL::Cellmap>(sheet(Sheet::Random30, c.side));
                              const ZEL::StructuringElementOperation sop = dilation(c.element, named);
                              for (auto _ : st) {
                                  ZEL::CellmapPtr out;
                                  if (isDiff)
                                      sop.diff(input, ZEL::MaskStrategy::Horizontal, out);
                                  else
                                      sop.reduce(input, ZEL::MaskStrategy::Horizontal, out);
                                  benchmark::DoNotOptimize(out);
                              }
                          });
            // Seconds per call: one iteration per repetition.
            if (!named && std::uint64_t{c.side} * c.side * c.element * c.element > 50000000) slow(b);
        }
    return true;
}();

}  // namespace
}  // namespace zelbench
