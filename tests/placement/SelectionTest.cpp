// Rows, columns, windows and neighbourhoods as reference lists; centroids and
// non-empty line counts.
#include <gtest/gtest.h>

#include <bitset>
#include <tuple>
#include <utility>

#include "placement/GridRows.h"

using namespace ZEL;
using namespace placementtest;

namespace {

// Checks which cells Cellmap selects for rows, columns, windows and neighbourhoods, and what it
// computes for centroids and non-empty line counts. The selections are lists of references into
// the grid, so positionsOf turns each entry's address back into a row and column, and the grid
// must outlive its list. Order is compared as well as content. The computed figures use grids
// filled by gridOf and a mask that picks the layers to count.
Cellmap blank(std::uint32_t rows, std::uint32_t cols) { return Cellmap(kUnit, rows, cols, 0u); }

struct NeighbourhoodCase {
    const char* name;
    std::uint32_t rows, cols, row, col;
    int distance;
    Positions expected;
};

// The centre comes first, then the ring at distance 1, then the ring at distance 2. Within a ring
// the straight neighbours come before the diagonal ones, and after the centre the cells go in
// pairs opposite each other: (1, 2) then (3, 2), (1, 0) then (3, 4).
const Positions kMiddleOf5x5 = {
    {2, 2}, {1, 2}, {3, 2}, {2, 1}, {2, 3}, {1, 1}, {3, 3}, {1, 3}, {3, 1},
    {0, 2}, {4, 2}, {2, 0}, {2, 4}, {0, 0}, {4, 4}, {0, 4}, {4, 0},
    {1, 0}, {3, 4}, {1, 4}, {3, 0}, {0, 1}, {4, 3}, {0, 3}, {4, 1},
};

// Cells outside the grid are left out and the rest keep their order: at (2, 0) the pair (1, 0),
// (3, 0) stays whole, but of the left and right pair only (2, 1) remains. Distances -1 and 7 give
// the same list as 2.
const NeighbourhoodCase kNeighbourhoods[] = {
    {"corner3x3", 3, 3, 0, 0, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    {"middle3x3", 3, 3, 1, 1, 1, {{1, 1}, {0, 1}, {2, 1}, {1, 0}, {1, 2}, {0, 0}, {2, 2}, {0, 2}, {2, 0}}},
    {"lastCorner3x3", 3, 3, 2, 2, 1, {{2, 2}, {1, 2}, {2, 1}, {1, 1}}},
    {"bottomEdge5x5", 5, 5, 4, 2, 1, {{4, 2}, {3, 2}, {4, 1}, {4, 3}, {3, 1}, {3, 3}}},
    {"leftEdge5x5", 5, 5, 2, 0, 1, {{2, 0}, {1, 0}, {3, 0}, {2, 1}, {3, 1}, {1, 1}}},
    {"distance0", 5, 5, 2, 3, 0, {{2, 3}}},
    {"distance0Corner", 1, 1, 0, 0, 0, {{0, 0}}},
    {"oneCellAnyDistance", 1, 1, 0, 0, 2, {{0, 0}}},
    {"middle5x5", 5, 5, 2, 2, 2, kMiddleOf5x5},
    {"negativeDistance", 5, 5, 2, 2, -1, kMiddleOf5x5},
    {"largeDistance", 5, 5, 2, 2, 7, kMiddleOf5x5},
    {"corner5x5", 5, 5, 0, 0, 2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {2, 2}, {1, 2}, {2, 1}}},
    {"lastCorner4x6", 4, 6, 3, 5, 2, {{3, 5}, {2, 5}, {3, 4}, {2, 4}, {1, 5}, {3, 3}, {1, 3}, {2, 3}, {1, 4}}},
    {"singleRow", 1, 5, 0, 2, 2, {{0, 2}, {0, 1}, {0, 3}, {0, 0}, {0, 4}}},
    {"singleColumn", 4, 1, 1, 0, 2, {{1, 0}, {0, 0}, {2, 0}, {3, 0}}},
    // The centre is not in the grid: nothing to answer with.
    {"rowOutside", 3, 3, 3, 0, 0, {}},
    {"colOutside", 3, 3, 0, 3, 1, {}},
};

}  // namespace

TEST(Selection, NeighbourhoodOrder) {
    for (const auto& t : kNeighbourhoods) {
        Cellmap g = blank(t.rows, t.cols);
        EXPECT_EQ(positionsOf(g.getAdjecentCells(t.row, t.col, t.distance), g), t.expected) << t.name;
    }
}

TEST(Selection, ListsShareTheGridsCells) {
    Cellmap g = blank(3, 3);
    // Index 8 is the last entry of the distance 1 order, the cell below and to the left. The list
    // is a temporary, but the value must stay in the grid.
    g.getAdjecentCells(1, 1, 1)[8].get() = Cell(5u);  // (2, 0)
    g.getCells(0, 1, 1, 3)[1].get() = Cell(6u);       // (0, 2)
    g.getCol(1)[2].get() = Cell(7u);                  // (2, 1)
    g.getRow(1)[0].get() = Cell(8u);                  // (1, 0)
    EXPECT_EQ(rowsOf(g), (Rows{{0, 0, 6}, {8, 0, 0}, {5, 7, 0}}));
}

TEST(Selection, RowsColumnsAndWindows) {
    Cellmap g34 = blank(3, 4);
    EXPECT_EQ(positionsOf(g34.getRow(1), g34), (Positions{{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
    EXPECT_EQ(positionsOf(g34.getCol(1), g34), (Positions{{0, 1}, {1, 1}, {2, 1}}));
    // An index equal to the count is already outside and gives an empty list.
    EXPECT_TRUE(g34.getRow(3).empty());
    EXPECT_TRUE(g34.getCol(4).empty());
    // Grids with no rows or no columns have no cells to point into.
    Cellmap noRows = blank(0, 4), noCols = blank(3, 0);
    EXPECT_TRUE(noRows.getCol(1).empty());
    EXPECT_TRUE(noCols.getRow(1).empty());

    struct Window {
        std::uint32_t rowBegin, rowEnd, colBegin, colEnd;
        Positions expected;
    };
    // Ends are exclusive, so 3, 4, 1, 4 is row 3 with columns 1 to 3. A window that reaches
    // outside gives nothing at all; it is not cut down to the part inside.
    const Window windows[] = {
        {1, 3, 0, 2, {{1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {3, 4, 1, 4, {{3, 1}, {3, 2}, {3, 3}}},
        {0, 1, 0, 1, {{0, 0}}},
        {2, 2, 0, 4, {}},  // empty row range
        {0, 4, 3, 1, {}},  // columns out of order
        {0, 5, 0, 2, {}},  // reaches below the last row
        {0, 2, 1, 5, {}},  // reaches past the last column
    };
    Cellmap g44 = blank(4, 4);
    for (const auto& w : windows)
        EXPECT_EQ(positionsOf(g44.getCells(w.rowBegin, w.rowEnd, w.colBegin, w.colEnd), g44), w.expected)
            << w.rowBegin << ".." << w.rowEnd << " x " << w.colBegin << ".." << w.colEnd;
    // Ends equal to the grid's counts are still valid.
    EXPECT_EQ(g44.getCells(0, 4, 0, 4).size(), 16u);
}

TEST(Selection, Centroids) {
    struct Case {
        const char* name;
        Rows cells;
        std::uint64_t mask;
        std::tuple<std::uint32_t, std::uint32_t> centroid;
    };
    // The result is (column, row), the reverse of the order used for positions. Means are cut to
    // whole numbers: in truncated, columns 0 and 3 average 1.5 and give 1. With no cell selected
    // the answer is (0, 0).
    const Case cases[] = {
        {"oneCell", {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1}}, 1, {5u, 3u}},
        {"truncated", {{1, 0, 0, 1}, {0, 0, 0, 0}}, 1, {1u, 0u}},
        {"rowsTruncated", {{0, 1}, {0, 1}, {0, 0}}, 1, {1u, 0u}},
        {"meanOfThree", {{0, 0, 1}, {0, 0, 0}, {1, 0, 1}}, 1, {1u, 1u}},
        {"noneSelected", {{0, 0}, {0, 0}}, 1, {0u, 0u}},
        {"maskZero", {{1, 1}, {1, 1}}, 0, {0u, 0u}},
        // Only cells sharing a layer with the mask count.
        {"layer", {{2, 0, 1}, {0, 0, 0}, {1, 0, 6}}, 2, {1u, 1u}},
        {"allLayers", {{2, 0, 0}, {0, 0, 0}, {0, 0, 4}}, ~std::uint64_t{0}, {1u, 1u}},
    };
    for (const auto& t : cases) {
        const Cellmap g = gridOf(t.cells, -4, 10);
        EXPECT_EQ(g.getCentroid(std::bitset<64>(t.mask)), t.centroid) << t.name;
        const auto [col, row] = t.centroid;
        // The adjusted centroid adds the grid's offset, so oneCell at (5, 3) becomes (1, 13). The
        // casts come first because 0u - 4 would wrap. With nothing selected the offset itself,
        // (-4, 10), is expected.
        EXPECT_EQ(g.getAdjustedCentroid(std::bitset<64>(t.mask)),
                  std::make_tuple(static_cast<std::int32_t>(col) - 4, static_cast<std::int32_t>(row) + 10))
            << t.name;
    }
}

TEST(Selection, NonEmptyLinesSkipTheLastOne) {
    struct Case {
        const char* name;
        Rows cells;
        std::uint64_t mask;
        int columns, rows;
    };
    // The last column is not counted as a column nor the last row as a row, yet their cells still
    // count for the other direction. In layers with mask 2, the 2 in the last row makes column 1
    // count, while its own row is skipped, giving 2 columns and 1 row.
    const Case cases[] = {
        {"lastColumnOnly", {{0, 0, 1}, {0, 0, 1}}, 1, 0, 1},
        {"firstCellOnly", {{1, 0, 0}, {0, 0, 0}}, 1, 1, 1},
        {"lastRowOnly", {{0, 0, 0}, {1, 1, 0}}, 1, 2, 0},
        {"oneRow", {{1, 1, 1}}, 1, 2, 0},
        {"oneColumn", {{1}, {1}, {1}}, 1, 0, 2},
        {"full", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 1, 2, 2},
        {"layers", {{2, 1, 0}, {0, 0, 4}, {0, 2, 0}}, 2, 2, 1},
        {"maskZero", {{1, 1}, {1, 1}}, 0, 0, 0},
    };
    for (const auto& t : cases) {
        const Cellmap g = gridOf(t.cells);
        EXPECT_EQ(g.numNonEmptyColumns(Cell(t.mask)), t.columns) << t.name;
        EXPECT_EQ(g.numNonEmptyRows(Cell(t.mask)), t.rows) << t.name;
    }
}

// A grid whose cells were moved away keeps its counts: nothing may be read.
TEST(Selection, MovedFromGridSelectsNothing) {
    // The offset 3, -2 is not zero, so the adjusted centroid below shows that it survives the move
    // although the cells do not.
    Cellmap source = gridOf({{1, 1, 1}, {1, 1, 1}}, 3, -2);
    const Cellmap taken(std::move(source));
    ASSERT_EQ(source.rows(), 2u);  // NOLINT(bugprone-use-after-move): the point of the test
    EXPECT_TRUE(source.getRow(0).empty());
    EXPECT_TRUE(source.getCol(0).empty());
    EXPECT_TRUE(source.getCells(0, 1, 0, 1).empty());
    EXPECT_TRUE(source.getAdjecentCells(0, 0, 2).empty());
    EXPECT_EQ(source.getCentroid(std::bitset<64>(1)), std::make_tuple(0u, 0u));
    EXPECT_EQ(source.getAdjustedCentroid(std::bitset<64>(1)), std::make_tuple(3, -2));
    EXPECT_EQ(source.numNonEmptyColumns(Cell(1u)), 0);
    EXPECT_EQ(source.numNonEmptyRows(Cell(1u)), 0);
    // The cells are now in taken: three filled columns, of which the last is skipped.
    EXPECT_EQ(taken.numNonEmptyColumns(Cell(1u)), 2);
}
