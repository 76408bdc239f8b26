// zel_nest_check INSTANCE.json SOLUTION.json [SPACING [MARGIN]]: the exact
// solution check as a command, for scripts (bench/nesting, bench/bins).
// Prints "ok" and the recomputed figures, or one fault a line; exit status
// 0 or 1. The stock comes from the solution's "stock" or the instance; the
// margin, without MARGIN, from the instance.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "SolutionCheck.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        std::cerr << "usage: zel_nest_check INSTANCE.json SOLUTION.json [SPACING [MARGIN]]\n";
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
    if (argc >= 4) options.spacing = std::stod(argv[3]);
    if (argc == 5) options.margin = std::stod(argv[4]);
    const zeltest::CheckReport report = zeltest::checkSolution(instance, solution, options);
    if (!report.ok()) {
        std::cout << report.text();
        return 1;
    }
    if (report.sheets)
        std::printf("ok: %zu pieces, %zu sheets, cost %.6g, utilisation %.4f\n", report.placed, report.sheets,
                    report.cost, report.density);
    else
        std::printf("ok: %zu pieces, length %.6g, density %.4f\n", report.placed, report.length, report.density);
    return 0;
}
