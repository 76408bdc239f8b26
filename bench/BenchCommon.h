// Registration helpers shared by the benchmark files: naming, counters and the
// ways an input is kept out of the timed region.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include <zel/Cellmap.h>
#include <zel/Types.h>

#include "Inputs.h"

namespace zelbench {

/// The two grid sides every operation is measured on, and the sheets.
inline constexpr std::uint32_t kSides[] = {1024, 4096};
inline constexpr Sheet kSheets[] = {Sheet::Random30, Sheet::Random60, Sheet::Sparse};

inline std::string benchName(const std::string& op, const std::string& input, std::uint32_t side) {
    return op + "/" + input + "/" + std::to_string(side);
}

/// Registers one benchmark named op/input/side. Every benchmark reports wall
/// time in milliseconds and the counter "cells" (cells of its input grid),
/// which bench/run uses to find the memcpy baseline of the same size. The
/// counter "net" = 1 marks a loop that also restores its input with a plain
/// copy of the cells; bench/run subtracts restore/<side> from it.
inline benchmark::internal::Benchmark* add(const std::string& name, std::uint64_t cells, bool net,
                                           std::function<void(benchmark::State&)> body) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [body = std::move(body), cells, net](benchmark::State& st) {
        body(st);
        st.counters["cells"] = static_cast<double>(cells);
        st.counters["net"] = net ? 1.0 : 0.0;
    });
    b->UseRealTime()->Unit(benchmark::kMillisecond);
    return b;
}

/// For the slow operations: one iteration per repetition, three repetitions.
inline void slow(benchmark::internal::Benchmark* b) { b->Iterations(1)->Repetitions(3); }

inline std::uint64_t cellsOf(const ZEL::Cellmap& g) { return static_cast<std::uint64_t>(g.rows()) * g.cols(); }

inline void restoreCells(const ZEL::Cellmap& from, ZEL::Cellmap& to) {
    std::copy(from.cellBegin(), from.cellEnd(), to.cellBegin());
}

/// A read-only operation on a fixed input; whatever it returns is destroyed
/// inside the loop, as a caller would drop it.
template <class Op>
benchmark::internal::Benchmark* query(const std::string& op, Sheet s, std::uint32_t side, Op fn) {
    return add(benchName(op, sheetName(s), side), std::uint64_t{side} * side, false, [s, side, fn](benchmark::State& st) {
        const auto input = std::make_shared<ZEL::Cellmap>(sheet(s, side));
        for (auto _ : st) fn(input);
    });
}

/// An in-place operation whose repetition costs the same as its first run
/// (mirror and rotate90 undo themselves, masks are idempotent): no restore.
template <class Op>
benchmark::internal::Benchmark* repeated(const std::string& op, Sheet s, std::uint32_t side, Op fn) {
    return add(benchName(op, sheetName(s), side), std::uint64_t{side} * side, false, [s, side, fn](benchmark::State& st) {
        ZEL::Cellmap work(sheet(s, side));
        for (auto _ : st) {
            fn(work);
            benchmark::ClobberMemory();
        }
    });
}

/// An in-place operation that keeps the grid's size: every iteration first
/// copies the input's cells back into the work grid (a plain memcpy into
/// memory the grid already owns), then runs the operation. bench/run
/// subtracts restore/<side>, the same copy timed alone.
template <class Op>
benchmark::internal::Benchmark* restored(const std::string& op, Sheet s, std::uint32_t side, Op fn) {
    return add(benchName(op, sheetName(s), side), std::uint64_t{side} * side, true, [s, side, fn](benchmark::State& st) {
        const ZEL::Cellmap& input = sheet(s, side);
        auto work = std::make_shared<ZEL::Cellmap>(input);
        for (auto _ : st) {
            restoreCells(input, *work);
            fn(work);
            benchmark::ClobberMemory();
        }
    });
}

/// An in-place operation that changes the grid's size, so restoring it may
/// reallocate and a restore cost measured apart would not match: the restore
/// runs with the timer paused. Pausing costs about a microsecond, against
/// operations of milliseconds.
template <class Op>
benchmark::internal::Benchmark* paused(const std::string& op, Sheet s, std::uint32_t side, Op fn) {
    return add(benchName(op, sheetName(s), side), std::uint64_t{side} * side, false, [s, side, fn](benchmark::State& st) {
        const ZEL::Cellmap& input = sheet(s, side);
        ZEL::Cellmap work(input);
        for (auto _ : st) {
            st.PauseTiming();
            work = input;
            st.ResumeTiming();
            fn(work);
            benchmark::ClobberMemory();
        }
    });
}

}  // namespace zelbench
