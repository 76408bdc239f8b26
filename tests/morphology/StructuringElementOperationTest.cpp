// Structuring-element operations: the fold over one window, the sliding
// evaluations with their strategy tables and placement, copying and moving
// of the callables, and the element comparisons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"

using namespace ZEL;
using zeltest::grid;
using zeltest::gridPtr;
using zeltest::kUnit;
using zeltest::Rows;
using zeltest::rowsOf;

namespace {

const CellPairFunction kAnd = [](Cell a, Cell b) { return Cell(a.val() & b.val()); };
const CellPairFunction kOr = [](Cell a, Cell b) { return Cell(a.val() | b.val()); };
const CellPairFunction kTimes = [](Cell a, Cell b) { return Cell(a.val() * b.val()); };
const CellPairFunction kPlus = [](Cell a, Cell b) { return Cell(a.val() + b.val()); };
const CellPairFunction kFirst = [](Cell a, Cell) { return a; };

StructuringElementOperation operation(const Rows& element, std::uint32_t cenRow, std::uint32_t cenCol,
                                      CellPairFunction apply, CellPairFunction accumulate) {
    return StructuringElementOperation(StructuringElement(grid(element), cenRow, cenCol), std::move(apply),
                                       std::move(accumulate));
}

// Exposes the callables so that the moved-from state can be checked.
struct Probe : StructuringElementOperation {
    using StructuringElementOperation::StructuringElementOperation;
    bool hasApply() const { return static_cast<bool>(m_applyFunction); }
    bool hasAccumulate() const { return static_cast<bool>(m_accumulateFunction); }
};

// Records every call as "a(x,y)" or "c(x,y)" and returns x + y.
struct Recorder {
    std::vector<std::string> calls;
    CellPairFunction as(char tag) {
        return [this, tag](Cell x, Cell y) {
            calls.push_back(std::string(1, tag) + "(" + std::to_string(x.val()) + "," + std::to_string(y.val()) + ")");
            return Cell(x.val() + y.val());
        };
    }
};

const CellmapPtr kSentinel = gridPtr({{77}});

}  // namespace

TEST(StructuringElementOperation, ApplyCallsEveryApplyBeforeAnyAccumulate) {
    Recorder rec;
    const auto op = operation({{1, 2}, {3, 4}}, 0, 0, rec.as('a'), rec.as('c'));
    Cellmap cells = grid({{10, 20, 30}});
    CellRefList window{cells.getCell(0), cells.getCell(1), cells.getCell(2)};

    Cell result(100);
    EXPECT_EQ(op.applyStructuringElement(window, result), ErrorStatus::Success);
    // Partials 11, 22, 33 folded from the entry value 100.
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"a(10,1)", "a(20,2)", "a(30,3)", "c(100,11)", "c(111,22)",
                                                   "c(133,33)"}));
    EXPECT_EQ(result.val(), 166u);

    rec.calls.clear();
    result = Cell(5);
    EXPECT_EQ(op.applyStructuringElement(CellRefList(), result), ErrorStatus::Success);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(result.val(), 5u);

    // More entries than the element has cells: nothing to pair them with.
    Cellmap five = grid({{1, 1, 1, 1, 1}});
    CellRefList tooLong;
    for (std::uint32_t k = 0; k < 5; ++k) tooLong.emplace_back(five.getCell(k));
    EXPECT_EQ(op.applyStructuringElement(tooLong, result), ErrorStatus::Failure);
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(result.val(), 5u);
}

TEST(StructuringElementOperation, EmptyCallablesThrowOnlyWhenCalled) {
    Cellmap cells = grid({{1, 2}});
    CellRefList window{cells.getCell(0), cells.getCell(1)};
    const auto noApply = operation({{1, 1}}, 0, 0, nullptr, kOr);
    const auto noAccumulate = operation({{1, 1}}, 0, 0, kAnd, nullptr);
    Cell result(9);
    EXPECT_THROW(noApply.applyStructuringElement(window, result), std::bad_function_call);
    EXPECT_THROW(noAccumulate.applyStructuringElement(window, result), std::bad_function_call);
    EXPECT_EQ(result.val(), 9u);
    EXPECT_EQ(noApply.applyStructuringElement(CellRefList(), result), ErrorStatus::Success);
    EXPECT_EQ(noAccumulate.applyStructuringElement(CellRefList(), result), ErrorStatus::Success);
}

TEST(StructuringElementOperation, SlidingFoldsEachWindowInTurn) {
    Recorder rec;
    const auto op = operation({{1, 2}}, 0, 0, rec.as('a'), rec.as('c'));
    CellmapPtr out;
    ASSERT_EQ(op.reduce(gridPtr({{10, 20, 30}}), MaskStrategy::Horizontal, out), ErrorStatus::Success);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"a(10,1)", "a(20,2)", "c(0,11)", "c(11,22)",  // window at 0
                                                   "a(20,1)", "a(30,2)", "c(0,21)", "c(21,32)"}));
    EXPECT_EQ(rowsOf(*out), (Rows{{33, 53}}));
}

// The example of a 2 x 2 all-ones element with AND / OR: every output cell is
// the OR of the input block whose first cell it is.
TEST(StructuringElementOperation, AndOrReduceAndDiff) {
    const auto op = operation({{~0ull, ~0ull}, {~0ull, ~0ull}}, 1, 1, kAnd, kOr);
    const CellmapPtr input = gridPtr({{1, 0, 2, 0},
                                      {0, 4, 0, 8},
                                      {16, 0, 0, 32}});
    const Rows expected{{5, 6, 10},
                        {20, 4, 40}};

    CellmapPtr reduced, diffed;
    ASSERT_EQ(op.reduce(input, MaskStrategy::Horizontal, reduced), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*reduced), expected);
    EXPECT_EQ(reduced->minXLoc(), 0);
    EXPECT_EQ(reduced->minYLoc(), 0);

    ASSERT_EQ(op.diff(input, MaskStrategy::Horizontal, diffed), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*diffed), expected);
    EXPECT_EQ(diffed->minXLoc(), 1);
    EXPECT_EQ(diffed->minYLoc(), 1);
    EXPECT_EQ(diffed->xOrigin(), 1.0);

    // An input exactly the element's size gives one cell.
    ASSERT_EQ(op.reduce(gridPtr({{1, 0}, {0, 8}}), MaskStrategy::Horizontal, reduced), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*reduced), (Rows{{9}}));

    // An AND accumulator starts from the 0 that the sliding puts in.
    const auto andAnd = operation({{~0ull, ~0ull}, {~0ull, ~0ull}}, 1, 1, kAnd, kAnd);
    ASSERT_EQ(andAnd.reduce(gridPtr({{~0ull, ~0ull, ~0ull}, {~0ull, ~0ull, ~0ull}}), MaskStrategy::Horizontal, reduced),
              ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*reduced), (Rows{{0, 0}}));
}

// An asymmetric weighted sum shows that element cell k meets window cell k
// (no transposition or reversal of the element).
TEST(StructuringElementOperation, ElementCoversTheWindowCellForCell) {
    const auto op = operation({{1, 2, 3}, {4, 5, 6}}, 0, 0, kTimes, kPlus);
    CellmapPtr out;
    ASSERT_EQ(op.reduce(gridPtr({{1, 0, 2, 0},
                                 {0, 1, 0, 3},
                                 {2, 0, 1, 0}}),
                        MaskStrategy::Horizontal, out),
              ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*out), (Rows{{12, 26},
                                  {16, 15}}));
}

struct StrategyCase {
    bool useDiff;
    std::uint32_t strategy;
    Rows input;  // against the 2 x 3 element below
    ErrorStatus status;
    std::uint32_t outRows, outCols;
};

TEST(StructuringElementOperation, StrategyTables) {
    const auto op = operation({{1, 1, 1}, {1, 1, 1}}, 0, 0, kAnd, kOr);
    const Rows big{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};  // 3 x 4: two by two positions
    const Rows flat{{1, 0, 0, 0, 0}};                         // too few rows
    const Rows narrow{{1, 0}, {0, 0}, {0, 0}};                // too few columns
    const Rows tiny{{1}};
    const ErrorStatus ok = ErrorStatus::Success, no = ErrorStatus::UnsupportedStrategy, bad = ErrorStatus::Failure;
    const StrategyCase cases[] = {
        {true, 0, big, no, 0, 0},
        {true, 1, big, ok, 2, 2},
        {true, 2, big, ok, 0, 0},
        {true, 2, tiny, ok, 0, 0},
        {true, 3, big, no, 0, 0},
        {true, 4, big, no, 0, 0},
        {true, 7, big, no, 0, 0},
        {true, 0xFFFFFFFFu, big, no, 0, 0},
        {true, 1, flat, bad, 0, 0},    // smaller than the element: refused, not read past
        {true, 1, narrow, bad, 0, 0},
        {false, 0, big, no, 0, 0},
        {false, 1, big, ok, 2, 2},
        {false, 1, narrow, no, 0, 0},
        {false, 1, flat, bad, 0, 0},   // too few rows: refused, not read past
        {false, 2, narrow, ok, 0, 0},
        {false, 2, flat, no, 0, 0},
        {false, 3, narrow, no, 0, 0},
        {false, 3, flat, ok, 0, 0},
        {false, 4, flat, no, 0, 0},
        {false, 4, narrow, ok, 0, 0},
        {false, 9, tiny, ok, 0, 0},    // no size check from 5 on
        {false, 0xFFFFFFFFu, tiny, ok, 0, 0},
    };
    for (const StrategyCase& c : cases) {
        SCOPED_TRACE(std::string(c.useDiff ? "diff " : "reduce ") + std::to_string(c.strategy) + " on " +
                     std::to_string(c.input.size()) + "x" + std::to_string(c.input[0].size()));
        CellmapPtr out = kSentinel;
        const auto strategy = static_cast<MaskStrategy>(c.strategy);
        const CellmapPtr input = gridPtr(c.input);
        EXPECT_EQ(c.useDiff ? op.diff(input, strategy, out) : op.reduce(input, strategy, out), c.status);
        if (c.status != ok) {
            EXPECT_EQ(out, kSentinel);
            continue;
        }
        ASSERT_NE(out, kSentinel);
        EXPECT_EQ(out->rows(), c.outRows);
        EXPECT_EQ(out->cols(), c.outCols);
        EXPECT_EQ(out->numCells(), c.outRows * c.outCols);
    }
}

// The output is built by the point rasteriser, so its rounding carries over:
// at 0.1 with Ceil, 3 x 0.1 lands one cell further and leaves a gap.
TEST(StructuringElementOperation, PlacementInheritsRasterRounding) {
    const Resolution tenth(0.1, MapStrategy::Ceil, BBoxStrategy::Default);
    const auto op = operation({{~0ull}}, 1, 1, kFirst, kOr);  // centre outside the 1 x 1 element
    const CellmapPtr input = gridPtr({{1, 2, 3, 4},
                                      {5, 6, 7, 8},
                                      {9, 10, 11, 12},
                                      {13, 14, 15, 16}},
                                     0, 0, tenth);
    CellmapPtr reduced, diffed;
    ASSERT_EQ(op.reduce(input, MaskStrategy::Horizontal, reduced), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*reduced), (Rows{{1, 2, 3, 0, 4},
                                      {5, 6, 7, 0, 8},
                                      {9, 10, 11, 0, 12},
                                      {0, 0, 0, 0, 0},
                                      {13, 14, 15, 0, 16}}));
    ASSERT_EQ(op.diff(input, MaskStrategy::Horizontal, diffed), ErrorStatus::Success);
    EXPECT_EQ(diffed->minXLoc(), 1);
    EXPECT_EQ(diffed->minYLoc(), 1);
    EXPECT_EQ(rowsOf(*diffed), (Rows{{1, 2, 0, 3, 4},
                                     {5, 6, 0, 7, 8},
                                     {0, 0, 0, 0, 0},
                                     {9, 10, 0, 11, 12},
                                     {13, 14, 0, 15, 16}}));
}

namespace {

// The sliding evaluation written out the long way: every window taken with
// getCells and folded by applyStructuringElement, each result collected as a
// point and the points rasterised, after the strategy table and the size
// guard. diff and reduce must give exactly this.
ErrorStatus literalSlide(const StructuringElementOperation& op, bool useDiff, const Cellmap& input,
                         std::uint32_t s, CellmapPtr& out) {
    const std::uint32_t R = op.rows(), C = op.cols();
    if (useDiff ? s != 1 && s != 2 : s == 0) return ErrorStatus::UnsupportedStrategy;
    if (!useDiff && (s == 1 || s == 3) && C > input.cols()) return ErrorStatus::UnsupportedStrategy;
    if (!useDiff && (s == 2 || s == 4) && R > input.rows()) return ErrorStatus::UnsupportedStrategy;
    AliveCellList points;
    if (s == 1) {
        if (input.rows() < R || input.cols() < C) return ErrorStatus::Failure;
        Cellmap windows(input);
        const double value = input.res().value();
        for (std::uint32_t i = 0; i <= input.rows() - R; ++i)
            for (std::uint32_t j = 0; j <= input.cols() - C; ++j) {
                Cell v;
                op.applyStructuringElement(windows.getCells(i, i + R, j, j + C), v);
                const std::uint32_t xAt = j + op.getSECen_Col(), yAt = i + op.getSECen_Row();
                const double x = useDiff ? static_cast<double>(xAt) * value : static_cast<std::int32_t>(j) * value;
                const double y = useDiff ? static_cast<double>(yAt) * value : static_cast<std::int32_t>(i) * value;
                points.emplace_back(x, y, v.val());
            }
    }
    out = std::make_shared<Cellmap>(input.res(), points, false);
    return ErrorStatus::Success;
}

std::uint64_t bitsOf(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Every field bit for bit (so -0.0 and 0.0 differ) and every cell.
void expectIdentical(const Cellmap& got, const Cellmap& want) {
    EXPECT_EQ(got.rows(), want.rows());
    EXPECT_EQ(got.cols(), want.cols());
    EXPECT_EQ(got.minXLoc(), want.minXLoc());
    EXPECT_EQ(got.minYLoc(), want.minYLoc());
    EXPECT_EQ(bitsOf(got.xOrigin()), bitsOf(want.xOrigin()));
    EXPECT_EQ(bitsOf(got.yOrigin()), bitsOf(want.yOrigin()));
    EXPECT_EQ(bitsOf(got.xLength()), bitsOf(want.xLength()));
    EXPECT_EQ(bitsOf(got.yLength()), bitsOf(want.yLength()));
    EXPECT_EQ(bitsOf(got.res().value()), bitsOf(want.res().value()));
    EXPECT_EQ(got.res().mapStrategy(), want.res().mapStrategy());
    ASSERT_EQ(got.numCells(), want.numCells());
    EXPECT_TRUE(std::equal(got.cellBegin(), got.cellEnd(), want.cellBegin()));
}

}  // namespace

// Random grids and elements (1 x 1 to 5 x 5, centres inside, outside and at
// the uint32 wrap), every strategy value, resolutions that place exactly,
// round (two results can land in one cell and OR together) or collapse the
// grid (0, negative, NaN): diff and reduce equal the literal evaluation.
TEST(StructuringElementOperation, SlidingEqualsRasterisedWindowResults) {
    std::mt19937_64 rng(20261222);
    auto below = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    auto randomCells = [&rng, &below](Cellmap& g) {
        for (auto it = g.cellBegin(); it != g.cellEnd(); ++it) *it = Cell(below(4) == 0 ? std::uint64_t{0} : rng());
    };
    // Pairing- and order-sensitive, so a misplaced cell or call shows.
    const CellPairFunction mix = [](Cell a, Cell b) { return Cell(a.val() * 0x9E3779B97F4A7C15ull + b.val()); };
    const CellPairFunction fold = [](Cell r, Cell p) { return Cell(((r.val() << 7) | (r.val() >> 57)) ^ p.val()); };
    const double values[] = {1.0, 0.25, 0.1, 0.3, 3.0, 0.0, -0.5, std::numeric_limits<double>::quiet_NaN()};
    const std::uint32_t strategies[] = {0, 1, 2, 3, 4, 5, 9};
    const std::uint32_t wrap = 0xFFFFFFFEu;

    auto check = [&](std::uint32_t R, std::uint32_t C, const Resolution& res) {
        Cellmap element(kUnit, R, C, 0u);
        randomCells(element);
        const std::uint32_t cenRow = below(5) == 0 ? wrap : below(R + 2);
        const std::uint32_t cenCol = below(5) == 0 ? wrap : below(C + 2);
        const StructuringElementOperation op(StructuringElement(element, cenRow, cenCol), mix, fold);
        // Now and then one side short of the element, for the refusals.
        const std::uint32_t rows = below(8) == 0 ? R - 1 : R + below(6);
        const std::uint32_t cols = below(8) == 0 ? C - 1 : C + below(6);
        Cellmap input(res, rows, cols, static_cast<std::int32_t>(below(7)) - 3, 2, 0u);
        randomCells(input);
        const CellmapPtr in = std::make_shared<Cellmap>(input);
        for (const bool useDiff : {true, false})
            for (const std::uint32_t s : strategies) {
                SCOPED_TRACE(std::string(useDiff ? "diff " : "reduce ") + std::to_string(s) + " element " +
                             std::to_string(R) + "x" + std::to_string(C) + " centre (" + std::to_string(cenRow) +
                             ", " + std::to_string(cenCol) + ") input " + std::to_string(rows) + "x" +
                             std::to_string(cols) + " at " + std::to_string(res.value()) + " map " +
                             std::to_string(static_cast<int>(res.mapStrategy())));
                CellmapPtr want = kSentinel, got = kSentinel;
                const ErrorStatus expected = literalSlide(op, useDiff, input, s, want);
                const auto strategy = static_cast<MaskStrategy>(s);
                ASSERT_EQ(useDiff ? op.diff(in, strategy, got) : op.reduce(in, strategy, got), expected);
                if (expected != ErrorStatus::Success) {
                    EXPECT_EQ(got, kSentinel);
                    continue;
                }
                ASSERT_NE(got, kSentinel);
                expectIdentical(*got, *want);
            }
    };
    for (std::uint32_t R = 1; R <= 5; ++R)
        for (std::uint32_t C = 1; C <= 5; ++C)
            for (const double value : values)
                for (const MapStrategy map : {MapStrategy::Round, MapStrategy::Floor, MapStrategy::Ceil})
                    for (int round = 0; round < 4; ++round) check(R, C, Resolution(value, map, BBoxStrategy::Default));
}

namespace {

// A runner that runs the tasks on threads of its own, last task first, so
// that any dependence between bands or on their order would show.
void threadsBackwards(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::vector<std::thread> threads;
    for (std::size_t k = count; k-- > 0;) threads.emplace_back(task, k);
    for (auto& t : threads) t.join();
}

}  // namespace

// The named cell operations take the word-parallel path; the same operations
// as lambdas take the calls. Every pair of them, elements with equal and with
// different rows, resolutions that place exactly, fold two results into one
// cell, or give no cells: the results are identical, with and without a
// runner.
TEST(StructuringElementOperation, NamedOperationsEqualTheirCalls) {
    struct Named {
        const char* name;
        CellPairFunction named, called;
    };
    const Named ops[] = {
        {"and", CellAnd{}, [](Cell a, Cell b) { return Cell(a.val() & b.val()); }},
        {"or", CellOr{}, [](Cell a, Cell b) { return Cell(a.val() | b.val()); }},
        {"xor", CellXor{}, [](Cell a, Cell b) { return Cell(a.val() ^ b.val()); }},
        {"and-not", CellAndNot{}, [](Cell a, Cell b) { return Cell(a.val() & ~b.val()); }},
    };
    std::mt19937_64 rng(17);
    auto randomCells = [&rng](Cellmap& g, bool equalRows) {
        for (std::uint32_t r = 0; r < g.rows(); ++r)
            for (std::uint32_t c = 0; c < g.cols(); ++c)
                g.getCell(r, c) = equalRows && r > 0 ? g.getCell(0, c) : Cell(rng() % 3 == 0 ? 0 : rng());
    };
    const Resolution resolutions[] = {kUnit, Resolution(0.3, MapStrategy::Round, BBoxStrategy::Default),
                                      Resolution(std::numeric_limits<double>::quiet_NaN(), MapStrategy::Round,
                                                 BBoxStrategy::Default)};
    for (const Named& apply : ops)
        for (const Named& accumulate : ops)
            for (const Resolution& res : resolutions)
                // 6 x 7 with mixed rows is enough work per position for bands.
                for (const std::uint32_t size : {1u, 3u, 4u, 6u})
                    for (const bool equalRows : {true, false}) {
                        SCOPED_TRACE(std::string(apply.name) + " / " + accumulate.name + " " + std::to_string(size) +
                                     (equalRows ? " equal rows" : " mixed rows") + " at " +
                                     std::to_string(res.value()));
                        Cellmap element(kUnit, size, size + 1, 0u);
                        randomCells(element, equalRows);
                        const StructuringElement se(element, size / 2, 1);
                        const StructuringElementOperation fast(se, apply.named, accumulate.named);
                        const StructuringElementOperation slow(se, apply.called, accumulate.called);
                        Cellmap input(res, 70, 37, -2, 3, 0u);
                        randomCells(input, false);
                        const CellmapPtr in = std::make_shared<Cellmap>(input);
                        for (const bool useDiff : {true, false}) {
                            CellmapPtr want, got, gotThreaded;
                            const auto run = [&](const StructuringElementOperation& op, CellmapPtr& out,
                                                 const TaskRunner& runner) {
                                return useDiff ? op.diff(in, MaskStrategy::Horizontal, out, runner)
                                               : op.reduce(in, MaskStrategy::Horizontal, out, runner);
                            };
                            ASSERT_EQ(run(slow, want, TaskRunner()), ErrorStatus::Success);
                            ASSERT_EQ(run(fast, got, TaskRunner()), ErrorStatus::Success);
                            ASSERT_EQ(run(fast, gotThreaded, threadsBackwards), ErrorStatus::Success);
                            expectIdentical(*got, *want);
                            expectIdentical(*gotThreaded, *want);
                        }
                    }
}

// Rows wide enough that the fold of the named operations takes each row in
// several pieces (and in pairs of words, with an odd word left at the end):
// elements of equal rows, narrow and wide, against the same operations as
// calls, with and without a runner.
TEST(StructuringElementOperation, NamedOperationsEqualTheirCallsOnWideRows) {
    struct Case {
        std::uint32_t rows, cols;
        bool xorAccumulate;
    };
    const Case cases[] = {{3, 3, false}, {3, 3, true}, {2, 5, false}, {7, 6, true}, {1, 1, false}};
    std::mt19937_64 rng(29);
    auto cell = [&rng] { return Cell(rng() % 3 == 0 ? 0 : rng()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols) + (c.xorAccumulate ? " xor" : " or"));
        Cellmap element(kUnit, c.rows, c.cols, 0u);
        for (std::uint32_t j = 0; j < c.cols; ++j) {
            const Cell e = cell();
            for (std::uint32_t r = 0; r < c.rows; ++r) element.getCell(r, j) = e;
        }
        const StructuringElement se(element, c.rows / 2, c.cols / 2);
        const CellPairFunction named = c.xorAccumulate ? CellPairFunction(CellXor{}) : CellPairFunction(CellOr{});
        const CellPairFunction called = c.xorAccumulate ? CellPairFunction([](Cell a, Cell b) { return Cell(a.val() ^ b.val()); })
                                                        : CellPairFunction([](Cell a, Cell b) { return Cell(a.val() | b.val()); });
        const StructuringElementOperation fast(se, CellAnd{}, named);
        const StructuringElementOperation slow(se, [](Cell a, Cell b) { return Cell(a.val() & b.val()); }, called);
        // 1025 positions a row: two whole pieces of 512 and one odd word; at
        // a unit resolution each result has a cell of its own, at 0.1 rounded
        // down some pairs of results share one and are ORed into it.
        for (const Resolution& res : {kUnit, Resolution(0.1, MapStrategy::Floor, BBoxStrategy::Default)}) {
            SCOPED_TRACE(res.value());
            Cellmap input(res, c.rows + 4, 1025 + c.cols - 1, 1, -2, 0u);
            for (std::uint32_t i = 0; i < input.numCells(); ++i) input.getCell(i) = cell();
            const CellmapPtr in = std::make_shared<Cellmap>(input);
            CellmapPtr want, got, gotThreaded;
            ASSERT_EQ(slow.reduce(in, MaskStrategy::Horizontal, want), ErrorStatus::Success);
            ASSERT_EQ(fast.reduce(in, MaskStrategy::Horizontal, got), ErrorStatus::Success);
            ASSERT_EQ(fast.reduce(in, MaskStrategy::Horizontal, gotThreaded, threadsBackwards), ErrorStatus::Success);
            expectIdentical(*got, *want);
            expectIdentical(*gotThreaded, *want);
            ASSERT_EQ(slow.diff(in, MaskStrategy::Horizontal, want), ErrorStatus::Success);
            ASSERT_EQ(fast.diff(in, MaskStrategy::Horizontal, got), ErrorStatus::Success);
            expectIdentical(*got, *want);
        }
    }
}

TEST(StructuringElementOperation, FailuresLeaveTheOutput) {
    const auto op = operation({{1, 1}, {1, 1}}, 0, 0, kAnd, kOr);
    const CellmapPtr input = gridPtr({{1, 2, 3}, {4, 5, 6}});
    int calls = 0;
    const auto throwing = operation({{1, 1}, {1, 1}}, 0, 0,
                                    [&calls](Cell a, Cell) {
                                        if (++calls == 5) throw std::runtime_error("caller's error");
                                        return a;
                                    },
                                    kOr);
    const auto noApply = operation({{1, 1}, {1, 1}}, 0, 0, nullptr, kOr);
    const auto noAccumulate = operation({{1, 1}, {1, 1}}, 0, 0, kAnd, nullptr);
    for (const bool useDiff : {true, false}) {
        SCOPED_TRACE(useDiff ? "diff" : "reduce");
        auto run = [useDiff](const StructuringElementOperation& o, const CellmapPtr& in, CellmapPtr& out) {
            return useDiff ? o.diff(in, MaskStrategy::Horizontal, out) : o.reduce(in, MaskStrategy::Horizontal, out);
        };
        CellmapPtr out = kSentinel;
        calls = 0;
        EXPECT_THROW(run(throwing, input, out), std::runtime_error);  // in the second window
        EXPECT_THROW(run(noApply, input, out), std::bad_function_call);
        EXPECT_THROW(run(noAccumulate, input, out), std::bad_function_call);
        EXPECT_EQ(out, kSentinel);

        EXPECT_EQ(run(op, CellmapPtr(), out), ErrorStatus::Failure);
        Cellmap movedFrom = grid({{1, 2, 3}, {4, 5, 6}});
        const Cellmap takenOver(std::move(movedFrom));
        EXPECT_EQ(run(op, std::make_shared<Cellmap>(movedFrom), out), ErrorStatus::Failure);
        StructuringElementOperation spent = op;
        const StructuringElementOperation keeper(std::move(spent));
        EXPECT_EQ(run(spent, input, out), ErrorStatus::Failure);  // element counts without cells
        EXPECT_EQ(out, kSentinel);
    }
}

TEST(StructuringElementOperation, CopiesOwnTheirCallablesAndMovesEmptyTheSource) {
    // A counting apply returns the number of calls so far: copies must count apart.
    int seed = 0;
    CellPairFunction counting = [seed](Cell, Cell) mutable { return Cell(static_cast<std::uint64_t>(++seed)); };
    Cellmap cells = grid({{0}});
    const CellRefList window{cells.getCell(0)};
    auto resultOf = [&window](const StructuringElementOperation& o) {
        Cell r;
        o.applyStructuringElement(window, r);
        return r.val();
    };

    Probe original(StructuringElement(grid({{3, 4}}), 0u, 1u), counting, kOr);
    EXPECT_EQ(resultOf(original), 1u);
    const Probe copy(original);
    EXPECT_EQ(resultOf(copy), 2u);
    EXPECT_EQ(resultOf(copy), 3u);
    EXPECT_EQ(resultOf(original), 2u);
    EXPECT_EQ(rowsOf(copy), (Rows{{3, 4}}));
    EXPECT_EQ(copy.getSECen_Col(), 1u);

    Probe assigned(StructuringElement(grid({{9}}), 0u, 0u), kAnd, kAnd);
    assigned = original;
    EXPECT_EQ(resultOf(assigned), 3u);
    EXPECT_EQ(resultOf(original), 3u);
    EXPECT_EQ(rowsOf(assigned), (Rows{{3, 4}}));

    Probe moved(std::move(original));
    EXPECT_FALSE(original.hasApply());  // the moved-from state is part of the contract
    EXPECT_FALSE(original.hasAccumulate());
    EXPECT_EQ(original.numCells(), 0u);
    EXPECT_EQ(original.cols(), 2u);
    EXPECT_EQ(original.getSECen_Col(), 1u);
    EXPECT_EQ(resultOf(moved), 4u);

    assigned = std::move(moved);
    EXPECT_FALSE(moved.hasApply());
    EXPECT_FALSE(moved.hasAccumulate());
    EXPECT_EQ(resultOf(assigned), 5u);
    Probe& self = assigned;
    assigned = std::move(self);
    EXPECT_TRUE(assigned.hasApply());
    EXPECT_TRUE(assigned.hasAccumulate());
    EXPECT_EQ(rowsOf(assigned), (Rows{{3, 4}}));
}

struct AlmostSameCase {
    Rows element, other;
    bool expected;
};

TEST(StructuringElementOperation, IsAlmostSameConsultsSevenPositions) {
    const AlmostSameCase cases[] = {
        {{{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, true},
        {{{1, 2}, {3, 4}}, {{2, 1}, {3, 4}}, true},
        {{{1, 2}, {3, 4}}, {{4, 1}, {1, 4}}, true},
        {{{1, 2}, {3, 4}}, {{1, 3}, {3, 4}}, false},  // at (0, 1) only 2, 1 and 4 are consulted
        {{{1, 2}, {3, 4}}, {{1, 2}, {2, 4}}, false},  // at (1, 0) only 3, 1 and 4
        {{{5, 0}, {0, 0}}, {{0, 0}, {5, 0}}, true},
        {{{5, 0}, {0, 0}}, {{0, 5}, {0, 0}}, true},
        {{{0, 5}, {0, 0}}, {{0, 0}, {5, 0}}, false},  // 5 sits at an anti-diagonal neighbour
        {{{1, 2}, {3, 4}}, {{2, 1, 9}, {3, 4, 9}, {9, 9, 9}}, true},  // only the element's extent is read
        {{{1, 2}, {3, 4}}, {{1, 2}}, false},                          // smaller than the element
        {{{1, 2}, {3, 4}}, {{1}, {3}}, false},
    };
    for (const AlmostSameCase& c : cases) {
        auto op = operation(c.element, 0, 0, kAnd, kOr);
        EXPECT_EQ(op.isAlmostSame(gridPtr(c.other)), c.expected)
            << "element " << testing::PrintToString(c.element) << " other " << testing::PrintToString(c.other);
    }
    auto op = operation({{1, 2}, {3, 4}}, 0, 0, kAnd, kOr);
    EXPECT_FALSE(op.isAlmostSame(CellmapPtr()));
    auto none = StructuringElementOperation(StructuringElement(kUnit, 0u, 3u, 0, 0, 0u, 0u, 0u), kAnd, kOr);
    EXPECT_TRUE(none.isAlmostSame(gridPtr({{8}})));
}

TEST(StructuringElementOperation, Overlaping) {
    const auto op = operation({{0, 1}, {0, 0}}, 0, 0, kAnd, kOr);
    EXPECT_TRUE(op.overlaping(gridPtr({{0, 2}, {0, 0}})));  // no common layer needed
    EXPECT_FALSE(op.overlaping(gridPtr({{1, 0}, {1, 1}})));
    EXPECT_FALSE(op.overlaping(gridPtr({{0, 1, 0}, {0, 0, 0}})));
    EXPECT_FALSE(op.overlaping(gridPtr({{0, 1}})));
    EXPECT_FALSE(op.overlaping(CellmapPtr()));
}

namespace ZEL {
namespace {

// An element of 0 rows pairs every window with nothing: each of the
// positions gets the 0 it starts from and no callable is called, also on an
// input of 0 rows, which the steps walk without reading a cell.
TEST(EmptyElement, SlidesOverItsPositionsWithoutReadingACell) {
    int calls = 0;
    const CellPairFunction counted = [&calls](Cell a, Cell) {
        ++calls;
        return a;
    };
    const StructuringElement noRows(zeltest::kUnit, 0u, 2u, 0, 0, 1u, 1u, 0u);
    const StructuringElementOperation op(noRows, counted, counted);
    const CellmapPtr input = std::make_shared<Cellmap>(zeltest::kUnit, 0u, 5u, 0u);
    CellmapPtr out;
    ASSERT_EQ(op.reduce(input, MaskStrategy::Horizontal, out), ErrorStatus::Success);
    EXPECT_EQ(zeltest::rowsOf(*out), (zeltest::Rows{{0, 0, 0, 0}}));
    EXPECT_EQ(out->minXLoc(), 0);
    ASSERT_EQ(op.diff(input, MaskStrategy::Horizontal, out), ErrorStatus::Success);
    EXPECT_EQ(zeltest::rowsOf(*out), (zeltest::Rows{{0, 0, 0, 0}}));
    EXPECT_EQ(out->minXLoc(), 0);  // the centre column
    EXPECT_EQ(out->minYLoc(), 1);  // the centre row
    EXPECT_EQ(calls, 0);

    // Still refused: an input narrower than the element.
    const CellmapPtr narrow = std::make_shared<Cellmap>(zeltest::kUnit, 3u, 1u, 0u);
    const CellmapPtr kept = out;
    EXPECT_EQ(op.diff(narrow, MaskStrategy::Horizontal, out), ErrorStatus::Failure);
    EXPECT_EQ(op.reduce(narrow, MaskStrategy::Horizontal, out), ErrorStatus::UnsupportedStrategy);
    EXPECT_EQ(out, kept);
}

}  // namespace
}  // namespace ZEL
