// Shared helpers of the engine tests: instances as JSON, hand-made problems,
// and running the engine with the exact check on every solution.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zel/Nest.h>

#include "SolutionCheck.h"

namespace zeltest {

// Turns problems into the benchmark's JSON and runs the engine under an exact check. nestChecked
// ties the helpers together: it nests the problem, writes the solution as JSON, rebuilds the
// instance with instanceJson and hands both to checkSolution. readText reports no error: a file
// that cannot be opened gives an empty string, on which json::parse throws.
inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string dataPath(const std::string& name) { return std::string(ZEL_NEST_DATA_DIR) + "/" + name + ".json"; }

inline nlohmann::json ringJson(const std::vector<ZEL::Point2>& points) {
    nlohmann::json r = nlohmann::json::array();
    // A braced pair of numbers becomes the array [x, y]; nlohmann makes an object only of pairs
    // that start with a string, as in shapeJson.
    for (const auto& [x, y] : points) r.push_back({x, y});
    return r;
}

inline nlohmann::json shapeJson(const ZEL::Polygon& shape) {
    if (shape.holes.empty()) return {{"type", "simple_polygon"}, {"data", ringJson(shape.outer)}};
    nlohmann::json inner = nlohmann::json::array();
    for (const auto& h : shape.holes) inner.push_back(ringJson(h));
    return {{"type", "polygon"}, {"data", {{"outer", ringJson(shape.outer)}, {"inner", inner}}}};
}

/// The instance JSON of a problem, in the benchmark form, for the check:
/// every sheet type written as a bin (a rectangle as its outline).
inline nlohmann::json instanceJson(const ZEL::NestProblem& problem) {
    nlohmann::json doc;
    doc["name"] = problem.name;
    doc["strip_height"] = problem.stripHeight;
    // The spacing has no field here; nestChecked passes it through CheckOptions.
    doc["margin"] = problem.margin;
    doc["part_in_part"] = problem.partInPart;
    doc["items"] = nlohmann::json::array();
    for (const ZEL::NestItem& item : problem.items) {
        nlohmann::json entry;
        entry["id"] = item.id;
        entry["demand"] = item.demand;
        // Free rotation is expressed by leaving the field out, as an empty list means no allowed
        // orientation and is refused.
        if (!item.freeRotation) entry["allowed_orientations"] = item.rotations;
        entry["allowed_mirror"] = item.allowMirror;
        // Tests for presence, not value, so a quality of 0 is still written; the same holds for
        // the cost below.
        if (item.minQuality) entry["min_quality"] = *item.minQuality;
        entry["shape"] = shapeJson(item.shape);
        doc["items"].push_back(entry);
    }
    if (problem.sheets.empty()) return doc;
    doc["bins"] = nlohmann::json::array();
    for (const ZEL::NestSheet& sheet : problem.sheets) {
        const ZEL::Polygon outline = sheet.outline.outer.empty()
                                         ? ZEL::Polygon{{{0, 0}, {sheet.width, 0}, {sheet.width, sheet.height}, {0, sheet.height}}, {}}
                                         : sheet.outline;
        nlohmann::json bin{{"id", sheet.id}, {"shape", shapeJson(outline)}};
        // A count of 0 means no limit and is left out, since the input form refuses a stock of 0.
        if (sheet.count) bin["stock"] = sheet.count;
        if (sheet.cost) bin["cost"] = *sheet.cost;
        bin["defects"] = nlohmann::json::array();
        for (const auto& d : sheet.defects) bin["defects"].push_back(ringJson(d.outer));
        bin["zones"] = nlohmann::json::array();
        for (const auto& z : sheet.zones) bin["zones"].push_back({{"quality", z.quality}, {"shape", shapeJson(z.shape)}});
        doc["bins"].push_back(bin);
    }
    return doc;
}

inline ZEL::Polygon rectangle(double x0, double y0, double x1, double y1) {
    return ZEL::Polygon{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {}};
}

/// Nests and runs the exact check on the solution's JSON; the test fails
/// with the check's faults.
inline ZEL::NestSolution nestChecked(const ZEL::NestProblem& problem, const ZEL::NestOptions& options) {
    const ZEL::NestSolution solution = ZEL::nest(problem, options);
    CheckOptions check;
    check.spacing = problem.spacing;
    nlohmann::json written = nlohmann::json::parse(ZEL::solutionJson(problem, solution));
    written.erase("stock");  // the check reads the stock from the instance
    const CheckReport report = checkSolution(instanceJson(problem), written, check);
    EXPECT_TRUE(report.ok()) << problem.name << ":\n" << report.text();
    // Sheets can run out, so the number placed is compared with the number wanted only on a strip.
    if (!problem.sheets.empty()) {
        EXPECT_NEAR(report.density, solution.density, 1e-9);
        // The tolerance grows with costs above 1: a cost of 200 allows 2e-7.
        EXPECT_NEAR(report.cost, solution.cost, 1e-9 * std::max(1.0, solution.cost));
        EXPECT_EQ(report.sheets, solution.sheetsUsed);
    } else {
        EXPECT_NEAR(report.density, solution.density, 1e-9);
        EXPECT_EQ(report.placed, solution.piecesWanted);
    }
    return solution;
}

}  // namespace zeltest
