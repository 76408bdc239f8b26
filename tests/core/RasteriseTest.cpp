// Rasterising points into grids, reading them back, and cutting windows out
// of a grid by model area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"

using namespace ZEL;

namespace {

using zeltest::kUnit;
// One unit of the point counter. Adding n times this value to a cell below 2^56 puts n in its top
// byte, as long as n is at most 255.
constexpr std::uint64_t kTopByte = std::uint64_t{1} << 56;

// The list runs row by row; an empty comment in the expected lists below marks where a new row
// starts.
std::vector<std::uint64_t> values(const Cellmap& g) {
    std::vector<std::uint64_t> v;
    for (auto it = g.cellBegin(); it != g.cellEnd(); ++it) v.push_back(it->val());
    return v;
}

}  // namespace

TEST(Rasterise, OnePointGivesOneCell) {
    // A single point has no span, so the lengths are 0 and the grid still gets its one row and
    // column.
    const Cellmap g(kUnit, AliveCellList{AliveCell(3.0, 4.0, 5)}, false);
    EXPECT_EQ(g.rows(), 1u);
    EXPECT_EQ(g.cols(), 1u);
    EXPECT_EQ(g.minXLoc(), 3);
    EXPECT_EQ(g.minYLoc(), 4);
    EXPECT_EQ(g.xLength(), 0.0);
    EXPECT_EQ(values(g), std::vector<std::uint64_t>{5});
}

TEST(Rasterise, PointsLandByRoundedOffsetFromTheOrigin) {
    // Offsets 2.4 and 2.6 round to columns 2 and 3, and 0.9 and 1.1 both round to row 1. The spans
    // give 3 + 1 columns and 1 + 1 rows, while the lengths keep the unrounded 2.6 and 1.1.
    const Cellmap g(kUnit, AliveCellList{{0, 0, 1}, {2.4, 0.9, 2}, {2.6, 1.1, 4}}, false);
    EXPECT_EQ(g.xOrigin(), 0.0);
    EXPECT_DOUBLE_EQ(g.xLength(), 2.6);
    EXPECT_DOUBLE_EQ(g.yLength(), 1.1);
    ASSERT_EQ(g.rows(), 2u);
    ASSERT_EQ(g.cols(), 4u);
    EXPECT_EQ(values(g), (std::vector<std::uint64_t>{1, 0, 0, 0, /**/ 0, 0, 2, 4}));
}

TEST(Rasterise, PointCounterInTheTopByte) {
    struct Case {
        std::vector<std::uint64_t> pointValues;
        bool count;
        std::uint64_t expected;
    };
    const std::vector<std::uint64_t> many(300, 1);
    // Values that fall into one cell are combined with OR, so 1 and 2 give 3, and two counted
    // points add 2 * kTopByte. In the last case a sum would give a top byte of 2; the OR leaves it
    // at 1.
    const Case cases[] = {
        {{1, 2}, true, 3 + 2 * kTopByte},
        {{1, 2}, false, 3},
        {many, true, 1 + 255 * kTopByte},  // saturates
        {{0}, true, 0},                    // value 0 is neither deposited nor counted
        {{kTopByte}, true, kTopByte},      // count 1, then the OR of the same bit
    };
    for (const auto& c : cases) {
        AliveCellList pts;
        // The shared position puts all points into one cell.
        for (auto v : c.pointValues) pts.emplace_back(0.2, 0.1, v);
        const Cellmap g(kUnit, pts, c.count);
        ASSERT_EQ(g.numCells(), 1u);
        EXPECT_EQ(g.getCell(0).val(), c.expected);
    }
}

TEST(Rasterise, OversizedAndDegenerateInputsGiveAnEmptyGrid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The row of 3e9 cells fits an unsigned 32-bit count but exceeds 2147483647, so testing the
    // cell total alone would not catch it.
    const AliveCellList cases[] = {
        {},
        {{0, 0, 1}, {100000, 50000, 1}},  // 5e9 cells
        {{0, 0, 1}, {nan, 1, 1}},
        {{0, 0, 1}, {1, inf, 1}},
        {{-1e308, 0, 1}, {1e308, 0, 1}},  // finite points whose span overflows
        {{0, 0, 1}, {3e9, 0, 1}},         // one row longer than an int32 count
    };
    for (const auto& pts : cases) {
        // Building from points reports unusable input by an empty grid, not by an exception as the
        // extent constructor does for excessive sizes. The resolution passed in survives.
        const Cellmap g(Resolution(1.0, MapStrategy::Round, BBoxStrategy::Padded), pts, true);
        EXPECT_EQ(g.rows(), 0u);
        EXPECT_EQ(g.cols(), 0u);
        EXPECT_EQ(g.numCells(), 0u);
        EXPECT_EQ(g.minXLoc(), 0);
        EXPECT_EQ(g.xLength(), 0.0);
        EXPECT_EQ(g.res().bboxStrategy(), BBoxStrategy::Padded);
    }
}

TEST(Rasterise, UnusualResolutionsStayInsideTheGrid) {
    const AliveCellList pts{{0, 0, 1}, {3, 2, 2}};
    // No particular size is expected for these resolutions, just that the counts agree with the
    // cells held. The cast makes the product 64 bits wide.
    for (double v : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const Cellmap g(Resolution(v, MapStrategy::Round, BBoxStrategy::Default), pts, false);
        EXPECT_EQ(g.numCells(), static_cast<std::uint64_t>(g.rows()) * g.cols()) << v;
    }
}

TEST(Rasterise, AliveCellsAppendFilledCellsAtTheirModelPositions) {
    // Length 4.0 over three columns means a step of 2.0, so column 2 lies at 1.0 + 4.0 = 5.
    // Positions follow the stored origin and length, not the resolution, which would give 3.
    Cellmap g(kUnit, 1u, 3u, 0, 0, 1.0, 2.0, 4.0, 0.0, 0u);
    g.getCell(0) = Cell(7);
    g.getCell(2) = Cell(9);
    // The entry already in the list has to survive, since cells are appended behind it.
    AliveCellList out{AliveCell(-1, -1, 1)};
    EXPECT_EQ(g.getAliveCells(out), ErrorStatus::Success);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], AliveCell(1, 2, 7));
    EXPECT_EQ(out[2], AliveCell(5, 2, 9));
}

TEST(Rasterise, RoundTripRecoversTheBoundingCorners) {
    const Resolution res(0.25, MapStrategy::Floor, BBoxStrategy::Default);
    // The corners do not lie on the 0.25 lattice. They come back because the grid stores its
    // origin and lengths unrounded, and the first and last cells sit at the two ends.
    const Cellmap g(res, AliveCellList{{-1.3, 2.2, 1}, {4.1, 7.9, 2}}, false);
    AliveCellList back;
    g.getAliveCells(back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back.front(), AliveCell(-1.3, 2.2, 1));
    EXPECT_EQ(back.back(), AliveCell(4.1, 7.9, 2));
    AliveCellList list;
    CellmapUtils::addAliveCell(list, 1.5, 2.5, 3);
    EXPECT_EQ(list.back(), AliveCell(1.5, 2.5, 3));
}

TEST(GetCellmapForArea, CopiesTheOverlapAndAcceptsCornersInEitherOrder) {
    // 3 x 3 source at global rows -1..1, columns -1..1 (straddling 0).
    auto src = std::make_shared<Cellmap>(kUnit, 3u, 3u, -1, -1, 0u);
    // Local cell (r, c) holds 3 * r + c + 1, so global (0, 0), which is local (1, 1), holds 5.
    for (std::uint32_t i = 0; i < 9; ++i) src->getCell(i) = Cell(i + 1);
    const Area inOrder{{{0.0, 0.0}, {2.0, 1.0}}};
    const Area reversed{{{2.0, 1.0}, {0.0, 0.0}}};
    // Both corners are inside the window: x from 0 to 2 gives 3 columns and y from 0 to 1 gives 2
    // rows. Places without a source cell are filled with 0.
    for (const Area& area : {inOrder, reversed}) {
        const CellmapPtr out = CellmapUtils::getCellmapForArea(src, area);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->minXLoc(), 0);
        EXPECT_EQ(out->minYLoc(), 0);
        ASSERT_EQ(out->rows(), 2u);
        ASSERT_EQ(out->cols(), 3u);
        // Global column 2 lies outside the source.
        EXPECT_EQ(values(*out), (std::vector<std::uint64_t>{5, 6, 0, /**/ 8, 9, 0}));
    }
    EXPECT_EQ(values(*src)[0], 1u);  // the source is not changed
}

TEST(GetCellmapForArea, UnusableOrOversizedInput) {
    // A null result means the source was unusable. An oversized window gives a grid without cells
    // instead, and one that misses the source gives a blank grid, so callers need to test the
    // pointer and the size separately.
    EXPECT_FALSE(CellmapUtils::getCellmapForArea(CellmapPtr(), Area{}));
    EXPECT_FALSE(CellmapUtils::getCellmapForArea(std::make_shared<Cellmap>(kUnit, 0u, 4u, 0u), Area{}));
    auto src = std::make_shared<Cellmap>(kUnit, 2u, 2u, 1u);
    const CellmapPtr huge = CellmapUtils::getCellmapForArea(src, Area{{{0, 0}, {1e6, 1e6}}});
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->rows(), 0u);
    EXPECT_EQ(huge->cols(), 0u);
    const CellmapPtr apart = CellmapUtils::getCellmapForArea(src, Area{{{10, 10}, {11, 11}}});
    ASSERT_TRUE(apart);
    EXPECT_TRUE(apart->isBlank());
}
