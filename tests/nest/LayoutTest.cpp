// The search's collision state on a small lattice: pieces added, removed and
// restored, with the exact overlap counts and the occupancy in agreement.
#include <gtest/gtest.h>

#include "nest/Layout.h"
#include "nest/Model.h"
#include "NestFixtures.h"

namespace {

using ZEL::nesting::Layout;
using ZEL::nesting::Model;
using ZEL::nesting::SearchConfig;
using ZEL::nesting::Spot;

// Every cell holds pieces exactly where the occupancy says it is occupied.
void expectAgreement(const Layout& layout) {
    const ZEL::Occupancy& occ = layout.occupancy();
    for (std::uint32_t r = 0; r < occ.rows(); ++r)
        for (std::uint32_t c = 0; c < occ.cols(); ++c)
            ASSERT_EQ(layout.piecesOn(static_cast<std::size_t>(r) * occ.cols() + c) > 0, occ.test(r, c))
                << "cell " << r << ", " << c;
}

TEST(NestLayout, CountsOverlapExactlyAsPiecesComeAndGo) {
    // Three 2 x 2 squares (cell size 1) on a strip 4 high and 8 long.
    const ZEL::NestProblem problem{"squares", 4.0, {{0, zeltest::rectangle(0, 0, 2, 2), 3, {0.0}}}, 0.0, {}};
    const SearchConfig config;
    const Model model(problem, config, 4, 0);
    ASSERT_EQ(model.cellSize, 1.0);
    struct Step {
        const char* what;
        bool add;
        std::size_t piece;
        std::uint32_t row, col;
        std::uint64_t total;
        std::vector<std::uint64_t> own;  // overlapOf each piece after the step
    };
    const std::vector<Step> steps = {
        {"first piece", true, 0, 0, 0, 0, {0, 0, 0}},
        {"beside it", true, 1, 0, 2, 0, {0, 0, 0}},
        {"over both halves", true, 2, 0, 1, 4, {2, 2, 4}},
        {"the first goes", false, 0, 0, 0, 2, {0, 2, 2}},
        {"it comes back above", true, 0, 2, 0, 2, {0, 2, 2}},
        {"the middle one goes", false, 2, 0, 0, 0, {0, 0, 0}},
        {"onto the second exactly", true, 2, 0, 2, 4, {0, 4, 4}},
    };
    Layout layout(model, 8);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.add)
            layout.add(step.piece, 0, step.row, step.col);
        else
            layout.remove(step.piece);
        EXPECT_EQ(layout.totalOverlap(), step.total);
        for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(layout.overlapOf(p), step.own[p]) << "piece " << p;
        expectAgreement(layout);
    }
    // Restoring a saved state moves the pieces that differ, onto a strip
    // narrowed to 3 columns: the piece at column 2 is pulled in to column 1.
    std::vector<Spot> saved(3);
    saved[0] = Spot{0, 0, 0, true};
    saved[1] = Spot{0, 2, 0, true};
    saved[2] = Spot{0, 0, 2, true};
    layout.setCols(3);
    layout.restore(saved);
    EXPECT_EQ(layout.spot(2).col, 1u);
    EXPECT_EQ(layout.totalOverlap(), 2u);
    EXPECT_EQ(layout.usedCols(), 3u);
    expectAgreement(layout);
    std::uint32_t row = 0, col = 0;
    EXPECT_FALSE(layout.firstFit(model.items[0].orientations[0], 0, 100, row, col));  // the narrowed strip is full
    layout.setCols(8);
    ASSERT_TRUE(layout.firstFit(model.items[0].orientations[0], 0, 100, row, col));
    EXPECT_EQ(std::make_pair(row, col), std::make_pair(2u, 2u));  // above the piece pulled in
}

}  // namespace
