// Packed occupancy against per-cell brute force on random sheets and parts
// across word boundaries, every corner and direction; stamping; spacing.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include <zel/Occupancy.h>

#include "support/GridRows.h"

using namespace ZEL;
using namespace zeltest;

namespace {

// All 64 bits are set, so a cell counts as occupied as soon as its value is not zero.
const std::bitset<64> kAny(~0ull);

// Sets each cell with probability density, independently of the others. The generator is passed by
// reference and moves on with each call, so the order of the calls in a test decides which grids
// it gets.
Cellmap randomGrid(std::mt19937& rng, std::uint32_t rows, std::uint32_t cols, double density) {
    Cellmap g(kUnit, rows, cols, 0u);
    std::bernoulli_distribution on(density);
    // Zero is left out so that a chosen cell is really set. Under the mask 0b0101 the values 2, 8
    // and 10 still count as free, which makes the mask matter in the comparison.
    std::uniform_int_distribution<std::uint64_t> value(1, 15);
    for (auto it = g.cellBegin(); it != g.cellEnd(); ++it)
        if (on(rng)) *it = Cell(value(rng));
    return g;
}

// ---- brute force: one cell at a time --------------------------------------

bool occupied(const Cellmap& g, std::uint64_t r, std::uint64_t c, std::uint64_t mask) {
    // The indices are narrowed to 32 bits here, so callers must have checked them against the
    // grid's size first.
    return (g.getCell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)).val() & mask) != 0;
}

// Counts the occupied cells of the part that fall on an occupied cell of the sheet or off the
// sheet, with the part's cell (0, 0) at (row, col). The 64-bit positions keep row + i from
// wrapping for large 32-bit rows.
std::uint64_t bruteOverlap(const Cellmap& sheet, const Cellmap& part, std::uint64_t mask, std::uint64_t row,
                           std::uint64_t col) {
    std::uint64_t n = 0;
    for (std::uint64_t i = 0; i < part.rows(); ++i)
        for (std::uint64_t j = 0; j < part.cols(); ++j) {
            if (!occupied(part, i, j, mask)) continue;
            const bool outside = row + i >= sheet.rows() || col + j >= sheet.cols();
            // Testing outside first keeps the sheet from being read beyond its last row or column.
            if (outside || occupied(sheet, row + i, col + j, mask)) ++n;
        }
    return n;
}

// Stricter than an overlap of zero: the part's whole rectangle must lie on the sheet, its free
// cells included. A part {1, 0} placed on the last column of an empty sheet has overlap 0 but does
// not fit.
bool bruteFits(const Cellmap& sheet, const Cellmap& part, std::uint64_t mask, std::uint64_t row, std::uint64_t col) {
    return row + part.rows() <= sheet.rows() && col + part.cols() <= sheet.cols() &&
           bruteOverlap(sheet, part, mask, row, col) == 0;
}

// Has one cell per position at which the part's rectangle stays on the sheet: 0 where it fits, 1
// where it does not. The part must not be larger than the sheet, or the unsigned subtraction
// wraps. A 9 x 65 sheet and a 1 x 64 part give a 9 x 2 map.
Cellmap bruteMap(const Cellmap& sheet, const Cellmap& part, std::uint64_t mask) {
    Cellmap map(kUnit, sheet.rows() - part.rows() + 1, sheet.cols() - part.cols() + 1, 0u);
    for (std::uint32_t r = 0; r < map.rows(); ++r)
        for (std::uint32_t c = 0; c < map.cols(); ++c) map.getCell(r, c) = Cell(bruteFits(sheet, part, mask, r, c) ? 0 : 1);
    return map;
}

const std::vector<NestCorner> kCorners = {NestCorner::LastRowFirstColumn, NestCorner::LastRowLastColumn,
                                          NestCorner::FirstRowFirstColumn, NestCorner::FirstRowLastColumn};
const std::vector<NestDirection> kDirections = {NestDirection::RowByRow, NestDirection::ColumnByColumn};

// ---- literal cases --------------------------------------------------------

TEST(Occupancy, LiteralSheetAndLShapedPart) {
    const Cellmap sheet = grid({
        {0, 0, 0, 0, 0},
        {0, 4, 0, 0, 0},
        {0, 0, 0, 2, 0},
    });
    // An L: its empty corner (0, 1) may lie on an occupied cell.
    const Cellmap part = grid({
        {1, 0},
        {1, 1},
    });
    const Occupancy occ(sheet, kAny);
    const PartMask mask(part, kAny);
    EXPECT_EQ(mask.count(), 3u);
    EXPECT_TRUE(occ.fitsAt(mask, 0, 0) == false);  // (1, 1) under the part
    EXPECT_TRUE(occ.fitsAt(mask, 0, 2));
    EXPECT_TRUE(occ.fitsAt(mask, 1, 1) == false);
    EXPECT_FALSE(occ.fitsAt(mask, 0, 4));  // would leave the sheet
    EXPECT_EQ(occ.overlap(mask, 0, 4), 1u);  // one cell past the last column
    const CellmapPtr map = occ.fitMap(mask);
    ASSERT_TRUE(map);
    // (1, 0) fits with the L's empty corner over the occupied (1, 1).
    EXPECT_EQ(rowsOf(*map), (Rows{{1, 1, 0, 0}, {0, 1, 1, 1}}));
    // Start values outside the sheet show that a successful search writes both results.
    std::uint32_t r = 99, c = 99;
    ASSERT_TRUE(occ.firstFit(mask, NestCorner::FirstRowLastColumn, NestDirection::RowByRow, r, c));
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(0u, 3u));
    // The sheet's own value bits choose what is occupied.
    const Occupancy onlyBit1(sheet, std::bitset<64>(2));
    // With bit 1 alone, the 4 at (1, 1) is free and just the 2 at (2, 3) is occupied, so the
    // position refused above is now accepted.
    EXPECT_TRUE(onlyBit1.fitsAt(mask, 0, 0));
}

TEST(Occupancy, NothingFitsWhereThePartCannotLie) {
    const Cellmap sheet(kUnit, 3u, 3u, 0u);
    const Occupancy occ(sheet, kAny);
    // Four rows cannot lie on three, and the next mask has no rows at all; both must be refused
    // although the sheet is completely free.
    const PartMask big(Cellmap(kUnit, 4u, 1u, 1u), kAny);
    const PartMask none(Cellmap(kUnit, 0u, 3u, 1u), kAny);
    // The value 7 marks the outputs as untouched: a search without a result must leave them alone.
    std::uint32_t r = 7, c = 7;
    for (const PartMask* p : {&big, &none}) {
        EXPECT_FALSE(occ.fitMap(*p));
        EXPECT_FALSE(occ.firstFit(*p, NestCorner::FirstRowFirstColumn, NestDirection::RowByRow, r, c));
        EXPECT_FALSE(occ.fitsAt(*p, 0, 0));
    }
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(7u, 7u));
    const PartMask one(Cellmap(kUnit, 1u, 1u, 1u), kAny);
    // The single cell would fit anywhere on this sheet, so the refusal comes from the corner value
    // alone.
    EXPECT_FALSE(occ.firstFit(one, static_cast<NestCorner>(4), NestDirection::RowByRow, r, c));
    // In 32 bits, 0xFFFFFFFF + 1 wraps to 0 and would seem to lie within the three rows.
    EXPECT_FALSE(occ.fitsAt(one, 0xFFFFFFFFu, 0));
    EXPECT_EQ(occ.overlap(one, 0xFFFFFFFFu, 0xFFFFFFFFu), 1u);
    // A sheet without cells: 0 x 0, nothing fits, nothing written.
    const Occupancy empty(Cellmap(kUnit, 0u, 5u, 0u), kAny);
    EXPECT_EQ(empty.rows(), 0u);
    EXPECT_FALSE(empty.fitsAt(one, 0, 0));
}

TEST(Occupancy, GridsWithoutCellsGiveMasksOfNothing) {
    const PartMask one(Cellmap(kUnit, 1u, 1u, 1u), kAny);
    for (const Unusable& u : unusableGrids()) {
        const CellmapPtr g = u.make();
        // Some entries give no grid object at all, and there is nothing to build a mask from.
        if (!g) continue;
        SCOPED_TRACE(u.name);
        const PartMask part(*g, kAny);
        const Occupancy occ(*g, kAny);
        EXPECT_EQ(std::make_pair(part.rows(), part.cols()), std::make_pair(0u, 0u));
        EXPECT_EQ(std::make_pair(occ.rows(), occ.cols()), std::make_pair(0u, 0u));
        EXPECT_FALSE(occ.fitsAt(one, 0, 0));
        EXPECT_FALSE(occ.fitMap(one));
    }
}

TEST(Occupancy, FitMapLiesOnTheSheetsCells) {
    const Resolution res = unitRes(MapStrategy::Round, 0.5);
    const Cellmap sheet(res, 6u, 9u, -4, 10, 0u);
    // The map has 6 - 2 + 1 = 5 rows and 9 - 3 + 1 = 7 columns. Its cell (r, c) shares the
    // location of the sheet's cell (r, c), which is where the part's first cell would go.
    const CellmapPtr map = Occupancy(sheet, kAny).fitMap(PartMask(Cellmap(res, 2u, 3u, 1u), kAny));
    ASSERT_TRUE(map);
    EXPECT_EQ(std::make_pair(map->rows(), map->cols()), std::make_pair(5u, 7u));
    EXPECT_EQ(std::make_pair(map->minXLoc(), map->minYLoc()), std::make_pair(-4, 10));
    EXPECT_EQ(map->cellLoc(4, 6), sheet.cellLoc(4, 6));
    EXPECT_EQ(map->res().value(), 0.5);
}

TEST(Occupancy, WriteToNeedsTheSameSize) {
    Cellmap sheet = grid({{0, 3, 0}, {5, 0, 0}});
    Occupancy occ(sheet, kAny);
    // Occupies (1, 1) and (1, 2). Together with the cells that held 3 and 5, four cells are then
    // written as 9, whatever their earlier values.
    occ.stamp(PartMask(grid({{1, 1}}), kAny), 1, 1);
    occ.writeTo(sheet, 9);
    EXPECT_EQ(rowsOf(sheet), (Rows{{0, 9, 0}, {9, 9, 9}}));
    // Has six cells like the 2 x 3 sheet, so comparing cell counts would not tell them apart; rows
    // and columns must each match.
    Cellmap other(kUnit, 3u, 2u, 4u);
    EXPECT_THROW(occ.writeTo(other, 1), std::invalid_argument);
    EXPECT_EQ(other.getCell(0).val(), 4u);
}

// ---- against brute force --------------------------------------------------

TEST(Occupancy, MatchesBruteForceAcrossWordBoundaries) {
    std::mt19937 rng(7);
    const std::uint64_t mask = 0b0101;
    // The widths lie just below, on and just above 64, and 130 columns need a third 64-bit word.
    const std::vector<std::uint32_t> sheetCols = {1, 63, 64, 65, 130};
    const std::vector<std::uint32_t> partCols = {1, 2, 5, 63, 64, 65};
    for (std::uint32_t cols : sheetCols)
        for (std::uint32_t pc : partCols) {
            // A wider part would make the column count in bruteMap wrap.
            if (pc > cols) continue;
            for (double density : {0.02, 0.3}) {
                const Cellmap sheet = randomGrid(rng, 9, cols, density);
                // The height follows from the width and stays between 1 and 4 rows: 63 columns
                // give 1 + 3 = 4, 64 columns give 1.
                const Cellmap part = randomGrid(rng, 1 + pc % 4, pc, 0.7);
                const Occupancy occ(sheet, std::bitset<64>(mask));
                const PartMask pm(part, std::bitset<64>(mask));
                SCOPED_TRACE(testing::Message() << "sheet 9 x " << cols << ", part " << part.rows() << " x " << pc
                                                << ", density " << density);
                Cellmap expected = bruteMap(sheet, part, mask);
                const CellmapPtr map = occ.fitMap(pm);
                ASSERT_TRUE(map);
                ASSERT_EQ(rowsOf(*map), rowsOf(expected));
                EXPECT_EQ(map->minXLoc(), sheet.minXLoc());
                // Runs one row and two columns past the sheet, so positions that start off it are
                // compared as well.
                for (std::uint32_t r = 0; r < sheet.rows() + 1; ++r)
                    for (std::uint32_t c = 0; c < cols + 2; ++c) {
                        EXPECT_EQ(occ.fitsAt(pm, r, c), bruteFits(sheet, part, mask, r, c));
                        EXPECT_EQ(occ.overlap(pm, r, c), bruteOverlap(sheet, part, mask, r, c));
                    }
                for (NestCorner corner : kCorners)
                    for (NestDirection dir : kDirections) {
                        std::uint32_t er = 0, ec = 0, r = 0, c = 0;
                        // Searching the brute-force map for its first 0 gives the expected
                        // position, so firstFit must visit positions in the same order as
                        // getFirstCellLocation for each corner and direction.
                        const bool want = expected.getFirstCellLocation(Cell(0), corner, dir, er, ec);
                        ASSERT_EQ(occ.firstFit(pm, corner, dir, r, c), want);
                        if (want) {
                            EXPECT_EQ(std::make_pair(r, c), std::make_pair(er, ec));
                        }
                    }
            }
        }
}

// Sheets many stretches of words wide, dense enough that the first fit lies
// far in (or nowhere), and column ranges that start and end inside words.
TEST(Occupancy, FirstFitOverWideSheetsAndColumnRangesMatchesBruteForce) {
    std::mt19937 rng(5);
    for (std::uint32_t cols : {700u, 2100u})
        for (std::uint32_t pc : {1u, 7u, 70u, 140u})
            for (double density : {0.35, 0.6}) {
                const Cellmap sheet = randomGrid(rng, 6, cols, density);
                const Cellmap part = randomGrid(rng, 3, pc, 0.5);
                const Occupancy occ(sheet, kAny);
                const PartMask pm(part, kAny);
                const Cellmap expected = bruteMap(sheet, part, kAny.to_ullong());
                SCOPED_TRACE(testing::Message() << "sheet 6 x " << cols << ", part 3 x " << pc << ", density " << density);
                for (NestCorner corner : kCorners) {
                    std::uint32_t er = 0, ec = 0, r = 0, c = 0;
                    const bool want = expected.getFirstCellLocation(Cell(0), corner, NestDirection::ColumnByColumn, er, ec);
                    ASSERT_EQ(occ.firstFit(pm, corner, NestDirection::ColumnByColumn, r, c), want);
                    if (want) {
                        EXPECT_EQ(std::make_pair(r, c), std::make_pair(er, ec));
                    }
                }
                std::uniform_int_distribution<std::uint32_t> at(0, cols + 10);
                for (int k = 0; k < 20; ++k) {
                    // Both ends of the range are inclusive and may lie beyond the last possible
                    // start column. With 700 columns and a part of 7 that column is 693, while
                    // from can reach 710; such a range finds nothing.
                    const std::uint32_t from = at(rng), to = from + at(rng) / 3;
                    bool want = false;
                    std::uint32_t er = 0, ec = 0;
                    // Goes through the columns from the left and each column from row 0 down,
                    // stopping at the first free position. The upper end is clamped so that the
                    // map is not read past its last column.
                    for (std::uint32_t x = from; x <= std::min(to, expected.cols() - 1) && !want; ++x)
                        for (std::uint32_t y = 0; y < expected.rows() && !want; ++y)
                            if (expected.getCell(y, x).val() == 0) {
                                want = true;
                                er = y;
                                ec = x;
                            }
                    std::uint32_t r = 7, c = 7;
                    ASSERT_EQ(occ.firstFitInColumns(pm, from, to, r, c), want) << from << " .. " << to;
                    EXPECT_EQ(std::make_pair(r, c), want ? std::make_pair(er, ec) : std::make_pair(7u, 7u));
                }
            }
}

TEST(Occupancy, StampThenUnstampRestoresTheSheet) {
    std::mt19937 rng(11);
    for (std::uint32_t cols : {5u, 64u, 65u, 130u}) {
        const Cellmap sheet = randomGrid(rng, 12, cols, 0.1);
        Occupancy occ(sheet, kAny);
        const Cellmap part = randomGrid(rng, 5, std::min(cols, 70u), 0.6);
        const PartMask pm(part, kAny);
        // Rows up to 14 on a sheet of 12, and columns up to cols + 3, also place the part partly
        // or wholly off the sheet.
        std::uniform_int_distribution<std::uint32_t> rowAt(0, 14), colAt(0, cols + 3);
        for (int k = 0; k < 30; ++k) {
            const std::uint32_t r = rowAt(rng), c = colAt(rng);
            const bool fits = occ.fitsAt(pm, r, c);
            // Each round stamps a copy, so occ stays the untouched state to compare with.
            Occupancy copy = occ;
            copy.stamp(pm, r, c);
            // Stamped cells are occupied; cells off the sheet were skipped.
            for (std::uint32_t i = 0; i < pm.rows(); ++i)
                for (std::uint32_t j = 0; j < pm.cols(); ++j)
                    if (pm.test(i, j) && r + i < occ.rows() && c + j < occ.cols()) {
                        EXPECT_TRUE(copy.test(r + i, c + j));
                    }
            if (fits) {
                // The counts add up just because a fitting part shares no cell with the occupied
                // ones; otherwise shared cells would be counted twice.
                EXPECT_EQ(copy.count(), occ.count() + pm.count());
            }
            copy.unstamp(pm, r, c);
            // Restoring holds for fitting parts alone. Where the part lay on occupied cells,
            // unstamp clears those too, as the loop below expects.
            if (fits) {
                Cellmap a(kUnit, occ.rows(), occ.cols(), 0u), b(a);
                occ.writeTo(a, 1);
                copy.writeTo(b, 1);
                EXPECT_EQ(rowsOf(a), rowsOf(b));
            }
            // Unstamp clears the part's cells only.
            for (std::uint32_t i = 0; i < occ.rows(); ++i)
                for (std::uint32_t j = 0; j < occ.cols(); ++j) {
                    // The comparisons come first because i - r and j - c are unsigned and would
                    // wrap. The differences can still exceed the part's size, where test must
                    // answer false.
                    const bool underPart = i >= r && j >= c && pm.test(i - r, j - c);
                    EXPECT_EQ(copy.test(i, j), underPart ? false : occ.test(i, j));
                }
        }
    }
}

}  // namespace
