// Mirroring, the diagonal exchange rotate90, the forward-mapped turn rotate,
// and windows cut out by slice.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/Expect.h"
#include "support/GridRows.h"

using namespace ZEL;
using namespace zeltest;

namespace {

// A 5 x 7 grid with distinct cells, odd counts (a middle line that stays)
// and a model frame that is not the default one.
Cellmap distinct() {
    Rows rows(5, std::vector<std::uint64_t>(7));
    for (std::uint32_t r = 0; r < 5; ++r)
        for (std::uint32_t c = 0; c < 7; ++c) rows[r][c] = 10 * r + c + 1;
    return gridOf(rows, 3, -4, unitRes(MapStrategy::Floor, 0.5));
}

}  // namespace

TEST(Mirror, ReversesRowsOrCellsAndKeepsThePosition) {
    const Rows grid = {{1, 2}, {3, 4}, {5, 6}};
    Cellmap rows = gridOf(grid, 2, 7);
    EXPECT_EQ(rows.mirror(true), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(rows), (Rows{{5, 6}, {3, 4}, {1, 2}}));
    EXPECT_EQ(frameOf(rows), frameOf(gridOf(grid, 2, 7)));
    Cellmap cols = gridOf(grid, 2, 7);
    EXPECT_EQ(cols.mirror(false), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(cols), (Rows{{2, 1}, {4, 3}, {6, 5}}));
    EXPECT_EQ(frameOf(cols), frameOf(gridOf(grid, 2, 7)));
}

TEST(Mirror, RefusesAGridWhoseCountsExceedItsCells) {
    Cellmap taken = distinct();
    Cellmap thief(std::move(taken));
    for (bool reverseRows : {true, false}) {
        EXPECT_THROW_MSG(taken.mirror(reverseRows), std::out_of_range, "invalid vector subscript");
        EXPECT_EQ(taken.numCells(), 0u);
    }
    // One row has nothing to exchange by rows, so nothing is out of range.
    Cellmap oneRow = gridOf({{1, 2, 3}});
    Cellmap other(std::move(oneRow));
    EXPECT_EQ(oneRow.mirror(true), ErrorStatus::Success);
    EXPECT_THROW(oneRow.mirror(false), std::out_of_range);
}

TEST(Orientation, TwiceIsTheIdentity) {
    const Cellmap start = distinct();
    for (int op = 0; op < 3; ++op) {
        Cellmap g = start;
        for (int k = 0; k < 2; ++k) {
            if (op == 2)
                g.rotate90();
            else
                g.mirror(op == 0);
        }
        EXPECT_EQ(rowsOf(g), rowsOf(start)) << op;
        EXPECT_EQ(frameOf(g), frameOf(start)) << op;
    }
}

TEST(Rotate90, ExchangesTheAxes) {
    Cellmap g = gridOf({{1, 2, 3}, {4, 5, 6}}, 7, -1);
    EXPECT_EQ(g.rotate90(), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(g), (Rows{{1, 4}, {2, 5}, {3, 6}}));
    EXPECT_EQ(frameOf(g), (Frame{3, 2, -1, 7, -1, 7, 1, 2}));
}

TEST(Rotate, AngleZeroIsAHalfTurn) {
    struct Case {
        Rows grid;
        Rows want;
        Frame frame;
    };
    const Case cases[] = {
        {{{1, 2}}, {{2, 1}}, {1, 2, 1, 0, 1, 0, 1, 0}},
        {{{1, 0, 0}, {2, 3, 4}}, {{4, 3, 2}, {0, 0, 1}}, {2, 3, 0, 1, 0, 1, 2, 1}},
        // Blank: the trim takes every line.
        {{{0, 0}, {0, 0}}, {}, {0, 0, 4, 4, 4, 4, -1, -1}},
    };
    for (const Case& c : cases) {
        Cellmap g = gridOf(c.grid);
        EXPECT_EQ(g.rotate(0.0), ErrorStatus::Success);
        EXPECT_EQ(rowsOf(g), c.want);
        EXPECT_EQ(frameOf(g), c.frame);
    }
    // With a filled border the half turn is both mirrors.
    Cellmap turned = distinct(), mirrored = distinct();
    turned.rotate(0.0);
    mirrored.mirror(true);
    mirrored.mirror(false);
    EXPECT_EQ(rowsOf(turned), rowsOf(mirrored));
}

// Other angles: the cells are forward-mapped with truncation toward zero,
// which folds offsets just short of a whole cell onto the centre line, and
// the pad and trim leave the lattice and model frames in step.
TEST(Rotate, TurnsByTheAngleWithTruncation) {
    const double pi = 3.141592653589793;
    struct Case {
        Rows grid;
        double angle;
        Rows want;
        Frame frame;
    };
    const Case cases[] = {
        // Every cell kept: the blank margin never overwrites a filled cell.
        {{{1, 2, 3, 4}}, pi / 2, {{4}, {3}, {2}, {1}}, {4, 1, 7, -3, 7, -3, 0, 3}},
        {{{1, 2, 3}, {4, 5, 0}}, -pi / 2, {{4, 0}, {5, 2}, {3, 0}}, {3, 2, 6, -2, 6, -2, 1, 2}},
        // sin(pi) is not quite 0: cells 1 and 3 land on one target and the
        // later one, 3, wins.
        {{{1, 2}, {3, 4}}, pi, {{0, 2}, {3, 4}}, {2, 2, 5, -2, 5, -2, 1, 1}},
        // A turned square shows gaps where no source lands.
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, pi / 4, {{0, 1, 0}, {1, 1, 1}, {0, 1, 0}}, {3, 3, 5, -2, 5, -2, 2, 2}},
    };
    for (const Case& c : cases) {
        Cellmap g = gridOf(c.grid, 5, -2);
        EXPECT_EQ(g.rotate(c.angle), ErrorStatus::Success);
        EXPECT_EQ(rowsOf(g), c.want) << c.angle;
        EXPECT_EQ(frameOf(g), c.frame) << c.angle;
    }
}

TEST(Rotate, NonFiniteAnglesFailUnchanged) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double angle : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        Cellmap g = distinct();
        EXPECT_EQ(g.rotate(angle), ErrorStatus::Failure) << angle;
        EXPECT_EQ(rowsOf(g), rowsOf(distinct()));
        EXPECT_EQ(frameOf(g), frameOf(distinct()));
    }
}

// The padded frame of a 1 x 40000 grid would hold 80001 x 120000 cells, past
// 32 bits; only the turned result must fit.
TEST(Rotate, OnlyTheTurnedResultMustFitIn32Bits) {
    Cellmap g(unitRes(), 1u, 40000u, 0u);
    g.getCell(0, 5) = Cell(1);
    ASSERT_EQ(g.rotate(0.3), ErrorStatus::Success);
    // Centre (40000, 60000) of the padded frame; the cell sits 19995
    // columns before it, on the centre row.
    const std::int32_t row = 40000 + static_cast<std::int32_t>(19995 * std::sin(0.3));
    const std::int32_t col = 60000 + static_cast<std::int32_t>(19995 * std::cos(0.3));
    EXPECT_EQ(rowsOf(g), (Rows{{1}}));
    EXPECT_EQ(frameOf(g), (Frame{1, 1, col - 40000, row - 40000, col - 40000.0, row - 40000.0, 0, 0}));

    // Both ends of a 1 x 100000 line turned by pi/4 span about 70711 x 70711.
    Cellmap line(unitRes(), 1u, 100000u, 0u);
    line.getCell(0, 0) = Cell(1);
    line.getCell(0, 99999) = Cell(2);
    EXPECT_THROW(line.rotate(0.7853981633974483), std::length_error);
    EXPECT_EQ(frameOf(line), frameOf(Cellmap(unitRes(), 1u, 100000u, 0u)));
    EXPECT_EQ(line.getCell(0, 99999).val(), 2u);
}

TEST(Slice, CopiesAWindowAtItsLatticePosition) {
    const Cellmap g = gridOf({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 10, 20);
    struct Case {
        std::uint32_t rowBegin, rowEnd, colBegin, colEnd;
        bool made;
        Rows want;
        Frame frame;
    };
    const Case cases[] = {
        {1, 3, 0, 2, true, {{4, 5}, {7, 8}}, {2, 2, 10, 21, 10, 21, 1, 1}},
        {0, 3, 2, 3, true, {{3}, {6}, {9}}, {3, 1, 12, 20, 12, 20, 0, 2}},
        {1, 1, 0, 3, true, {}, {0, 3, 10, 21, 10, 21, 2, -1}},
        {2, 1, 0, 1, false, {}, {}},
        {0, 4, 0, 1, false, {}, {}},
        {0, 1, 0, 4, false, {}, {}},
    };
    for (const Case& c : cases) {
        const CellmapPtr s = g.slice(c.rowBegin, c.rowEnd, c.colBegin, c.colEnd);
        ASSERT_EQ(static_cast<bool>(s), c.made) << c.rowBegin << " " << c.rowEnd << " " << c.colBegin << " " << c.colEnd;
        if (!s) continue;
        EXPECT_EQ(rowsOf(*s), c.want);
        EXPECT_EQ(frameOf(*s), c.frame);
    }
    Cellmap taken = gridOf({{1, 2}});
    Cellmap thief(std::move(taken));
    EXPECT_FALSE(taken.slice(0, 1, 0, 1));
}
