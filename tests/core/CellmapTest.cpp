// The grid: construction, both position views, copying and moving, access,
// whole-grid value operations and the size-checked operators.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"

#include "support/Expect.h"

using namespace ZEL;

namespace {

using zeltest::kUnit;

// Cells come out row by row, so cell (r, c) stands at r * cols + c in the list.
std::vector<std::uint64_t> values(const Cellmap& g) {
    std::vector<std::uint64_t> v;
    for (auto it = g.cellBegin(); it != g.cellEnd(); ++it) v.push_back(it->val());
    return v;
}

// With a single row the linear index equals the column, which lets the value tests compare plain
// lists.
Cellmap rowOf(std::vector<std::uint64_t> cells) {
    Cellmap g(kUnit, 1u, static_cast<std::uint32_t>(cells.size()), 0u);
    for (std::uint32_t i = 0; i < cells.size(); ++i) g.getCell(i) = Cell(cells[i]);
    return g;
}

}  // namespace

// The counts are passed as rows, columns and the position as x, y. Lengths run between the first
// and last cell, so 4 columns at unit spacing give 3.0. maxXLoc is one past the last column, -2 +
// 4 = 2, while dMaxXLoc is the last column itself, 1.0. Index 7 splits into row 7 / 4 = 1 and
// column 7 % 4 = 3.
TEST(Cellmap, SizesConstructorGeometry) {
    const Cellmap g(kUnit, 3u, 4u, -2, 5, 0u);
    EXPECT_EQ(g.numCells(), 12u);
    EXPECT_EQ(g.xOrigin(), -2.0);
    EXPECT_EQ(g.yOrigin(), 5.0);
    EXPECT_EQ(g.xLength(), 3.0);
    EXPECT_EQ(g.yLength(), 2.0);
    EXPECT_EQ(g.maxXLoc(), 2);
    EXPECT_EQ(g.maxYLoc(), 8);
    EXPECT_EQ(g.cenXLoc(), 0);
    EXPECT_EQ(g.cenYLoc(), 6);
    EXPECT_EQ(g.cellLoc(2, 3), Point2(1.0, 7.0));
    EXPECT_EQ(g.loc(7), std::make_pair(1u, 3u));
    EXPECT_EQ(g.index(2, 1), 9u);
    EXPECT_EQ(g.dMaxXLoc(), 1.0);
    EXPECT_EQ(g.dMaxYLoc(), 7.0);
    EXPECT_EQ(g.firstRowIndex(), 0u);
    EXPECT_EQ(g.lastRowIndex(), 2u);
}

TEST(Cellmap, ZeroCountsAndCentres) {
    const Cellmap none(Resolution(0.5, MapStrategy::Ceil, BBoxStrategy::Default), 2u, 0u, 0u);
    // With no columns, cols - 1 wraps round in unsigned arithmetic, while the length is computed
    // as (0 - 1) * 0.5 = -0.5. Code that loops up to lastColIndex must test for an empty grid
    // first.
    EXPECT_EQ(none.lastColIndex(), 4294967295u);
    EXPECT_EQ(none.xLength(), -0.5);
    EXPECT_TRUE(none.isEmpty());
    // Splitting an index divides by the column count, so zero columns must be caught before the
    // division.
    EXPECT_THROW((void)none.loc(3), std::out_of_range);
    // The centre is the start plus half the count, rounded down: 10 + 3 / 2 = 11 and 10 + 4 / 2 =
    // 12. For an even count it is the upper of the two middle columns.
    EXPECT_EQ(Cellmap(kUnit, 1u, 3u, 10, 0, 0u).cenXLoc(), 11);
    EXPECT_EQ(Cellmap(kUnit, 1u, 4u, 10, 0, 0u).cenXLoc(), 12);
}

TEST(Cellmap, ExtentConstructor) {
    // The start is rounded in lattice steps: 1.2 / 0.5 = 2.4 gives 2, and -0.3 / 0.5 = -0.6 gives
    // -1. The counts use the size of the extent, 2.0 / 0.5 + 1 = 5 columns and 1.0 / 0.5 + 1 = 3
    // rows, yet the negative y length is stored with its sign.
    const Cellmap g(Resolution(0.5, MapStrategy::Round, BBoxStrategy::Default), 1.2, -0.3, 2.0, -1.0, 7u);
    EXPECT_EQ(g.minXLoc(), 2);
    EXPECT_EQ(g.minYLoc(), -1);
    EXPECT_EQ(g.cols(), 5u);
    EXPECT_EQ(g.rows(), 3u);
    EXPECT_EQ(g.yLength(), -1.0);
    EXPECT_EQ(g.numCells(), 15u);
    EXPECT_EQ(g.getCell(14).val(), 7u);
}

TEST(Cellmap, NonFiniteExtentGivesNoCells) {
    // An infinite extent ends in an empty grid, whereas a finite one that is too large throws, as
    // the next test shows.
    const Cellmap g(kUnit, 0.0, 0.0, std::numeric_limits<double>::infinity(), 1.0, 0u);
    EXPECT_EQ(g.rows(), 0u);
    EXPECT_EQ(g.cols(), 0u);
    EXPECT_EQ(g.numCells(), 0u);
}

TEST(Cellmap, CountsBeyond32BitsAreRefused) {
    // 70000 * 70000 is 4.9e9, above the 32-bit limit of 4294967295. A product taken in 32 bits
    // would wrap to a small count and pass unnoticed.
    EXPECT_THROW(Cellmap(kUnit, 70000u, 70000u, 0u), std::length_error);
    EXPECT_THROW(Cellmap(kUnit, 0.0, 0.0, 1e6, 1e6, 0u), std::length_error);
    // One line long enough to saturate the lattice count: refused, not cut short.
    EXPECT_THROW(Cellmap(kUnit, 0.0, 0.0, 1e12, 0.0, 0u), std::length_error);
}

TEST(Cellmap, AllFieldsConstructorStoresAsPassed) {
    // The lengths 9.0 and 8.0 do not fit 2 x 3 unit cells. This constructor neither derives nor
    // corrects them, so agreement between the fields is up to the caller.
    const Cellmap g(kUnit, 2u, 3u, 4, 5, 0.25, -1.5, 9.0, 8.0, 3u);
    EXPECT_EQ(g.minXLoc(), 4);
    EXPECT_EQ(g.minYLoc(), 5);
    EXPECT_EQ(g.xOrigin(), 0.25);
    EXPECT_EQ(g.yOrigin(), -1.5);
    EXPECT_EQ(g.xLength(), 9.0);
    EXPECT_EQ(g.yLength(), 8.0);
    EXPECT_EQ(values(g), std::vector<std::uint64_t>(6, 3u));
}

TEST(Cellmap, SettersKeepBothViewsInStep) {
    Cellmap g(Resolution(0.5, MapStrategy::Round, BBoxStrategy::Default), 2u, 2u, 2, -1, 9u);
    const double x0 = g.xOrigin(), y0 = g.yOrigin();
    // Moving the lattice start shifts the model origin by the difference times the resolution: (5
    // - 2) * 0.5 = 1.5 in x and (-3 + 1) * 0.5 = -1.0 in y. The cells stay as they are.
    g.minXLoc(5);
    g.minYLoc(-3);
    EXPECT_EQ(g.minXLoc(), 5);
    EXPECT_DOUBLE_EQ(g.xOrigin(), x0 + 1.5);
    EXPECT_DOUBLE_EQ(g.yOrigin(), y0 - 1.0);
    EXPECT_EQ(values(g), std::vector<std::uint64_t>(4, 9u));
}

TEST(Cellmap, CopyMoveAndTaggedCopy) {
    Cellmap a(kUnit, 2u, 3u, 1, 2, 4u);
    const Cellmap copy(a);
    EXPECT_EQ(values(copy), values(a));
    // The tagged copy takes over the geometry but fills the cells with the value passed, here 6
    // instead of 4.
    const Cellmap blank(a, DoNotCopyCellValues, 6u);
    EXPECT_EQ(blank.minYLoc(), 2);
    EXPECT_EQ(values(blank), std::vector<std::uint64_t>(6, 6u));

    Cellmap moved(std::move(a));
    EXPECT_EQ(moved.numCells(), 6u);
    // A moved-from grid keeps its row and column counts but owns no cells, so rows() * cols() is
    // not a valid bound for it; numCells() is.
    EXPECT_EQ(a.numCells(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is documented
    EXPECT_EQ(a.rows(), 2u);
    EXPECT_EQ(a.cols(), 3u);
    EXPECT_TRUE(a.isEmpty());

    Cellmap target(kUnit, 1u, 1u, 0u);
    target = std::move(moved);
    EXPECT_EQ(target.rows(), 2u);
    EXPECT_EQ(target.numCells(), 6u);
    EXPECT_EQ(moved.numCells(), 0u);  // NOLINT(bugprone-use-after-move)
    // The reference names target itself. An assignment that released its own cells before taking
    // over the source's would lose all six here.
    Cellmap& alias = target;
    target = std::move(alias);  // self-move keeps the cells
    EXPECT_EQ(target.numCells(), 6u);

    target = copy;
    EXPECT_EQ(values(target), values(copy));
}

TEST(Cellmap, MovedFromGridTouchesNothing) {
    Cellmap a(kUnit, 3u, 3u, 0u);
    Cellmap b(std::move(a));
    (void)b;
    EXPECT_EQ(a.invert(), ErrorStatus::Success);  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(a.numCells(), 0u);
    EXPECT_TRUE(a.isBlank());
    EXPECT_EQ(a.numNonEmptyCells(Cell::one()), 0);
    // rows() and cols() still say 3 here, so checking the position against them is not enough; the
    // access also has to notice that no cells are left.
    EXPECT_THROW((void)a.getCell(0u, 0u), std::out_of_range);
    AliveCellList pts;
    a.getAliveCells(pts);
    EXPECT_TRUE(pts.empty());
}

TEST(Cellmap, CellAccessIsChecked) {
    Cellmap g(kUnit, 2u, 2u, 0u);
    g.getCell(1u, 0u) = Cell(5);
    EXPECT_EQ(g.getCell(2).val(), 5u);
    EXPECT_THROW((void)g.getCell(4), std::out_of_range);
    // Position (0, 2) would map to linear index 2, which exists, so a check on the index alone
    // would return cell (1, 0). Row and column must be checked separately.
    EXPECT_THROW((void)g.getCell(0u, 2u), std::out_of_range);
    EXPECT_THROW((void)g.getCell(2u, 0u), std::out_of_range);
}

TEST(Cellmap, ForEachCellVisitsInOrderAndRejectsEmptyVisitor) {
    Cellmap g = rowOf({1, 2, 3});
    std::vector<std::uint64_t> seen;
    // as_const picks the read-only overload, which takes a ConstCellVisitor.
    std::as_const(g).forEachCell(ConstCellVisitor([&](const Cell& c) { seen.push_back(c.val()); }));
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{1, 2, 3}));
    g.forEachCell(CellVisitor([](Cell& c) { c = Cell(c.val() * 2); }));
    EXPECT_EQ(values(g), (std::vector<std::uint64_t>{2, 4, 6}));
    // The exception comes from calling the empty visitor, so it needs at least one cell to occur.
    // The cells keep their values.
    EXPECT_THROW(g.forEachCell(CellVisitor()), std::bad_function_call);
    EXPECT_EQ(values(g), (std::vector<std::uint64_t>{2, 4, 6}));
    Cellmap none(kUnit, 0u, 3u, 0u);
    EXPECT_NO_THROW(none.forEachCell(CellVisitor()));  // nothing to visit, nothing raised
}

TEST(Cellmap, WholeGridValueOperations) {
    struct Case {
        const char* name;
        std::function<ErrorStatus(Cellmap&)> op;
        std::vector<std::uint64_t> in, out;
    };
    // invert turns 0 into 1 and any filled value into 1's opposite, 0, rather than flipping bits.
    // runMask cuts values down to the mask, while the selections keep a value whole or clear it:
    // selectMask wants one shared bit, selectOnlyIfMask all mask bits, so 0b0001 fails against
    // 0b0011. Mask 0 asks for nothing and keeps 5.
    const Case cases[] = {
        {"invert", [](Cellmap& g) { return g.invert(); }, {0, 6, 0}, {1, 0, 1}},
        {"blackAndWhite", [](Cellmap& g) { return g.blackAndWhite(); }, {0, 6}, {0, 1}},
        {"runMask", [](Cellmap& g) { return g.runMask(Cell(0b0110)); }, {0b0011, 0b1100}, {0b0010, 0b0100}},
        {"selectMask", [](Cellmap& g) { return g.selectMask(Cell(0b0010)); }, {0b0011, 0b0100}, {0b0011, 0}},
        {"selectOnlyIfMask", [](Cellmap& g) { return g.selectOnlyIfMask(Cell(0b0011)); },
         {0b0011, 0b0111, 0b0001}, {0b0011, 0b0111, 0}},
        {"selectOnlyIfMask 0", [](Cellmap& g) { return g.selectOnlyIfMask(Cell(0)); }, {0, 5}, {0, 5}},
    };
    for (const auto& c : cases) {
        Cellmap g = rowOf(c.in);
        EXPECT_EQ(c.op(g), ErrorStatus::Success) << c.name;
        EXPECT_EQ(values(g), c.out) << c.name;
    }
}

// The selections against the plain per-cell test on random values and masks
// that select most, some and none of the cells (the full mask, one bit, none).
TEST(Cellmap, SelectionsMatchPerCellTest) {
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937_64 gen(17);
    std::vector<std::uint64_t> in(1000);
    for (auto& v : in) v = gen() >> (gen() % 64);  // values of every width, some 0
    for (const std::uint64_t m : {~std::uint64_t{0}, std::uint64_t{1} << 40, std::uint64_t{0x0F0F}, std::uint64_t{0}}) {
        // The two selections agree for a one-bit mask and part at mask 0, where the first clears
        // everything and the second keeps everything.
        std::vector<std::uint64_t> any(in), all(in);
        for (auto& v : any) v = (v & m) != 0 ? v : 0;
        for (auto& v : all) v = (v & m) == m ? v : 0;
        Cellmap g = rowOf(in), h = rowOf(in);
        g.selectMask(Cell(m));
        h.selectOnlyIfMask(Cell(m));
        EXPECT_EQ(values(g), any) << m;
        EXPECT_EQ(values(h), all) << m;
    }
}

TEST(Cellmap, CountsAndTests) {
    const Cellmap g = rowOf({0, 1, 6, 0});
    // Cell::one() counts both 1 and 6, although 6 has its lowest bit clear. Cell(4) counts just
    // the 6, and an empty mask shares no bit with any cell.
    EXPECT_EQ(g.numNonEmptyCells(Cell::one()), 2);
    EXPECT_EQ(g.numNonEmptyCells(Cell(4)), 1);
    EXPECT_EQ(g.numNonEmptyCells(Cell(0)), 0);
    EXPECT_FALSE(g.isBlank());
    EXPECT_FALSE(g.isEntirelyFilled());
    EXPECT_TRUE(rowOf({0, 0}).isBlank());
    EXPECT_TRUE(rowOf({3, 1}).isEntirelyFilled());
    // Without cells both tests hold at once, so neither result proves that a grid has content.
    const Cellmap none(kUnit, 0u, 0u, 0u);
    EXPECT_TRUE(none.isBlank());
    EXPECT_TRUE(none.isEntirelyFilled());
    EXPECT_TRUE(none.isEmpty());
}

TEST(Cellmap, LogicalOperatorsCheckSizes) {
    // Both grids have six cells, so comparing cell counts would let them through; rows and columns
    // must each match.
    const Cellmap a(kUnit, 2u, 3u, 0u), b(kUnit, 3u, 2u, 0u);
    EXPECT_THROW_MSG((void)(a && b), std::runtime_error, "Cellmaps Dont match!");
    EXPECT_THROW_MSG((void)(a || b), std::runtime_error, "Cellmaps Don't match!");
    // Overloaded && and || evaluate both operands, unlike the built-in ones. The first is true
    // when some position is filled in both grids, the second when either grid has a filled cell,
    // so blank || y holds.
    const Cellmap x = rowOf({1, 0, 0}), y = rowOf({0, 2, 0}), z = rowOf({4, 0, 0}), blank = rowOf({0, 0, 0});
    EXPECT_FALSE(x && y);
    EXPECT_TRUE(x && z);  // common filled position, no common bit needed
    EXPECT_TRUE(x || y);
    EXPECT_TRUE(blank || y);
    EXPECT_FALSE(blank || blank);
}
