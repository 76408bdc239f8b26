// zel-nest: nests a strip-packing instance (or the built-in one) with the
// zel engine and writes the solution JSON and an SVG picture.
#include <zel/Nest.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

namespace {

constexpr int kBadInput = 2;
constexpr std::uintmax_t kMaxInstanceBytes = 64u << 20;

struct BadInput {
    std::string where, what;
};

std::string readInstanceFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw BadInput{path, "is a directory, not an instance file"};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BadInput{path, std::string("cannot be read: ") + std::strerror(errno)};
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxInstanceBytes) throw BadInput{path, "larger than 64 MiB"};
    // A pipe or a device has no size to check first: read at most one byte
    // past the cap.
    std::string text;
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxInstanceBytes) throw BadInput{path, "larger than 64 MiB"};
    }
    if (in.bad()) throw BadInput{path, "cannot be read"};
    return text;
}

// An output is written to a temporary file next to it and renamed into
// place at the end, so a failed run leaves no half-written file. The
// temporary is created up front: a path that cannot be written is reported
// before the search starts.
class Output {
public:
    explicit Output(std::string path) : m_path(std::move(path)) {
        if (m_path.empty()) return;
        std::error_code ec;
        if (std::filesystem::is_directory(m_path, ec)) throw BadInput{m_path, "is a directory"};
        m_temp = m_path + ".tmp-" + std::to_string(::getpid());
        m_file = std::fopen(m_temp.c_str(), "wbx");
        if (!m_file) throw BadInput{m_path, std::string("cannot be written: ") + std::strerror(errno)};
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        if (m_file) std::fclose(m_file);
        if (!m_temp.empty() && !m_committed) std::remove(m_temp.c_str());
    }
    bool wanted() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    /// Writes text and moves it into place; false with errno on failure.
    bool commit(const std::string& text) {
        const bool written = std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!written || !closed || std::rename(m_temp.c_str(), m_path.c_str()) != 0) return false;
        m_committed = true;
        return true;
    }

private:
    std::string m_path, m_temp;
    std::FILE* m_file = nullptr;
    bool m_committed = false;
};

std::string absolute(const std::string& path) {
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"zel-nest: nests the pieces of a strip-packing instance (the benchmark JSON form) into a strip of "
                 "fixed height, or onto sheets with --sheet, and writes the solution JSON and an SVG picture. "
                 "Without INSTANCE it nests the built-in instance jakobs1 and writes jakobs1-solution.json and "
                 "jakobs1.svg in the current directory.",
                 "zel-nest"};
    std::string instancePath, outPath, svgPath;
    double timeLimit = 5.0;
    std::optional<double> spacing;
    std::optional<std::uint32_t> sheetCount;
    std::uint64_t seed = 1, iterations = 0;
    unsigned threads = 1;
    std::uint32_t rows = 0;
    std::vector<double> sheet;
    bool constructive = false, quiet = false;
    app.add_option("INSTANCE", instancePath, "instance JSON file (default: the built-in jakobs1)");
    app.add_option("--out", outPath, "write the solution JSON here");
    app.add_option("--svg", svgPath, "write an SVG of the placed outlines here");
    app.add_option("--time", timeLimit, "seconds of improvement search (default 5)")->check(CLI::Range(0.0, 1e6));
    app.add_option("--iterations", iterations,
                   "stop each search after this many moves: with it the result depends on the seed and the thread "
                   "count only");
    app.add_option("--seed", seed, "seed of the search (default 1)");
    app.add_option("--threads", threads, "searches side by side that share their best layout (default 1)")->check(CLI::Range(1u, ZEL::kNestMaxThreads));
    app.add_option("--spacing", spacing, "least gap between two pieces, model units")->check(CLI::Range(0.0, 1e9));
    app.add_option("--sheet", sheet, "nest onto sheets of W x H instead of the strip (or resize the instance's sheet)")
        ->expected(2);
    app.add_option("--sheets", sheetCount, "at most this many sheets (default: the instance's count, or as many as needed)");
    app.add_option("--rows", rows, "cells across the strip or sheet height (default: from the pieces)")
        ->check(CLI::Range(ZEL::kNestMinRows, ZEL::kNestMaxRows));
    app.add_flag("--constructive", constructive, "the bottom-left construction only, no improvement search");
    app.add_flag("--quiet", quiet, "no progress lines on stderr");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "zel-nest: " << e.what() << " (see --help)\n";
        return kBadInput;
    }

    const bool builtIn = instancePath.empty();
    if (builtIn) {
        if (outPath.empty()) outPath = "jakobs1-solution.json";
        if (svgPath.empty()) svgPath = "jakobs1.svg";
    }
    const std::string source = builtIn ? std::string("built-in jakobs1") : instancePath;
    ZEL::NestProblem problem;
    try {
        if (!outPath.empty() && outPath == svgPath) throw BadInput{svgPath, "is also the --out file"};
        try {
            ZEL::NestOverrides overrides;
            overrides.spacing = spacing;
            overrides.sheetCount = sheetCount;
            if (!sheet.empty()) overrides.sheetSize = std::make_pair(sheet[0], sheet[1]);
            problem = ZEL::parseInstance(builtIn ? ZEL::defaultInstanceJson() : readInstanceFile(instancePath), overrides);
        } catch (const ZEL::NestInputError& e) {
            throw BadInput{source, e.what()};
        }
        if (problem.name.empty()) problem.name = std::filesystem::path(source).stem().string();
    } catch (const BadInput& e) {
        std::cerr << e.where << ": " << e.what << "\n";
        return kBadInput;
    }

    std::optional<Output> out, svg;
    try {
        out.emplace(outPath);
        svg.emplace(svgPath);
    } catch (const BadInput& e) {
        std::cerr << e.where << ": " << e.what << "\n";
        return kBadInput;
    }

    ZEL::NestOptions options;
    options.rowsAcross = rows;
    options.timeLimit = timeLimit;
    options.maxIterations = iterations;
    options.seed = seed;
    options.threads = threads;
    options.improve = !constructive;
    if (!quiet)
        options.progress = [](const ZEL::NestProgress& p) {
            char line[160];
            std::snprintf(line, sizeof line, "  %6.1f s  best length %-10.6g density %6.2f %% (found after %llu moves)\n", p.seconds,
                          p.length, 100.0 * p.density, static_cast<unsigned long long>(p.iterations));
            std::cerr << line << std::flush;
        };

    ZEL::NestSolution solution;
    try {
        solution = ZEL::nest(problem, options);
    } catch (const ZEL::NestInputError& e) {
        std::cerr << source << ": " << e.what() << "\n";
        return kBadInput;
    } catch (const std::exception& e) {
        std::cerr << "zel-nest: " << e.what() << "\n";
        return 1;
    }

    char summary[256];
    if (problem.sheet)
        std::snprintf(summary, sizeof summary, "%s: %zu of %u pieces on %u sheet(s) of %g x %g, utilisation %.2f %%",
                      problem.name.c_str(), solution.placements.size(), solution.piecesWanted, solution.sheetsUsed,
                      problem.sheet->width, problem.sheet->height, 100.0 * solution.density);
    else
        std::snprintf(summary, sizeof summary, "%s: %zu of %u pieces, strip %g high, length %.6g, density %.2f %%",
                      problem.name.c_str(), solution.placements.size(), solution.piecesWanted, problem.stripHeight,
                      solution.length, 100.0 * solution.density);
    std::cout << summary << "\n";
    std::snprintf(summary, sizeof summary,
                  "time %.2f s (first layout after %.2f s), %u thread(s), seed %llu, %llu moves, cell %.4g",
                  solution.seconds, solution.firstLayoutSeconds, threads, static_cast<unsigned long long>(seed),
                  static_cast<unsigned long long>(solution.iterations), solution.cellSize);
    std::cout << summary << "\n";
    if (solution.constructionsCut)
        std::cout << "the time ran out during the constructions: the result starts from the best complete layout "
                     "made in time\n";

    int status = 0;
    for (auto* file : {&out, &svg}) {
        if (!(*file)->wanted()) continue;
        const bool isSvg = file == &svg;
        const std::string text = isSvg ? ZEL::solutionSvg(problem, solution) : ZEL::solutionJson(problem, solution);
        if (!(*file)->commit(text)) {
            std::cerr << (*file)->path() << ": cannot be written: " << std::strerror(errno) << "\n";
            status = 1;
            continue;
        }
        std::cout << (isSvg ? "picture:  " : "solution: ") << absolute((*file)->path()) << "\n";
    }
    return status;
}
