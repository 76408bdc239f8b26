// zel_nest_check INSTANCE.json SOLUTION.json [SPACING]: the exact solution
// check as a command, for scripts (bench/nesting). Prints "ok" and the
// recomputed figures, or one fault a line; exit status 0 or 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "SolutionCheck.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: zel_nest_check INSTANCE.json SOLUTION.json [SPACING]\n";
        return 2;
    }
    nlohmann::json instance, solution;
    try {
        std::ifstream a(argv[1]), b(argv[2]);
        instance = nlohmann::json::parse(a);
        solution = nlohmann::json::parse(b);
    } catch (const std::exception& e) {
        std::cerr << "zel_nest_check: " << e.what() << "\n";
        return 2;
    }
    zeltest::CheckOptions options;
    if (argc == 4) options.spacing = std::stod(argv[3]);
    if (solution.contains("sheet_width")) {
        options.sheetForm = true;
        options.sheetWidth = solution["sheet_width"].get<double>();
        options.sheetHeight = solution["sheet_height"].get<double>();
    }
    const zeltest::CheckReport report = zeltest::checkSolution(instance, solution, options);
    if (!report.ok()) {
        std::cout << report.text();
        return 1;
    }
    std::printf("ok: %zu pieces, length %.6g, density %.4f\n", report.placed, report.length, report.density);
    return 0;
}
