// The remapping functions of CellmapUtils: transpose, and the polar pair
// wrap and unwrap.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

#include "support/GridRows.h"

using namespace ZEL;
using namespace zeltest;

namespace {

using Marks = std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint64_t>>;

CellmapPtr handleOf(const Rows& rows, std::int32_t minXLoc = 0, std::int32_t minYLoc = 0,
                    const Resolution& res = unitRes()) {
    return std::make_shared<Cellmap>(gridOf(rows, minXLoc, minYLoc, res));
}

// A blank rows x cols grid with one filled cell.
CellmapPtr dot(std::uint32_t rows, std::uint32_t cols, std::uint32_t r, std::uint32_t c, std::uint64_t value) {
    auto g = std::make_shared<Cellmap>(unitRes(), rows, cols, 0u);
    g->getCell(r, c) = Cell(value);
    return g;
}

// The filled cells of a grid as (row, col, value), row-major.
Marks marksOf(const Cellmap& g) {
    Marks out;
    for (std::uint32_t r = 0; r < g.rows(); ++r)
        for (std::uint32_t c = 0; c < g.cols(); ++c)
            if (g.getCell(r, c).any()) out.emplace_back(r, c, g.getCell(r, c).val());
    return out;
}

}  // namespace

TEST(Transpose, ExchangesTheAxesAndEndsWhereTheSourceBegan) {
    const Resolution half = unitRes(MapStrategy::Floor, 0.5);
    const CellmapPtr source = handleOf({{1, 2, 3}, {4, 5, 6}}, 4, 10, half);
    CellmapPtr result;
    ASSERT_EQ(CellmapUtils::transpose(source, result), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*result), (Rows{{1, 4}, {2, 5}, {3, 6}}));
    // Built from sizes: the model frame follows the offsets and counts.
    EXPECT_EQ(frameOf(*result), (Frame{3, 2, 4, 7, 2.0, 3.5, 0.5, 1.0}));
    EXPECT_EQ(result->res().mapStrategy(), MapStrategy::Floor);
    EXPECT_EQ(rowsOf(*source), (Rows{{1, 2, 3}, {4, 5, 6}}));
}

TEST(Wrap, BendsRowsIntoRadiiAndColumnsIntoAngles) {
    struct Case {
        Rows strip;
        Rows disc;
    };
    const Case cases[] = {
        {{{5}}, {{0, 0}, {0, 5}}},
        {{{7}, {9}}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 7, 9}, {0, 0, 0, 0}}},
        // Row 0 lands on the centre, the last of it winning; (1, 1) at the
        // angle 0.5 goes to its ceil, floor and rounded targets, the floor
        // one overwriting the centre.
        {{{1, 2}, {3, 4}}, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 4, 4}, {0, 0, 0, 4}}},
    };
    for (const Case& c : cases) {
        CellmapPtr result;
        ASSERT_EQ(CellmapUtils::wrap(handleOf(c.strip, 3, -2), result), ErrorStatus::Success);
        EXPECT_EQ(rowsOf(*result), c.disc);
        const auto side = static_cast<std::uint32_t>(c.disc.size());
        EXPECT_EQ(frameOf(*result), (Frame{side, side, 0, 0, 0, 0, side - 1.0, side - 1.0}));
    }
}

TEST(Unwrap, UnrollsTheDiscAroundTheCentreCell) {
    struct Case {
        CellmapPtr source;
        bool useLongerSide;
        std::uint32_t rows, cols;
        Marks marks;
    };
    Marks centre;
    for (std::uint32_t c = 0; c < 12; ++c) centre.emplace_back(0, c, 1);
    const Case cases[] = {
        // The centre cell covers every angle of row 0.
        {dot(3, 3, 1, 1, 1), true, 2, 12, centre},
        // Angle 0 at radius 1: round(2 / 1) = 2 columns each way, across the seam.
        {dot(3, 3, 1, 2, 4), true, 2, 12, {{1, 0, 4}, {1, 1, 4}, {1, 11, 4}}},
        {dot(4, 4, 0, 0, 0), true, 2, 12, {}},
        {dot(4, 4, 0, 0, 0), false, 3, 18, {}},
        // The corner's radius 3 is capped at the last row; round(3 / 2) = 2
        // columns each way around A = trunc(-3 pi / 4 x 3) = -7, wrapped.
        {dot(5, 5, 0, 0, 8), true, 3, 18, {{2, 10, 8}, {2, 11, 8}, {2, 12, 8}}},
        // The diagonal strip keeps radius 3 and marks round(4 / 3) = 1 column.
        {dot(5, 5, 0, 0, 8), false, 4, 25, {{3, 16, 8}}},
    };
    for (const Case& c : cases) {
        CellmapPtr result;
        ASSERT_EQ(CellmapUtils::unwrap(c.source, result, c.useLongerSide), ErrorStatus::Success);
        EXPECT_EQ(frameOf(*result), (Frame{c.rows, c.cols, 0, 0, 0, 0, c.cols - 1.0, c.rows - 1.0}));
        EXPECT_EQ(marksOf(*result), c.marks) << c.source->rows() << " " << c.useLongerSide;
    }
}

TEST(Unwrap, OverlappingMarksCombine) {
    CellmapPtr source = dot(3, 3, 1, 2, 1);
    source->getCell(2, 2) = Cell(2);  // radius 1 as well, angle pi / 4 -> A = 1
    CellmapPtr result;
    ASSERT_EQ(CellmapUtils::unwrap(source, result, true), ErrorStatus::Success);
    EXPECT_EQ(marksOf(*result), (Marks{{1, 0, 3}, {1, 1, 3}, {1, 2, 2}, {1, 11, 1}}));
}

TEST(Remap, UnusableSourcesFailAndLeaveTheResult) {
    Cellmap taken = gridOf({{1, 2}});
    Cellmap thief(std::move(taken));
    const CellmapPtr sources[] = {
        nullptr,
        std::make_shared<Cellmap>(unitRes(), 0u, 5u, 0u),
        std::make_shared<Cellmap>(unitRes(), 5u, 0u, 0u),
        std::make_shared<Cellmap>(std::move(taken)),  // counts 1 x 2, no cells
    };
    const CellmapPtr previous = handleOf({{42}});
    for (const CellmapPtr& source : sources) {
        CellmapPtr result = previous;
        EXPECT_EQ(CellmapUtils::transpose(source, result), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::wrap(source, result), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::unwrap(source, result, true), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::unwrap(source, result, false), ErrorStatus::Failure);
        EXPECT_EQ(result, previous);
    }
}

TEST(Remap, ResultsBeyond32BitsThrowAndLeaveTheResult) {
    // 2R x 2R = 80000 x 80000 cells; a strip of radius 35000 and 219911 columns.
    const CellmapPtr tall = std::make_shared<Cellmap>(unitRes(), 40000u, 1u, 1u);
    const CellmapPtr wide = std::make_shared<Cellmap>(unitRes(), 1u, 70000u, 1u);
    const CellmapPtr previous = handleOf({{42}});
    CellmapPtr result = previous;
    EXPECT_THROW(CellmapUtils::wrap(tall, result), std::length_error);
    EXPECT_THROW(CellmapUtils::unwrap(wide, result, true), std::length_error);
    EXPECT_THROW(CellmapUtils::unwrap(wide, result, false), std::length_error);
    EXPECT_EQ(result, previous);
}
