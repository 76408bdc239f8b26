// The physical floor every operation is compared with: copying a grid's bytes,
// reading them once, and the two ways the benchmarks themselves copy grids.
#include <cstring>
#include <numeric>
#include <vector>

#include "BenchCommon.h"

namespace zelbench {
namespace {

// Sides of every grid some benchmark uses, so each has a baseline of the same
// byte count measured in the same run.
constexpr std::uint32_t kBaselineSides[] = {256, 512, 1024, 4096};

const bool registered = [] {
    for (std::uint32_t side : kBaselineSides) {
        const std::uint64_t cells = std::uint64_t{side} * side;
        const std::string size = std::to_string(side);

        add("memcpy/" + size, cells, false, [cells](benchmark::State& st) {
            std::vector<std::uint64_t> from(cells, 0x0101010101010101u), to(cells, 0);
            for (auto _ : st) {
                std::memcpy(to.data(), from.data(), cells * sizeof(std::uint64_t));
                benchmark::ClobberMemory();
            }
        });

        add("read/" + size, cells, false, [cells](benchmark::State& st) {
            std::vector<std::uint64_t> from(cells, 3);
            for (auto _ : st) {
                std::uint64_t sum = std::accumulate(from.begin(), from.end(), std::uint64_t{0});
                benchmark::DoNotOptimize(sum);
            }
        });

        // The restore step of the restored() benchmarks, timed alone.
        add("restore/" + size, cells, false, [side](benchmark::State& st) {
            const ZEL::Cellmap& input = sheet(Sheet::Random30, side);
            ZEL::Cellmap work(input);
            for (auto _ : st) {
                restoreCells(input, work);
                benchmark::ClobberMemory();
            }
        });

        // A new grid: allocation, first touch of fresh pages, copy, release.
        // The floor of any operation that returns or rebuilds a whole grid.
        add("alloc_copy/" + size, cells, false, [side](benchmark::State& st) {
            const ZEL::Cellmap& input = sheet(Sheet::Random30, side);
            for (auto _ : st) {
                ZEL::Cellmap copy(input);
                benchmark::DoNotOptimize(&*copy.cellBegin());
                benchmark::ClobberMemory();
            }
        });
    }
    return true;
}();

}  // namespace
}  // namespace zelbench
