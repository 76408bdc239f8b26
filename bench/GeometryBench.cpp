// Polygon rasterising and packed placement queries, each beside the way a
// host does the same job with the grid operations alone; bench/geometry.py
// prints every row as a ratio to its reference row of the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <zel/zel.h>

namespace {

using namespace ZEL;

const Resolution kRes(1.0, MapStrategy::Round, BBoxStrategy::Default);
const std::bitset<64> kAny(~0ull);

// An irregular part: a star-shaped ring of n points with radii in [0.45, 1]
// of half the size, about the origin.
Polygon starPart(std::uint32_t size, int n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> radius(0.45, 1.0);
    Polygon p;
    const double half = size / 2.0;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979323846 * i / n;
        const double r = half * radius(rng);
        p.outer.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return p;
}

Cellmap partGrid(std::uint32_t size, std::uint32_t seed) {
    return *rasterisePolygon(kRes, starPart(size, 24, seed), 1);
}

// A strip of rows x cols in the middle of a nesting: irregular parts of 20
// to 80 cells packed by firstFit from the first column, filling the first
// `used` columns; the rest of the strip is free.
Cellmap strip(std::uint32_t rows, std::uint32_t cols, std::uint32_t used) {
    Cellmap sheet(kRes, rows, cols, 0u);
    Occupancy occ(sheet, kAny);
    // Columns past `used` are closed for the filling, opened at the end.
    const PartMask wall(Cellmap(kRes, rows, cols - used, 1u), kAny);
    occ.stamp(wall, 0, used);
    std::mt19937 rng(3);
    std::uniform_int_distribution<std::uint32_t> size(20, 80);
    for (std::uint32_t k = 0; k < 400; ++k) {
        const PartMask part(partGrid(size(rng), k), kAny);
        std::uint32_t r = 0, c = 0;
        if (!occ.firstFit(part, NestCorner::FirstRowFirstColumn, NestDirection::ColumnByColumn, r, c)) break;
        occ.stamp(part, r, c);
    }
    occ.unstamp(wall, 0, used);
    occ.writeTo(sheet, 1);
    return sheet;
}

const Cellmap& theStrip() {
    static const Cellmap s = strip(512, 2048, 1024);
    return s;
}

// A 30 % random sheet, as the grid benchmarks use.
const Cellmap& randomSheet() {
    static const Cellmap s = [] {
        Cellmap g(kRes, 512, 2048, 0u);
        std::mt19937 rng(1);
        std::bernoulli_distribution on(0.3);
        for (auto it = g.cellBegin(); it != g.cellEnd(); ++it)
            if (on(rng)) *it = Cell(1);
        return g;
    }();
    return s;
}

// ---- rasterising: polygon scanline against points along the outline -------

// Points every half cell along the outline: what a host feeds the point
// rasteriser to get the outline's cells (its inside would need more).
AliveCellList outlinePoints(const Polygon& p) {
    AliveCellList pts;
    for (std::size_t i = 0; i < p.outer.size(); ++i) {
        const Point2 a = p.outer[i], b = p.outer[(i + 1) % p.outer.size()];
        const double len = std::hypot(b.first - a.first, b.second - a.second);
        const int steps = std::max(1, static_cast<int>(std::ceil(len * 2.0)));
        for (int s = 0; s < steps; ++s) {
            const double t = static_cast<double>(s) / steps;
            pts.emplace_back(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second), 1u);
        }
    }
    return pts;
}

void rasterPolygon(benchmark::State& st) {
    const Polygon p = starPart(static_cast<std::uint32_t>(st.range(0)), 512, 9);
    for (auto _ : st) benchmark::DoNotOptimize(rasterisePolygon(kRes, p, 1));
}
void rasterPoints(benchmark::State& st) {
    const AliveCellList pts = outlinePoints(starPart(static_cast<std::uint32_t>(st.range(0)), 512, 9));
    for (auto _ : st) {
        Cellmap g(kRes, pts, false);
        benchmark::DoNotOptimize(g.cellBegin());
    }
}

// ---- the fit map: packed against getFitCells and per-place checks ----------

const Cellmap& sheetOf(std::int64_t which) { return which == 0 ? theStrip() : randomSheet(); }

void fitMap(benchmark::State& st) {
    const Occupancy occ(sheetOf(st.range(1)), kAny);
    const PartMask part(partGrid(static_cast<std::uint32_t>(st.range(0)), 5), kAny);
    for (auto _ : st) benchmark::DoNotOptimize(occ.fitMap(part));
}
void getFitCells(benchmark::State& st) {
    const Cellmap& sheet = sheetOf(st.range(1));
    const Cellmap part = partGrid(static_cast<std::uint32_t>(st.range(0)), 5);
    for (auto _ : st) benchmark::DoNotOptimize(sheet.getFitCells(part.rows() - 1, part.cols() - 1));
}
// The same map from fitsAt at every place: packed rows, one place at a time.
void fitsAtEveryPlace(benchmark::State& st) {
    const Occupancy occ(sheetOf(st.range(1)), kAny);
    const PartMask part(partGrid(static_cast<std::uint32_t>(st.range(0)), 5), kAny);
    for (auto _ : st) {
        std::uint64_t fits = 0;
        for (std::uint32_t r = 0; r + part.rows() <= occ.rows(); ++r)
            for (std::uint32_t c = 0; c + part.cols() <= occ.cols(); ++c) fits += occ.fitsAt(part, r, c);
        benchmark::DoNotOptimize(fits);
    }
}

// ---- one place: packed against the cell-by-cell check -----------------------

bool cellByCell(const Cellmap& sheet, const Cellmap& part, std::uint32_t row, std::uint32_t col) {
    for (std::uint32_t i = 0; i < part.rows(); ++i)
        for (std::uint32_t j = 0; j < part.cols(); ++j)
            if (part.getCell(i, j).any() && sheet.getCell(row + i, col + j).any()) return false;
    return true;
}

// A free place of the strip, so that every check reads the whole part.
void fitsAtOne(benchmark::State& st) {
    const Occupancy occ(theStrip(), kAny);
    const PartMask part(partGrid(60, 5), kAny);
    for (auto _ : st) benchmark::DoNotOptimize(occ.fitsAt(part, 200, 1500));
}
void overlapOne(benchmark::State& st) {
    const Occupancy occ(theStrip(), kAny);
    const PartMask part(partGrid(60, 5), kAny);
    for (auto _ : st) benchmark::DoNotOptimize(occ.overlap(part, 200, 1000));
}
void cellByCellOne(benchmark::State& st) {
    const Cellmap part = partGrid(60, 5);
    for (auto _ : st) benchmark::DoNotOptimize(cellByCell(theStrip(), part, 200, 1500));
}

// ---- the first fitting place on the strip -----------------------------------

void firstFit(benchmark::State& st) {
    const Occupancy occ(theStrip(), kAny);
    const PartMask part(partGrid(60, 5), kAny);
    const auto dir = st.range(0) == 0 ? NestDirection::ColumnByColumn : NestDirection::RowByRow;
    for (auto _ : st) {
        std::uint32_t r = 0, c = 0;
        benchmark::DoNotOptimize(occ.firstFit(part, NestCorner::FirstRowFirstColumn, dir, r, c));
    }
}
// getFitCells, then each candidate in turn confirmed cell by cell; a rejected
// candidate is marked and the scan starts again from the corner (the loop of
// the grid operations alone), or goes on from the rejected place.
void fitCellsAndConfirm(benchmark::State& st) {
    const Cellmap part = partGrid(60, 5);
    const bool restart = st.range(1) == 0;
    const auto dir = st.range(0) == 0 ? NestDirection::ColumnByColumn : NestDirection::RowByRow;
    for (auto _ : st) {
        CellmapPtr fit = theStrip().getFitCells(part.rows() - 1, part.cols() - 1);
        std::uint32_t r = 0, c = 0;
        bool found = false;
        if (restart) {
            while (!found && fit->getFirstCellLocation(Cell(0), NestCorner::FirstRowFirstColumn, dir, r, c)) {
                found = r + part.rows() <= theStrip().rows() && c + part.cols() <= theStrip().cols() &&
                        cellByCell(theStrip(), part, r, c);
                if (!found) fit->getCell(r, c) = Cell(8);
            }
        } else {
            const std::uint32_t rows = fit->rows(), cols = fit->cols();
            const std::uint64_t outer = dir == NestDirection::RowByRow ? rows : cols;
            const std::uint64_t inner = dir == NestDirection::RowByRow ? cols : rows;
            for (std::uint64_t i = 0; i < outer && !found; ++i)
                for (std::uint64_t j = 0; j < inner && !found; ++j) {
                    r = static_cast<std::uint32_t>(dir == NestDirection::RowByRow ? i : j);
                    c = static_cast<std::uint32_t>(dir == NestDirection::RowByRow ? j : i);
                    found = fit->getCell(r, c).none() && r + part.rows() <= theStrip().rows() &&
                            c + part.cols() <= theStrip().cols() && cellByCell(theStrip(), part, r, c);
                }
        }
        benchmark::DoNotOptimize(found);
    }
}
// Every place in order, cell by cell, no fit map.
void naiveFirstFit(benchmark::State& st) {
    const Cellmap part = partGrid(60, 5);
    const auto dir = st.range(0) == 0 ? NestDirection::ColumnByColumn : NestDirection::RowByRow;
    const std::uint32_t rows = theStrip().rows() - part.rows() + 1, cols = theStrip().cols() - part.cols() + 1;
    for (auto _ : st) {
        bool found = false;
        const std::uint32_t outer = dir == NestDirection::RowByRow ? rows : cols;
        const std::uint32_t inner = dir == NestDirection::RowByRow ? cols : rows;
        for (std::uint32_t i = 0; i < outer && !found; ++i)
            for (std::uint32_t j = 0; j < inner && !found; ++j)
                found = dir == NestDirection::RowByRow ? cellByCell(theStrip(), part, i, j)
                                                       : cellByCell(theStrip(), part, j, i);
        benchmark::DoNotOptimize(found);
    }
}

void ms(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }
void us(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->UseRealTime(); }

// range(0): part size; range(1): 0 the strip, 1 the random sheet.
void sizesAndSheets(benchmark::internal::Benchmark* b) {
    for (std::int64_t sheet : {0, 1})
        for (std::int64_t size : {16, 64, 256}) b->Args({size, sheet});
}

BENCHMARK(rasterPolygon)->Arg(256)->Arg(1024)->Apply(us);
BENCHMARK(rasterPoints)->Arg(256)->Arg(1024)->Apply(us);
BENCHMARK(fitMap)->Apply(sizesAndSheets)->Apply(ms);
BENCHMARK(getFitCells)->Apply(sizesAndSheets)->Apply(ms);
BENCHMARK(fitsAtEveryPlace)->Args({16, 0})->Args({64, 0})->Apply(ms)->Iterations(1)->Repetitions(3);
BENCHMARK(fitsAtOne)->Apply(us);
BENCHMARK(overlapOne)->Apply(us);
BENCHMARK(cellByCellOne)->Apply(us);
BENCHMARK(firstFit)->Arg(0)->Arg(1)->Apply(ms);
BENCHMARK(fitCellsAndConfirm)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({1, 1})->Apply(ms)->Iterations(1)->Repetitions(3);
BENCHMARK(naiveFirstFit)->Arg(0)->Arg(1)->Apply(ms)->Iterations(1)->Repetitions(3);

}  // namespace
