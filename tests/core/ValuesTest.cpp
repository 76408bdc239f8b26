// Cell, AliveCell, Resolution and ResolutionUtil: the value types under every grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

#include <zel/zel.h>

#include "support/Expect.h"

using namespace ZEL;

// These checks run at compile time, so a changed layout stops the build before any test runs.
// Cells that are 8 bytes and trivially copyable sit in an array as contiguous 64-bit words.
static_assert(sizeof(Cell) == 8 && std::is_trivially_copyable_v<Cell>, "cells must pack densely");
static_assert(sizeof(AliveCell) == 24, "a point is its three words");
// Pins the number behind the enumerator: one inserted ahead of it that shifts the values no longer
// compiles.
static_assert(static_cast<std::uint32_t>(ErrorStatus::UnsupportedStrategy) == 3);

TEST(Cell, ConstantsAndTests) {
    EXPECT_EQ(Cell::one().val(), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE(Cell::one().all());
    EXPECT_TRUE(Cell::zero().none());
    EXPECT_TRUE(Cell::zero().isEmpty());
    EXPECT_FALSE(Cell(4).isEmpty());
    EXPECT_TRUE(Cell(4).any());
    // Read as a signed number, 0x8000000000000000 would be the smallest value and the comparison
    // would come out false.
    EXPECT_TRUE(Cell(5) < Cell(0x8000000000000000ull));  // unsigned order
    EXPECT_EQ(Cell(std::bitset<64>(6)).val(), 6u);
}

TEST(Cell, SetAndTestRejectBitsBeyond63) {
    Cell c(1);
    c.set(63, true);
    EXPECT_EQ(c.val(), 0x8000000000000001ull);
    EXPECT_THROW_MSG(c.set(64, true), std::out_of_range, "invalid bitset position");
    // The rejected position must leave the cell untouched, so the value is checked again after the
    // throw.
    EXPECT_EQ(c.val(), 0x8000000000000001ull);
    EXPECT_THROW((void)c.test(255), std::out_of_range);
    EXPECT_TRUE(c.test(63));
    c.set(0, false);
    EXPECT_EQ(c.val(), 0x8000000000000000ull);
}

TEST(Cell, BitwiseAssignments) {
    Cell c(0b1100);
    c |= Cell(0b0011);
    EXPECT_EQ(c.val(), 0b1111u);
    c &= Cell(0b0110);
    EXPECT_EQ(c.val(), 0b0110u);
    // Assigning a bitset replaces the old value instead of merging into it: 6 becomes 9, where an
    // OR would give 15.
    c.val(std::bitset<64>(9));
    EXPECT_EQ(c.bitset(), std::bitset<64>(9));
    c.reset();
    EXPECT_TRUE(c.none());
}

TEST(AliveCell, EqualityTolerance) {
    EXPECT_TRUE(AliveCell(0.0, 0.0, 3) == AliveCell(1e-06, 0.0, 3));   // exactly at the tolerance
    EXPECT_FALSE(AliveCell(0.0, 0.0, 3) == AliveCell(2e-06, 0.0, 3));
    EXPECT_FALSE(AliveCell(0.0, 0.0, 1) == AliveCell(0.0, 0.0, 2));
    // NaN equals nothing, itself included. A tolerance test written as "not farther apart than"
    // would wrongly accept this pair.
    EXPECT_FALSE(AliveCell(std::nan(""), 0.0, 1) == AliveCell(std::nan(""), 0.0, 1));
    // The third field takes no part in the distance: sqrt(9 + 16) is 5, while counting the 9 as
    // well would give about 10.3.
    EXPECT_DOUBLE_EQ(AliveCell(0, 0, 0).dist(AliveCell(3, 4, 9)), 5.0);
}

TEST(AliveCell, OrderingIsExactLexicographic) {
    EXPECT_TRUE(AliveCell(1, 2, 5) < AliveCell(1, 2, 7));
    // The second field decides, 3 against 2, before the third is looked at.
    EXPECT_FALSE(AliveCell(1, 3, 0) < AliveCell(1, 2, 9));
    EXPECT_TRUE(AliveCell(0, 9, 9) < AliveCell(1, 0, 0));
    EXPECT_FALSE(AliveCell(std::nan(""), 0, 0) < AliveCell(1, 0, 0));
    EXPECT_FALSE(AliveCell(1, 0, 0) < AliveCell(std::nan(""), 0, 0));
    // Equal within tolerance, yet ordered.
    EXPECT_TRUE(AliveCell(0.0, 0, 1) == AliveCell(5e-07, 0, 1));
    EXPECT_TRUE(AliveCell(0.0, 0, 1) < AliveCell(5e-07, 0, 1));
}

// The strategy is held as a plain number so that a row can carry a value such as 7.
struct ApplyCase {
    double value;
    std::uint32_t strategy;
    double length;
    int expected;
};

// The result is length / value, rounded. 1.25 / 0.5 is 2.5 and -0.25 / 0.5 is -0.5, both exact
// ties: strategy 0 rounds them away from zero (3, -1), 1 rounds up (3, 0) and 2 rounds down (2,
// -1). Strategy 7 must still give 3.
TEST(Resolution, ApplyRoundsByStrategy) {
    const ApplyCase cases[] = {
        {0.5, 0, 1.25, 3},  {0.5, 2, 1.25, 2},   {0.5, 1, 1.25, 3},  {0.5, 7, 1.25, 3},
        {0.5, 0, -0.25, -1}, {0.5, 2, -0.25, -1}, {0.5, 1, -0.25, 0}, {1.0, 0, 2.4, 2},
    };
    for (const auto& c : cases) {
        const Resolution res(c.value, static_cast<MapStrategy>(c.strategy), BBoxStrategy::Tight);
        EXPECT_EQ(res.apply(c.length), c.expected) << c.length << " strategy " << c.strategy;
        EXPECT_EQ(res.bboxStrategy(), BBoxStrategy::Tight);
    }
}

TEST(Resolution, ApplySaturatesInsteadOfOverflowing) {
    const Resolution res(1.0, MapStrategy::Round, BBoxStrategy::Default);
    // Converting a double outside the range of int is undefined behaviour, so the limit has to be
    // applied before the cast.
    EXPECT_EQ(res.apply(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(res.apply(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(res.apply(std::nan("")), 0);
    // A resolution of 0 makes the quotient infinite, which saturates like any other huge value.
    EXPECT_EQ(Resolution(0.0, MapStrategy::Round, BBoxStrategy::Default).apply(1.0), std::numeric_limits<int>::max());
}

// The longer side is divided by a cell count: 1024 gives 1.0 for Fine (1024 cells), 4.0 for Coarse
// (256) and 2.0 for Optimal (512). The unlisted size 9 gives the same 2.0 as Optimal.
TEST(ResolutionUtil, SingleArea) {
    const Area a{{{0.0, 0.0}, {300.0, 1024.0}}};
    EXPECT_DOUBLE_EQ(ResolutionUtil::calculateResolution(a, CellSize::Fine), 1.0);
    EXPECT_DOUBLE_EQ(ResolutionUtil::calculateResolution(a, CellSize::Coarse), 4.0);
    EXPECT_DOUBLE_EQ(ResolutionUtil::calculateResolution(a, static_cast<CellSize>(9)), 2.0);
    // Swapped corners give sides of -300 and -1024, so the magnitudes have to be compared.
    const Area reversed{{{300.0, 1024.0}, {0.0, 0.0}}};
    EXPECT_DOUBLE_EQ(ResolutionUtil::calculateResolution(reversed, CellSize::Optimal), 2.0);
    EXPECT_EQ(ResolutionUtil::calculateResolution(Area{}, CellSize::Fine), 0.0);
    EXPECT_EQ(ResolutionUtil::kMaximumRowsOrColumnsInOptimalCellmap, 512u);
}

// With true, the one area with the greatest signed width times height supplies the sides; with
// false, the box around all areas does.
TEST(ResolutionUtil, SeveralAreas) {
    EXPECT_EQ(ResolutionUtil::calculateResolution(AreaList{}, true, CellSize::Fine), 0.0);
    // Products 10 and 10: the first wins (its longer side is 10, the second's 5).
    const AreaList tie{Area{{{0, 0}, {10, 1}}}, Area{{{0, 0}, {5, 2}}}};
    EXPECT_DOUBLE_EQ(ResolutionUtil::calculateResolution(tie, true, CellSize::Coarse), 10.0 / 256);
    // All products negative: the greatest (-2) is chosen, not a zero start.
    const AreaList negative{Area{{{0, 0}, {-8, 1}}}, Area{{{0, 0}, {-1, 2}}}};
    EXPECT_DOUBLE_EQ(ResolutionUtil::calculateResolution(negative, true, CellSize::Coarse), 2.0 / 256);
    // Union box of (0,0)-(1,1) and (3,-2)-(4,6): 4 wide, 8 tall.
    const AreaList spread{Area{{{0, 0}, {1, 1}}}, Area{{{3, -2}, {4, 6}}}};
    EXPECT_DOUBLE_EQ(ResolutionUtil::calculateResolution(spread, false, CellSize::Coarse), 8.0 / 256);
}

TEST(GlobalInterface, SingleRegisteredInstance) {
    // Holds only while no other test in this process leaves an instance alive.
    EXPECT_EQ(GlobalInterface::get(), nullptr);
    {
        GlobalInterface first;
        EXPECT_EQ(GlobalInterface::get(), &first);
        // The constructor throws, so no destructor runs for the second object and the registration
        // of the first must survive.
        EXPECT_THROW_MSG(GlobalInterface second, std::runtime_error, "Multiple GlobalInterface being created");
        EXPECT_EQ(GlobalInterface::get(), &first);
    }
    EXPECT_EQ(GlobalInterface::get(), nullptr);
    // Registration is not once per process: after the first instance is gone, a new one may take
    // its place.
    auto again = std::make_unique<GlobalInterface>();
    EXPECT_EQ(GlobalInterface::get(), again.get());
    again.reset();
    EXPECT_EQ(GlobalInterface::get(), nullptr);
}
