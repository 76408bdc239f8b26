// Free-space marks, fit maps and the corner-first search, on the 4 x 6 sheet
// with two occupied cells and against literal run-list references on random grids.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "placement/GridRows.h"

using namespace ZEL;
using namespace placementtest;

namespace {

// Checks Cellmap's in-place gap marking, fit maps and cell search against hand-worked tables and
// against slow reference versions of the same rules. A test builds plain Rows, turns them into a
// Cellmap with gridOf, makes the call and reads the cells back with rowsOf, while the references
// work on the Rows directly. getEmptySpaces and its reference write into the grid they are given,
// so each call needs its own copy; getFitCells must leave its sheet as it was. The random
// generators have fixed seeds, so a failing trial number can be reproduced.
constexpr std::uint32_t kHuge = std::numeric_limits<std::uint32_t>::max();

// Empty except (1, 1) and (2, 4).
const Rows kSheet = {
    {0, 0, 0, 0, 0, 0},
    {0, 4, 0, 0, 0, 0},
    {0, 0, 0, 0, 4, 0},
    {0, 0, 0, 0, 0, 0},
};

// ---- references: the run-list algorithms as a reader would first write them

// Positions of the open run are kept in a list and marked when it ends; an
// empty run ends without effect.
bool literalEmptySpaces(Rows& g, std::uint32_t partRows, std::uint32_t partCols) {
    // Bit 1 marks cells of a horizontal gap no longer than partCols, bit 2 those of a vertical gap
    // no longer than partRows. A grid with no rows gets cols 0, so g[0] is not touched and the
    // result is false.
    const std::size_t rows = g.size();
    const std::size_t cols = rows == 0 ? 0 : g[0].size();
    std::vector<std::size_t> run;
    for (std::size_t r = 0; r < rows; ++r) {
        run.clear();
        for (std::size_t c = 0; c < cols; ++c) {
            const bool empty = g[r][c] == 0;
            if (empty) run.push_back(c);
            // A run stays open until an occupied cell or the last column. Without the second
            // condition a run that reaches the edge would be dropped unmarked.
            if (empty && c + 1 < cols) continue;
            // The comparison is strict: a run must hold partCols + 1 cells to stay unmarked. In
            // {4, 0, 0, 0} the run is 3 long, so partCols 3 sets bit 1 on it and partCols 2 leaves
            // it at 0.
            for (std::size_t k : run) g[r][k] = run.size() > partCols ? g[r][k] & ~1ull : g[r][k] | 1ull;
            run.clear();
        }
    }
    bool result = false;
    for (std::size_t c = 0; c < cols; ++c) {
        run.clear();
        for (std::size_t r = 0; r < rows; ++r) {
            // This reads the values the row pass has just written, so a cell with bit 1 counts as
            // occupied and splits the column. On kSheet with part 1 x 1, (1, 0) becomes 1, which
            // leaves (0, 0) as a vertical run of one, marked 2. Swapping the two passes would give
            // other marks.
            const bool empty = g[r][c] == 0;
            if (empty) run.push_back(r);
            if (empty && r + 1 < rows) continue;
            // The result asks for partRows cells, one fewer than the marking below needs, so a run
            // of exactly partRows is marked short and still gives true. The test for an empty run
            // matters when partRows is 0: without it a full sheet would report room.
            if (!run.empty() && run.size() >= partRows) result = true;
            for (std::size_t k : run) g[k][c] = run.size() > partRows ? g[k][c] & ~2ull : g[k][c] | 2ull;
            run.clear();
        }
    }
    return result;
}

// With a part size of 0 the entry one past the list is the cell being added.
Rows literalFitCells(const Rows& g, std::uint32_t partRows, std::uint32_t partCols) {
    const std::size_t rows = g.size();
    const std::size_t cols = rows == 0 ? 0 : g[0].size();
    // Both bits start set, meaning no horizontal room (1) and no vertical room (2). The passes
    // only clear them where room is found, so a part larger than the sheet leaves 3 everywhere.
    Rows f(rows, std::vector<std::uint64_t>(cols, 3));
    std::vector<std::size_t> run;
    for (std::size_t r = 0; r < rows; ++r) {
        run.clear();
        for (std::size_t c = 0; c < cols; ++c) {
            // The last column ends the run even when it is empty, so no fit may reach it. With 6
            // columns and partCols 1, an empty row clears bit 1 at columns 0 to 3 and keeps it at
            // 4 and 5.
            if (g[r][c] != 0 || c + 1 == cols) {
                run.clear();
                continue;
            }
            // The list does not hold c yet, so partCols entries plus c make the partCols + 1 empty
            // cells that a fit needs. The comparison also keeps the unsigned subtraction below
            // from wrapping.
            if (run.size() >= partCols) {
                const std::size_t at = run.size() - partCols;
                // The fit is recorded at its first cell, not at c. With partCols 2 and columns 0
                // and 1 in the list, reaching c = 2 gives at = 0 and clears bit 1 at column 0.
                f[r][at < run.size() ? run[at] : c] &= ~1ull;
            }
            run.push_back(c);
        }
    }
    // This pass reads g and not f, so the two directions do not affect each other and one cell can
    // keep both bits. That differs from literalEmptySpaces, where the second pass sees the first
    // one's marks.
    for (std::size_t c = 0; c < cols; ++c) {
        run.clear();
        for (std::size_t r = 0; r < rows; ++r) {
            // The last row is treated like the last column: it closes the run and is itself left
            // without vertical room.
            if (g[r][c] != 0 || r + 1 == rows) {
                run.clear();
                continue;
            }
            if (run.size() >= partRows) {
                const std::size_t at = run.size() - partRows;
                f[at < run.size() ? run[at] : r][c] &= ~2ull;
            }
            run.push_back(r);
        }
    }
    // Bit 8 says that the single cell partRows down and partCols right is occupied; the cells
    // between are not looked at. Starting at partRows and partCols keeps the subtractions from
    // wrapping and skips parts that reach outside. Unlike the room bits it does count the last row
    // and column. On kSheet with part 1 x 1, (2, 4) sets it at (1, 3).
    for (std::size_t r = partRows; r < rows; ++r)
        for (std::size_t c = partCols; c < cols; ++c)
            if (g[r][c] != 0) f[r - partRows][c - partCols] |= 8;
    return f;
}

// Signed loop counters running from the corner, the plainest form of the scan.
bool literalFirstCell(const Rows& g, std::uint64_t value, int corner, bool rowByRow, std::uint32_t& row,
                      std::uint32_t& col) {
    // A corner number outside 0 to 3 finds nothing, whatever the grid holds.
    if (corner < 0 || corner > 3) return false;
    const long rows = static_cast<long>(g.size());
    const long cols = rows == 0 ? 0 : static_cast<long>(g[0].size());
    // Corners 0 and 1 start at the last row, corners 1 and 3 at the last column. The random tests
    // cast the same number to NestCorner, so this numbering has to agree with the enumerators.
    const bool rowsDown = corner <= 1;
    const bool colsDown = corner == 1 || corner == 3;
    const long outerCount = rowByRow ? rows : cols;
    const long innerCount = rowByRow ? cols : rows;
    for (long i = 0; i < outerCount; ++i) {
        for (long j = 0; j < innerCount; ++j) {
            // i and j count steps away from the corner. Row by row the outer counter walks the
            // rows, column by column it walks the columns, so only these two lines depend on the
            // direction.
            const long rk = rowByRow ? i : j;
            const long ck = rowByRow ? j : i;
            // Steps are mirrored when the scan starts at the far side: with 4 rows, step 0 is row
            // 3 and step 3 is row 0.
            const long r = rowsDown ? rows - 1 - rk : rk;
            const long c = colsDown ? cols - 1 - ck : ck;
            // The whole value is compared, not single bits, so searching a fit map for 0 finds a
            // cell with room both ways and a free far corner.
            if (g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != value) continue;
            // row and col are written only on a hit. The tests rely on this: after a failed search
            // both sides must still hold the caller's starting values.
            row = static_cast<std::uint32_t>(r);
            col = static_cast<std::uint32_t>(c);
            return true;
        }
    }
    return false;
}

// One occupancy rate between 0.05 and 0.6 is drawn for the whole grid, so some trials have long
// runs and others mostly short ones. Occupied cells hold 4, a bit that none of the marks 1, 2 and
// 8 uses.
Rows randomRows(std::mt19937& gen, std::size_t rows, std::size_t cols) {
    std::bernoulli_distribution occupied(std::uniform_real_distribution<double>(0.05, 0.6)(gen));
    Rows g(rows, std::vector<std::uint64_t>(cols, 0));
    for (auto& line : g)
        for (auto& v : line) v = occupied(gen) ? 4 : 0;
    return g;
}

// Part sizes around the grid's extent, where the off-by-ones live.
std::vector<std::uint32_t> sizesFor(std::uint32_t extent) {
    // Extent 0 is handled apart because extent - 1 would wrap. kHuge is there to expose 32-bit
    // sums: adding 1 or more to it wraps to a small number that would look like a place inside the
    // grid.
    return {0, 1, 2, 3, extent == 0 ? 0 : extent - 1, extent, extent + 1, kHuge};
}

}  // namespace

TEST(FreeSpace, EmptySpacesMarkNarrowThenShortGaps) {
    struct Case {
        const char* name;
        Rows sheet;
        std::uint32_t partRows, partCols;
        bool result;
        Rows marked;
    };
    // In sheet2x2, (1, 0) is a horizontal gap of one and gets 1, while columns 2 to 5 of that row
    // form a gap of four and stay 0. Column 0 then has rows 2 and 3 as a vertical gap of two:
    // marked 2 because it is not longer than 2, yet enough to make the result true.
    const Case cases[] = {
        {"sheet1x1", kSheet, 1, 1, true,
         {{2, 2, 0, 0, 0, 0}, {1, 4, 0, 0, 0, 0}, {0, 0, 0, 0, 4, 1}, {0, 0, 0, 0, 2, 2}}},
        {"sheet2x2", kSheet, 2, 2, true,
         {{2, 2, 0, 0, 2, 2}, {1, 4, 0, 0, 2, 2}, {2, 2, 0, 0, 4, 1}, {2, 2, 0, 0, 2, 2}}},
        // A run of exactly partCols cells is narrow.
        {"rowExactlyNarrow", {{4, 0, 0, 0}}, 1, 3, false, {{4, 1, 1, 1}}},
        // A vertical run of exactly partRows cells is short, yet gives true.
        {"rowShortButTrue", {{4, 0, 0, 0}}, 1, 2, true, {{4, 2, 2, 2}}},
        {"rowShortAndFalse", {{4, 0, 0, 0}}, 2, 2, false, {{4, 2, 2, 2}}},
        {"wideAsTheSheet", kSheet, 0, 6, false,
         {{1, 1, 1, 1, 1, 1}, {1, 4, 1, 1, 1, 1}, {1, 1, 1, 1, 4, 1}, {1, 1, 1, 1, 1, 1}}},
        {"hugePart", {{0, 4}, {0, 0}}, kHuge, kHuge, false, {{1, 4}, {1, 1}}},
        // Every run is long enough for a part of no extent.
        {"zeroPart", {{0, 4}, {4, 0}}, 0, 0, true, {{0, 4}, {4, 0}}},
        // No run at all: the empty runs before occupied cells count for nothing.
        {"zeroPartNoRoom", {{4, 4}, {4, 4}}, 0, 0, false, {{4, 4}, {4, 4}}},
        // Marks of an earlier call are occupied; only (0, 2) is still free.
        {"premarked", {{1, 2, 0}, {4, 4, 4}}, 1, 0, true, {{1, 2, 2}, {4, 4, 4}}},
    };
    for (const auto& t : cases) {
        // The marks go into the grid itself, so each case builds a new one; a reused grid would
        // count earlier marks as occupied.
        Cellmap g = gridOf(t.sheet);
        EXPECT_EQ(g.getEmptySpaces(t.partRows, t.partCols), t.result) << t.name;
        EXPECT_EQ(rowsOf(g), t.marked) << t.name;
    }
}

TEST(FreeSpace, FitMaps) {
    struct Case {
        const char* name;
        Rows sheet;
        std::uint32_t partRows, partCols;
        Rows fit;
    };
    // In sheet2x2, (0, 2) has columns 2 to 4 and rows 0 to 2 empty, so both room bits are clear,
    // but its far corner (2, 4) is occupied, which gives 8. One column on, (0, 3) would need
    // column 5, the last one, and gets 1.
    const Case cases[] = {
        // (0, 0) has room both ways but its far corner (1, 1) is occupied.
        {"sheet1x1", kSheet, 1, 1,
         {{8, 2, 0, 0, 1, 1}, {1, 3, 0, 8, 3, 1}, {2, 2, 2, 3, 3, 3}, {2, 2, 2, 2, 3, 3}}},
        {"sheet2x2", kSheet, 2, 2,
         {{0, 2, 8, 1, 3, 1}, {3, 3, 2, 3, 3, 3}, {2, 2, 3, 3, 3, 3}, {2, 2, 2, 3, 3, 3}}},
        // A part of no extent: the cell itself, empty and off the last row and column.
        {"sheet0x0", kSheet, 0, 0,
         {{0, 0, 0, 0, 0, 1}, {0, 11, 0, 0, 0, 1}, {0, 0, 0, 0, 11, 1}, {2, 2, 2, 2, 2, 3}}},
        {"lastRowAndColumnNeverRoom", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0, 0,
         {{0, 0, 1}, {0, 0, 1}, {2, 2, 3}}},
        // partCols = cols - 1: no horizontal room anywhere.
        {"asWideAsTheSheet", kSheet, 0, 5,
         {{1, 1, 1, 1, 1, 1}, {1, 3, 1, 1, 1, 1}, {1, 1, 1, 1, 3, 1}, {3, 3, 3, 3, 3, 3}}},
        // The far corner lies outside the grid: no bit 3, and nothing read there.
        {"hugePart", kSheet, kHuge, kHuge,
         {{3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}}},
    };
    for (const auto& t : cases) {
        const Cellmap g = gridOf(t.sheet);
        const CellmapPtr fit = g.getFitCells(t.partRows, t.partCols);
        // The check is fatal because the next line dereferences the pointer.
        ASSERT_TRUE(fit) << t.name;
        EXPECT_EQ(rowsOf(*fit), t.fit) << t.name;
        // Building the fit map must not mark the sheet, unlike getEmptySpaces.
        EXPECT_EQ(rowsOf(g), t.sheet) << t.name;
    }
}

TEST(FreeSpace, FitMapKeepsTheSheetsGeometry) {
    // Each x value differs from its y partner, so a map that mixed up the two would fail.
    const Cellmap sheet(kUnit, 3, 5, -7, 2, 0.5, -1.5, 4.0, 2.0, 0u);
    const CellmapPtr fit = sheet.getFitCells(1, 1);
    EXPECT_EQ(fit->rows(), 3u);
    EXPECT_EQ(fit->cols(), 5u);
    EXPECT_EQ(fit->minXLoc(), -7);
    EXPECT_EQ(fit->minYLoc(), 2);
    EXPECT_EQ(fit->xOrigin(), 0.5);
    EXPECT_EQ(fit->yOrigin(), -1.5);
    EXPECT_EQ(fit->xLength(), 4.0);
    EXPECT_EQ(fit->yLength(), 2.0);

    // With no rows the call still returns a map: it has no cells but keeps the column count.
    const Cellmap noRows(kUnit, 0, 5, 0u);
    const CellmapPtr empty = noRows.getFitCells(0, 0);
    EXPECT_EQ(empty->numCells(), 0u);
    EXPECT_EQ(empty->cols(), 5u);
}

TEST(FreeSpace, FirstCellFromEachCornerAndDirection) {
    // The sheet is a temporary that is gone after this statement, so the map has to stand on its
    // own cells. Its zeros are at (0, 2), (0, 3) and (1, 2).
    const CellmapPtr fit = gridOf(kSheet).getFitCells(1, 1);
    struct Case {
        std::uint64_t value;
        NestCorner corner;
        NestDirection direction;
        std::uint32_t row, col;
    };
    const auto rowByRow = NestDirection::RowByRow;
    const auto colByCol = NestDirection::ColumnByColumn;
    // From the last row and last column, the row-by-row scan meets row 1 first and stops at (1,
    // 2). The column-by-column scan meets column 3 first and stops at (0, 3), so the same corner
    // gives two answers.
    const Case cases[] = {
        {0, NestCorner::LastRowFirstColumn, rowByRow, 1, 2},
        {0, NestCorner::LastRowFirstColumn, colByCol, 1, 2},
        {0, NestCorner::LastRowLastColumn, rowByRow, 1, 2},
        {0, NestCorner::LastRowLastColumn, colByCol, 0, 3},
        {0, NestCorner::FirstRowFirstColumn, rowByRow, 0, 2},
        {0, NestCorner::FirstRowFirstColumn, colByCol, 0, 2},
        {0, NestCorner::FirstRowLastColumn, rowByRow, 0, 3},
        {0, NestCorner::FirstRowLastColumn, colByCol, 0, 3},
        {8, NestCorner::FirstRowLastColumn, colByCol, 1, 3},
        {8, NestCorner::FirstRowFirstColumn, colByCol, 0, 0},
        {3, NestCorner::LastRowLastColumn, rowByRow, 3, 5},
        // Any direction but RowByRow scans column by column.
        {0, NestCorner::LastRowLastColumn, static_cast<NestDirection>(7), 0, 3},
    };
    for (const auto& t : cases) {
        // 99 lies outside the 4 x 6 grid, so a search that returns true without writing its result
        // cannot pass.
        std::uint32_t row = 99, col = 99;
        EXPECT_TRUE(fit->getFirstCellLocation(Cell(t.value), t.corner, t.direction, row, col))
            << t.value << " from corner " << static_cast<int>(t.corner);
        EXPECT_EQ(std::make_pair(row, col), std::make_pair(t.row, t.col))
            << t.value << " from corner " << static_cast<int>(t.corner) << " dir "
            << static_cast<int>(t.direction);
    }

    // The same search runs on a plain sheet. Its two occupied cells come out in opposite order
    // from opposite rows: (2, 4) from the last row, (1, 1) from the first.
    const Cellmap sheet = gridOf(kSheet);
    std::uint32_t row = 99, col = 99;
    ASSERT_TRUE(sheet.getFirstCellLocation(Cell(4u), NestCorner::LastRowFirstColumn, rowByRow, row, col));
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(2u, 4u));
    ASSERT_TRUE(sheet.getFirstCellLocation(Cell(4u), NestCorner::FirstRowFirstColumn, colByCol, row, col));
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(1u, 1u));
}

TEST(FreeSpace, FailedSearchLeavesRowAndColumn) {
    const Cellmap sheet = gridOf(kSheet);
    const Cellmap noCols(kUnit, 4, 0, 0u);
    struct Case {
        const char* name;
        const Cellmap& g;
        std::uint64_t value;
        NestCorner corner;
    };
    // Each case fails for one reason only. The value 4 does occur in the sheet, so in
    // cornerOutOfRange it is the corner alone that prevents a hit.
    const Case cases[] = {
        {"noSuchValue", sheet, 7, NestCorner::FirstRowFirstColumn},
        {"cornerOutOfRange", sheet, 4, static_cast<NestCorner>(4)},
        {"noColumns", noCols, 0, NestCorner::LastRowLastColumn},
    };
    for (const auto& t : cases) {
        for (const auto direction : {NestDirection::RowByRow, NestDirection::ColumnByColumn}) {
            // Two different starting values also reveal a search that swaps row and column.
            std::uint32_t row = 99, col = 98;
            EXPECT_FALSE(t.g.getFirstCellLocation(Cell(t.value), t.corner, direction, row, col)) << t.name;
            EXPECT_EQ(std::make_pair(row, col), std::make_pair(99u, 98u)) << t.name;
        }
    }
}

// A grid whose cells were moved away keeps its counts: nothing may be read.
TEST(FreeSpace, MovedFromGridHasNoFreeSpace) {
    Cellmap source = gridOf(kSheet);
    const Cellmap taken(std::move(source));
    // The counts still say 4 x 6 although the cells have gone to taken, so the calls below cannot
    // rely on rows() and cols() to know whether there is anything to read.
    ASSERT_EQ(source.rows(), 4u);  // NOLINT(bugprone-use-after-move): the point of the test
    EXPECT_FALSE(source.getEmptySpaces(1, 1));
    // The result must be a map without cells, not a null pointer, since it is dereferenced here.
    EXPECT_EQ(source.getFitCells(1, 1)->numCells(), 0u);
    std::uint32_t row = 99, col = 99;
    EXPECT_FALSE(source.getFirstCellLocation(Cell(0u), NestCorner::FirstRowFirstColumn,
                                             NestDirection::ColumnByColumn, row, col));
    EXPECT_EQ(row, 99u);
}

// The row-major passes with running counts must give what the run lists give.
TEST(FreeSpace, MatchesTheRunListAlgorithmsOnRandomGrids) {
    std::mt19937 gen(20240613u);
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t rows = std::uniform_int_distribution<std::size_t>(1, 9)(gen);
        const std::size_t cols = std::uniform_int_distribution<std::size_t>(1, 19)(gen);
        const Rows sheet = randomRows(gen, rows, cols);
        const Cellmap g = gridOf(sheet);
        for (const std::uint32_t partRows : sizesFor(static_cast<std::uint32_t>(rows))) {
            for (const std::uint32_t partCols : sizesFor(static_cast<std::uint32_t>(cols))) {
                ASSERT_EQ(rowsOf(*g.getFitCells(partRows, partCols)), literalFitCells(sheet, partRows, partCols))
                    << "trial " << trial << " part " << partRows << " x " << partCols;
                // g is used again for the next part size and for the searches below, so the
                // marking works on a copy.
                Cellmap marked = g;
                Rows expected = sheet;
                const bool expectedResult = literalEmptySpaces(expected, partRows, partCols);
                ASSERT_EQ(marked.getEmptySpaces(partRows, partCols), expectedResult) << "trial " << trial;
                ASSERT_EQ(rowsOf(marked), expected) << "trial " << trial << " part " << partRows << " x "
                                                    << partCols;
            }
        }
        // Search a fit map, where zeros are sparse and clustered, and the sheet itself.
        const Rows fit = literalFitCells(sheet, 1, 1);
        // The map comes from the reference, not from getFitCells, so a failure below points at the
        // search itself.
        const Cellmap fitMap = gridOf(fit);
        // Corner 4 is outside the valid range and checks that both sides refuse it.
        for (int corner = 0; corner < 5; ++corner) {
            for (const bool rowByRow : {true, false}) {
                const auto direction = rowByRow ? NestDirection::RowByRow : NestDirection::ColumnByColumn;
                // Each pair holds the same cells as Rows and as a Cellmap; pointers avoid copying
                // the grids.
                for (const auto& [rowsOfGrid, g2] : {std::make_pair(&fit, &fitMap), std::make_pair(&sheet, &g)}) {
                    // Some values cannot occur: a fit map holds only bits 1, 2 and 8, so no 4, and
                    // the sheet holds only 0 and 4, so no 8. Those searches compare the failing
                    // path.
                    for (const std::uint64_t value : {0u, 4u, 8u}) {
                        std::uint32_t row = 99, col = 99, wantRow = 99, wantCol = 99;
                        const bool want = literalFirstCell(*rowsOfGrid, value, corner, rowByRow, wantRow, wantCol);
                        ASSERT_EQ(g2->getFirstCellLocation(Cell(value), static_cast<NestCorner>(corner), direction,
                                                           row, col),
                                  want)
                            << "trial " << trial << " corner " << corner;
                        ASSERT_EQ(std::make_pair(row, col), std::make_pair(wantRow, wantCol))
                            << "trial " << trial << " corner " << corner << " rowByRow " << rowByRow;
                    }
                }
            }
        }
    }
}

// Grids past one 64-cell word across and down, part sizes at the word edges:
// the fit map is built from packed rows of bits, and its room-down windows come
// in blocks of partRows + 1 rows.
TEST(FreeSpace, FitMapsMatchTheRunListsAcrossWordEdges) {
    std::mt19937 gen(7u);
    const std::pair<std::size_t, std::size_t> shapes[] = {{1, 64}, {64, 1}, {65, 63}, {70, 65},
                                                          {130, 128}, {67, 129}, {3, 200}, {200, 3}};
    for (const auto& [rows, cols] : shapes) {
        const Rows sheet = randomRows(gen, rows, cols);
        const Cellmap g = gridOf(sheet);
        // The generator is captured by reference, so each call draws a new random size.
        // sizes(cols) runs again for every partRows, which varies the widths tried within one
        // shape.
        const auto sizes = [&gen](std::size_t extent) {
            std::vector<std::uint32_t> s = sizesFor(static_cast<std::uint32_t>(extent));
            s.insert(s.end(), {31, 63, 64, 65, 127, 128});
            // extent - 2 is the largest part that can have room: it needs extent - 1 empty cells,
            // and the last line does not count. With 65 columns that is 63, filling columns 0 to
            // 63.
            if (extent >= 2) s.push_back(static_cast<std::uint32_t>(extent - 2));
            s.push_back(std::uniform_int_distribution<std::uint32_t>(4, 140)(gen));
            return s;
        };
        for (const std::uint32_t partRows : sizes(rows))
            for (const std::uint32_t partCols : sizes(cols))
                ASSERT_EQ(rowsOf(*g.getFitCells(partRows, partCols)), literalFitCells(sheet, partRows, partCols))
                    << rows << " x " << cols << " part " << partRows << " x " << partCols;
    }
    // A sheet empty but for its last row and column, and a full one.
    for (const std::uint64_t fill : {0u, 4u}) {
        Rows sheet(66, std::vector<std::uint64_t>(131, fill));
        // When fill is 0 this is the only occupied cell, at (65, 130). It lies on the last row and
        // column, which close the runs anyway, so it shows up only through bit 8: part 64 puts
        // that bit at (1, 66).
        sheet.back().back() = 4;
        const Cellmap g = gridOf(sheet);
        // Part 129 is cols - 2, so horizontal room is left at column 0 alone, while 66 rows leave
        // no vertical room at all.
        for (const std::uint32_t part : {0u, 1u, 63u, 64u, 65u, 129u})
            ASSERT_EQ(rowsOf(*g.getFitCells(part, part)), literalFitCells(sheet, part, part)) << fill << " " << part;
    }
}

// Column-by-column scans read the sheet in strips of columns; wide sheets with
// a few scattered matches make the answer lie in any strip, or in none.
TEST(FreeSpace, FirstCellOnWideSheetsMatchesTheLiteralScan) {
    std::mt19937 gen(11u);
    for (int trial = 0; trial < 40; ++trial) {
        const std::size_t rows = std::uniform_int_distribution<std::size_t>(1, 80)(gen);
        const std::size_t cols = std::uniform_int_distribution<std::size_t>(500, 1600)(gen);
        Rows sheet(rows, std::vector<std::uint64_t>(cols, 0));
        // Zero matches makes the search fail after a full scan; with two or three, the corner and
        // direction decide which one is the answer.
        const int matches = std::uniform_int_distribution<int>(0, 3)(gen);
        for (int m = 0; m < matches; ++m)
            sheet[std::uniform_int_distribution<std::size_t>(0, rows - 1)(gen)]
                 [std::uniform_int_distribution<std::size_t>(0, cols - 1)(gen)] = 7;
        const Cellmap g = gridOf(sheet);
        for (int corner = 0; corner < 4; ++corner) {
            for (const bool rowByRow : {true, false}) {
                const auto direction = rowByRow ? NestDirection::RowByRow : NestDirection::ColumnByColumn;
                std::uint32_t row = 99, col = 99, wantRow = 99, wantCol = 99;
                const bool want = literalFirstCell(sheet, 7, corner, rowByRow, wantRow, wantCol);
                ASSERT_EQ(g.getFirstCellLocation(Cell(7u), static_cast<NestCorner>(corner), direction, row, col), want)
                    << "trial " << trial << " corner " << corner;
                // The positions are compared after failed searches too, where both must still be
                // 99.
                ASSERT_EQ(std::make_pair(row, col), std::make_pair(wantRow, wantCol))
                    << "trial " << trial << " corner " << corner << " rowByRow " << rowByRow;
            }
        }
    }
}
