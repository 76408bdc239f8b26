// nest: a host program that nests parts into a sheet with zel, prints the
// placements and writes a BMP picture of the final sheet.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <zel/zel.h>

#include "job.h"
#include "nester.h"
#include "sampling.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitOutput = 1;
constexpr int kExitUsage = 2;
// Twice the library's fine grid: it bounds the sheet's memory and the time
// of a fit search per orientation.
constexpr double kMaxCellsPerSide = 2048;
// Progress lines start once a job has run this long, so a quick job
// prints nothing but its table.
constexpr double kProgressAfterSeconds = 1.0;
constexpr double kMinCellsPerSide = 8;
constexpr double kMaxSheetSide = 1e6;
constexpr long kMaxParts = 5000;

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
  --parts FILE         read the parts from FILE instead of the embedded list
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
and the path of the picture.
Exit status: 0 done (also when some parts did not fit), 1 an output file could
not be written, 2 bad options or a bad parts file.
)";

struct Config {
    double width = 1000.0, height = 500.0;
    double resolution = 0.0;  // 0: derived from cellSize
    ZEL::CellSize cellSize = ZEL::CellSize::Optimal;
    ZEL::NestCorner corner = ZEL::NestCorner::FirstRowFirstColumn;
    ZEL::NestDirection direction = ZEL::NestDirection::ColumnByColumn;
    double spacing = 4.0, margin = 10.0;
    bool holes = true, partInPart = true, quiet = false;
    std::vector<nest::Blocked> blocked;
    std::string partsFile, outFile = "nest.bmp", layersFile;
};

struct UsageError {
    std::string message;
};

bool toNumber(const char* s, double& v) {
    char* end = nullptr;
    v = std::strtod(s, &end);
    return end != s && *end == '\0' && std::isfinite(v);
}

class Args {
public:
    Args(int argc, char** argv) : m_argc(argc), m_argv(argv) {}
    bool more() const { return m_i < m_argc; }
    std::string next() { return m_argv[m_i++]; }
    std::string value(const std::string& option) {
        if (m_i >= m_argc) throw UsageError{option + " needs a value"};
        return m_argv[m_i++];
    }
    double number(const std::string& option) {
        if (m_i >= m_argc) throw UsageError{option + " needs a number"};
        double v = 0;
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
    if (!(v > 0) || v > kMaxSheetSide) throw UsageError{option + " must be positive and at most 1e6"};
    return v;
}

double notNegative(double v, const std::string& option) {
    if (v < 0 || v > kMaxSheetSide) throw UsageError{option + " must be from 0 to 1e6"};
    return v;
}

// Returns false when --help was asked for.
bool parseArgs(int argc, char** argv, Config& cfg) {
    Args a(argc, argv);
    while (a.more()) {
        const std::string opt = a.next();
        if (opt == "--help" || opt == "-h") {
            return false;
        } else if (opt == "--sheet") {
            cfg.width = positive(a.number(opt), "sheet width");
            cfg.height = positive(a.number(opt), "sheet height");
        } else if (opt == "--resolution") {
            const std::string v = a.value(opt);
            double r = 0;
            if (v == "fine") cfg.cellSize = ZEL::CellSize::Fine, cfg.resolution = 0;
            else if (v == "optimal") cfg.cellSize = ZEL::CellSize::Optimal, cfg.resolution = 0;
            else if (v == "coarse") cfg.cellSize = ZEL::CellSize::Coarse, cfg.resolution = 0;
            else if (toNumber(v.c_str(), r) && r > 0) cfg.resolution = r;
            else throw UsageError{"--resolution: '" + v + "' is neither a positive number nor fine, optimal or coarse"};
        } else if (opt == "--corner") {
            const std::string v = a.value(opt);
            if (v == "bottom-left") cfg.corner = ZEL::NestCorner::FirstRowFirstColumn;
            else if (v == "bottom-right") cfg.corner = ZEL::NestCorner::FirstRowLastColumn;
            else if (v == "top-left") cfg.corner = ZEL::NestCorner::LastRowFirstColumn;
            else if (v == "top-right") cfg.corner = ZEL::NestCorner::LastRowLastColumn;
            else throw UsageError{"--corner: '" + v + "' is not bottom-left, bottom-right, top-left or top-right"};
        } else if (opt == "--direction") {
            const std::string v = a.value(opt);
            if (v == "columns") cfg.direction = ZEL::NestDirection::ColumnByColumn;
            else if (v == "rows") cfg.direction = ZEL::NestDirection::RowByRow;
            else throw UsageError{"--direction: '" + v + "' is not columns or rows"};
        } else if (opt == "--spacing") {
            cfg.spacing = notNegative(a.number(opt), opt);
        } else if (opt == "--margin") {
            cfg.margin = notNegative(a.number(opt), opt);
        } else if (opt == "--no-holes") {
            cfg.holes = false;
        } else if (opt == "--block") {
            nest::Blocked b;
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
            cfg.partInPart = false;
        } else if (opt == "--parts") {
            cfg.partsFile = a.value(opt);
        } else if (opt == "--out") {
            cfg.outFile = a.value(opt);
        } else if (opt == "--layers") {
            cfg.layersFile = a.value(opt);
        } else if (opt == "--quiet") {
            cfg.quiet = true;
        } else {
            throw UsageError{"unknown option '" + opt + "'"};
        }
    }
    return true;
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

struct Instance {
    std::size_t kind;
    std::string name;
    std::uint32_t cells;  // of the unturned part, for the largest-first order
};

struct Result {
    const Instance* instance;
    bool placed = false;
    std::string orientation;
    double x = 0, y = 0;
    unsigned bit = 0;
    nest::Placement at;
    std::uint32_t rows = 0, cols = 0, cells = 0;
};

// The final sheet as text: a header, one line per placement, then the grid
// row by row from row 0, one hexadecimal value per cell.
bool writeLayers(const std::string& path, const ZEL::Cellmap& sheet, std::uint32_t gapCells,
                 const std::vector<Result>& results) {
    std::ofstream out(path);
    if (!out) return false;
    out << "# nest layers: bit 63 holes and defects, bit 62 margin, bits 0-61 parts\n";
    out << "sheet " << sheet.rows() << ' ' << sheet.cols() << '\n';
    out << "gap " << gapCells << '\n';
    for (const Result& r : results) {
        if (!r.placed) continue;
        out << "part " << r.instance->name << ' ' << r.bit << ' ' << r.at.row << ' ' << r.at.col << ' ' << r.rows
            << ' ' << r.cols << ' ' << r.cells << '\n';
    }
    out << "grid\n";
    char buf[24];
    for (std::uint32_t i = 0; i < sheet.rows(); ++i) {
        for (std::uint32_t j = 0; j < sheet.cols(); ++j) {
            std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(sheet.getCell(i, j).val()));
            out << (j ? " " : "") << buf;
        }
        out << '\n';
    }
    return static_cast<bool>(out.flush());
}

int run(const Config& cfg, const std::vector<nest::PartDesign>& designs) {
    const auto start = std::chrono::steady_clock::now();

    // ---- resolution and sheet --------------------------------------------
    double cell = cfg.resolution;
    if (cell == 0) cell = ZEL::ResolutionUtil::calculateResolution(ZEL::Area{{{0.0, 0.0}, {cfg.width, cfg.height}}},
                                                                    cfg.cellSize);
    const double longSide = std::max(cfg.width, cfg.height), shortSide = std::min(cfg.width, cfg.height);
    if (longSide / cell + 1 > kMaxCellsPerSide) {
        std::cerr << "nest: a cell of " << cell << " gives more than " << kMaxCellsPerSide
                  << " cells along the sheet; choose a coarser --resolution\n";
        return kExitUsage;
    }
    if (shortSide / cell + 1 < kMinCellsPerSide) {
        std::cerr << "nest: a cell of " << cell << " gives fewer than " << kMinCellsPerSide
                  << " cells across the sheet; choose a finer --resolution\n";
        return kExitUsage;
    }
    double margin = cfg.margin;
    if (margin > shortSide / 4) {
        margin = shortSide / 4;
        std::cerr << "nest: margin " << cfg.margin << " clamped to " << margin << '\n';
    }
    const ZEL::Resolution res(cell, ZEL::MapStrategy::Round, ZEL::BBoxStrategy::Default);
    nest::SheetLayout sheetLayout;
    sheetLayout.width = cfg.width;
    sheetLayout.height = cfg.height;
    if (cfg.holes) sheetLayout.blocked = nest::defaultHoles(cfg.width, cfg.height);
    sheetLayout.blocked.insert(sheetLayout.blocked.end(), cfg.blocked.begin(), cfg.blocked.end());
    ZEL::Cellmap sheet = nest::buildSheet(sheetLayout, res, margin);

    // ---- parts: rasterise each kind once, with all its orientations --------
    // The gap in whole cells, rounded up so that parts are never closer
    // than the spacing asks.
    // Any spacing beyond the sheet's diagonal leaves room for one part only,
    // as the diagonal itself does; clamping it keeps the halos bounded
    // without changing the layout.
    const double spacing = std::min(cfg.spacing, std::hypot(cfg.width, cfg.height) + cell);
    const auto gapCells = static_cast<std::uint32_t>(std::ceil(spacing / cell - 1e-9));
    std::vector<std::vector<nest::Orientation>> orientations;
    std::vector<Instance> instances;
    for (std::size_t k = 0; k < designs.size(); ++k) {
        const nest::PartDesign& p = designs[k];
        // A part that cannot fit the sheet is never rasterised: it gets no
        // orientation, so it is reported as not placed, and comes last.
        std::uint32_t cells = 0;
        orientations.emplace_back();
        if (nest::mayFit(p, cfg.width, cfg.height)) {
            ZEL::AliveCellList points;
            nest::sampleShape(p.shape, cell / 2, 1, points);
            const ZEL::Cellmap base(res, points, false);
            orientations.back() = nest::makeOrientations(base, p.turns, p.mirror, spacing, gapCells, !cfg.partInPart);
            cells = static_cast<std::uint32_t>(base.numNonEmptyCells(ZEL::Cell::one()));
        }
        for (int i = 1; i <= p.count; ++i)
            instances.push_back({k, p.count > 1 ? p.name + "#" + std::to_string(i) : p.name, cells});
    }
    std::stable_sort(instances.begin(), instances.end(),
                     [](const Instance& a, const Instance& b) { return a.cells > b.cells; });

    // ---- nesting ---------------------------------------------------------
    nest::Nester nester(std::move(sheet), cfg.corner, cfg.direction, instances.size());
    std::vector<Result> results;
    std::uint64_t placedCells = 0;
    for (std::size_t i = 0; i < instances.size(); ++i) {
        Result r;
        r.instance = &instances[i];
        const auto& os = orientations[instances[i].kind];
        if (nester.find(os, r.at)) {
            const nest::Orientation& o = os[r.at.orientation];
            r.placed = true;
            r.bit = nester.commit(o, r.at);
            r.orientation = o.label;
            const ZEL::Point2 p = nester.layers().cellLoc(r.at.row, r.at.col);
            r.x = p.first;
            r.y = p.second;
            r.rows = o.part->rows();
            r.cols = o.part->cols();
            r.cells = o.cells;
            placedCells += o.cells;
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!cfg.quiet && elapsed >= kProgressAfterSeconds) {
            std::fprintf(stderr, "nest: [%2zu/%zu] %-12s ", i + 1, instances.size(), instances[i].name.c_str());
            if (r.placed) std::fprintf(stderr, "placed at (%.1f, %.1f), orientation %s\n", r.x, r.y, r.orientation.c_str());
            else std::fprintf(stderr, "does not fit\n");
        }
        results.push_back(std::move(r));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // ---- outputs -----------------------------------------------------------
    const ZEL::Cellmap& layers = nester.layers();
    // The picture writer reports success even when it cannot open its file,
    // so the file is opened (and emptied) here first and its size checked
    // afterwards: the headers alone are 54 bytes.
    {
        std::ofstream probe(cfg.outFile, std::ios::binary);
        if (!probe) {
            std::cerr << "nest: cannot write the picture to " << cfg.outFile << '\n';
            return kExitOutput;
        }
    }
    ZEL::dumpCellmapBMP(layers, cfg.outFile);
    std::error_code sizeError;
    if (std::filesystem::file_size(cfg.outFile, sizeError) <= 54 || sizeError) {
        std::cerr << "nest: cannot write the picture to " << cfg.outFile << '\n';
        return kExitOutput;
    }
    if (!cfg.layersFile.empty() && !writeLayers(cfg.layersFile, layers, gapCells, results)) {
        std::cerr << "nest: cannot write the layers to " << cfg.layersFile << '\n';
        return kExitOutput;
    }

    std::printf("nest: %zu parts on a %g x %g sheet, cell %.4g (%u x %u cells), margin %g, spacing %g, from the %s "
                "corner by %s%s\n",
                instances.size(), cfg.width, cfg.height, cell, layers.cols(), layers.rows(), margin, cfg.spacing,
                cornerName(cfg.corner), cfg.direction == ZEL::NestDirection::RowByRow ? "rows" : "columns",
                cfg.partInPart ? "" : ", no part in part");
    std::printf("\n  %3s  %-14s %-6s %10s %10s %6s\n", "#", "part", "orient", "x", "y", "layer");
    std::size_t placed = 0, n = 0;
    std::string missing;
    for (const Result& r : results) {
        if (!r.placed) {
            missing += (missing.empty() ? "" : ", ") + r.instance->name;
            continue;
        }
        ++placed;
        std::printf("  %3zu  %-14s %-6s %10.1f %10.1f %6u\n", ++n, r.instance->name.c_str(), r.orientation.c_str(),
                    r.x, r.y, r.bit);
    }
    std::printf("\nplaced %zu of %zu parts; not placed: %s\n", placed, results.size(),
                missing.empty() ? "none" : missing.c_str());
    std::printf("utilisation: %.1f %% of the free sheet (%llu of %llu free cells)\n",
                nester.usableCells() ? 100.0 * static_cast<double>(placedCells) / static_cast<double>(nester.usableCells()) : 0.0,
                static_cast<unsigned long long>(placedCells), static_cast<unsigned long long>(nester.usableCells()));
    std::printf("time: %.2f s\n", seconds);
    std::error_code ec;
    const std::filesystem::path shown = std::filesystem::absolute(cfg.outFile, ec);
    std::printf("image: %s\n", ec ? cfg.outFile.c_str() : shown.string().c_str());
    if (!cfg.layersFile.empty()) std::printf("layers: %s\n", cfg.layersFile.c_str());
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
        std::cerr << "nest: " << e.message << "\nTry 'nest --help'.\n";
        return kExitUsage;
    }

    // Everything the job needs is read and checked before anything is written.
    std::vector<nest::PartDesign> designs = nest::defaultParts();
    if (!cfg.partsFile.empty()) {
        std::ifstream in(cfg.partsFile);
        if (!in) {
            std::cerr << "nest: cannot open the parts file " << cfg.partsFile << '\n';
            return kExitUsage;
        }
        std::string error;
        if (!nest::readParts(in, cfg.partsFile, designs, error)) {
            std::cerr << "nest: " << error << '\n';
            return kExitUsage;
        }
    }
    long total = 0;
    for (const nest::PartDesign& p : designs) total += p.count;
    if (total > kMaxParts) {
        std::cerr << "nest: " << cfg.partsFile << ": " << total << " parts in all; at most " << kMaxParts
                  << " are allowed\n";
        return kExitUsage;
    }
    try {
        return run(cfg, designs);
    } catch (const std::bad_alloc&) {
        std::cerr << "nest: out of memory\n";
        return kExitOutput;
    }
}
