// Spacing by dilation, and the placement property: parts placed by firstFit
// and stamp never overlap as polygons, and keep the gap when dilated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <zel/Occupancy.h>
#include <zel/Polygon.h>

#include "geometry/GeometryReference.h"
#include "support/GridRows.h"

using namespace ZEL;
using namespace zeltest;
using namespace geomtest;

namespace {

const std::bitset<64> kAny(~0ull);

Rows maskRows(const PartMask& m) {
    Rows out(m.rows(), std::vector<std::uint64_t>(m.cols()));
    for (std::uint32_t r = 0; r < m.rows(); ++r)
        for (std::uint32_t c = 0; c < m.cols(); ++c) out[r][c] = m.test(r, c);
    return out;
}

TEST(Spacing, DilationGrowsByEveryOffsetCloserThanTheGap) {
    const PartMask one(grid({{1}}), kAny);
    EXPECT_EQ(maskRows(dilated(one, 0.0, kUnit)), (Rows{{1}}));
    // Any positive gap takes the 8 touching neighbours.
    EXPECT_EQ(maskRows(dilated(one, 0.01, kUnit)), (Rows{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(maskRows(dilated(one, 1.0, kUnit)), (Rows{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
    // So does a gap whose square in cells underflows (gap / v about 1e-297).
    EXPECT_EQ(maskRows(dilated(one, 1.0, unitRes(MapStrategy::Round, 1.7e296))), (Rows{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}));
    // 2.5 cells: offset (3, 3) has squares 2 sqrt 2 > 2.5 apart; (3, 2) sqrt 5 < 2.5.
    EXPECT_EQ(maskRows(dilated(one, 2.5, kUnit)), (Rows{
                                                      {0, 1, 1, 1, 1, 1, 0},
                                                      {1, 1, 1, 1, 1, 1, 1},
                                                      {1, 1, 1, 1, 1, 1, 1},
                                                      {1, 1, 1, 1, 1, 1, 1},
                                                      {1, 1, 1, 1, 1, 1, 1},
                                                      {1, 1, 1, 1, 1, 1, 1},
                                                      {0, 1, 1, 1, 1, 1, 0},
                                                  }));
    // The margin is in cells of the resolution, and the offsets move with it.
    const PartMask l(gridOf({{1, 0}, {1, 1}}, 5, 7), kAny);
    const PartMask d = dilated(l, 1.0, unitRes(MapStrategy::Round, 0.5));
    EXPECT_EQ(dilationMargin(1.0, unitRes(MapStrategy::Round, 0.5)), 2u);
    EXPECT_EQ(d.minXLoc(), 3);
    EXPECT_EQ(d.minYLoc(), 5);
    // Two cells of gap: each cell grows to 5 x 5; only the far side of the
    // L's open corner stays free.
    EXPECT_EQ(maskRows(d), (Rows{
                               {1, 1, 1, 1, 1, 0},
                               {1, 1, 1, 1, 1, 1},
                               {1, 1, 1, 1, 1, 1},
                               {1, 1, 1, 1, 1, 1},
                               {1, 1, 1, 1, 1, 1},
                               {1, 1, 1, 1, 1, 1},
                           }));
}

TEST(Spacing, BadGapsAreRefused) {
    const PartMask one(grid({{1}}), kAny);
    EXPECT_THROW(dilated(one, -1.0, kUnit), std::invalid_argument);
    EXPECT_THROW(dilated(one, std::numeric_limits<double>::quiet_NaN(), kUnit), std::invalid_argument);
    EXPECT_THROW(dilated(one, 1.0, unitRes(MapStrategy::Round, 0.0)), std::invalid_argument);
    EXPECT_THROW(dilated(one, std::numeric_limits<double>::infinity(), kUnit), std::length_error);
}

// Places random star parts one after the other with firstFit and stamps
// them undilated; each is checked with its mask dilated by gap.
std::vector<BPolygon> nest(std::mt19937& rng, const Resolution& res, double gap, NestCorner corner,
                           NestDirection direction) {
    Occupancy occ(Cellmap(res, 40u, 70u, -5, 3, 0u), kAny);
    std::vector<BPolygon> placed;
    for (int k = 0; k < 14; ++k) {
        const double size = 2.0 + static_cast<double>(k % 4);
        const Polygon p{starRing(rng, 0.0, 0.0, size * 0.3, size, 9), {}};
        const CellmapPtr raster = rasterisePolygon(res, p, 1);
        if (!raster) continue;
        const PartMask part(*raster, kAny);
        const PartMask spaced = dilated(part, gap, res);
        std::uint32_t row = 0, col = 0;
        if (!occ.firstFit(spaced, corner, direction, row, col)) continue;
        const std::uint32_t m = dilationMargin(gap, res);
        occ.stamp(part, row + m, col + m);
        const Point2 shift = occ.placementShift(part, row + m, col + m);
        EXPECT_EQ(shift, occ.placementShift(spaced, row, col));
        placed.push_back(toBoost(translated(p, shift.first, shift.second)));
    }
    return placed;
}

TEST(Spacing, PlacedPartsNeverOverlapAndKeepTheGap) {
    std::mt19937 rng(5);
    const std::vector<double> gaps = {0.0, 0.25, 1.0, 1.75};
    int pairs = 0;
    for (double gap : gaps)
        for (NestCorner corner : {NestCorner::FirstRowFirstColumn, NestCorner::LastRowLastColumn})
            for (NestDirection dir : {NestDirection::RowByRow, NestDirection::ColumnByColumn}) {
                const Resolution res = unitRes(corner == NestCorner::FirstRowFirstColumn ? MapStrategy::Round
                                                                                         : MapStrategy::Floor,
                                               0.5);
                const std::vector<BPolygon> placed = nest(rng, res, gap, corner, dir);
                ASSERT_GE(placed.size(), 6u);
                for (std::size_t i = 0; i < placed.size(); ++i)
                    for (std::size_t j = i + 1; j < placed.size(); ++j, ++pairs) {
                        EXPECT_EQ(overlapArea(placed[i], placed[j]), 0.0) << "gap " << gap << ", parts " << i << ", " << j;
                        if (gap > 0) {
                            EXPECT_GE(bg::distance(placed[i], placed[j]), gap - 1e-12) << i << ", " << j;
                        }
                    }
            }
    EXPECT_GT(pairs, 200);
}

}  // namespace
