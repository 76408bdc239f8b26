// Padding and removing lines by count and by model distance, trimming the
// empty border, and resampling by counts and by factors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "support/GridRows.h"

using namespace ZEL;
using namespace zeltest;

namespace {

const Rows kSix = {{1, 2, 3}, {4, 5, 6}};
const Rows kNine = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};

}  // namespace

TEST(Padd, CountAddsRowsFirstSoCornersHoldTheFill) {
    struct Case {
        std::uint32_t count;
        unsigned char sides;
        Rows want;
        Frame frame;
    };
    const Case cases[] = {
        {2, 0x14, {{9, 9, 9, 9, 9}, {9, 9, 9, 9, 9}, {9, 9, 1, 2, 3}, {9, 9, 4, 5, 6}}, {4, 5, -2, -2, -2, -2, 4, 3}},
        {1, kAllSides | 0x01 | 0xE0,
         {{9, 9, 9, 9, 9}, {9, 1, 2, 3, 9}, {9, 4, 5, 6, 9}, {9, 9, 9, 9, 9}},
         {4, 5, -1, -1, -1, -1, 4, 3}},
        {1, kSideAfterLastRow | kSideAfterLastColumn, {{1, 2, 3, 9}, {4, 5, 6, 9}, {9, 9, 9, 9}}, {3, 4, 0, 0, 0, 0, 3, 2}},
        {3, 0x01 | 0x20 | 0x80, kSix, {2, 3, 0, 0, 0, 0, 2, 1}},
        {0, kAllSides, kSix, {2, 3, 0, 0, 0, 0, 2, 1}},
    };
    for (const Case& c : cases) {
        Cellmap g = gridOf(kSix);
        EXPECT_EQ(g.padd(c.count, c.sides, 9u), ErrorStatus::Success);
        EXPECT_EQ(rowsOf(g), c.want) << int(c.sides);
        EXPECT_EQ(frameOf(g), c.frame) << int(c.sides);
        // The signed form does the same for a count that is not negative.
        Cellmap s = gridOf(kSix);
        EXPECT_EQ(s.padd(static_cast<std::int32_t>(c.count), c.sides, 9u), ErrorStatus::Success);
        EXPECT_EQ(rowsOf(s), c.want);
        EXPECT_EQ(frameOf(s), c.frame);
    }
}

TEST(Padd, RunsOnGridsWithoutRowsOrColumns) {
    Cellmap noRows(unitRes(), 0u, 3u, 0u);
    noRows.padd(1u, kSideBeforeFirstRow, 7u);
    EXPECT_EQ(rowsOf(noRows), (Rows{{7, 7, 7}}));
    EXPECT_EQ(frameOf(noRows), (Frame{1, 3, 0, -1, 0, -1, 2, 0}));

    Cellmap noCols(unitRes(), 3u, 0u, 0u);
    noCols.padd(2u, kSideAfterLastRow, 7u);
    EXPECT_EQ(frameOf(noCols), (Frame{5, 0, 0, 0, 0, 0, -1, 4}));
    EXPECT_EQ(noCols.numCells(), 0u);
}

TEST(Padd, RefusesNegativeCountsAndSizesBeyond32Bits) {
    Cellmap g = gridOf(kSix);
    EXPECT_EQ(g.padd(std::int32_t{-1}, kAllSides, 9u), ErrorStatus::Failure);
    EXPECT_EQ(rowsOf(g), kSix);
    EXPECT_EQ(frameOf(g), (Frame{2, 3, 0, 0, 0, 0, 2, 1}));

    // 70002 x 70003 cells do not fit in 32 bits; nothing may change first.
    EXPECT_THROW(g.padd(70000u, kAllSides, 9u), std::length_error);
    EXPECT_THROW(g.padd(70000.0, kAllSides, 9u), std::length_error);
    EXPECT_THROW(g.padd(std::numeric_limits<double>::infinity(), kSideAfterLastRow, 9u), std::length_error);
    EXPECT_EQ(rowsOf(g), kSix);
    EXPECT_EQ(frameOf(g), (Frame{2, 3, 0, 0, 0, 0, 2, 1}));
}

// Counts near 2^32 and distances that no 32-bit count can hold: a one- or
// zero-column grid would not exceed 32 bits of cells on the product alone.
TEST(Padd, RefusesCountsNear32BitsOnNarrowGrids) {
    const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
    Cellmap column(unitRes(), 2u, 1u, 3u);
    Cellmap empty(unitRes(), 2u, 0u, 3u);
    for (Cellmap* g : {&column, &empty}) {
        const Frame before = frameOf(*g);
        EXPECT_THROW(g->padd(most, kSideBeforeFirstRow, 9u), std::length_error);
        EXPECT_THROW(g->padd(most / 2 + 1, kSideBeforeFirstRow | kSideAfterLastRow, 9u), std::length_error);
        EXPECT_THROW(g->padd(1e300, kSideBeforeFirstRow, 9u), std::length_error);
        EXPECT_EQ(frameOf(*g), before);
    }
    EXPECT_EQ(rowsOf(column), (Rows{{3}, {3}}));
    // Pulling in by a huge distance is only clamped: the first row side
    // takes the whole height, the later sides work with 0.
    Cellmap g = gridOf(kNine);
    EXPECT_EQ(g.negativePadd(1e300, kAllSides), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(g), (Rows{{7, 8, 9}}));
    EXPECT_EQ(frameOf(g), (Frame{1, 3, 0, 2, 0, 2, 2, 0}));
}

// A distance form grows a side by as many lines as the lengthened extent
// needs under the grid's own rounding, and re-derives the offset from the
// new origin; negativePadd mirrors this with the clamped distance.
TEST(PaddByDistance, FollowsTheMapStrategy) {
    struct Case {
        bool grow;
        MapStrategy strategy;
        std::uint32_t rows, cols;
        double distance;
        unsigned char sides;
        Frame want;
    };
    const auto R = MapStrategy::Round, C = MapStrategy::Ceil, F = MapStrategy::Floor;
    const Case cases[] = {
        {true, R, 3, 3, 1.5, 0x02, {3, 5, 0, 0, 0, 0, 3.5, 2}},
        {true, C, 3, 3, 1.5, 0x02, {3, 5, 0, 0, 0, 0, 3.5, 2}},
        {true, F, 3, 3, 1.5, 0x02, {3, 4, 0, 0, 0, 0, 3.5, 2}},
        {true, C, 3, 3, 0.5, 0x10, {4, 3, 0, 0, 0, -0.5, 2, 2.5}},
        {true, R, 3, 3, 0.5, 0x10, {4, 3, 0, -1, 0, -0.5, 2, 2.5}},
        {true, F, 3, 3, 0.5, 0x10, {3, 3, 0, -1, 0, -0.5, 2, 2.5}},
        // The second side of an axis starts from the lengthened first one.
        {true, R, 3, 3, -1.5, kAllSides, {6, 6, -2, -2, -1.5, -1.5, 5, 5}},
        {true, R, 3, 3, 0.0, kAllSides, {3, 3, 0, 0, 0, 0, 2, 2}},
        {false, R, 3, 3, 0.5, 0x02, {3, 3, 0, 0, 0, 0, 1.5, 2}},
        {false, C, 3, 3, 0.5, 0x02, {3, 3, 0, 0, 0, 0, 1.5, 2}},
        {false, F, 3, 3, 0.5, 0x02, {3, 2, 0, 0, 0, 0, 1.5, 2}},
        {false, R, 3, 3, 0.5, 0x04, {3, 3, 1, 0, 0.5, 0, 1.5, 2}},
        {false, C, 3, 3, 0.5, 0x04, {3, 3, 1, 0, 0.5, 0, 1.5, 2}},
        {false, F, 3, 3, 0.5, 0x04, {3, 2, 0, 0, 0.5, 0, 1.5, 2}},
        // A grid 3 units tall and 20 wide: the first row side lowers the
        // distance for every later side.
        {false, R, 4, 21, 2.0, kAllSides, {1, 19, 1, 2, 1, 2, 18, 0}},
        {false, R, 4, 21, 7.0, kAllSides, {1, 21, 0, 3, 0, 3, 20, 0}},
        {false, R, 4, 21, -2.0, 0x10, {2, 21, 0, 2, 0, 2, 20, 1}},
    };
    for (const Case& c : cases) {
        Cellmap g(unitRes(c.strategy), c.rows, c.cols, 0u);
        const ErrorStatus s = c.grow ? g.padd(c.distance, c.sides, 5u) : g.negativePadd(c.distance, c.sides);
        EXPECT_EQ(s, ErrorStatus::Success);
        EXPECT_EQ(frameOf(g), c.want) << (c.grow ? "padd " : "negativePadd ") << c.distance << " sides "
                                      << int(c.sides) << " strategy " << int(c.strategy);
        EXPECT_EQ(g.numCells(), c.want.rows * c.want.cols);
    }
}

TEST(PaddByDistance, PutsTheFillOnTheChosenSides) {
    Cellmap g = gridOf(kNine);
    g.padd(1.0, kSideBeforeFirstRow | kSideAfterLastColumn, 0u);
    EXPECT_EQ(rowsOf(g), (Rows{{0, 0, 0, 0}, {1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}}));
}

TEST(PaddByDistance, NaNChangesNothing) {
    for (bool grow : {true, false}) {
        Cellmap g = gridOf(kNine);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        EXPECT_EQ(grow ? g.padd(nan, kAllSides, 1u) : g.negativePadd(nan, kAllSides), ErrorStatus::Success);
        EXPECT_EQ(rowsOf(g), kNine);
        EXPECT_EQ(frameOf(g), (Frame{3, 3, 0, 0, 0, 0, 2, 2}));
    }
}

TEST(NegativePadd, CountRemovesLinesThatExistOnly) {
    struct Case {
        std::uint32_t count;
        unsigned char sides;
        Rows want;
        Frame frame;
    };
    const Case cases[] = {
        {1, 0x18, {{4, 5, 6}}, {1, 3, 0, 1, 0, 1, 2, 0}},
        {5, 0x10, kNine, {3, 3, 0, 0, 0, 0, 2, 2}},
        {4, kAllSides, kNine, {3, 3, 0, 0, 0, 0, 2, 2}},
        {1, kAllSides, {{5}}, {1, 1, 1, 1, 1, 1, 0, 0}},
        {2, 0x14, {{9}}, {1, 1, 2, 2, 2, 2, 0, 0}},
        // 3 lines, 2 from each side: the second side takes the one left.
        {2, 0x18, {}, {0, 3, 0, 2, 0, 2, 2, -1}},
        {2, 0x06, {{}, {}, {}}, {3, 0, 2, 0, 2, 0, -1, 2}},
    };
    for (const Case& c : cases) {
        Cellmap g = gridOf(kNine);
        EXPECT_EQ(g.negativePadd(c.count, c.sides), ErrorStatus::Success);
        EXPECT_EQ(rowsOf(g), c.want) << c.count << " sides " << int(c.sides);
        EXPECT_EQ(frameOf(g), c.frame) << c.count << " sides " << int(c.sides);
    }
}

TEST(Trim, RemovesTheEmptyBorderOfTheChosenSides) {
    const Rows dot = {{0, 0, 0, 0}, {0, 0, 7, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    const Rows blank = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    struct Case {
        Rows grid;
        unsigned char sides;
        Rows want;
        Frame frame;
    };
    const Case cases[] = {
        {dot, kAllSides, {{7}}, {1, 1, 2, 1, 2, 1, 0, 0}},
        {dot, kSideAfterLastRow | kSideBeforeFirstColumn, {{0, 0}, {7, 0}}, {2, 2, 2, 0, 2, 0, 1, 1}},
        // Blank: the first row side takes every row, then the first column
        // side every column of the grid without rows.
        {blank, kAllSides, {}, {0, 0, 4, 3, 4, 3, -1, -1}},
        {blank, kSideAfterLastRow | kSideAfterLastColumn, {}, {0, 0, 0, 0, 0, 0, -1, -1}},
        {blank, kSideBeforeFirstColumn, {{}, {}, {}}, {3, 0, 4, 0, 4, 0, -1, 2}},
    };
    for (const Case& c : cases) {
        Cellmap g = gridOf(c.grid);
        EXPECT_EQ(g.trim(c.sides), ErrorStatus::Success);
        EXPECT_EQ(rowsOf(g), c.want) << int(c.sides);
        EXPECT_EQ(frameOf(g), c.frame) << int(c.sides);
    }
    // Without columns every row counts as empty, without rows every column.
    Cellmap noCols(unitRes(), 3u, 0u, 0u);
    noCols.trim(kSideAfterLastRow);
    EXPECT_EQ(frameOf(noCols), (Frame{0, 0, 0, 0, 0, 0, -1, -1}));
    Cellmap noRows(unitRes(), 0u, 3u, 0u);
    noRows.trim(kSideBeforeFirstColumn);
    EXPECT_EQ(frameOf(noRows), (Frame{0, 0, 3, 0, 3, 0, -1, -1}));
}

TEST(ReSize, ByCountsSamplesTheNearestLowerCell) {
    struct Case {
        std::uint32_t rows, cols;
        Rows want;
        double xLength, yLength;
    };
    const Case cases[] = {
        {4, 6, {{1, 1, 2, 2, 3, 3}, {1, 1, 2, 2, 3, 3}, {4, 4, 5, 5, 6, 6}, {4, 4, 5, 5, 6, 6}}, 5, 3},
        {1, 1, {{1}}, 0, 0},
        {3, 2, {{1, 2}, {1, 2}, {4, 5}}, 1, 2},
        {0, 2, {}, 1, -1},
    };
    for (const Case& c : cases) {
        Cellmap g = gridOf(kSix, 4, -3);
        EXPECT_TRUE(g.reSize(c.rows, c.cols));
        EXPECT_EQ(rowsOf(g), c.want);
        EXPECT_EQ(frameOf(g), (Frame{c.rows, c.cols, 4, -3, 4, -3, c.xLength, c.yLength}));
    }
}

TEST(ReSize, ByFactorsScalesAboutTheOrigin) {
    // A factor of 0 divides 0 by 0 and a length longer than the counts
    // reaches past the last column: both samples are clamped to the edge.
    const Cellmap inconsistent(unitRes(), 1u, 3u, 0, 0, 0.0, 0.0, 6.0, 0.0, 0u);
    struct Case {
        Cellmap grid;
        double fx, fy;
        Rows want;
    };
    Cellmap row = gridOf({{1, 2, 3}});
    Cellmap five = gridOf({{1, 2, 3, 4, 5}});
    Cellmap longRow = inconsistent;
    for (std::uint32_t c = 0; c < 3; ++c) longRow.getCell(0, c) = Cell(c + 1);
    const Case cases[] = {
        {row, 2.0, 2.0, {{1, 2, 2, 3, 3}}},
        {row, -2.0, 1.0, {{1, 2, 2, 3, 3}}},
        {five, 0.5, 0.5, {{1, 3, 5}}},
        {gridOf(kSix), 0.0, 1.0, {{1}, {4}}},
        {longRow, 1.0, 1.0, {{1, 2, 3, 3, 3, 3, 3}}},
    };
    for (const Case& c : cases) {
        Cellmap g = c.grid;
        EXPECT_TRUE(g.reSize(c.fx, c.fy));
        EXPECT_EQ(rowsOf(g), c.want) << c.fx << " " << c.fy;
        EXPECT_EQ(g.xLength(), std::fabs(c.fx) * c.grid.xLength());
    }
    Cellmap g = gridOf({{1, 2, 3}});
    EXPECT_TRUE(g.reSize(2.0));
    EXPECT_EQ(rowsOf(g), (Rows{{1, 2, 2, 3, 3}}));
}

TEST(ReSize, RefusesNonFiniteAndOversizedResults) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Cellmap g = gridOf(kSix, 4, -3);
    const Frame before = frameOf(g);
    EXPECT_FALSE(g.reSize(nan));
    EXPECT_FALSE(g.reSize(1.0, nan));
    EXPECT_THROW(g.reSize(1e300), std::length_error);
    EXPECT_THROW(g.reSize(inf, 1.0), std::length_error);
    EXPECT_THROW(g.reSize(70000.0, 70000.0), std::length_error);  // 140001 x 70001 cells
    EXPECT_THROW(g.reSize(70000u, 70000u), std::length_error);
    EXPECT_EQ(rowsOf(g), kSix);
    EXPECT_EQ(frameOf(g), before);
    Cellmap nanOrigin(unitRes(), 1u, 2u, 0, 0, nan, 0.0, 1.0, 0.0, 1u);
    EXPECT_FALSE(nanOrigin.reSize(2.0));
    EXPECT_EQ(nanOrigin.cols(), 2u);
}

TEST(ReSize, RefusesGridsWithoutCells) {
    Cellmap noRows(unitRes(), 0u, 3u, 0u);
    Cellmap taken = gridOf(kSix);
    Cellmap thief(std::move(taken));
    for (Cellmap* g : {&noRows, &taken}) {
        const Frame before = frameOf(*g);
        EXPECT_FALSE(g->reSize(2u, 2u));
        EXPECT_FALSE(g->reSize(2.0));
        EXPECT_FALSE(g->reSize(2.0, 3.0));
        EXPECT_EQ(frameOf(*g), before);
    }
}
