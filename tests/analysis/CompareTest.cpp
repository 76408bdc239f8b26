// Aligning grids on a common centre or extent and the tolerant shape
// comparisons: isSame, contains, isFungible, isOverlapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"
#include "support/Random.h"

using namespace ZEL;

namespace {

using zeltest::gridPtr;
using zeltest::Rows;
using zeltest::rowsOf;

using zeltest::kUnit;
// Cells of half a unit. Extents run from the first to the last cell, so five of these span 2
// units, as three unit cells do.
const Resolution kHalf(0.5, MapStrategy::Round, BBoxStrategy::Default);
// The bit a difference grid carries where two shapes disagree. The small values used to fill the
// test grids do not reach it.
constexpr std::uint64_t kMark = std::uint64_t{1} << 63;

// A grid from literal rows (row 0 first) at the given lattice offsets.
CellmapPtr filled(std::uint32_t rows, std::uint32_t cols, const Resolution& res = kUnit) {
    // The fill value 1 goes to each cell; tests that need particular bits or offsets use gridPtr
    // instead.
    return std::make_shared<Cellmap>(res, rows, cols, 1u);
}

// A 7 x 7 grid with a filled block (rows and columns inclusive) and extra cells.
CellmapPtr block(int row0, int row1, int col0, int col1, std::initializer_list<std::pair<int, int>> extra = {}) {
    // The size is fixed at 7 x 7 and positions are not range-checked, so bounds and extra cells
    // must stay within 0 to 6.
    Rows r(7, std::vector<std::uint64_t>(7, 0));
    auto at = [&r](int i, int j) -> std::uint64_t& { return r[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]; };
    for (int i = row0; i <= row1; ++i)
        for (int j = col0; j <= col1; ++j) at(i, j) = 1;
    for (auto [i, j] : extra) at(i, j) = 1;
    return gridPtr(r);
}

// A handle that is not null but whose grid the library calls must still refuse, which a test for
// null alone would let through.
CellmapPtr movedAway() { return zeltest::movedFrom(2, 2); }

// The literal reading of isSame on an aligned pair, through
// getAdjecentCells, to check the in-place neighbourhood lookup against.
Rows referenceMarks(const CellmapPtr& first, const CellmapPtr& second, bool& same) {
    // Alignment moves and pads grids, so it is done on copies. Centring comes first, as it shifts
    // b, and the padding then brings both to one extent.
    CellmapPtr a = std::make_shared<Cellmap>(*first), b = std::make_shared<Cellmap>(*second);
    CellmapUtils::makeCenterSame(a, b);
    CellmapUtils::makeOriginSame(a, b);
    Rows marks(a->rows(), std::vector<std::uint64_t>(a->cols(), 0));
    same = true;
    for (std::uint32_t i = 0; i < a->rows(); ++i) {
        for (std::uint32_t j = 0; j < a->cols(); ++j) {
            // Only filled against empty counts; differing bits in two filled cells are no
            // difference.
            const bool filledA = a->getCell(i, j).any();
            if (filledA == b->getCell(i, j).any()) continue;
            bool accepted = false;
            // A difference is forgiven when a neighbour in b has the state that a has here: a
            // filled cell needs a filled neighbour, an empty cell an empty one.
            for (const Cell& n : b->getAdjecentCells(i, j, 1)) accepted = accepted || n.any() == filledA;
            if (!accepted) {
                marks[i][j] = kMark;
                same = false;
            }
        }
    }
    return marks;
}

}  // namespace

// The expected offset is half the reference size minus half the moved size, each rounded down: 6
// and 3 give 3 - 1 = 2, while 5 and 4 give 2 - 2 = 0.
TEST(Alignment, CentresOfEvenAndOddSizes) {
    struct Case {
        std::uint32_t reference, moved;
        std::int32_t offset;  // moved offset relative to the reference's
    };
    for (const Case& c : {Case{5, 4, 0}, Case{4, 5, 0}, Case{6, 3, 2}, Case{3, 6, -2}, Case{1, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.reference << " / " << c.moved);
        const CellmapPtr reference = std::make_shared<Cellmap>(kHalf, c.reference, c.reference, 10, -7, 0u);
        // The moved grid starts at unrelated offsets, 3 and 4, and holds the value 5, so both the
        // shift and the survival of its cells can be seen.
        CellmapPtr moved = std::make_shared<Cellmap>(kHalf, c.moved, c.moved, 3, 4, 5u);
        ASSERT_EQ(CellmapUtils::makeCenterSame(reference, moved), ErrorStatus::Success);
        EXPECT_EQ(moved->minXLoc(), 10 + c.offset);
        EXPECT_EQ(moved->minYLoc(), -7 + c.offset);
        EXPECT_EQ(moved->cenXLoc(), reference->cenXLoc());
        EXPECT_EQ(moved->cenYLoc(), reference->cenYLoc());
        // The origin follows the offset by whole cells; size and cells stay.
        EXPECT_DOUBLE_EQ(moved->xOrigin(), (10 + c.offset) * 0.5);
        EXPECT_DOUBLE_EQ(moved->yOrigin(), (-7 + c.offset) * 0.5);
        EXPECT_EQ(moved->cols(), c.moved);
        EXPECT_EQ(moved->getCell(0).val(), 5u);
        // The reference only lends its centre and must not move.
        EXPECT_EQ(reference->minXLoc(), 10);
    }
}

// Three kinds of bad grid are tried, a null handle, a grid whose cells were moved away and one
// with zero rows, on either side of the calls.
TEST(Alignment, UnusableGridsChangeNothing) {
    const CellmapPtr good = filled(3, 3);
    for (const CellmapPtr& bad : {CellmapPtr(), movedAway(), std::make_shared<Cellmap>(kUnit, 0u, 3u, 0u)}) {
        CellmapPtr other = gridPtr({{1, 2}}, 4, 5);
        // The calls may change the grid behind this argument and take the handle by non-const
        // reference, so the const loop variable cannot be passed.
        CellmapPtr badCopy = bad;
        EXPECT_EQ(CellmapUtils::makeCenterSame(bad, other), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::makeCenterSame(good, badCopy), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::makeOriginSame(other, badCopy), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::makeOriginSame(badCopy, other), ErrorStatus::Failure);
        // The good grid must keep its cells, offset and origin even though its partner was the one
        // refused.
        EXPECT_EQ(rowsOf(*other), (Rows{{1, 2}}));
        EXPECT_EQ(other->minXLoc(), 4);
        EXPECT_EQ(other->xOrigin(), 4.0);
    }
}

// The first grid covers x 0 to 2 and y 0 to 1, the second x 5 to 6 and y 1 to 2. Their union is 7
// columns by 3 rows, so the first grows right and at its last row, the second left and before its
// first row.
TEST(Alignment, OriginSamePadsBothToTheCommonExtent) {
    CellmapPtr a = gridPtr({{1, 2, 3},
                         {4, 5, 6}});
    CellmapPtr b = gridPtr({{7, 8},
                         {9, 10}}, 5, 1);
    ASSERT_EQ(CellmapUtils::makeOriginSame(a, b), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*a), (Rows{{1, 2, 3, 0, 0, 0, 0},
                                {4, 5, 6, 0, 0, 0, 0},
                                {0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(rowsOf(*b), (Rows{{0, 0, 0, 0, 0, 0, 0},
                                {0, 0, 0, 0, 0, 7, 8},
                                {0, 0, 0, 0, 0, 9, 10}}));
    for (const CellmapPtr& g : {a, b}) {
        EXPECT_EQ(g->minXLoc(), 0);
        EXPECT_EQ(g->minYLoc(), 0);
        EXPECT_EQ(g->xOrigin(), 0.0);
        // The maximum is the position of the last column, not the edge behind it: seven unit
        // columns from 0 end at 6.
        EXPECT_EQ(g->dMaxXLoc(), 6.0);
        EXPECT_EQ(g->dMaxYLoc(), 2.0);
    }
    // Aligned grids stay as they are.
    ASSERT_EQ(CellmapUtils::makeOriginSame(a, b), ErrorStatus::Success);
    EXPECT_EQ(a->cols(), 7u);
    EXPECT_EQ(b->rows(), 3u);
    // One grid passed twice.
    ASSERT_EQ(CellmapUtils::makeOriginSame(a, a), ErrorStatus::Success);
    // With one handle in both places the extents agree already, so no padding may be added.
    EXPECT_EQ(a->cols(), 7u);
}

TEST(Alignment, OriginSameReportsGridsThatStillDiffer) {
    // Another resolution: the half-unit grid needs more cells for the same
    // extent. The padding stays although the status is Failure.
    CellmapPtr a = filled(2, 2);
    // Two half-unit cells span 0.5. Reaching the other grid's extent of 1.0 takes a third cell per
    // axis, so the counts end as 2 and 3 and the call reports Failure.
    CellmapPtr b = filled(2, 2, kHalf);
    EXPECT_EQ(CellmapUtils::makeOriginSame(a, b), ErrorStatus::Failure);
    EXPECT_EQ(a->cols(), 2u);
    EXPECT_EQ(b->rows(), 3u);
    EXPECT_EQ(b->cols(), 3u);
    EXPECT_EQ(b->dMaxXLoc(), 1.0);

    // Row offsets are not part of the test: rounded by different strategies
    // the same y origin gives offsets 1 and 0, and the grids still agree.
    const Resolution floor(1.0, MapStrategy::Floor, BBoxStrategy::Default);
    // After the size come the lattice offsets, then the origin, then the lengths. These two grids
    // differ only in the row offset and the rounding rule.
    CellmapPtr c = std::make_shared<Cellmap>(kUnit, 2u, 3u, 0, 1, 0.0, 0.5, 2.0, 1.0, 0u);
    CellmapPtr d = std::make_shared<Cellmap>(floor, 2u, 3u, 0, 0, 0.0, 0.5, 2.0, 1.0, 0u);
    EXPECT_EQ(CellmapUtils::makeOriginSame(c, d), ErrorStatus::Success);
    EXPECT_EQ(c->minYLoc(), 1);
    EXPECT_EQ(d->minYLoc(), 0);
}

// The comparison is not symmetric, so both orders are checked. The lone cell at (0, 0) has no
// filled neighbour in the other grid and is marked; seen from the other side, the empty cell there
// has empty neighbours such as (0, 1) and is accepted.
TEST(IsSame, BlockExamplesInBothOrders) {
    struct Case {
        const char* name;
        CellmapPtr first, second;
        bool sameForward, sameBackward;
        Rows forwardMarks;  // of isSame(first, second); empty when none
    };
    // In the first case column 5 is filled in one grid only. Its cells touch the filled column 4
    // one way and the empty column 6 the other way, so both orders accept it.
    const Case cases[] = {
        {"3x3 against 3x4 block", block(2, 4, 2, 4), block(2, 4, 2, 5), true, true, {}},
        {"extra isolated cell in the first", block(3, 5, 3, 5, {{0, 0}}), block(3, 5, 3, 5), false, true,
         {{kMark, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows firstBefore = rowsOf(*c.first);
        bool same = true;
        CellmapPtr diff;
        ASSERT_EQ(CellmapUtils::isSame(c.first, c.second, diff, same, false), ErrorStatus::Success);
        EXPECT_EQ(same, c.sameForward);
        ASSERT_TRUE(diff);
        const Rows blank(7, std::vector<std::uint64_t>(7, 0));
        EXPECT_EQ(rowsOf(*diff), c.forwardMarks.empty() ? blank : c.forwardMarks);
        ASSERT_EQ(CellmapUtils::isSame(c.second, c.first, diff, same, false), ErrorStatus::Success);
        EXPECT_EQ(same, c.sameBackward);
        // Each case is the same in the backward direction, so the handle that held the forward
        // marks must now hold a blank grid.
        EXPECT_EQ(rowsOf(*diff), blank);
        // The four-argument form agrees; the inputs are untouched.
        ASSERT_EQ(CellmapUtils::isSame(c.first, c.second, same, false), ErrorStatus::Success);
        EXPECT_EQ(same, c.sameForward);
        EXPECT_EQ(rowsOf(*c.first), firstBefore);
    }
}

// The difference grid takes its size and offset from the first argument, here 3 rows starting at
// column offset 2.
TEST(IsSame, CopiesMatchWhereverTheyLie) {
    const CellmapPtr shape = gridPtr({{1, 1, 0, 0},
                                   {0, 1, 0, 0},
                                   {0, 1, 1, 4}}, 2, 3);
    CellmapPtr copy = std::make_shared<Cellmap>(*shape);
    bool same = false;
    CellmapPtr diff;
    ASSERT_EQ(CellmapUtils::isSame(shape, copy, diff, same, false), ErrorStatus::Success);
    EXPECT_TRUE(same);
    EXPECT_TRUE(diff->isBlank());
    EXPECT_EQ(diff->rows(), 3u);
    EXPECT_EQ(diff->minXLoc(), 2);

    // Centre alignment removes a shift by whole cells.
    copy->minXLoc(-40);
    copy->minYLoc(17);
    ASSERT_EQ(CellmapUtils::isSame(shape, copy, diff, same, false), ErrorStatus::Success);
    EXPECT_TRUE(same);
    // The shift was removed on an aligned copy; the caller's grid keeps its own offset.
    EXPECT_EQ(copy->minXLoc(), -40);

    // A changed shape far from any other filled cell is still found.
    copy->getCell(0, 3) = Cell(2u);
    ASSERT_EQ(CellmapUtils::isSame(copy, shape, diff, same, false), ErrorStatus::Success);
    EXPECT_FALSE(same);
    EXPECT_EQ(diff->getCell(0, 3).val(), kMark);
}

// The scan goes row by row, so the first difference is (0, 4). A walk by columns would meet (2, 0)
// first and leave another mark.
TEST(IsSame, StopAtFirstDifferenceLeavesOneMark) {
    const CellmapPtr first = gridPtr({{0, 0, 0, 0, 1},
                                   {0, 0, 0, 0, 0},
                                   {1, 0, 0, 0, 0},
                                   {0, 0, 0, 0, 0},
                                   {0, 0, 1, 0, 0}});
    const CellmapPtr second = std::make_shared<Cellmap>(kUnit, 5u, 5u, 0u);
    bool same = true;
    CellmapPtr diff;
    ASSERT_EQ(CellmapUtils::isSame(first, second, diff, same, true), ErrorStatus::Success);
    EXPECT_FALSE(same);
    EXPECT_EQ(rowsOf(*diff), (Rows{{0, 0, 0, 0, kMark},
                                   {0, 0, 0, 0, 0},
                                   {0, 0, 0, 0, 0},
                                   {0, 0, 0, 0, 0},
                                   {0, 0, 0, 0, 0}}));
    // Without the early stop the same handle receives a fresh grid with the three differences
    // marked.
    ASSERT_EQ(CellmapUtils::isSame(first, second, diff, same, false), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*diff), (Rows{{0, 0, 0, 0, kMark},
                                   {0, 0, 0, 0, 0},
                                   {kMark, 0, 0, 0, 0},
                                   {0, 0, 0, 0, 0},
                                   {0, 0, kMark, 0, 0}}));
}

// On failure the flag is cleared but the caller's difference handle keeps pointing at the same
// grid, which the pointer comparison checks.
TEST(IsSame, UnusableInputLeavesTheDifferenceHandle) {
    const CellmapPtr keep = filled(1, 1);
    for (const CellmapPtr& bad : {CellmapPtr(), movedAway()}) {
        CellmapPtr diff = keep;
        bool same = true;
        EXPECT_EQ(CellmapUtils::isSame(bad, filled(2, 2), diff, same, false), ErrorStatus::Failure);
        EXPECT_FALSE(same);
        EXPECT_EQ(diff, keep);
        // The flag is set again, since the call before has already cleared it and would hide a
        // missing reset.
        same = true;
        EXPECT_EQ(CellmapUtils::isSame(filled(2, 2), bad, same, false), ErrorStatus::Failure);
        EXPECT_FALSE(same);
    }
}

TEST(IsSame, AlignedCopiesOfDifferentSizeReadOutsideAsEmpty) {
    // At half the resolution, 5 x 5 cells cover the model extent that 3 x 3
    // unit cells do; the 2 x 2 unit grid, centred on it and padded, ends as
    // 3 x 3 with its cells at rows and columns 1 and 2. The rest of the
    // first copy lies outside the second.
    const CellmapPtr fine = filled(5, 5, kHalf);
    const CellmapPtr coarse = filled(2, 2);
    bool same = true;
    CellmapPtr diff;
    ASSERT_EQ(CellmapUtils::isSame(fine, coarse, diff, same, false), ErrorStatus::Success);
    EXPECT_FALSE(same);
    // The second copy is filled at rows and columns 1 and 2, so first-copy cells up to index 3
    // still have a filled neighbour. Row 4 and column 4 look at indices 3 and beyond, find nothing
    // filled and are marked.
    EXPECT_EQ(rowsOf(*diff), (Rows{{0, 0, 0, 0, kMark},
                                   {0, 0, 0, 0, kMark},
                                   {0, 0, 0, 0, kMark},
                                   {0, 0, 0, 0, kMark},
                                   {kMark, kMark, kMark, kMark, kMark}}));
    bool one = false, second = true;
    ASSERT_EQ(CellmapUtils::contains(fine, coarse, one, second), ErrorStatus::Success);
    // The first flag says that either shape holds the other; the second flag says that it was the
    // second shape which did. Here the fine grid holds the coarse one.
    EXPECT_TRUE(one);
    EXPECT_FALSE(second);

    // The other way round only the 3 x 3 first copy is scanned; the second
    // copy's rows and columns 3 and 4 are never visited.
    ASSERT_EQ(CellmapUtils::isSame(coarse, fine, diff, same, false), ErrorStatus::Success);
    EXPECT_FALSE(same);
    // The cells in row 0 and column 0 are the padding of the coarse copy. The fine grid is filled
    // all around them, so no empty neighbour excuses them.
    EXPECT_EQ(rowsOf(*diff), (Rows{{kMark, kMark, kMark},
                                   {kMark, 0, 0},
                                   {kMark, 0, 0}}));
}

TEST(Alignment, ExtentsTooLargeForAGridThrowAndChangeNothing) {
    // One-row grids 1e12 units apart: the padding would need more columns
    // than a grid can count, even though one row of them could be allocated.
    CellmapPtr near = gridPtr({{1, 2}});
    // The x origin of 1e12 is what puts the grid far away; the lattice offsets are left at 0. The
    // union would need about 1e12 columns, where 32 bits end near 4.3e9.
    CellmapPtr far = std::make_shared<Cellmap>(kUnit, 1u, 2u, 0, 0, 1e12, 0.0, 1.0, 0.0, 3u);
    EXPECT_THROW(CellmapUtils::makeOriginSame(near, far), std::length_error);
    EXPECT_THROW(CellmapUtils::mergeCellmaps(near, far), std::length_error);
    EXPECT_THROW(CellmapUtils::mergeCellmaps({near, far}), std::length_error);
    // The refusal has to come before the first grid is padded, or one of the pair would be left
    // changed by the exception.
    EXPECT_EQ(rowsOf(*near), (Rows{{1, 2}}));
    EXPECT_EQ(near->cols(), 2u);
    EXPECT_EQ(far->cols(), 2u);
    EXPECT_EQ(far->xOrigin(), 1e12);

    // Centring cannot help grids of very different cell sizes: the fine one
    // is padded out to the unit grid's extent.
    const Resolution pico(1e-12, MapStrategy::Round, BBoxStrategy::Default);
    // The unit grid spans one unit, which is 1e12 cells at this cell size.
    const CellmapPtr fine = std::make_shared<Cellmap>(pico, 1u, 2u, 0u);
    bool same = true;
    CellmapPtr diff;
    EXPECT_THROW(CellmapUtils::isSame(near, fine, diff, same, false), std::length_error);
    // The flag is already cleared when the exception leaves the call, while the difference handle
    // is still null.
    EXPECT_FALSE(same);
    EXPECT_FALSE(diff);
    EXPECT_EQ(fine->cols(), 2u);
}

// Each pair has an extent that cannot be turned into a number of lines to add. The calls must
// answer Failure and not throw, and must leave both grids as they were.
TEST(Alignment, GeometryThatCannotBePaddedIsRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Resolution zero(0.0, MapStrategy::Round, BBoxStrategy::Default);
    const Resolution negative(-1.0, MapStrategy::Round, BBoxStrategy::Default);
    const Resolution huge(1e300, MapStrategy::Round, BBoxStrategy::Default);
    // 2 x 3 grids with every field as given.
    auto raw = [](const Resolution& res, std::int32_t minX, double xOrigin, double yOrigin, double xLength,
                  double yLength) {
        return std::make_shared<Cellmap>(res, 2u, 3u, minX, 0, xOrigin, yOrigin, xLength, yLength, 1u);
    };
    struct Case {
        const char* name;
        CellmapPtr first, second;
        // True where makeOriginSame accepts the pair as it stands; the comparisons still fail
        // because they centre the grids first.
        bool alignedAsGiven;  // only the centring of the comparisons breaks it
    };
    // A double ends near 1.8e308. The far edge 1e308 + 1e308 passes that, as does the span from
    // -1e308 to 1e308, and so do 2^31 cells of 1e300, about 2.1e309.
    const Case cases[] = {
        {"infinite x origin", raw(kUnit, 0, inf, 0.0, 2.0, 1.0), filled(2, 3), false},
        {"NaN y origin", filled(2, 3), raw(kUnit, 0, 0.0, nan, 2.0, 1.0), false},
        {"infinite length", raw(kUnit, 0, 0.0, 0.0, 2.0, -inf), filled(2, 3), false},
        {"NaN length", filled(2, 3), raw(kUnit, 0, 0.0, 0.0, nan, 1.0), false},
        {"far edge overflows", raw(kUnit, 0, 1e308, 0.0, 1e308, 1.0), filled(2, 3), false},
        {"zero cell size", raw(zero, 0, 0.0, 0.0, 2.0, 1.0), filled(2, 3), false},
        {"negative cell size", filled(2, 3), raw(negative, 0, 0.0, 0.0, 2.0, 1.0), false},
        {"union spans more than a double", raw(kUnit, 0, -1e308, 0.0, 2.0, 1.0), raw(kUnit, 0, 1e308, 0.0, 2.0, 1.0),
         false},
        // Centring moves the second grid by 2^31 cells of 1e300 units.
        {"centring overflows the origin", raw(huge, 0, 0.0, 0.0, 2e300, 1e300),
         raw(huge, std::numeric_limits<std::int32_t>::min(), 0.0, 0.0, 2e300, 1e300), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cellmap firstBefore(*c.first), secondBefore(*c.second);
        // Counts, offsets and cells are compared, but not origins, where a NaN would differ even
        // from itself.
        auto unchanged = [&] {
            EXPECT_EQ(c.first->cols(), firstBefore.cols());
            EXPECT_EQ(c.second->cols(), secondBefore.cols());
            EXPECT_EQ(c.second->minXLoc(), secondBefore.minXLoc());
            EXPECT_EQ(rowsOf(*c.first), rowsOf(firstBefore));
        };
        const CellmapPtr keep = filled(1, 1);
        CellmapPtr diff = keep;
        bool same = true, one = true, second = true;
        if (!c.alignedAsGiven) {
            // These handles share the grids of the case, so a change made through them shows up in
            // unchanged().
            CellmapPtr a = c.first, b = c.second;
            EXPECT_EQ(CellmapUtils::makeOriginSame(a, b), ErrorStatus::Failure);
            unchanged();
            EXPECT_EQ(CellmapUtils::mergeCellmaps(a, b), ErrorStatus::Failure);
            unchanged();
        } else {
            // This call succeeds and is free to alter its grids, so it gets copies; otherwise
            // unchanged() at the end might compare altered ones.
            CellmapPtr a = std::make_shared<Cellmap>(*c.first), b = std::make_shared<Cellmap>(*c.second);
            EXPECT_EQ(CellmapUtils::makeOriginSame(a, b), ErrorStatus::Success);
        }
        EXPECT_EQ(CellmapUtils::isSame(c.first, c.second, diff, same, false), ErrorStatus::Failure);
        EXPECT_FALSE(same);
        EXPECT_EQ(diff, keep);
        // Both forms must clear the flag themselves, so it is raised again between them.
        same = true;
        EXPECT_EQ(CellmapUtils::isSame(c.first, c.second, same, true), ErrorStatus::Failure);
        EXPECT_FALSE(same);
        EXPECT_EQ(CellmapUtils::contains(c.first, c.second, one, second), ErrorStatus::Failure);
        EXPECT_FALSE(one);
        EXPECT_FALSE(second);
        one = second = true;
        EXPECT_EQ(CellmapUtils::isFungible(c.first, c.second, one, second), ErrorStatus::Failure);
        EXPECT_FALSE(one);
        EXPECT_FALSE(second);
        unchanged();
    }
}

// Both grids use unit cells and origins on the lattice, so the aligned copies have equal size,
// which referenceMarks needs to read the two at the same row and column.
TEST(IsSame, InPlaceNeighbourhoodAgreesWithTheListedOne) {
    zeltest::Random rng(20240607);
    for (int round = 0; round < 300; ++round) {
        auto randomGrid = [&rng] {
            const std::uint32_t r = 1 + rng() % 6, c = 1 + rng() % 6;
            // The remainder is made signed before 4 is taken off; in unsigned arithmetic 0 - 4
            // would wrap. The offsets run from -4 to 4.
            auto g = std::make_shared<Cellmap>(kUnit, r, c, static_cast<std::int32_t>(rng() % 9) - 4,
                                               static_cast<std::int32_t>(rng() % 9) - 4, 0u);
            // One draw in three gives a value from 0 to 3, and a quarter of those are 0 again, so
            // about one cell in four is filled.
            for (auto it = g->cellBegin(); it != g->cellEnd(); ++it) *it = Cell(rng() % 3 == 0 ? rng() % 4 : 0u);
            return g;
        };
        const CellmapPtr a = randomGrid(), b = randomGrid();
        bool expected = false, same = false;
        const Rows marks = referenceMarks(a, b, expected);
        CellmapPtr diff;
        ASSERT_EQ(CellmapUtils::isSame(a, b, diff, same, false), ErrorStatus::Success);
        ASSERT_EQ(same, expected);
        ASSERT_EQ(rowsOf(*diff), marks);
    }
}

// The union of both shapes is compared with each of them. Equal to the first means the first holds
// the second; equal to the second only sets both flags.
TEST(Contains, FlagsForCoveringAndDistantShapes) {
    struct Case {
        const char* name;
        CellmapPtr first, second;
        bool one, secondContainsFirst;
    };
    const CellmapPtr l = block(1, 5, 1, 1, {{5, 2}, {5, 3}});
    // A shape and itself gives true and false, because the union already matches the first and the
    // second is not asked. The 3 x 3 in a 9 x 9 matches only the second, so both flags are set.
    const Case cases[] = {
        {"a shape and itself", l, l, true, false},
        {"3x3 inside a 9x9", filled(3, 3), filled(9, 9), true, true},
        {"9x9 around a 3x3", filled(9, 9), filled(3, 3), true, false},
        {"shapes apart", block(1, 5, 0, 1), block(1, 5, 5, 6), false, false},
        // At a cell size of 0.3 the isSame calls align the union and each grid
        // once more, which moves the column against the row.
        {"cell size 0.3, Ceil", gridPtr({{0, 0, 0, 1}}, -1, -3, Resolution(0.3, MapStrategy::Ceil, BBoxStrategy::Default)),
         gridPtr({{1}, {0}, {1}}, 3, -3, Resolution(0.3, MapStrategy::Ceil, BBoxStrategy::Default)), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool one = !c.one, second = !c.secondContainsFirst;
        ASSERT_EQ(CellmapUtils::contains(c.first, c.second, one, second), ErrorStatus::Success);
        EXPECT_EQ(one, c.one);
        EXPECT_EQ(second, c.secondContainsFirst);
    }
    // Both flags start as true, so the failing call has to clear them.
    bool one = true, second = true;
    EXPECT_EQ(CellmapUtils::contains(l, CellmapPtr(), one, second), ErrorStatus::Failure);
    EXPECT_FALSE(one);
    EXPECT_FALSE(second);
}

TEST(Fungible, MirroredCopiesAreInterchangeable) {
    // An L whose mirror images lie more than one cell apart from it, so the
    // untouched candidate fails and only the matching mirror trial succeeds.
    const CellmapPtr shape = gridPtr({{1, 1, 1, 1, 1, 1},
                                   {1, 0, 0, 0, 0, 0},
                                   {1, 0, 0, 0, 0, 0},
                                   {1, 0, 0, 0, 0, 0},
                                   {1, 0, 0, 0, 0, 0},
                                   {1, 0, 0, 0, 0, 0}});
    // The two flags choose which mirror images are applied; both together make a half turn.
    struct Case {
        const char* name;
        bool rows, cols;
    };
    for (const Case& c : {Case{"rows reversed", true, false}, Case{"each row reversed", false, true},
                          Case{"half turn", true, true}}) {
        SCOPED_TRACE(c.name);
        CellmapPtr other = std::make_shared<Cellmap>(*shape);
        if (c.rows) other->mirror(true);
        if (c.cols) other->mirror(false);
        bool one = true, second = true;
        // Plain containment has to fail first. That shows the success of isFungible below came
        // from one of its mirrored trials.
        ASSERT_EQ(CellmapUtils::contains(shape, other, one, second), ErrorStatus::Success);
        EXPECT_FALSE(one);
        bool fungible = false;
        ASSERT_EQ(CellmapUtils::isFungible(shape, other, fungible, second), ErrorStatus::Success);
        EXPECT_TRUE(fungible);
        // The matching mirror image coincides with the first shape, so the first already holds it
        // and the second flag stays false.
        EXPECT_FALSE(second);
    }
    // A T is not fungible with the L in any orientation.
    const CellmapPtr tee = gridPtr({{1, 1, 1, 1, 1, 1},
                                 {0, 0, 0, 1, 0, 0},
                                 {0, 0, 0, 1, 0, 0},
                                 {0, 0, 0, 1, 0, 0},
                                 {0, 0, 0, 1, 0, 0},
                                 {0, 0, 0, 1, 0, 0}});
    // The stem of the T stands in column 3 of 6 and no mirror image brings it to a border column,
    // where the L has its long side.
    bool fungible = true, second = true;
    ASSERT_EQ(CellmapUtils::isFungible(shape, tee, fungible, second), ErrorStatus::Success);
    EXPECT_FALSE(fungible);
    EXPECT_FALSE(second);
}

// A difference of 5 lines on an axis is still compared and 6 is refused: 8 against 3 passes, 9
// against 3 does not. A refused pair is still a Success, with both flags false.
TEST(Fungible, SizesMayDifferByFive) {
    struct Case {
        std::uint32_t rowsA, colsA, rowsB, colsB;
        bool fungible, secondContainsFirst;
    };
    const Case cases[] = {
        {3, 3, 8, 3, true, true}, {3, 3, 9, 3, false, false}, {3, 3, 3, 8, true, true},
        {3, 3, 3, 9, false, false}, {8, 3, 3, 3, true, false}, {9, 3, 3, 3, false, false},
    };
    // When the second grid is the larger one it holds the first, so both flags are true; with the
    // sizes swapped only the first flag is.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rowsA << "x" << c.colsA << " / " << c.rowsB << "x" << c.colsB);
        bool fungible = !c.fungible, second = !c.secondContainsFirst;
        ASSERT_EQ(CellmapUtils::isFungible(filled(c.rowsA, c.colsA), filled(c.rowsB, c.colsB), fungible, second),
                  ErrorStatus::Success);
        EXPECT_EQ(fungible, c.fungible);
        EXPECT_EQ(second, c.secondContainsFirst);
    }
    bool fungible = true, second = true;
    EXPECT_EQ(CellmapUtils::isFungible(movedAway(), filled(2, 2), fungible, second), ErrorStatus::Failure);
    EXPECT_FALSE(fungible);
    EXPECT_FALSE(second);
}

// Grids must agree in row count, column count and column offset before their cells are looked at;
// otherwise the call fails.
TEST(Overlapping, OnlyAlignedGridsAreCompared) {
    struct Case {
        const char* name;
        CellmapPtr first, second;
        ErrorStatus status;
        bool overlapping;  // when Success
    };
    const CellmapPtr a = gridPtr({{0, 1, 0},
                               {0, 0, 0}});
    // The values 1 and 4 share no bit and still overlap, since only being filled counts.
    const Case cases[] = {
        {"different bits at one position", a, gridPtr({{0, 4, 0}, {0, 0, 0}}), ErrorStatus::Success, true},
        {"filled cells apart", a, gridPtr({{1, 0, 1}, {1, 1, 1}}), ErrorStatus::Success, false},
        {"row offsets are not compared", a, gridPtr({{0, 2, 0}, {0, 0, 0}}, 0, 9), ErrorStatus::Success, true},
        {"other column offset", a, gridPtr({{0, 1, 0}, {0, 0, 0}}, 1, 0), ErrorStatus::Failure, false},
        {"other column count", a, gridPtr({{0, 1, 0, 0}, {0, 0, 0, 0}}), ErrorStatus::Failure, false},
        {"other row count", a, gridPtr({{0, 1, 0}}), ErrorStatus::Failure, false},
        {"no grid", a, CellmapPtr(), ErrorStatus::Failure, false},
        {"cells moved away", movedAway(), movedAway(), ErrorStatus::Failure, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both starting values are tried: a Success must overwrite the flag whichever it was, and
        // a Failure must leave it.
        for (const bool before : {false, true}) {
            CellmapPtr first = c.first, second = c.second;
            bool overlapping = before;
            ASSERT_EQ(CellmapUtils::isOverlapping(first, second, overlapping), c.status);
            EXPECT_EQ(overlapping, c.status == ErrorStatus::Success ? c.overlapping : before);
        }
    }
}

namespace {

// The literal readings of isSame, contains and isFungible, step by step on
// copies aligned with makeCenterSame and makeOriginSame, for grids of any
// geometry. Where the aligned copies differ in size the second is read as
// empty outside itself (the documented choice), which for equal sizes is
// exactly the neighbourhood getAdjecentCells gives.
struct Aligned {
    // Deep copies, already centred and padded, so the callers may read them freely without
    // touching the inputs.
    CellmapPtr a, b;
};

Aligned referenceAligned(const CellmapPtr& first, const CellmapPtr& second) {
    Aligned p{std::make_shared<Cellmap>(*first), std::make_shared<Cellmap>(*second)};
    // The statuses are left unread. Copies of different cell size can end with different counts,
    // for which makeOriginSame reports Failure but keeps the padding, and that padded state is the
    // one to compare.
    CellmapUtils::makeCenterSame(p.a, p.b);
    CellmapUtils::makeOriginSame(p.a, p.b);
    return p;
}

bool occupied(const Cellmap& g, std::uint32_t i, std::uint32_t j) {
    // The range tests come first and stop the expression, so getCell is not reached with a
    // position outside the grid.
    return i < g.rows() && j < g.cols() && g.getCell(i, j).any();
}

// Walks the cells of x only and marks those whose state is found neither at the same place in y
// nor next to it. The result depends on the order of the two grids.
bool referenceSame(const Cellmap& x, const Cellmap& y, bool stop, Rows& marks) {
    // Neighbours are limited to the larger of the two sizes. Without that limit the empty space
    // past a shared border would excuse an empty border cell of x lying against a filled y.
    const std::uint32_t rowSpan = std::max(x.rows(), y.rows()), colSpan = std::max(x.cols(), y.cols());
    marks.assign(x.rows(), std::vector<std::uint64_t>(x.cols(), 0));
    bool same = true;
    for (std::uint32_t i = 0; i < x.rows(); ++i) {
        for (std::uint32_t j = 0; j < x.cols(); ++j) {
            const bool filledX = x.getCell(i, j).any();
            if (filledX == occupied(y, i, j)) continue;
            bool accepted = false;
            // At row or column 0 the start stays 0, because 0 - 1 in unsigned arithmetic would be
            // a huge index and the loop would not run.
            for (std::uint32_t r = i == 0 ? 0 : i - 1; r <= i + 1 && r < rowSpan; ++r)
                for (std::uint32_t c = j == 0 ? 0 : j - 1; c <= j + 1 && c < colSpan; ++c)
                    accepted = accepted || occupied(y, r, c) == filledX;
            if (accepted) continue;
            marks[i][j] = kMark;
            same = false;
            // The mark is set before leaving, so an early stop yields exactly one marked cell.
            if (stop) return false;
        }
    }
    return same;
}

// The union by flat index over the first copy's cells (the second read as
// empty past its array), then isSame of the union with each copy, which
// aligns the two once more.
std::pair<bool, bool> referenceContains(const CellmapPtr& first, const CellmapPtr& second) {
    const Aligned p = referenceAligned(first, second);
    auto both = std::make_shared<Cellmap>(*p.a);
    // With different column counts a flat index means different places: index 3 is row 0, column 3
    // in a grid of five columns but row 1, column 0 in one of three. The loop ends with the
    // smaller cell count.
    for (std::uint32_t k = 0; k < both->numCells() && k < p.b->numCells(); ++k) both->getCell(k) |= p.b->getCell(k);
    Rows ignored;
    // The second alignment is not redundant: with cell sizes such as 0.3 it can move the copies
    // once more and change the answer.
    const Aligned withFirst = referenceAligned(both, p.a);
    // The first shape is asked first and ends the search, so the second flag is false even when
    // each shape holds the other.
    if (referenceSame(*withFirst.a, *withFirst.b, true, ignored)) return {true, false};
    const Aligned withSecond = referenceAligned(both, p.b);
    const bool secondHolds = referenceSame(*withSecond.a, *withSecond.b, true, ignored);
    return {secondHolds, secondHolds};
}

std::pair<bool, bool> referenceFungible(const CellmapPtr& first, const CellmapPtr& second) {
    // The smaller count is taken from the larger, as an unsigned difference the other way would
    // wrap and look far apart.
    auto far = [](std::uint32_t x, std::uint32_t y) { return (x > y ? x - y : y - x) > 5; };
    if (far(first->rows(), second->rows()) || far(first->cols(), second->cols())) return {false, false};
    // Mirroring works in place, so each orientation needs its own copy. The half turn is made from
    // a copy that already has its rows reversed one by one.
    CellmapPtr rowsReversed = std::make_shared<Cellmap>(*second), eachRowReversed = std::make_shared<Cellmap>(*second);
    rowsReversed->mirror(true);
    eachRowReversed->mirror(false);
    CellmapPtr halfTurn = std::make_shared<Cellmap>(*eachRowReversed);
    halfTurn->mirror(true);
    // The order matters: the first orientation that fits also decides the second flag, and the
    // unmirrored grid is tried before the others.
    for (const CellmapPtr& candidate : {second, rowsReversed, eachRowReversed, halfTurn}) {
        const std::pair<bool, bool> found = referenceContains(first, candidate);
        if (found.first) return found;
    }
    return {false, false};
}

// A small random grid of random geometry: cell size, rounding rule, lattice
// offsets, and an origin and lengths that need not agree with them.
CellmapPtr randomGeometryGrid(zeltest::Random& rng, bool unitOnly) {
    // With unitOnly the cell size is 1, rounding is fixed and origins lie on the lattice;
    // otherwise the origin and lengths are off by a fraction of a cell, from -0.2 to 0.5.
    const double values[] = {1.0, 0.5, 0.25, 0.7};
    const MapStrategy strategies[] = {MapStrategy::Round, MapStrategy::Floor, MapStrategy::Ceil};
    const double v = unitOnly ? 1.0 : values[rng() % 4];
    const Resolution res(v, unitOnly ? MapStrategy::Round : strategies[rng() % 3], BBoxStrategy::Default);
    const std::uint32_t rows = 1 + rng() % 7, cols = 1 + rng() % 7;
    const auto minX = static_cast<std::int32_t>(rng() % 9) - 4, minY = static_cast<std::int32_t>(rng() % 9) - 4;
    const double fractions[] = {0.0, 0.3, -0.2, 0.5};
    auto fraction = [&] { return unitOnly ? 0.0 : fractions[rng() % 4] * v; };
    const double xOrigin = minX * v + fraction(), yOrigin = minY * v + fraction();
    // A length spans from the first to the last line, hence the minus one. A single line has
    // length 0, which the fraction -0.2 turns slightly negative.
    const double xLength = (cols - 1.0) * v + fraction(), yLength = (rows - 1.0) * v + fraction();
    auto g = std::make_shared<Cellmap>(res, rows, cols, minX, minY, xOrigin, yOrigin, xLength, yLength, 0u);
    // The density is drawn once per grid, so sparse grids at about 20 percent and dense ones at
    // about 80 percent both occur.
    const std::uint32_t density = 1 + rng() % 4;  // filled with chance density / 5
    for (auto it = g->cellBegin(); it != g->cellEnd(); ++it) *it = Cell(rng() % 5 < density ? 1 + rng() % 6 : 0u);
    return g;
}

}  // namespace

// Even rounds use unit geometry and odd ones free geometry, where the two grids may even differ in
// cell size. The fixed seed makes a failing round repeatable by its number.
TEST(Compare, AgreesWithTheLiteralStepsOnRandomGrids) {
    zeltest::Random rng(515);
    for (int round = 0; round < 1500; ++round) {
        const bool unitOnly = round % 2 == 0;
        const CellmapPtr a = randomGeometryGrid(rng, unitOnly);
        CellmapPtr b = randomGeometryGrid(rng, unitOnly);
        if (round % 5 == 1) {
            // A mirror image of the first, where isFungible has to find it.
            b = std::make_shared<Cellmap>(*a);
            // One mirror is always applied and a second sometimes. Two of the same kind cancel
            // out, so the pair is an image with rows reversed, each row reversed, a half turn or
            // the plain copy.
            b->mirror(rng() % 2 == 0);
            if (rng() % 2 == 0) b->mirror(false);
            b->minXLoc(static_cast<std::int32_t>(rng() % 7) - 3);
        }
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Cellmap aBefore(*a), bBefore(*b);
        // One aligned pair serves both stop settings, because referenceSame only reads it.
        const Aligned p = referenceAligned(a, b);
        for (const bool stop : {false, true}) {
            Rows marks;
            const bool expected = referenceSame(*p.a, *p.b, stop, marks);
            // Starting from the opposite of the expected value shows whether the call really
            // writes its result.
            bool same = !expected;
            CellmapPtr diff;
            ASSERT_EQ(CellmapUtils::isSame(a, b, diff, same, stop), ErrorStatus::Success);
            ASSERT_EQ(same, expected);
            ASSERT_EQ(rowsOf(*diff), marks);
            // The difference grid has the geometry of the aligned first copy.
            EXPECT_EQ(diff->minXLoc(), p.a->minXLoc());
            EXPECT_EQ(diff->minYLoc(), p.a->minYLoc());
            EXPECT_EQ(diff->xOrigin(), p.a->xOrigin());
            EXPECT_EQ(diff->yOrigin(), p.a->yOrigin());
            EXPECT_EQ(diff->xLength(), p.a->xLength());
            EXPECT_EQ(diff->yLength(), p.a->yLength());
            EXPECT_EQ(diff->res().value(), p.a->res().value());
            same = !expected;
            ASSERT_EQ(CellmapUtils::isSame(a, b, same, stop), ErrorStatus::Success);
            ASSERT_EQ(same, expected);
        }
        const std::pair<bool, bool> contained = referenceContains(a, b);
        bool one = !contained.first, second = !contained.second;
        ASSERT_EQ(CellmapUtils::contains(a, b, one, second), ErrorStatus::Success);
        ASSERT_EQ(one, contained.first);
        ASSERT_EQ(second, contained.second);
        const std::pair<bool, bool> fungible = referenceFungible(a, b);
        bool isFungible = !fungible.first;
        // The variable still holds the answer of contains, so it is set to the wrong value before
        // it is used again.
        second = !fungible.second;
        ASSERT_EQ(CellmapUtils::isFungible(a, b, isFungible, second), ErrorStatus::Success);
        ASSERT_EQ(isFungible, fungible.first);
        ASSERT_EQ(second, fungible.second);
        // The inputs are only read.
        EXPECT_EQ(rowsOf(*a), rowsOf(aBefore));
        EXPECT_EQ(rowsOf(*b), rowsOf(bBefore));
        EXPECT_EQ(b->minXLoc(), bBefore.minXLoc());
        EXPECT_EQ(b->xOrigin(), bBefore.xOrigin());
    }
}
