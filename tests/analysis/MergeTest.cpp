// Merging grids by model position: the list form and the in-place pair form.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"

using namespace ZEL;

namespace {

using zeltest::gridPtr;
using zeltest::Rows;
using zeltest::rowsOf;

using zeltest::kUnit;

CellmapPtr movedAway() { return zeltest::movedFrom(1, 2); }

}  // namespace

TEST(MergeList, EmptyAndSingleLists) {
    EXPECT_FALSE(CellmapUtils::mergeCellmaps(std::vector<CellmapPtr>{}));
    EXPECT_FALSE(CellmapUtils::mergeCellmaps(std::vector<CellmapPtr>{CellmapPtr()}));
    const CellmapPtr g = gridPtr({{1, 2}, {3, 4}}, -3, 8);
    const CellmapPtr copy = CellmapUtils::mergeCellmaps({g});
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, g);
    EXPECT_EQ(rowsOf(*copy), rowsOf(*g));
    EXPECT_EQ(copy->minXLoc(), -3);
    EXPECT_EQ(copy->yOrigin(), 8.0);
}

TEST(MergeList, DisjointGridsAtTheirModelPositions) {
    const CellmapPtr a = gridPtr({{1, 2},
                               {3, 4}});
    const CellmapPtr b = gridPtr({{5, 0},
                               {6, 7}}, 4, 3);
    const Rows expected{{1, 2, 0, 0, 0, 0},
                        {3, 4, 0, 0, 0, 0},
                        {0, 0, 0, 0, 0, 0},
                        {0, 0, 0, 0, 5, 0},
                        {0, 0, 0, 0, 6, 7}};
    const CellmapPtr merged = CellmapUtils::mergeCellmaps({a, b});
    ASSERT_TRUE(merged);
    EXPECT_EQ(rowsOf(*merged), expected);
    EXPECT_EQ(merged->xOrigin(), 0.0);
    EXPECT_EQ(merged->xLength(), 5.0);
    EXPECT_EQ(merged->yLength(), 4.0);
    EXPECT_EQ(rowsOf(*a), (Rows{{1, 2}, {3, 4}}));

    // Entries without a grid or without cells are skipped, also in front.
    const CellmapPtr skipped = CellmapUtils::mergeCellmaps({CellmapPtr(), movedAway(), a, CellmapPtr(), b});
    ASSERT_TRUE(skipped);
    EXPECT_EQ(rowsOf(*skipped), expected);
    EXPECT_FALSE(CellmapUtils::mergeCellmaps({movedAway(), CellmapPtr()}));
}

TEST(MergeList, OtherResolutionsAreResampledByPosition) {
    // Half-unit cells at x = 0, 0.5, 1, 1.5, 2 round (half away from zero)
    // onto unit columns 0, 1, 1, 2, 2 and are ORed together there.
    const CellmapPtr unit = gridPtr({{1}});
    const CellmapPtr half = gridPtr({{2, 4, 8, 16, 32}}, 0, 0, Resolution(0.5, MapStrategy::Floor, BBoxStrategy::Default));
    const CellmapPtr merged = CellmapUtils::mergeCellmaps({unit, half});
    ASSERT_TRUE(merged);
    EXPECT_EQ(rowsOf(*merged), (Rows{{3, 12, 48}}));
    EXPECT_EQ(merged->res().mapStrategy(), MapStrategy::Round);
}

TEST(MergeList, PositionsOutsideTheMergedGridAreNeverWritten) {
    const Resolution ceil(1.0, MapStrategy::Ceil, BBoxStrategy::Default);
    // 26 rows over 7 units: the last row's interpolated y is a hair above 7,
    // which rounds up to row 8 of an 8-row grid and is clamped onto row 7.
    CellmapPtr tall = std::make_shared<Cellmap>(ceil, 26u, 1u, 0, 0, 0.0, 0.0, 0.0, 7.0, 0u);
    tall->getCell(25, 0) = Cell(0x10u);
    const CellmapPtr merged = CellmapUtils::mergeCellmaps({tall, gridPtr({{1}}, 0, 0, ceil)});
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->rows(), 8u);
    EXPECT_EQ(merged->getCell(7, 0).val(), 0x10u);
    EXPECT_EQ(merged->getCell(0, 0).val(), 1u);

}

// A grid of 0 rows or 0 columns is a grid like any other to the list form:
// its extent counts, it has no cells to place.
TEST(MergeList, GridsWithoutRowsOrColumnsAddTheirExtent) {
    const CellmapPtr one = gridPtr({{1}});
    const CellmapPtr noRows = std::make_shared<Cellmap>(kUnit, 0u, 3u, 5, 0, 0u);
    const CellmapPtr merged = CellmapUtils::mergeCellmaps({one, noRows});
    ASSERT_TRUE(merged);
    EXPECT_EQ(rowsOf(*merged), (Rows{{1, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(merged->xLength(), 7.0);

    const CellmapPtr noCols = std::make_shared<Cellmap>(kUnit, 2u, 0u, 0, 3, 0u);
    const CellmapPtr tall = CellmapUtils::mergeCellmaps({noCols, one});
    ASSERT_TRUE(tall);
    EXPECT_EQ(rowsOf(*tall), (Rows{{1}, {0}, {0}, {0}, {0}}));
}

TEST(MergeList, GridsWithoutAFiniteExtentAreSkipped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Resolution zero(0.0, MapStrategy::Round, BBoxStrategy::Default);
    auto raw = [](const Resolution& res, double xOrigin, double xLength) {
        return std::make_shared<Cellmap>(res, 2u, 2u, 0, 0, xOrigin, 0.0, xLength, 1.0, 4u);
    };
    // Neither in front nor behind do they add extent or cells.
    const CellmapPtr good = gridPtr({{1, 0},
                                  {0, 2}});
    for (const CellmapPtr& broken : {raw(kUnit, 0.0, nan), raw(kUnit, -inf, 1.0), raw(kUnit, 0.0, inf),
                                     raw(kUnit, 1e308, 1e308), raw(zero, 0.0, 1.0)}) {
        for (const auto& list : {std::vector<CellmapPtr>{good, broken}, std::vector<CellmapPtr>{broken, good}}) {
            const CellmapPtr merged = CellmapUtils::mergeCellmaps(list);
            ASSERT_TRUE(merged);
            EXPECT_EQ(rowsOf(*merged), (Rows{{1, 0}, {0, 2}}));
            EXPECT_EQ(merged->res().value(), 1.0);
        }
    }
    // Finite extents whose union no double spans give no grid at all.
    EXPECT_FALSE(CellmapUtils::mergeCellmaps({raw(kUnit, -1e308, 1.0), raw(kUnit, 1e308, 1.0)}));
}

TEST(MergePair, SourceAfterTheTargetsLastColumn) {
    CellmapPtr target = gridPtr({{1, 2, 3},
                              {4, 5, 6}});
    const Cellmap* object = target.get();
    const CellmapPtr source = gridPtr({{7, 8},
                                    {9, 1}}, 5, 0);
    ASSERT_EQ(CellmapUtils::mergeCellmaps(target, source), ErrorStatus::Success);
    EXPECT_EQ(target.get(), object);
    EXPECT_EQ(rowsOf(*target), (Rows{{1, 2, 3, 0, 0, 7, 8},
                                     {4, 5, 6, 0, 0, 9, 1}}));
    EXPECT_EQ(target->minXLoc(), 0);
    EXPECT_EQ(target->dMaxXLoc(), 6.0);
    EXPECT_EQ(rowsOf(*source), (Rows{{7, 8}, {9, 1}}));
    EXPECT_EQ(source->minXLoc(), 5);

    // Merging a grid into itself ORs its cells onto themselves.
    ASSERT_EQ(CellmapUtils::mergeCellmaps(target, target), ErrorStatus::Success);
    EXPECT_EQ(target->cols(), 7u);
}

TEST(MergePair, FailuresChangeNoCells) {
    const CellmapPtr source = gridPtr({{1, 1}});
    for (const CellmapPtr& bad : {CellmapPtr(), movedAway()}) {
        CellmapPtr target = gridPtr({{2, 0}});
        EXPECT_EQ(CellmapUtils::mergeCellmaps(target, bad), ErrorStatus::Failure);
        EXPECT_EQ(rowsOf(*target), (Rows{{2, 0}}));
        CellmapPtr badTarget = bad;
        EXPECT_EQ(CellmapUtils::mergeCellmaps(badTarget, source), ErrorStatus::Failure);
    }
    // Half-unit cells need more columns for the same extent: the target is
    // padded to the common extent but receives nothing.
    CellmapPtr target = gridPtr({{2, 0}});
    const CellmapPtr fine = gridPtr({{1, 1, 1, 1, 1, 1}}, 0, 0, Resolution(0.5, MapStrategy::Round, BBoxStrategy::Default));
    EXPECT_EQ(CellmapUtils::mergeCellmaps(target, fine), ErrorStatus::Failure);
    EXPECT_EQ(rowsOf(*target), (Rows{{2, 0, 0, 0}}));
}
