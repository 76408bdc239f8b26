// zel-nest: nests a strip-packing or stock instance (or the built-in one), a
// job file or DXF and SVG drawings with the zel engine and writes the
// solution JSON, an SVG picture, and the nest as DXF or cut-ready SVG.
#include <zel/Nest.h>
#include <zel/Shop.h>

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

namespace {

// Exit statuses, as --help states them.
constexpr int kFailed = 1;
// Returned only before the first commit() in main, so a run that ends with this status has put no
// output in place.
constexpr int kBadInput = 2;
// The outputs are still written with this status; a failed write afterwards replaces it with
// kFailed.
constexpr int kSomeUnplaced = 3;
// 64 * 1048576 = 67108864 bytes. Both checks use a strict comparison, so a file of exactly this
// size is still accepted.
constexpr std::uintmax_t kMaxInstanceBytes = 64u << 20;

// Printed as "where: what". It does not derive from std::exception, so a handler for that type
// lets it through: code that can throw it must run under a catch of BadInput itself.
struct BadInput {
    std::string where, what;
};

// Reads the whole file into memory and throws BadInput on failure. The directory test comes first
// because opening a directory for reading can succeed on some platforms and fail only at the first
// read. For a missing path the test is simply false, and the open below reports the reason.
std::string readInstanceFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) throw BadInput{path, "is a directory, not an instance file"};
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BadInput{path, std::string("cannot be read: ") + std::strerror(errno)};
    // The error_code overload does not throw. When no size can be had, ec is set, this early check
    // is skipped and the loop below enforces the cap alone.
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxInstanceBytes) throw BadInput{path, "larger than 64 MiB"};
    // A pipe or a device has no size to check first: read at most one byte
    // past the cap.
    std::string text;
    char buffer[1 << 16];
    // The last chunk is usually short: read() then fails, but gcount() still tells how many bytes
    // arrived. With 70000 bytes the first pass takes 65536, the second read fails with 4464 bytes
    // that must be kept, and the third brings none and ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxInstanceBytes) throw BadInput{path, "larger than 64 MiB"};
    }
    // Reaching the end sets only the eof and fail bits. The bad bit means a real read error, where
    // the text collected so far may be incomplete.
    if (in.bad()) throw BadInput{path, "cannot be read"};
    return text;
}

// An output is written to a temporary file next to it and renamed into
// place at the end, so a failed run leaves no half-written file. The
// temporary is created up front: a path that cannot be written is reported
// before the search starts.
class Output {
public:
    // An empty path makes an inert object: nothing is opened, wanted() is false and commit() must
    // not be called, as there is no open file to write to.
    explicit Output(std::string path) : m_path(std::move(path)) {
        if (m_path.empty()) return;
        std::error_code ec;
        if (std::filesystem::is_directory(m_path, ec)) throw BadInput{m_path, "is a directory"};
        // The temporary sits in the target's folder because rename() cannot move a file across
        // file systems. The process id keeps runs going on at the same time apart.
        m_temp = m_path + ".tmp-" + std::to_string(::getpid());
        // The "x" makes the open fail if the name exists, so no existing file is truncated. As the
        // constructor then throws, the destructor does not run and the existing file is not
        // removed either.
        m_file = std::fopen(m_temp.c_str(), "wbx");
        if (!m_file) throw BadInput{m_path, std::string("cannot be written: ") + std::strerror(errno)};
    }
    // The object owns an open file and a temporary name, and a copy would close and remove both a
    // second time. Declaring these also rules out moves, so holders must construct it in place or
    // behind a pointer.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() {
        if (m_file) std::fclose(m_file);
        // Runs on every early return and after a failed commit. Once committed, the temporary name
        // no longer exists and must be left alone.
        if (!m_temp.empty() && !m_committed) std::remove(m_temp.c_str());
    }
    bool wanted() const { return !m_path.empty(); }
    const std::string& path() const { return m_path; }
    /// Writes text and moves it into place; false with errno on failure.
    bool commit(const std::string& text) {
        // fwrite may only fill the buffer, so a full disk can show up as late as fclose. Both
        // results count, and the file is closed even when the write fell short.
        const bool written = std::fwrite(text.data(), 1, text.size(), m_file) == text.size();
        const bool closed = std::fclose(m_file) == 0;
        // Cleared before any return so that the destructor does not close the file again. This
        // also means commit() can be called only once.
        m_file = nullptr;
        // The rename happens only after a complete write and close. On POSIX it replaces an
        // existing target in one step, so readers see either the old file or the whole new one.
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
    // Used for messages only, so a failure falls back to the path as given instead of throwing.
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}

// The instance name as a file name in the current folder: letters, digits,
// '.', '-' and '_' kept, anything else (a path separator, a space) '_'.
std::string fileStem(const std::string& name) {
    std::string stem;
    // The cast is needed because isalnum is undefined for negative char values. The name "a b/c"
    // becomes "a_b_c".
    for (char c : name) stem += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' ? c : '_';
    // An empty name, or one of dots alone such as "..", leaves nothing usable as a file name.
    if (stem.empty() || stem.find_first_not_of('.') == std::string::npos) stem = "nest";
    return stem;
}

// The problem's sheet list picks the form: stock is reported by sheet, cost and unplaced items, a
// strip by its length. The timing line follows in both cases.
void printSummary(const ZEL::NestProblem& problem, const ZEL::NestSolution& solution, unsigned threads,
                  std::uint64_t seed) {
    // snprintf stops at the buffer's end, so a very long instance name shortens the printed line
    // and cannot overrun it.
    char line[320];
    if (!problem.sheets.empty()) {
        const ZEL::NestSheet& first = problem.sheets.front();
        char size[80] = "";
        // One size describes the stock only when there is a single sheet type and it is a plain
        // rectangle, without an outline of its own.
        if (problem.sheets.size() == 1 && first.outline.outer.empty())
            std::snprintf(size, sizeof size, " of %g x %g", first.width, first.height);
        std::snprintf(line, sizeof line, "%s: %zu of %u pieces on %u sheet(s)%s, cost %.6g, utilisation %.2f %%",
                      problem.name.c_str(), solution.placements.size(), solution.piecesWanted, solution.sheetsUsed,
                      size, solution.cost, 100.0 * solution.density);
        std::cout << line << "\n";
        for (std::size_t s = 0; s < solution.sheets.size(); ++s) {
            const ZEL::NestSheetUse& use = solution.sheets[s];
            // use.type is the index into problem.sheets; use.bin is only the number shown to the
            // user. Sheets are printed from 0 here, while the %d output files count from 1, so
            // "sheet 0" is the file numbered 1.
            const ZEL::NestSheet& type = problem.sheets[use.type];
            char typeSize[64] = "";
            if (type.outline.outer.empty()) std::snprintf(typeSize, sizeof typeSize, " (%g x %g)", type.width, type.height);
            std::snprintf(line, sizeof line, "  sheet %zu: bin %u%s copy %u, utilisation %.2f %%, free length %.6g",
                          s, use.bin, typeSize, use.copy, 100.0 * use.utilisation, use.freeLength);
            std::cout << line << "\n";
        }
        for (const ZEL::NestUnplaced& u : solution.unplaced)
            std::cout << "  unplaced: item " << u.item << " x " << u.count << " (" << u.reason << ")\n";
    } else {
        std::snprintf(line, sizeof line, "%s: %zu of %u pieces, strip %g high, length %.6g, density %.2f %%",
                      problem.name.c_str(), solution.placements.size(), solution.piecesWanted, problem.stripHeight,
                      solution.length, 100.0 * solution.density);
        std::cout << line << "\n";
    }
    std::snprintf(line, sizeof line,
                  "time %.2f s (first layout after %.2f s), %u thread(s), seed %llu, %llu moves, cell %.4g",
                  solution.seconds, solution.firstLayoutSeconds, threads, static_cast<unsigned long long>(seed),
                  static_cast<unsigned long long>(solution.iterations), solution.cellSize);
    std::cout << line << "\n";
    if (solution.constructionsCut)
        std::cout << "the time ran out during the constructions: the result starts from the best complete layout "
                     "made in time\n";
}

bool isDrawing(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Extensions of inputs match in any case, so "PART.DXF" is a drawing too.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dxf" || ext == ".svg";
}

// A job file or drawings make a shop job; a benchmark instance (or the
// built-in one) none. Throws ZEL::ShopInputError with the file's name.
// instanceText receives a single JSON input's text when it is not a job.
std::optional<ZEL::ShopJob> readShopInput(const std::vector<std::string>& inputs, std::optional<double> stripHeight,
                                          const ZEL::NestOverrides& overrides, const ZEL::ShopReadOptions& options,
                                          std::string& instanceText) {
    // Nothing to read: instanceText stays empty and the caller takes the built-in instance.
    if (inputs.empty()) return std::nullopt;
    if (inputs.size() == 1 && !isDrawing(inputs.front())) {
        std::string text = readInstanceFile(inputs.front());
        // Not a job: the text is handed back so that the caller can parse it without reading the
        // input again, which a pipe would not allow.
        if (!ZEL::isJobText(text)) {
            instanceText = std::move(text);
            return std::nullopt;
        }
        const std::string base = std::filesystem::path(inputs.front()).parent_path().string();
        return ZEL::readJob(text, inputs.front(), base, overrides, options);
    }
    // From here on there is one drawing or several inputs. A job file or instance is accepted only
    // on its own, so one among several is refused.
    for (const std::string& p : inputs)
        if (!isDrawing(p)) throw ZEL::ShopInputError(p + ": several inputs must all be DXF or SVG drawings");
    if (!stripHeight && overrides.sheets.empty())
        throw ZEL::ShopInputError(inputs.front() + ": drawings given directly need --strip-height H or --sheet W H");
    // Drawings have no job file, so the settings one would hold are built here as a JSON object.
    // It stays empty when only --sheet was given, as the sheets travel in the overrides.
    std::string keys = "{}";
    if (stripHeight) {
        char text[64];
        // 17 significant digits carry a double through text unchanged. The longest result is 17 +
        // 24 + 1 = 42 characters, which fits the buffer.
        std::snprintf(text, sizeof text, "{\"strip_height\": %.17g}", *stripHeight);
        keys = text;
    }
    return ZEL::jobFromDrawings(inputs, keys, overrides, options);
}

std::string perSheet(const std::string& pattern, unsigned sheet) {
    // The pattern must contain "%d"; both callers test for it first. Only the first one is
    // replaced: "nest-%d.dxf" with sheet 2 gives "nest-2.dxf".
    const auto at = pattern.find("%d");
    return pattern.substr(0, at) + std::to_string(sheet) + pattern.substr(at + 2);
}

std::string drawingText(const ZEL::ShopJob& job, const ZEL::NestSolution& solution, const std::string& path,
                        const ZEL::ShopLayoutOptions& layout) {
    // The paths come from the list main fills with names ending in exactly .dxf or .svg, so
    // anything but .dxf is .svg here.
    return std::filesystem::path(path).extension() == ".dxf" ? ZEL::nestDxf(job, solution, layout)
                                                             : ZEL::nestCutSvg(job, solution, layout);
}

// The DXF and cut SVG outputs: those opened before the search, then one
// file per used sheet for each name with %d.
int writeDrawings(const ZEL::ShopJob& job, const ZEL::NestSolution& solution, const std::vector<std::string>& paths,
                  std::vector<std::unique_ptr<Output>>& opened, double sheetGap) {
    // A failure is recorded and the loops go on, so one bad file does not cost the user the
    // others.
    int status = 0;
    ZEL::ShopLayoutOptions layout;
    layout.sheetGap = sheetGap;
    auto commit = [&](Output& file, const std::string& text) {
        if (!file.commit(text)) {
            std::cerr << file.path() << ": cannot be written: " << std::strerror(errno) << "\n";
            status = kFailed;
            return;
        }
        std::cout << "nest:     " << absolute(file.path()) << "\n";
    };
    // These must come before the per-sheet loop, which sets layout.onlySheet and does not reset
    // it; here it still has its default.
    for (auto& file : opened) commit(*file, drawingText(job, solution, file->path(), layout));
    for (const std::string& pattern : paths) {
        if (pattern.find("%d") == std::string::npos) continue;
        const bool stock = !job.problem.sheets.empty();
        // At least one file is written even when no sheet was used. A strip has no sheets and
        // gives a single file numbered 1.
        const unsigned sheets = stock ? std::max(solution.sheetsUsed, 1u) : 1u;
        for (unsigned s = 0; s < sheets; ++s) {
            try {
                // Opening can throw for one sheet alone. It is caught inside the loop and ends in
                // kFailed, not kBadInput, because other outputs may already be in place.
                Output file(perSheet(pattern, s + 1));
                // The layout counts sheets from 0 while the file names count from 1; -1 stands for
                // no single sheet, as on a strip.
                layout.onlySheet = stock ? static_cast<int>(s) : -1;
                commit(file, drawingText(job, solution, file.path(), layout));
            } catch (const BadInput& e) {
                std::cerr << e.where << ": " << e.what << "\n";
                status = kFailed;
            }
        }
    }
    return status;
}

}  // namespace

// Runs in a fixed order: parse the options, sort the output names, read the input, open the
// outputs, search, then commit. Whatever can be refused is refused before the search, which may
// take long.
int main(int argc, char** argv) {
    CLI::App app{"zel-nest: nests the pieces of a strip-packing instance (the benchmark JSON form), or the parts of "
                 "a job file or of DXF and SVG drawings, into a strip of fixed height, or onto stock (the instance's "
                 "\"sheet\" or \"bins\", or sheets given with --sheet), and writes the solution JSON, an SVG "
                 "picture, and for drawings the nest as DXF and cut SVG. Without --out it writes NAME-solution.json "
                 "and NAME.svg in the current directory (NAME: the instance's name; without INPUT the built-in "
                 "jakobs1).\nExit status: 0 every piece placed, 3 solution written but some pieces unplaced (the "
                 "stock is too small or runs out), 2 bad input or options (nothing written), 1 any other failure.",
                 "zel-nest"};
    std::vector<std::string> inputs, outPaths;
    std::string outPath, svgPath;
    std::optional<double> stripHeight;
    ZEL::ShopReadOptions shopOptions;
    double sheetGap = -1.0;
    double timeLimit = 5.0;
    // Left unset unless given, so that an explicit 0 differs from no option at all.
    std::optional<double> spacing, margin;
    std::optional<std::uint32_t> sheetCount;
    std::vector<ZEL::NestOverrides::Sheet> sheets;
    bool noPartInPart = false;
    std::uint64_t seed = 1, iterations = 0;
    unsigned threads = 1;
    // The range check on --rows applies to values from the command line, so this default reaches
    // the engine as 0.
    std::uint32_t rows = 0;
    bool constructive = false, quiet = false;
    app.add_option("INPUT", inputs,
                   "instance JSON file, job file ({\"parts\": [{\"file\": ...}], ...}) or DXF and SVG drawings (default: the "
                   "built-in jakobs1)");
    app.add_option("--out", outPaths,
                   "write here, by extension: .json the solution, .dxf the nest for CAM, .svg the cut-ready SVG; "
                   "%d in the name writes one file per sheet (repeatable)");
    app.add_option("--strip-height", stripHeight, "strip height for DXF drawings given directly, job units")
        ->check(CLI::Range(0.0, 1e9));
    app.add_option("--units", shopOptions.units, "the job's unit for drawings given directly (mm, cm, m, in, ft; default mm)");
    app.add_option("--drawing-units", shopOptions.drawingUnits, "the drawings' unit, over what the files say");
    app.add_option("--join-tolerance", shopOptions.joinTolerance,
                   "ends of drawn segments this close count as joined (default 0.01, job units)")
        ->check(CLI::Range(0.0, 1e6));
    app.add_option("--chord-tolerance", shopOptions.chordTolerance,
                   "curves flattened at most this far outside the drawn ones (default 0.005, job units)")
        ->check(CLI::Range(1e-9, 1e6));
    app.add_option("--sheet-gap", sheetGap, "gap between sheets side by side in DXF and SVG output (default: a tenth of the sheet width)");
    app.add_option("--svg", svgPath, "write an SVG of the placed outlines here");
    app.add_option("--time", timeLimit, "seconds of improvement search (default 5)")->check(CLI::Range(0.0, 1e6));
    app.add_option("--iterations", iterations,
                   "stop each search after this many moves: with it the result depends on the seed and the thread "
                   "count only");
    app.add_option("--seed", seed, "seed of the search (default 1)");
    app.add_option("--threads", threads, "searches side by side that share their best layout (default 1)")->check(CLI::Range(1u, ZEL::kNestMaxThreads));
    app.add_option("--spacing", spacing, "least gap between two pieces, model units")->check(CLI::Range(0.0, 1e9));
    app.add_option("--margin", margin, "least gap between a piece and the strip or sheet edge, holes and defects")
        ->check(CLI::Range(0.0, 1e9));
    app.add_flag("--no-part-in-part", noPartInPart, "keep the holes of placed pieces free");
    // --sheet W H [--sheets N], in the order given: each --sheets counts the
    // --sheet before it (before any, the instance's sheet).
    app.add_option_function<std::vector<double>>(
           "--sheet",
           [&](const std::vector<double>& size) {
               if (size.size() != 2) throw CLI::ValidationError("--sheet", "needs a width and a height");
               // Runs each time --sheet is read, not once after parsing, which keeps its order
               // against --sheets. TakeLast narrows the values to the newest pair.
               sheets.push_back(ZEL::NestOverrides::Sheet{size[0], size[1], std::nullopt});
           },
           "nest onto sheets of W x H instead of the strip or the instance's stock (or resize the instance's "
           "sheet); may be given several times, for sheets of several sizes (each costing its area)")
        ->expected(2)
        ->trigger_on_parse()
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.add_option_function<std::uint32_t>(
           "--sheets",
           [&](const std::uint32_t& n) {
               // For example, "--sheets 5 --sheet 100 50 --sheets 2 --sheet 80 40" sets sheetCount
               // to 5, gives the 100 x 50 sheet a count of 2 and leaves the 80 x 40 sheet without
               // one.
               if (sheets.empty()) sheetCount = n;
               else sheets.back().count = n;
           },
           "at most this many sheets of the --sheet before it (default: the instance's count, or as many as "
           "needed)")
        ->trigger_on_parse();
    app.add_option("--rows", rows, "cells across the strip or sheet height (default: from the pieces)")
        ->check(CLI::Range(ZEL::kNestMinRows, ZEL::kNestMaxRows));
    app.add_flag("--constructive", constructive, "the bottom-left construction only, no improvement search");
    app.add_flag("--quiet", quiet, "no progress lines on stderr");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // CallForHelp is itself a ParseError, so it has to be caught first; otherwise --help would
        // end as bad input.
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // CLI11 has exit codes of its own; returning kBadInput keeps to the statuses that --help
        // promises.
        std::cerr << "zel-nest: " << e.what() << " (see --help)\n";
        return kBadInput;
    }

    // By extension: .dxf and .svg are the nest for cutting, any other name
    // the solution JSON (one of them).
    std::vector<std::string> drawingOuts;
    for (const std::string& p : outPaths) {
        const std::string ext = std::filesystem::path(p).extension().string();
        if (ext == ".dxf" || ext == ".svg") {
            drawingOuts.push_back(p);
        } else if (outPath.empty()) {
            outPath = p;
        } else {
            std::cerr << "zel-nest: --out " << p << ": a second solution file (.dxf and .svg choose the drawings)\n";
            return kBadInput;
        }
    }
    const bool builtIn = inputs.empty();
    const std::string source = builtIn ? std::string("built-in jakobs1") : inputs.front();
    ZEL::NestProblem problem;
    std::optional<ZEL::ShopJob> job;
    try {
        // Two outputs with one path would also share one temporary name, as the process id is the
        // same, and the second exclusive open would fail. Checking here gives a message that names
        // the clash.
        if (!outPath.empty() && outPath == svgPath) throw BadInput{svgPath, "is also the --out file"};
        for (const std::string& p : drawingOuts)
            if (p == svgPath) throw BadInput{svgPath, "is also an --out file"};
        ZEL::NestOverrides overrides;
        overrides.spacing = spacing;
        overrides.sheetCount = sheetCount;
        overrides.margin = margin;
        if (noPartInPart) overrides.partInPart = false;
        overrides.sheets = sheets;
        std::string instanceText;
        try {
            // A BadInput from reading the file passes this inner try and reaches the outer
            // handler. ShopInputError texts already start with the file name, so they are printed
            // as they are.
            job = readShopInput(inputs, stripHeight, overrides, shopOptions, instanceText);
        } catch (const ZEL::ShopInputError& e) {
            std::cerr << e.what() << "\n";
            return kBadInput;
        }
        if (job) {
            // A copy, so the rest of main works alike for jobs and instances. A name filled in
            // below changes only this copy, not job->problem.
            problem = job->problem;
        } else {
            try {
                problem = ZEL::parseInstance(builtIn ? ZEL::defaultInstanceJson() : instanceText, overrides);
            } catch (const ZEL::NestInputError& e) {
                throw BadInput{source, e.what()};
            }
        }
        if (!job && !drawingOuts.empty())
            throw BadInput{drawingOuts.front(), "DXF and SVG output need drawings in (a job file or DXF files)"};
        // An unnamed instance read from "parts/a.json" is called "a".
        if (problem.name.empty()) problem.name = std::filesystem::path(source).stem().string();
        // Without --out the solution and the picture go to the current folder.
        if (outPath.empty()) {
            const std::string stem = fileStem(problem.name);
            outPath = stem + "-solution.json";
            // An explicit --svg is kept. When --out names a solution file and --svg is absent,
            // svgPath stays empty and no picture is written.
            if (svgPath.empty()) svgPath = stem + ".svg";
            // Possible only with an explicit --svg, such as --svg jakobs1-solution.json for an
            // instance named jakobs1.
            if (outPath == svgPath) throw BadInput{svgPath, "is also the solution file"};
        }
    } catch (const BadInput& e) {
        std::cerr << e.where << ": " << e.what << "\n";
        return kBadInput;
    }

    // The outputs must outlive the try block that opens them, and Output cannot be moved, so they
    // are built in place with emplace. The vector holds pointers for the same reason.
    std::optional<Output> out, svg;
    std::vector<std::unique_ptr<Output>> drawings;
    try {
        out.emplace(outPath);
        svg.emplace(svgPath);
        // One file per sheet for a name with %d: its outputs are opened
        // after the search, when the sheets are known.
        for (const std::string& p : drawingOuts) {
            // The probe lives for this one statement: it creates the temporary for sheet 1 and its
            // destructor removes it again.
            if (p.find("%d") == std::string::npos) drawings.push_back(std::make_unique<Output>(p));
            else Output probe(perSheet(p, 1));  // refused now, not after the search
        }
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
    // Progress goes to stderr, which keeps stdout to the summary and the list of files. The
    // callback captures the stock flag by value and so holds no reference to the problem.
    if (!quiet)
        options.progress = [stock = !problem.sheets.empty()](const ZEL::NestProgress& p) {
            char line[200];
            if (stock)
                std::snprintf(line, sizeof line,
                              "  %6.1f s  best %u pieces on %u sheet(s), cost %-10.6g utilisation %6.2f %% (found after "
                              "%llu moves)\n",
                              p.seconds, p.placed, p.sheets, p.cost, 100.0 * p.density,
                              static_cast<unsigned long long>(p.iterations));
            else
                std::snprintf(line, sizeof line, "  %6.1f s  best length %-10.6g density %6.2f %% (found after %llu moves)\n",
                              p.seconds, p.length, 100.0 * p.density, static_cast<unsigned long long>(p.iterations));
            std::cerr << line << std::flush;
        };

    ZEL::NestSolution solution;
    try {
        solution = ZEL::nest(problem, options);
    } catch (const ZEL::NestInputError& e) {
        std::cerr << source << ": " << e.what() << "\n";
        // Nothing has been committed yet, and leaving main removes the temporaries.
        return kBadInput;
    } catch (const std::exception& e) {
        std::cerr << "zel-nest: " << e.what() << "\n";
        return kFailed;
    }

    printSummary(problem, solution, threads, seed);
    if (job) std::cout << ZEL::shopSummary(*job) << "\n";

    int status = solution.unplaced.empty() ? 0 : kSomeUnplaced;
    // Without a job there is nothing to draw, and the && skips the call. A write failure outranks
    // unplaced pieces.
    if (job && writeDrawings(*job, solution, drawingOuts, drawings, sheetGap) != 0) status = kFailed;
    for (auto* file : {&out, &svg}) {
        // The picture may be unwanted; its Output then has no open file and commit() must not be
        // reached.
        if (!(*file)->wanted()) continue;
        const bool isSvg = file == &svg;
        const std::string text = isSvg ? ZEL::solutionSvg(problem, solution) : ZEL::solutionJson(problem, solution);
        // The text is complete before the file is touched, and a failure here still lets the other
        // file be written.
        if (!(*file)->commit(text)) {
            std::cerr << (*file)->path() << ": cannot be written: " << std::strerror(errno) << "\n";
            status = kFailed;
            continue;
        }
        std::cout << (isSvg ? "picture:  " : "solution: ") << absolute((*file)->path()) << "\n";
    }
    return status;
}
