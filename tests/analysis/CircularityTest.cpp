// Tests of the circularity score, its tolerance bands and its shortcut.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <zel/CellmapUtils.h>

#include "support/GridRows.h"
#include "support/Random.h"
#include <zel/StructuringElement.h>

namespace ZEL {
namespace {

using zeltest::gridPtr;
using zeltest::kUnit;
using zeltest::Rows;
using zeltest::rowsOf;


// Each row is its own vector, so clearing a cell in one row leaves the others alone.
Rows full(std::uint32_t rows, std::uint32_t cols) { return Rows(rows, std::vector<std::uint64_t>(cols, 1)); }

// Takes the grid by value, so square10 stays whole when a case asks for it without a corner.
// Positions are row then column, counted from 0, and are not range-checked.
Rows without(Rows g, std::initializer_list<std::pair<int, int>> cells) {
    for (auto [r, c] : cells) g[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = 0;
    return g;
}

// The shape placed in a larger grid with empty margins of differing widths.
Rows withMargins(const Rows& g, std::size_t top, std::size_t bottom, std::size_t left, std::size_t right) {
    // The width is read from g[0], so the shape needs at least one row, and its rows must be
    // equally long.
    Rows out(top + g.size() + bottom, std::vector<std::uint64_t>(left + g[0].size() + right, 0));
    for (std::size_t r = 0; r < g.size(); ++r)
        for (std::size_t c = 0; c < g[0].size(); ++c) out[top + r][left + c] = g[r][c];
    return out;
}

constexpr auto kSteep = CircularCheckLogic::WeightedSteepPenalty;
constexpr auto kInside = CircularCheckLogic::UnweightedInside;
constexpr auto kPlain = CircularCheckLogic::WeightedPlainPenalty;
constexpr auto kNone = CircularCheckTolarance::None;
constexpr auto k2 = CircularCheckTolarance::Within2Percent;
constexpr auto k4 = CircularCheckTolarance::Within4Percent;
constexpr auto k6 = CircularCheckTolarance::Within6Percent;

// One row of the table: the arguments of a call and the three results expected from it. The masks
// are kept as plain integers and turned into Cell at the call.
struct CircleCase {
    const char* name;
    Rows grid;
    CircularCheckLogic logic;
    std::uint64_t everyMask;
    std::uint64_t singleMask;
    bool circle;
    double score;
    CircularCheckTolarance band;
};

TEST(IsCircular, ScoresAndBands) {
    const std::uint64_t one = Cell::one().val();
    const std::uint64_t bit63 = 1ULL << 63, bit62 = 1ULL << 62;
    // A 5 x 5 square without its corners keeps 21 cells; the 4 x 4 one below keeps 12.
    const Rows disc5 = without(full(5, 5), {{0, 0}, {0, 4}, {4, 0}, {4, 4}});
    const Rows disc4 = without(full(4, 4), {{0, 0}, {0, 3}, {3, 0}, {3, 3}});
    const Rows square10 = full(10, 10);
    // The 10 x 10 cone has 149 as the sum of its positive heights; the square
    // weighs 143 under the plain penalty, 102 under the steep one and 63 with
    // inside cells counted once. Its corner (0, 0) has height -2.
    const CircleCase cases[] = {
        {"5 x 5 disc, steep penalty", disc5, kSteep, one, one, true, 100.0, k2},
        {"5 x 5 disc, plain penalty", disc5, kPlain, one, one, true, 100.0, k2},
        {"5 x 5 disc, unweighted inside", disc5, kInside, one, one, false, 90.0, kNone},
        {"10 x 10 square, steep penalty", square10, kSteep, one, one, false, 10200.0 / 149, kNone},
        {"10 x 10 square, plain penalty", square10, kPlain, one, one, true, 14300.0 / 149, k6},
        {"10 x 10 square, unweighted inside", square10, kInside, one, one, false, 6300.0 / 149, kNone},
        {"10 x 10 square without a corner, plain penalty", without(square10, {{0, 0}}), kPlain, one, one, true,
         14500.0 / 149, k4},
        {"4 x 4 disc, steep penalty", disc4, kSteep, one, one, false, 90.0, kNone},
        {"4 x 4 disc, plain penalty", disc4, kPlain, one, one, false, 90.0, kNone},
        {"4 x 4 disc, unweighted inside", disc4, kInside, one, one, false, 80.0, kNone},
        {"logic 7 scores as the steep penalty", square10, static_cast<CircularCheckLogic>(7), one, one, false,
         10200.0 / 149, kNone},
        {"margins are trimmed first", withMargins(square10, 3, 0, 7, 1), kPlain, one, one, true, 14300.0 / 149, k6},
        {"margins around a disc", withMargins(disc5, 0, 4, 2, 0), kSteep, one, one, true, 100.0, k2},
        {"a bar too elongated for a circle", full(3, 20), kSteep, one, one, false, -1.0, kNone},
        {"a single cell takes the shortcut", withMargins({{5}}, 2, 1, 1, 3), kSteep, one, one, true, 100.0, kNone},
        {"without the every-cell mask a single cell is too small", {{5}}, kSteep, 0, one, false, 0.0, kNone},
        // The shortcut reads the convex-filled cells, which all carry bits 62
        // and 63, and needs exactly one of them to match the single mask.
        {"shortcut through the fill bits", {{4}}, kSteep, bit63, bit62, true, 100.0, kNone},
        {"shortcut on a thin row with one marked cell", {{1, 2, 1}}, kPlain, 3, 2, true, 100.0, kNone},
        {"a thin row with two marked cells is only small", {{2, 1, 2}}, kPlain, 3, 2, false, 0.0, kNone},
        {"shortcut on a full 2 x 3 with one marked cell", {{2, 1, 1}, {1, 1, 1}}, kPlain, one, 2, true, 100.0, kNone},
        {"the empty centre of the edge grid defeats the shortcut", {{2, 1, 1}, {1, 1, 1}, {1, 1, 1}}, kPlain, one, 2,
         false, 0.0, kNone},
    };
    // A circle needs a score above 94. The square's 143 / 149 is about 95.97 and falls in the 6
    // percent band; without the corner of height -2 it weighs 145, about 97.3, and moves to the 4
    // percent band.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The flag starts as the opposite of the expected one and the score at a value no case
        // expects, so a result that is not written fails the check.
        bool circle = !tc.circle;
        double score = 1234.0;
        auto band = static_cast<CircularCheckTolarance>(3);
        ASSERT_EQ(CellmapUtils::isCircular(gridPtr(tc.grid), circle, score, band, tc.logic, Cell(tc.everyMask),
                                           Cell(tc.singleMask)),
                  ErrorStatus::Success);
        EXPECT_EQ(circle, tc.circle);
        EXPECT_NEAR(score, tc.score, 1e-9);
        EXPECT_EQ(band, tc.band);
    }
}

// Two kinds of failure are told apart here: an unusable grid leaves the three results as the
// caller set them, while a usable but blank grid overwrites them before failing.
TEST(IsCircular, FailuresLeaveOrResetResults) {
    for (const auto& [name, make] : zeltest::unusableGrids(6)) {
        const CellmapPtr g = make();
        bool circle = true;
        double score = 12.5;
        auto band = CircularCheckTolarance::Within4Percent;
        EXPECT_EQ(CellmapUtils::isCircular(g, circle, score, band, kSteep, Cell::one(), Cell::one()),
                  ErrorStatus::Failure)
            << name;
        EXPECT_TRUE(circle);
        EXPECT_EQ(score, 12.5);
        EXPECT_EQ(band, CircularCheckTolarance::Within4Percent);
    }
    // A usable grid without a filled cell: results reset, then the failure.
    bool circle = true;
    double score = 12.5;
    auto band = CircularCheckTolarance::Within4Percent;
    EXPECT_EQ(CellmapUtils::isCircular(std::make_shared<Cellmap>(kUnit, 6u, 6u, 0u), circle, score, band, kPlain,
                                       Cell::one(), Cell::one()),
              ErrorStatus::Failure);
    EXPECT_FALSE(circle);
    EXPECT_EQ(score, -1.0);
    EXPECT_EQ(band, kNone);
}

// Reference circularity test, step by step on real grids: a trimmed copy, the
// convex fill, an edge copy for the shortcut, cones from the circular element
// factory, and the sums. The in-place evaluation must give the same results
// on random shapes, including thin ones and random masks.
struct Outcome {
    ErrorStatus status;
    bool circle;
    double score;
    CircularCheckTolarance band;
};

// Works on its own copies, so the source is still untouched when the tested call gets it
// afterwards.
Outcome referenceCircularity(const CellmapPtr& source, CircularCheckLogic logic, Cell every, Cell single) {
    // These starting values are also the final ones for a blank grid and for a shape that is too
    // elongated.
    Outcome o{ErrorStatus::Success, false, -1.0, kNone};
    auto work = std::make_shared<Cellmap>(*source);
    work->trim(kAllSides);
    if (CellmapUtils::fillConvexCellmap(work) != ErrorStatus::Success) {
        o.status = ErrorStatus::Failure;
        return o;
    }
    // Signed 64-bit counts keep the difference below from wrapping: 3 rows against 20 columns
    // gives -17, which is more than 10 apart and ends with score -1.
    const auto rows = static_cast<std::int64_t>(work->rows()), cols = static_cast<std::int64_t>(work->cols());
    if (std::llabs(rows - cols) > 10) return o;
    // The edge step empties interior cells, so it runs on a second copy; the sums further down
    // still need the filled shape.
    auto edge = std::make_shared<Cellmap>(*work);
    EXPECT_EQ(CellmapUtils::isolateEdgeCellsOfConvexCellmap(edge), ErrorStatus::Success);
    bool everyMatches = true;
    int singles = 0;
    // The walk includes empty cells. One of them has no bit in common with any mask, so a 3 x 3
    // shape with an emptied centre cannot take the shortcut.
    for (auto it = edge->cellBegin(); it != edge->cellEnd(); ++it) {
        everyMatches = everyMatches && (it->val() & every.val()) != 0;
        singles += (it->val() & single.val()) != 0;
    }
    // The shortcut reports a score of 100 but no tolerance band, unlike a score of 100 reached
    // through the sums.
    if (everyMatches && singles == 1) return {ErrorStatus::Success, true, 100.0, kNone};
    if (rows < 4 || cols < 4) {
        o.score = 0.0;
        return o;
    }
    // Half the longer side, rounded down, is the base radius; the steep one is 3.65 times that,
    // cut to a whole number. Ten lines give 5 and 18, five lines give 2 and 7.
    const auto R = static_cast<std::uint64_t>(rows >= cols ? rows / 2 : cols / 2);
    const auto E = static_cast<std::uint64_t>(3.65 * static_cast<double>(R));
    const auto type = CellmapUtils::CircularStructuralElementType::GradedSigned;
    StructuringElementPtr base, steep;
    // Both elements are made with the size of the trimmed shape, so one flat index means the same
    // position in all three grids.
    EXPECT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, work->rows(), work->cols(), R, type, base),
              ErrorStatus::Success);
    EXPECT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, work->rows(), work->cols(), E, type, steep),
              ErrorStatus::Success);
    std::int64_t P = 0, T = 0;
    for (std::uint32_t i = 0; i < work->numCells(); ++i) {
        // Cell values are unsigned; the cast brings back negative heights such as the -2 in the
        // corner of the 10 x 10 cone.
        const auto b = static_cast<std::int64_t>(base->getCell(i).val());
        const auto s = static_cast<std::int64_t>(steep->getCell(i).val());
        const bool inside = b >= 1;
        // The positive heights are summed before empty cells are skipped, so a hole inside the
        // cone lowers the score.
        if (inside) P += b;
        if (work->getCell(i).val() == 0) continue;
        // Logic 1 counts an inside cell once, 2 uses the base height everywhere, and other values,
        // 0, 3 and 7 among them, take the steep height outside. A base height of 0 counts as
        // outside.
        switch (static_cast<std::uint32_t>(logic)) {
            case 1: T += inside ? 1 : b; break;
            case 2: T += b; break;
            default: T += inside ? b : s; break;
        }
    }
    o.score = static_cast<double>(T) * 100.0 / static_cast<double>(P);
    // The limits are strict: exactly 94 is no circle, and exactly 98 gets the 4 percent band.
    if (o.score > 94.0) {
        o.circle = true;
        o.band = o.score > 98.0 ? k2 : o.score > 96.0 ? k4 : k6;
    }
    return o;
}

// The fixed seed repeats the same 300 shapes on each run. Sides of 1 to 16 reach the elongated,
// the small and the scored branches.
TEST(IsCircular, MatchesTheReferenceStepsOnRandomShapes) {
    zeltest::Random gen(4242u);
    const std::uint64_t masks[] = {~0ULL, 0ULL, 1ULL, 2ULL, 3ULL, 1ULL << 62, 1ULL << 63, 5ULL};
    for (int round = 0; round < 300; ++round) {
        const std::uint32_t rows = 1 + gen() % 16, cols = 1 + gen() % 16;
        Rows g(rows, std::vector<std::uint64_t>(cols, 0));
        // A blob around a random centre, sometimes thin, with a little noise.
        const double cy = gen() % rows, cx = gen() % cols;
        // The radii run from half a cell up to half the side plus a half: 0.5 to 8.5 for 16 rows,
        // and just 0.5 for a single row.
        const double ry = 0.5 + gen() % (rows / 2 + 1), rx = 0.5 + gen() % (cols / 2 + 1);
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < cols; ++c) {
                // The centre is a whole cell, where q is 0, so each shape has at least one filled
                // cell and the blank-grid failure does not arise here.
                const double q = std::pow((r - cy) / ry, 2) + std::pow((c - cx) / rx, 2);
                if (q <= 1.0 || gen() % 23 == 0) g[r][c] = 1 + gen() % 3;
            }
        const CellmapPtr grid = gridPtr(g);
        // Draws 0 to 3, so the fallback to the steep penalty is covered by two of the four values.
        const auto logic = static_cast<CircularCheckLogic>(gen() % 4);
        const Cell every(masks[gen() % 8]), single(masks[gen() % 8]);
        const Outcome want = referenceCircularity(grid, logic, every, single);
        Outcome got{ErrorStatus::Success, true, 555.0, k4};
        got.status = CellmapUtils::isCircular(grid, got.circle, got.score, got.band, logic, every, single);
        ASSERT_EQ(got.status, want.status) << "round " << round;
        ASSERT_EQ(got.circle, want.circle) << "round " << round;
        // Exact equality of doubles is intended: both sides must reach the same whole sums and
        // divide them the same way.
        ASSERT_EQ(got.score, want.score) << "round " << round;
        ASSERT_EQ(got.band, want.band) << "round " << round;
    }
}

}  // namespace
}  // namespace ZEL
