// The C++ side of bench/python/bench.py: getFitCells and the labelling on the
// very grid the Python side times, read from the raw uint64 file the script
// writes (rows, cols, then the cells row-major), through the same library.
//
//   zel_python_reference GRID.u64 [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <zel/zel.h>

namespace {

ZEL::CellmapPtr readGrid(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t size[2] = {0, 0};
    if (!in.read(reinterpret_cast<char*>(size), sizeof size) || size[0] > UINT32_MAX || size[1] > UINT32_MAX)
        return nullptr;
    const ZEL::Resolution res(1.0, ZEL::MapStrategy::Round, ZEL::BBoxStrategy::Default);
    auto grid = std::make_shared<ZEL::Cellmap>(res, static_cast<std::uint32_t>(size[0]),
                                               static_cast<std::uint32_t>(size[1]), 0);
    std::vector<std::uint64_t> words(grid->numCells());
    if (!in.read(reinterpret_cast<char*>(words.data()), static_cast<std::streamsize>(words.size() * 8)))
        return nullptr;
    std::uint32_t i = 0;
    for (std::uint64_t w : words) grid->getCell(i++).val(w);
    return grid;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GRID.u64 [benchmark flags]\n", argv[0]);
        return 2;
    }
    const ZEL::CellmapPtr grid = readGrid(argv[1]);
    if (!grid) {
        std::fprintf(stderr, "%s: not a grid file\n", argv[1]);
        return 2;
    }
    benchmark::RegisterBenchmark("getFitCells", [grid](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(grid->getFitCells(31, 31));
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("explodeCellmapIntoConnectedLoops", [grid](benchmark::State& state) {
        for (auto _ : state) {
            ZEL::CellmapPtr labels;
            ZEL::CellmapUtils::explodeCellmapIntoConnectedLoops(grid, labels);
            benchmark::DoNotOptimize(labels);
        }
    })->Unit(benchmark::kMillisecond);
    argv[1] = argv[0];
    int rest = argc - 1;
    benchmark::Initialize(&rest, argv + 1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
