// The exact check itself must catch every kind of fault a nester can make.
#include "NestFixtures.h"

namespace {

// Two unit squares fill the strip of height 1 exactly at length 2, so expected lengths and
// densities can be worked out by hand. The outline repeats its first point at the end, while the
// outlines in hide() stay open, so both ways of writing a ring reach the checker.
nlohmann::json twoSquares() {
    return nlohmann::json::parse(R"({"name": "two", "strip_height": 1, "items": [
        {"id": 4, "demand": 2, "allowed_orientations": [0, 90],
         "shape": {"type": "simple_polygon", "data": [[0,0],[1,0],[1,1],[0,1],[0,0]]}}]})");
}

// Length and density are written as given, not derived from the placements, so a case can report
// false figures. Each row of placed is item, rotation, x, y. As the row holds doubles, the item id
// also goes into the JSON as a floating-point number.
nlohmann::json solution(double length, double density, const std::vector<std::array<double, 4>>& placed) {
    nlohmann::json s = {{"instance", "two"}, {"strip_height", 1}, {"strip_length", length}, {"density", density}};
    s["placements"] = nlohmann::json::array();
    for (const auto& p : placed) s["placements"].push_back({{"item", p[0]}, {"rotation", p[1]}, {"x", p[2]}, {"y", p[3]}});
    return s;
}

TEST(SolutionCheck, AcceptsASoundSolution) {
    // Rotation is about the item's origin: 90 degrees takes the square to x -1..0, and x = 2 moves
    // it to 1..2, edge to edge with the first. Touching is no overlap at spacing 0. Density is 2 /
    // (2 * 1) = 1.
    const auto r = zeltest::checkSolution(twoSquares(), solution(2, 1, {{4, 0, 0, 0}, {4, 90, 2, 0}}));
    EXPECT_TRUE(r.ok()) << r.text();
    EXPECT_DOUBLE_EQ(r.density, 1.0);
    zeltest::CheckOptions spaced;
    spaced.spacing = 0.5;
    // The gap from x = 1 to 1.5 equals the spacing exactly and must still pass. Density is 2 /
    // (2.5 * 1) = 0.8.
    EXPECT_TRUE(zeltest::checkSolution(twoSquares(), solution(2.5, 0.8, {{4, 0, 0, 0}, {4, 0, 1.5, 0}}), spaced).ok());
}

TEST(SolutionCheck, FindsEachFault) {
    struct Case {
        const char* name;
        nlohmann::json solution;
        double spacing;
        std::string fault;
    };
    // Apart from the fault under test, the reported figures are mostly kept consistent. The
    // overlap case reports 2 / 1.5 = 4/3, above 1, because both full areas count. A half turn
    // moved by (2, 1) lands on x 1..2, y 0..1, so only its angle is wrong. The length case reports
    // density 2/3, which matches its false length of 3.
    const std::vector<Case> cases = {
        {"overlap", solution(1.5, 4.0 / 3, {{4, 0, 0, 0}, {4, 0, 0.5, 0}}), 0, "placements 0 and 1: overlap"},
        {"outside", solution(2, 1, {{4, 0, 0, 0}, {4, 0, 1, 0.25}}), 0, "placement 1 (item 4): outline leaves the strip"},
        {"rotation", solution(2, 1, {{4, 0, 0, 0}, {4, 180, 2, 1}}), 0, "placement 1 (item 4): rotation 180.000000 is not allowed"},
        {"missing piece", solution(1, 1, {{4, 0, 0, 0}}), 0, "item 4: placed 1 times, demand 2"},
        {"unknown item", solution(2, 1, {{4, 0, 0, 0}, {5, 0, 1, 0}}), 0, "placement 1 (item 5): no such item"},
        {"density", solution(2, 0.9, {{4, 0, 0, 0}, {4, 0, 1, 0}}), 0, "reported density differs from the recomputed 1.000000"},
        {"length", solution(3, 2.0 / 3, {{4, 0, 0, 0}, {4, 0, 1, 0}}), 0,
         "reported strip length 3.000000 is not the outlines' reach 2.000000"},
        {"spacing", solution(2, 1, {{4, 0, 0, 0}, {4, 0, 1, 0}}), 0.1, "placements 0 and 1: closer than the spacing 0.100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zeltest::CheckOptions options;
        options.spacing = c.spacing;
        const auto r = zeltest::checkSolution(twoSquares(), c.solution, options);
        // The whole text must match, including placement index and six decimals, but further
        // faults are tolerated. Item 5, for instance, also leaves item 4 one piece short.
        EXPECT_NE(std::find(r.faults.begin(), r.faults.end(), c.fault), r.faults.end()) << r.text();
    }
}

// A 4 x 2 hide (stock 1) with a zone of quality 1 on its right half, and a
// mirrorable L of min_quality 1 beside a unit square that may cover no zone.
nlohmann::json hide() {
    return nlohmann::json::parse(R"({"name": "hide", "margin": 0, "items": [
        {"id": 0, "demand": 1, "allowed_mirror": true, "min_quality": 1,
         "shape": {"type": "simple_polygon", "data": [[0,0],[2,0],[2,1],[1,1],[1,2],[0,2]]}},
        {"id": 1, "demand": 1, "allowed_orientations": [0],
         "shape": {"type": "simple_polygon", "data": [[0,0],[1,0],[1,1],[0,1]]}}],
        "bins": [{"id": 5, "stock": 1, "shape": {"type": "simple_polygon", "data": [[0,0],[4,0],[4,2],[0,2]]},
                  "zones": [{"quality": 1, "shape": {"type": "simple_polygon", "data": [[2,0],[4,0],[4,2],[2,2]]}}]}]})");
}

// Cost and utilisation are reported figures, like those in solution(). For hide() the sheet area
// is 4 * 2 = 8 and the pieces have areas 3 and 1, so a full placement has utilisation 4/8.
nlohmann::json onHide(const std::vector<nlohmann::json>& placed, double cost, double utilisation) {
    nlohmann::json s = {{"instance", "hide"}, {"bins_used", 1}, {"cost", cost}, {"utilisation", utilisation}};
    s["placements"] = placed;
    s["unplaced"] = nlohmann::json::array();
    return s;
}

TEST(SolutionCheck, ChecksBinsZonesAndMirroring) {
    // The L mirrored (foot to the left) and moved right sits at x 2..4 over
    // the zone it may cover; the square at the left.
    const nlohmann::json sound = onHide({{{"item", 0}, {"rotation", 0}, {"mirror", true}, {"x", 4}, {"y", 0}, {"bin", 5}, {"copy", 0}},
                                         {{"item", 1}, {"rotation", 0}, {"x", 0}, {"y", 0}, {"bin", 5}, {"copy", 0}}},
                                        8, 4.0 / 8);
    const auto ok = zeltest::checkSolution(hide(), sound);
    EXPECT_TRUE(ok.ok()) << ok.text();
    struct Case {
        const char* name;
        std::vector<nlohmann::json> placed;
        zeltest::CheckOptions options;
        std::string fault;
    };
    // The mirror key is written only when true, so unmirrored pieces also test a placement without
    // that key.
    auto at = [](int item, double x, double y, bool mirror = false, int copy = 0) {
        nlohmann::json p = {{"item", item}, {"rotation", 0}, {"x", x}, {"y", y}, {"bin", 5}, {"copy", copy}};
        if (mirror) p["mirror"] = true;
        return p;
    };
    zeltest::CheckOptions margin;
    margin.margin = 0.1;
    zeltest::CheckOptions noHoles;
    noHoles.partInPart = false;
    // Copies count from 0, so with stock 1 only copy 0 exists and copy 1 is too many. At x = 3.5
    // the square reaches 4.5 on a sheet 4 wide. The margin case reuses the sound layout, whose
    // square sits in the corner at distance 0, less than 0.1.
    const std::vector<Case> cases = {
        {"mirror without leave", {at(0, 4, 0, true), at(1, 3, 0, true)}, {}, "placement 1 (item 1): mirrored, but the item does not allow it"},
        {"zone below the quality", {at(0, 0, 0), at(1, 3, 1)}, {}, "placement 1 (item 1): covers a zone of quality 1"},
        {"beyond the stock", {at(0, 0, 0), at(1, 3, 0, false, 1)}, {}, "placement 1 (item 1): copy 1 beyond the stock of bin 5"},
        {"off the hide", {at(0, 0, 0), at(1, 3.5, 0)}, {}, "placement 1 (item 1): outline leaves the sheet"},
        {"margin", sound["placements"], margin, "placement 1 (item 1): closer than the margin 0.100000 to an edge"},
        {"not all placed", {at(0, 4, 0, true)}, {}, "item 1: placed 0 times, demand 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Utilisation stays at 0.5 even for the case that places only the L, where 3/8 would be
        // right. The search below therefore looks for one fault among possibly several.
        const auto r = zeltest::checkSolution(hide(), onHide(c.placed, 8, 0.5), c.options);
        EXPECT_NE(std::find(r.faults.begin(), r.faults.end(), c.fault), r.faults.end()) << r.text();
    }
    // Listed unplaced, the square may be missing.
    nlohmann::json listed = onHide({at(0, 4, 0, true)}, 8, 3.0 / 8);
    // The count makes up the demand of 1 that the placements leave open; utilisation is then that
    // of the L alone, 3/8.
    listed["unplaced"] = {{{"item", 1}, {"count", 1}}};
    EXPECT_TRUE(zeltest::checkSolution(hide(), listed).ok());
    // Without part-in-part a piece may not sit in another's hole.
    const nlohmann::json frame = nlohmann::json::parse(R"({"strip_height": 3, "items": [
        {"id": 0, "demand": 1, "shape": {"type": "polygon", "data": {"outer": [[0,0],[3,0],[3,3],[0,3]],
                                                                     "inner": [[[1,1],[2,1],[2,2],[1,2]]]}}},
        {"id": 1, "demand": 1, "shape": {"type": "simple_polygon", "data": [[0,0],[1,0],[1,1],[0,1]]}}]})");
    // The square fills the hole x 1..2, y 1..2 exactly, touching it all round. Net areas 8 and 1
    // fill the 3 x 3 strip, hence density 1.
    const nlohmann::json inHole = {{"strip_length", 3}, {"density", 1.0}, {"placements", {
        {{"item", 0}, {"rotation", 0}, {"x", 0}, {"y", 0}}, {{"item", 1}, {"rotation", 0}, {"x", 1}, {"y", 1}}}}};
    EXPECT_TRUE(zeltest::checkSolution(frame, inHole).ok());
    // Same instance and solution as just accepted, so the option alone brings about the fault.
    const auto r = zeltest::checkSolution(frame, inHole, noHoles);
    EXPECT_NE(std::find(r.faults.begin(), r.faults.end(), "placements 0 and 1: one lies in the other's hole"), r.faults.end())
        << r.text();
}

}  // namespace
