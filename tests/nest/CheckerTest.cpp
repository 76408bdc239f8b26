// The exact check itself must catch every kind of fault a nester can make.
#include "NestFixtures.h"

namespace {

// One item, a unit square wanted twice, on a strip 1 high. The tightest layout is therefore 2 long
// with density 1, and the cases below depart from that.
nlohmann::json twoSquares() {
    return nlohmann::json::parse(R"({"name": "two", "strip_height": 1, "items": [
        {"id": 4, "demand": 2, "allowed_orientations": [0, 90],
         "shape": {"type": "simple_polygon", "data": [[0,0],[1,0],[1,1],[0,1],[0,0]]}}]})");
}

// Each placement is {item, rotation, x, y}. The item id travels as a double, and the check
// converts it back to an integer.
nlohmann::json solution(double length, double density, const std::vector<std::array<double, 4>>& placed) {
    nlohmann::json s = {{"instance", "two"}, {"strip_height", 1}, {"strip_length", length}, {"density", density}};
    s["placements"] = nlohmann::json::array();
    for (const auto& p : placed) s["placements"].push_back({{"item", p[0]}, {"rotation", p[1]}, {"x", p[2]}, {"y", p[3]}});
    return s;
}

TEST(SolutionCheck, AcceptsASoundSolution) {
    // Turning the second square by 90 degrees about the origin moves it to x from -1 to 0, so a
    // shift of 2 lands it on 1 to 2.
    const auto r = zeltest::checkSolution(twoSquares(), solution(2, 1, {{4, 0, 0, 0}, {4, 90, 2, 0}}));
    EXPECT_TRUE(r.ok()) << r.text();
    EXPECT_DOUBLE_EQ(r.density, 1.0);
    zeltest::CheckOptions spaced;
    spaced.spacing = 0.5;
    // The squares cover 0 to 1 and 1.5 to 2.5, so the gap equals the spacing exactly and must
    // pass; the density is 2 / 2.5 = 0.8.
    EXPECT_TRUE(zeltest::checkSolution(twoSquares(), solution(2.5, 0.8, {{4, 0, 0, 0}, {4, 0, 1.5, 0}}), spaced).ok());
}

TEST(SolutionCheck, FindsEachFault) {
    struct Case {
        const char* name;
        nlohmann::json solution;
        double spacing;
        std::string fault;
    };
    // Lengths and densities are chosen to agree with the layout unless they are the fault under
    // test: the overlap row reports 2 / 1.5 = 4/3.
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
        // One mistake can raise several faults, so the expected one may stand anywhere in the
        // list. The unknown item also leaves item 4 placed once against a demand of 2.
        EXPECT_NE(std::find(r.faults.begin(), r.faults.end(), c.fault), r.faults.end()) << r.text();
    }
}

}  // namespace
