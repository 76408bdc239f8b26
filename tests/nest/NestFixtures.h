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

inline std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string dataPath(const std::string& name) { return std::string(ZEL_NEST_DATA_DIR) + "/" + name + ".json"; }

/// The instance JSON of a problem, in the benchmark form, for the check.
inline nlohmann::json instanceJson(const ZEL::NestProblem& problem) {
    nlohmann::json doc;
    doc["name"] = problem.name;
    doc["strip_height"] = problem.stripHeight;
    doc["items"] = nlohmann::json::array();
    auto ring = [](const std::vector<ZEL::Point2>& points) {
        nlohmann::json r = nlohmann::json::array();
        for (const auto& [x, y] : points) r.push_back({x, y});
        return r;
    };
    for (const ZEL::NestItem& item : problem.items) {
        nlohmann::json entry;
        entry["id"] = item.id;
        entry["demand"] = item.demand;
        entry["allowed_orientations"] = item.rotations;
        if (item.shape.holes.empty()) {
            entry["shape"] = {{"type", "simple_polygon"}, {"data", ring(item.shape.outer)}};
        } else {
            nlohmann::json inner = nlohmann::json::array();
            for (const auto& h : item.shape.holes) inner.push_back(ring(h));
            entry["shape"] = {{"type", "polygon"}, {"data", {{"outer", ring(item.shape.outer)}, {"inner", inner}}}};
        }
        doc["items"].push_back(entry);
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
    if (problem.sheet) {
        check.sheetForm = true;
        check.sheetWidth = problem.sheet->width;
        check.sheetHeight = problem.sheet->height;
        for (const ZEL::Polygon& d : problem.sheet->defects) check.defects.push_back(d.outer);
    }
    const CheckReport report =
        checkSolution(instanceJson(problem), nlohmann::json::parse(ZEL::solutionJson(problem, solution)), check);
    EXPECT_TRUE(report.ok()) << problem.name << ":\n" << report.text();
    if (!problem.sheet) {
        EXPECT_NEAR(report.density, solution.density, 1e-9);
        EXPECT_EQ(report.placed, solution.piecesWanted);
    }
    return solution;
}

}  // namespace zeltest
