// The stock form and the shop's options on hand-made problems with a known
// answer: sheet sizes and costs, bins with zones, mirroring, free rotation,
// margins, part-in-part off, unplaced pieces, priorities and fillers. Every
// nest passes the exact check.
#include <zel/Nest.h>

#include "NestFixtures.h"

namespace {

using zeltest::nestChecked;
using zeltest::rectangle;

ZEL::NestOptions shortRun(std::uint64_t iterations, std::uint32_t rows = 0) {
    ZEL::NestOptions options;
    options.timeLimit = 0.0;
    options.maxIterations = iterations;
    options.rowsAcross = rows;
    return options;
}

ZEL::NestItem squares(std::uint32_t id, double side, std::uint32_t demand) {
    ZEL::NestItem item;
    item.id = id;
    item.shape = rectangle(0, 0, side, side);
    item.demand = demand;
    return item;
}

ZEL::NestSheet sheet(std::uint32_t id, double width, double height, std::uint32_t count = 0) {
    ZEL::NestSheet s;
    s.id = id;
    s.width = width;
    s.height = height;
    s.count = count;
    return s;
}

ZEL::NestProblem onStock(const char* name, std::vector<ZEL::NestItem> items, std::vector<ZEL::NestSheet> sheets) {
    ZEL::NestProblem p;
    p.name = name;
    p.items = std::move(items);
    p.sheets = std::move(sheets);
    return p;
}

std::uint32_t unplacedOf(const ZEL::NestSolution& s, std::uint32_t item, const std::string& reason) {
    for (const ZEL::NestUnplaced& u : s.unplaced)
        if (u.item == item && u.reason == reason) return u.count;
    return 0;
}

TEST(NestStock, TakesTheCheaperSheetSizeThatHoldsEverything) {
    // Four unit squares: a 10 x 10 sheet holds them, so does a 2 x 2 one,
    // which costs 4 instead of 100 (each size costs its area).
    const ZEL::NestProblem p = onStock("two sizes", {squares(0, 1, 4)}, {sheet(7, 10, 10), sheet(8, 2, 2)});
    const ZEL::NestSolution s = nestChecked(p, shortRun(20, 40));
    ASSERT_EQ(s.placements.size(), 4u);
    EXPECT_EQ(s.sheetsUsed, 1u);
    EXPECT_DOUBLE_EQ(s.cost, 4.0);
    EXPECT_DOUBLE_EQ(s.density, 1.0);
    for (const ZEL::NestPlacement& pl : s.placements) EXPECT_EQ(pl.bin, 8u);
    // Given costs decide: the large sheet at cost 1 beats the small at 5.
    ZEL::NestProblem priced = p;
    priced.sheets[0].cost = 1.0;
    priced.sheets[1].cost = 5.0;
    const ZEL::NestSolution cheap = nestChecked(priced, shortRun(20, 40));
    EXPECT_DOUBLE_EQ(cheap.cost, 1.0);
    EXPECT_EQ(cheap.placements.front().bin, 7u);
}

TEST(NestStock, ListsWhatFitsNoSheetOrRunsOutOfStock) {
    // A 3 x 3 square fits no 2 x 2 sheet; two sheets hold 8 of the 9 unit
    // squares.
    const ZEL::NestProblem p = onStock("short", {squares(0, 1, 9), squares(1, 3, 1)}, {sheet(0, 2, 2, 2)});
    const ZEL::NestSolution s = nestChecked(p, shortRun(20, 16));
    EXPECT_EQ(s.placements.size(), 8u);
    EXPECT_EQ(unplacedOf(s, 1, "fits no sheet of the stock"), 1u);
    EXPECT_EQ(unplacedOf(s, 0, "the stock ran out"), 1u);
    EXPECT_EQ(s.sheets.size(), 2u);
    EXPECT_EQ(s.sheets[1].copy, 1u);
}

TEST(NestStock, HigherPriorityFirstAndFillersOnlyInSpaceLeft) {
    // One 2 x 1 sheet: the two squares of priority 5 go on it, the others
    // wait.
    ZEL::NestItem low = squares(0, 1, 2), high = squares(1, 1, 2);
    high.priority = 5;
    const ZEL::NestSolution s = nestChecked(onStock("priority", {low, high}, {sheet(0, 2, 1, 1)}), shortRun(50, 8));
    EXPECT_EQ(unplacedOf(s, 0, "the stock ran out"), 2u);
    for (const ZEL::NestPlacement& pl : s.placements) EXPECT_EQ(pl.item, 1u);
    // A 2 x 1 piece opens a 2 x 2 sheet; fillers take the rest of it and
    // never open a sheet of their own.
    ZEL::NestItem big{0, rectangle(0, 0, 2, 1), 1, {0.0}};
    ZEL::NestItem filler = squares(1, 1, 5);
    filler.filler = true;
    const ZEL::NestSolution f = nestChecked(onStock("filler", {big, filler}, {sheet(0, 2, 2)}), shortRun(50, 8));
    EXPECT_EQ(f.sheetsUsed, 1u);
    EXPECT_EQ(f.placements.size(), 3u);
    EXPECT_EQ(unplacedOf(f, 1, "filler: no room left on the sheets used"), 3u);
}

TEST(NestStock, AMarginPushesAPieceOntoTheNextSheet) {
    // 4.1 x 2.2 holds two 2 x 2 squares side by side; 0.1 from every edge
    // leaves 3.9 x 2, room for one.
    ZEL::NestProblem p = onStock("margin", {squares(0, 2, 2)}, {sheet(0, 4.1, 2.2)});
    ZEL::NestOptions options = shortRun(20);
    EXPECT_EQ(nestChecked(p, options).sheetsUsed, 1u);
    p.margin = 0.1;
    const ZEL::NestSolution s = nestChecked(p, options);
    EXPECT_EQ(s.sheetsUsed, 2u);
    EXPECT_EQ(s.placements.size(), 2u);
    // In the strip the margin keeps pieces off the bottom, top and start.
    ZEL::NestProblem strip{"strip margin", 3.0, {squares(0, 1, 4)}, 0.0, {}};
    strip.margin = 0.5;
    const ZEL::NestSolution t = nestChecked(strip, shortRun(100, 12));
    EXPECT_NEAR(t.length, 0.5 + 2.0, 1e-9);
}

TEST(NestStock, MirrorsAPieceThatFitsOnlyMirrored) {
    // An L with its foot to the right and a bin shaped as the L mirrored
    // (foot to the left), a quarter wider on every side: no turn of the L
    // fits, its mirror does.
    const ZEL::Polygon ell{{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}}, {}};
    ZEL::NestItem piece{0, ell, 1, {0.0, 90.0, 180.0, 270.0}};
    ZEL::NestSheet bin;
    bin.id = 4;
    bin.outline = ZEL::Polygon{{{0, 0}, {3.5, 0}, {3.5, 2.5}, {2, 2.5}, {2, 1.5}, {0, 1.5}}, {}};
    ZEL::NestProblem p = onStock("mirror", {piece}, {bin});
    const ZEL::NestSolution refused = nestChecked(p, shortRun(5, 40));
    EXPECT_EQ(unplacedOf(refused, 0, "fits no sheet of the stock"), 1u);
    p.items[0].allowMirror = true;
    const ZEL::NestSolution s = nestChecked(p, shortRun(5, 40));
    ASSERT_EQ(s.placements.size(), 1u);
    EXPECT_TRUE(s.placements[0].mirror);
    EXPECT_NE(ZEL::solutionJson(p, s).find("\"mirror\": true"), std::string::npos);
}

TEST(NestStock, KeepsPiecesOffZonesBelowTheirQuality) {
    // A 4 x 2 hide whose right half is of quality 1: the square without
    // min_quality must take the left half, the one of min_quality 1 may
    // take the right. With min_quality 2 for both only one fits.
    ZEL::NestSheet hide;
    hide.id = 0;
    hide.outline = rectangle(0, 0, 4, 2);
    hide.count = 1;
    hide.zones.push_back(ZEL::NestZone{rectangle(2, 0, 4, 2), 1});
    hide.zones.push_back(ZEL::NestZone{rectangle(3.5, 1.5, 4, 2), 2});
    ZEL::NestItem fine = squares(0, 2, 1), coarse = squares(1, 2, 1);
    coarse.minQuality = 1;
    const ZEL::NestSolution s = nestChecked(onStock("zones", {fine, coarse}, {hide}), shortRun(20, 16));
    EXPECT_EQ(s.placements.size(), 2u);
    EXPECT_EQ(s.sheetsUsed, 1u);
    fine.minQuality = coarse.minQuality = 2;
    const ZEL::NestSolution strict = nestChecked(onStock("strict", {fine, coarse}, {hide}), shortRun(20, 16));
    EXPECT_EQ(strict.placements.size(), 1u);
    EXPECT_EQ(strict.unplaced.size(), 1u);
}

TEST(NestStock, FreeRotationLaysALongPieceAlongTheStrip) {
    // A 4 x 1 bar drawn at 30 degrees fits the strip 1.05 high only laid
    // flat: the free-rotation rule has the turn that does it.
    const ZEL::Polygon bar = ZEL::rotated(rectangle(0, 0, 4, 1), 30.0);
    ZEL::NestItem item{0, bar, 3, {}};
    item.freeRotation = true;
    const std::vector<double> angles = ZEL::freeRotations(bar);
    EXPECT_EQ(std::vector<double>(angles.begin(), angles.begin() + 4), (std::vector<double>{0, 90, 180, 270}));
    EXPECT_NE(std::find_if(angles.begin(), angles.end(), [](double a) { return std::fabs(a - 330.0) < 1e-6; }),
              angles.end());
    EXPECT_LE(angles.size(), 16u);
    const ZEL::NestProblem p{"free", 1.05, {item}, 0.0, {}};
    const ZEL::NestSolution s = nestChecked(p, shortRun(200));
    EXPECT_LT(s.length, 12.0 + 0.5);
    for (const ZEL::NestPlacement& pl : s.placements) EXPECT_NEAR(std::fmod(pl.rotation, 180.0), 150.0, 1e-6);
}

TEST(NestStock, WithoutPartInPartHolesStayFree) {
    // The square fills the frame's hole only where part-in-part is on.
    ZEL::Polygon frame = rectangle(0, 0, 4, 4);
    frame.holes.push_back({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    ZEL::NestProblem p{"framed", 4.0, {{0, frame, 1, {0.0}}, {1, rectangle(0, 0, 2, 2), 1, {0.0}}}, 0.0, {}};
    EXPECT_NEAR(nestChecked(p, shortRun(200, 16)).length, 4.0, 1e-9);
    p.partInPart = false;
    EXPECT_NEAR(nestChecked(p, shortRun(200, 16)).length, 6.0, 1e-9);
}

TEST(NestStock, RemnantsAreLeftAtTheRight) {
    // Three 1 x 2 bars on 4 x 2 sheets: the sheet is filled from the left
    // and its free length reported.
    const ZEL::NestProblem p = onStock("remnant", {{0, rectangle(0, 0, 1, 2), 3, {0.0}}}, {sheet(0, 4, 2)});
    const ZEL::NestSolution s = nestChecked(p, shortRun(10, 8));
    ASSERT_EQ(s.sheets.size(), 1u);
    EXPECT_NEAR(s.sheets[0].usedLength, 3.0, 1e-9);
    EXPECT_NEAR(s.sheets[0].freeLength, 1.0, 1e-9);
    EXPECT_NEAR(s.sheets[0].utilisation, 0.75, 1e-9);
}

TEST(NestStock, NestsTheHidesFeasiblyAndTheSameForASeed) {
    // The leather instance: every piece on the hides, off their holes and
    // the zones below its quality, and the same nest for the same moves.
    const ZEL::NestProblem hides =
        ZEL::parseInstance(zeltest::readText(std::string(ZEL_NEST_DATA_DIR) + "/../bins/baldacci2.json"));
    const ZEL::NestSolution a = nestChecked(hides, shortRun(40));
    EXPECT_TRUE(a.unplaced.empty());
    EXPECT_EQ(a.placements.size(), 34u);
    EXPECT_EQ(ZEL::solutionJson(hides, a), ZEL::solutionJson(hides, nestChecked(hides, shortRun(40))));
}

}  // namespace
