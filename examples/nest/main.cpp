// nest: a host program that nests parts into a sheet with zel, prints the
// placements and writes a BMP picture of the final sheet.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <zel/zel.h>

#include "io.h"
#include "job.h"
#include "nester.h"
#include "stages.h"

namespace {

// Turns the command line into a Config, checks the input and the outputs, runs the nesting job and
// reports it. main takes the steps in a fixed order: parseArgs, then the cell size, the parts,
// clashes between files and the writability test, and only then run. Bad options travel as a
// UsageError, later problems as a string that is empty on success, and main turns either into an
// exit status. run builds the sheet and the parts, has a Nester place them, writes the picture and
// the optional layers file, and prints the table last.
constexpr int kExitOk = 0;
constexpr int kExitOutput = 1;
constexpr int kExitUsage = 2;
// Progress lines start once a job has run this long, so a quick job
// prints nothing but its table.
constexpr double kProgressAfterSeconds = 1.0;
// Also the upper limit for the spacing, the margin and the radius of a defect, through positive
// and notNegative.
constexpr double kMaxSheetSide = 1e6;
// Applied to the sum of all counts, because the reader limits only each line: six lines of 1000
// copies would pass there but not here.
constexpr long kMaxParts = 5000;
// Far beyond any parts file written by hand or exported from a drawing.
constexpr std::size_t kMaxPartsFileBytes = std::size_t{8} << 20;

// Printed with fputs, so a percent sign would need no doubling. The limits and defaults quoted
// here are plain text and must be changed together with the constants and initialisers they
// describe.
const char* const kHelp = R"(Usage: nest [options]
Nests parts into a rectangular sheet with the zel raster library, prints where
each part went and writes a BMP picture of the sheet (one colour per part).
Without options it runs an embedded job: a 1000 x 500 sheet with a round and a
rectangular hole and a small defect, and 29 parts (rectangles, L shapes, discs,
a ring and triangles). Parts are placed largest first; each takes the allowed
orientation whose first free position lies nearest the corner.

Options:
  --sheet W H          sheet size in model units (default 1000 500); the default
                       holes and defect keep their place relative to the sheet
  --resolution R       cell side length in model units, or fine, optimal or
                       coarse (1024, 512 or 256 cells along the longer sheet
                       side; default optimal)
  --corner C           where nesting starts: bottom-left (default), bottom-right,
                       top-left or top-right
  --direction D        columns (default: fill from the corner column by column)
                       or rows (row by row)
  --spacing D          least gap between two parts (default 4)
  --margin M           least gap between a part and the sheet's edge, its holes
                       and defects (default 10; clamped to a quarter of the
                       shorter sheet side)
  --no-holes           drop the default sheet's holes and defect
  --block X0 Y0 X1 Y1  a blocked rectangle (an obstacle); may be repeated
  --defect X Y R       a blocked disc (a defect in the material); may be repeated
  --no-part-in-part    keep parts out of the holes of other parts (by default a
                       small part may go into the hole of a ring)
  --parts FILE         read the parts from FILE (at most 8 MiB) instead of the
                       embedded list
  --out FILE           the BMP picture of the final sheet (default nest.bmp)
  --layers FILE        also write the final sheet as text, one hexadecimal cell
                       value per cell (bit n = layer n), for checking
  --quiet              no progress lines on standard error (they appear once a
                       job has run for a second, one line per part)
  --help               show this text

Parts file: one part per line; '#' starts a comment, blank lines are ignored.
  NAME COUNT ORIENTATIONS SHAPE NUMBERS...
  NAME          up to 32 letters, digits, '-', '_' or '.'
  COUNT         number of copies, 1 to 1000
  ORIENTATIONS  none, half (0 and 180 degrees), quarter (90 degree steps) or
                eighth (45 degree steps), optionally followed by +mirror
  SHAPE         rect W H | circle R | ring R r | poly X1 Y1 X2 Y2 X3 Y3 ...
                (a polygon is filled by the even-odd rule)
  Example:      bracket 3 quarter+mirror poly 0 0 160 0 160 50 50 50 50 120 0 120
A malformed file is reported as FILE:LINE: what is wrong, and nothing is written.

Output: the placements (x and y are the model position of the lower-left cell
of the part's box; orientations are degrees counter-clockwise, M = mirrored
first), the utilisation of the free sheet, the parts not placed, the time taken
and the path of the picture. The output files are checked before the job runs;
an existing one keeps its contents until the job is done.
Exit status: 0 done (also when some parts did not fit), 1 an output file cannot
be written, 2 bad options or a bad parts file.
)";

// What the command line asked for. An empty partsFile means the embedded list and an empty
// layersFile means no layers file, which is why Args::file refuses an empty name. The blocked
// regions wait here until parseArgs knows whether the default holes go in front of them.
struct Config {
    nest::JobOptions job;
    bool holes = true, quiet = false;
    std::vector<nest::Blocked> blocked;  // given with --block and --defect
    std::string partsFile, outFile = "nest.bmp", layersFile;
};

// Thrown by Args and the option checks below and caught in main, which adds the hint about --help
// and exits with kExitUsage.
struct UsageError {
    std::string message;
};

// end != s refuses an empty string, the terminator test refuses trailing text as in 12abc, and
// isfinite refuses inf and nan. v is overwritten even when the result is false, so use it only
// after true.
bool toNumber(const char* s, double& v) {
    char* end = nullptr;
    v = std::strtod(s, &end);
    return end != s && *end == '\0' && std::isfinite(v);
}

// A cursor over the command line. It starts at 1 to pass over the program name, and each
// successful read moves it on, so the order of calls in parseArgs is the order in which the user
// must type the words.
class Args {
public:
    Args(int argc, char** argv) : m_argc(argc), m_argv(argv) {}
    bool more() const { return m_i < m_argc; }
    // Call only while more() is true; unlike value and number it does not test for the end.
    std::string next() { return m_argv[m_i++]; }
    std::string value(const std::string& option) {
        if (m_i >= m_argc) throw UsageError{option + " needs a value"};
        return m_argv[m_i++];
    }
    // A file name: an empty one is refused rather than taken as "none".
    std::string file(const std::string& option) {
        std::string v = value(option);
        if (v.empty()) throw UsageError{option + " needs a file name, not an empty string"};
        return v;
    }
    double number(const std::string& option) {
        if (m_i >= m_argc) throw UsageError{option + " needs a number"};
        double v = 0;
        // The cursor still points at the bad word here, so the message can quote it. A leading
        // minus is part of the number, so --block takes negative coordinates.
        if (!toNumber(m_argv[m_i], v)) throw UsageError{option + ": '" + m_argv[m_i] + "' is not a number"};
        ++m_i;
        return v;
    }

private:
    int m_argc;
    char** m_argv;
    int m_i = 1;
};

double positive(double v, const std::string& option) {
    // Written as a negation so that a NaN would be refused too. The option text is only a label
    // for the message, so callers may pass a clearer one such as "sheet width".
    if (!(v > 0) || v > kMaxSheetSide) throw UsageError{option + " must be positive and at most 1e6"};
    return v;
}

double notNegative(double v, const std::string& option) {
    if (v < 0 || v > kMaxSheetSide) throw UsageError{option + " must be from 0 to 1e6"};
    return v;
}

// Returns false when --help was asked for.
bool parseArgs(int argc, char** argv, Config& cfg) {
    nest::JobOptions& job = cfg.job;
    Args a(argc, argv);
    while (a.more()) {
        const std::string opt = a.next();
        // Takes effect at once: later words are not read, but a mistake in front of it has already
        // thrown.
        if (opt == "--help" || opt == "-h") {
            return false;
        } else if (opt == "--sheet") {
            job.sheet.width = positive(a.number(opt), "sheet width");
            job.sheet.height = positive(a.number(opt), "sheet height");
        } else if (opt == "--resolution") {
            const std::string v = a.value(opt);
            double r = 0;
            // A named size also sets cell back to 0, which clears a number left by an earlier
            // --resolution.
            if (v == "fine") job.cellSize = ZEL::CellSize::Fine, job.cell = 0;
            else if (v == "optimal") job.cellSize = ZEL::CellSize::Optimal, job.cell = 0;
            else if (v == "coarse") job.cellSize = ZEL::CellSize::Coarse, job.cell = 0;
            else if (toNumber(v.c_str(), r) && r > 0) job.cell = r;
            else throw UsageError{"--resolution: '" + v + "' is neither a positive number nor fine, optimal or coarse"};
        } else if (opt == "--corner") {
            const std::string v = a.value(opt);
            // The first row is the bottom of the sheet, so the last row gives the top corners;
            // cornerName maps the other way and must keep the same pairs.
            if (v == "bottom-left") job.corner = ZEL::NestCorner::FirstRowFirstColumn;
            else if (v == "bottom-right") job.corner = ZEL::NestCorner::FirstRowLastColumn;
            else if (v == "top-left") job.corner = ZEL::NestCorner::LastRowFirstColumn;
            else if (v == "top-right") job.corner = ZEL::NestCorner::LastRowLastColumn;
            else throw UsageError{"--corner: '" + v + "' is not bottom-left, bottom-right, top-left or top-right"};
        } else if (opt == "--direction") {
            const std::string v = a.value(opt);
            if (v == "columns") job.direction = ZEL::NestDirection::ColumnByColumn;
            else if (v == "rows") job.direction = ZEL::NestDirection::RowByRow;
            else throw UsageError{"--direction: '" + v + "' is not columns or rows"};
        } else if (opt == "--spacing") {
            job.spacing = notNegative(a.number(opt), opt);
        } else if (opt == "--margin") {
            job.margin = notNegative(a.number(opt), opt);
        } else if (opt == "--no-holes") {
            cfg.holes = false;
        } else if (opt == "--block") {
            nest::Blocked b;
            // Separate statements fix the reading order X0 Y0 X1 Y1; as arguments of one function
            // call the order of evaluation would be open.
            b.x0 = a.number(opt);
            b.y0 = a.number(opt);
            b.x1 = a.number(opt);
            b.y1 = a.number(opt);
            cfg.blocked.push_back(b);
        } else if (opt == "--defect") {
            nest::Blocked b;
            b.round = true;
            b.cx = a.number(opt);
            b.cy = a.number(opt);
            b.r = positive(a.number(opt), "--defect radius");
            cfg.blocked.push_back(b);
        } else if (opt == "--no-part-in-part") {
            job.partInPart = false;
        } else if (opt == "--parts") {
            cfg.partsFile = a.file(opt);
        } else if (opt == "--out") {
            cfg.outFile = a.file(opt);
        } else if (opt == "--layers") {
            cfg.layersFile = a.file(opt);
        } else if (opt == "--quiet") {
            cfg.quiet = true;
        } else {
            throw UsageError{"unknown option '" + opt + "'"};
        }
    }
    // The default holes follow the sheet size, wherever --sheet came.
    if (cfg.holes) job.sheet.blocked = nest::defaultHoles(job.sheet.width, job.sheet.height);
    // Added after the defaults rather than in place of them, so --no-holes drops only the built-in
    // regions and keeps those from --block and --defect.
    job.sheet.blocked.insert(job.sheet.blocked.end(), cfg.blocked.begin(), cfg.blocked.end());
    return true;
}

// Every message goes out through here: whatever part of it came from the
// command line or a file is shown with its unprintable bytes escaped.
void complain(const std::string& message) { std::cerr << "nest: " << nest::printable(message) << '\n'; }

int fail(int status, const std::string& message) {
    complain(message);
    return status;
}

const char* cornerName(ZEL::NestCorner c) {
    switch (c) {
        case ZEL::NestCorner::FirstRowFirstColumn: return "bottom-left";
        case ZEL::NestCorner::FirstRowLastColumn: return "bottom-right";
        case ZEL::NestCorner::LastRowFirstColumn: return "top-left";
        case ZEL::NestCorner::LastRowLastColumn: return "top-right";
    }
    return "?";
}

// The parts: the embedded list, or the parts file read under its size cap.
// Returns an empty string or what is wrong.
std::string loadParts(const Config& cfg, std::vector<nest::PartDesign>& designs) {
    // readParts replaces the whole list on success, so the defaults never mix with parts from a
    // file.
    std::vector<nest::PartDesign> loaded = nest::defaultParts();
    if (!cfg.partsFile.empty()) {
        std::string text;
        const std::string unread = nest::readFileCapped(cfg.partsFile, kMaxPartsFileBytes, text);
        if (!unread.empty()) return "--parts: " + unread;
        std::istringstream in(text);
        std::string error;
        if (!nest::readParts(in, cfg.partsFile, loaded, error)) return error;
    }
    long total = 0;
    for (const nest::PartDesign& p : loaded) total += p.count;
    if (total > kMaxParts)
        return cfg.partsFile + ": " + std::to_string(total) + " parts in all; at most " + std::to_string(kMaxParts) +
               " are allowed";
    designs = std::move(loaded);
    return {};
}

// Two outputs on one file, or an output on the parts file, would lose one
// of them. Returns an empty string or what is wrong.
std::string outputClash(const Config& cfg) {
    if (!cfg.layersFile.empty() && nest::sameFile(cfg.outFile, cfg.layersFile))
        return "--out and --layers name the same file " + cfg.outFile;
    for (const std::string* output : {&cfg.outFile, &cfg.layersFile})
        if (!output->empty() && !cfg.partsFile.empty() && nest::sameFile(*output, cfg.partsFile))
            return "the output " + *output + " would overwrite the parts file";
    return {};
}

// checkWritable may briefly create a file, so main calls this only after outputClash has found no
// shared names. The layers file is looked at only when one was asked for.
std::string unwritableOutput(const Config& cfg) {
    const std::string picture = nest::checkWritable(cfg.outFile);
    if (!picture.empty()) return "--out: " + picture;
    const std::string layers = cfg.layersFile.empty() ? std::string() : nest::checkWritable(cfg.layersFile);
    return layers.empty() ? layers : "--layers: " + layers;
}

// The first column numbers the placed parts only, so it runs without gaps, while parts that did
// not fit are gathered in missing and named after the table.
void printReport(const Config& cfg, double cell, double margin, const nest::Nester& nester,
                 const std::vector<nest::Result>& results, double seconds) {
    const nest::JobOptions& job = cfg.job;
    const ZEL::Cellmap& layers = nester.layers();
    std::printf("nest: %zu parts on a %g x %g sheet, cell %.4g (%u x %u cells), margin %g, spacing %g, from the %s "
                "corner by %s%s\n",
                results.size(), job.sheet.width, job.sheet.height, cell, layers.cols(), layers.rows(), margin,
                job.spacing, cornerName(job.corner), job.direction == ZEL::NestDirection::RowByRow ? "rows" : "columns",
                job.partInPart ? "" : ", no part in part");
    // The field widths must match those of the row format in the loop, or the headings drift away
    // from their columns.
    std::printf("\n  %3s  %-14s %-6s %10s %10s %6s\n", "#", "part", "orient", "x", "y", "layer");
    std::size_t placed = 0;
    std::uint64_t placedCells = 0;
    std::string missing;
    for (const nest::Result& r : results) {
        if (!r.placed) {
            missing += (missing.empty() ? "" : ", ") + r.instance->name;
            continue;
        }
        ++placed;
        placedCells += r.cells;
        std::printf("  %3zu  %-14s %-6s %10.1f %10.1f %6u\n", placed, r.instance->name.c_str(), r.orientation.c_str(),
                    r.x, r.y, r.at.bit);
    }
    // A count of 0 gives 0.0 % below instead of a division by zero; 300000 placed cells of 400000
    // usable ones give 75.0 %.
    const std::uint64_t usable = nester.usableCells();
    std::printf("\nplaced %zu of %zu parts; not placed: %s\n", placed, results.size(),
                missing.empty() ? "none" : missing.c_str());
    std::printf("utilisation: %.1f %% of the free sheet (%llu of %llu free cells)\n",
                usable ? 100.0 * static_cast<double>(placedCells) / static_cast<double>(usable) : 0.0,
                static_cast<unsigned long long>(placedCells), static_cast<unsigned long long>(usable));
    std::printf("time: %.2f s\n", seconds);
    // With an error_code, absolute reports a failure instead of throwing it, and the name is then
    // shown as it was given.
    std::error_code ec;
    const std::filesystem::path shown = std::filesystem::absolute(cfg.outFile, ec);
    std::printf("image: %s\n", nest::printable(ec ? cfg.outFile : shown.string()).c_str());
    if (!cfg.layersFile.empty()) std::printf("layers: %s\n", nest::printable(cfg.layersFile).c_str());
}

// The job itself, once every input is read and every output checked.
int run(const Config& cfg, const std::vector<nest::PartDesign>& designs, double cell) {
    // The clock covers building the sheet, preparing the parts and placing them; writing the files
    // is left out because seconds is taken before it.
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Only a reduced margin calls for the note, which appears even with --quiet. The steps below
    // use this value, while cfg.job.margin keeps what was asked for.
    const double margin = nest::usableMargin(cfg.job);
    if (margin < cfg.job.margin) {
        std::ostringstream note;
        note << "margin " << cfg.job.margin << " clamped to " << margin;
        complain(note.str());
    }
    const ZEL::Resolution res(cell, ZEL::MapStrategy::Round, ZEL::BBoxStrategy::Default);
    ZEL::Cellmap sheet = nest::buildSheet(cfg.job.sheet, res, margin);
    const nest::PartSet parts = nest::prepareParts(designs, cfg.job, cell);
    // sheet is handed over here and must not be used afterwards; later steps read the grid through
    // nester.layers().
    nest::Nester nester(std::move(sheet), cfg.job.corner, cfg.job.direction, parts.instances.size());

    // i counts from 0, hence the i + 1 in the line. What the lambda captures by reference lives
    // until run returns, so it must not be kept any longer than that.
    const auto progress = [&](std::size_t i, const nest::Result& r) {
        if (cfg.quiet || elapsed() < kProgressAfterSeconds) return;
        std::fprintf(stderr, "nest: [%2zu/%zu] %-12s ", i + 1, parts.instances.size(), r.instance->name.c_str());
        if (r.placed) std::fprintf(stderr, "placed at (%.1f, %.1f), orientation %s\n", r.x, r.y, r.orientation.c_str());
        else std::fprintf(stderr, "does not fit\n");
    };
    const std::vector<nest::Result> results = nest::placeParts(nester, parts, progress);
    const double seconds = elapsed();

    // The first failed write ends the run before the report, so the table is printed only when
    // every requested file was written. If only the layers fail, the finished picture stays on
    // disk.
    if (!ZEL::dumpCellmapBMP(nester.layers(), cfg.outFile))
        return fail(kExitOutput, "cannot write the picture to " + cfg.outFile);
    if (!cfg.layersFile.empty() && !nest::writeLayers(cfg.layersFile, nester.layers(), parts.gapCells, results))
        return fail(kExitOutput, "cannot write the layers to " + cfg.layersFile);
    printReport(cfg, cell, margin, nester, results, seconds);
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    Config cfg;
    try {
        if (!parseArgs(argc, argv, cfg)) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
    } catch (const UsageError& e) {
        complain(e.message);
        std::cerr << "Try 'nest --help'.\n";
        return kExitUsage;
    }

    // Everything the job needs is read and checked before it runs, so that a
    // long job's result is never lost to a bad option, and nothing is
    // written until it is done.
    double cell = 0;
    std::vector<nest::PartDesign> designs;
    // From here the first failing step wins: each one is skipped once error is set, so outputClash
    // runs only when the cell size and the parts are in order.
    std::string error = nest::chooseCell(cfg.job, cell);
    if (error.empty()) error = loadParts(cfg, designs);
    if (error.empty()) error = outputClash(cfg);
    if (!error.empty()) return fail(kExitUsage, error);
    // Kept apart from the checks above because it ends with kExitOutput rather than kExitUsage,
    // and placed last because it touches the disk.
    error = unwritableOutput(cfg);
    if (!error.empty()) return fail(kExitOutput, error);
    // The sheet and the parts are built inside run, so running out of memory there becomes a
    // message and an exit status; other exceptions are not caught here.
    try {
        return run(cfg, designs, cell);
    } catch (const std::bad_alloc&) {
        return fail(kExitOutput, "out of memory");
    }
}
