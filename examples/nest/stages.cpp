// The stages of a nesting job.
#include "stages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>

#include <zel/AliveCell.h>
#include <zel/Cell.h>
#include <zel/Resolution.h>
#include <zel/ResolutionUtil.h>

#include "sampling.h"

namespace nest {

namespace {

// The text is cut to fit the 160-byte buffer rather than overrunning it, so new wording has to
// stay short enough to keep the advice at its end.
std::string cellsMessage(double cell, const char* comparison, double limit, const char* where, const char* advice) {
    char text[160];
    std::snprintf(text, sizeof text, "a cell of %g gives %s %g cells %s the sheet; choose a %s --resolution", cell,
                  comparison, limit, where, advice);
    return text;
}

}  // namespace

// The out-parameter is written only on success; after a non-empty return the caller's cell still
// has its former value.
std::string chooseCell(const JobOptions& options, double& cell) {
    const double width = options.sheet.width, height = options.sheet.height;
    double chosen = options.cell;
    // Exactly 0 asks for the automatic choice; the result then passes the same two limits as a
    // cell given by the user.
    if (chosen == 0)
        chosen = ZEL::ResolutionUtil::calculateResolution(ZEL::Area{{{0.0, 0.0}, {width, height}}}, options.cellSize);
    // The + 1 counts lattice lines rather than intervals: a side of 2047 with a cell of 1 gives
    // 2048 and passes, while 2048 gives 2049 and is refused.
    if (std::max(width, height) / chosen + 1 > kMaxCellsPerSide)
        return cellsMessage(chosen, "more than", kMaxCellsPerSide, "along", "coarser");
    if (std::min(width, height) / chosen + 1 < kMinCellsPerSide)
        return cellsMessage(chosen, "fewer than", kMinCellsPerSide, "across", "finer");
    cell = chosen;
    return {};
}

// On a 100 x 60 sheet a margin of 20 becomes 15, so at least half of the shorter side stays free
// between the two margins.
double usableMargin(const JobOptions& options) {
    return std::min(options.margin, std::min(options.sheet.width, options.sheet.height) / 4);
}

PartSet prepareParts(const std::vector<PartDesign>& designs, const JobOptions& options, double cell) {
    const double width = options.sheet.width, height = options.sheet.height;
    const ZEL::Resolution res(cell, ZEL::MapStrategy::Round, ZEL::BBoxStrategy::Default);
    // Any spacing beyond the sheet's diagonal leaves room for one part only,
    // as the diagonal itself does; clamping it keeps the halos bounded
    // without changing the layout. The gap in whole cells is rounded up so
    // that parts are never closer than the spacing asks.
    const double spacing = std::min(options.spacing, std::hypot(width, height) + cell);
    PartSet parts;
    // The small subtraction absorbs division noise: 40.0000000001 gives 40 cells instead of 41,
    // while a true fraction such as 4.2 still gives 5.
    parts.gapCells = static_cast<std::uint32_t>(std::ceil(spacing / cell - 1e-9));
    for (std::size_t k = 0; k < designs.size(); ++k) {
        const PartDesign& design = designs[k];
        std::uint32_t cells = 0;
        // Added even for a design that cannot fit, so that index k, stored as the instance's kind,
        // keeps pointing at the right entry.
        parts.orientations.emplace_back();
        if (mayFit(design, width, height)) {
            ZEL::AliveCellList points;
            sampleShape(design.shape, cell / 2, 1, points);
            const ZEL::Cellmap base(res, points, false);
            parts.orientations.back() = makeOrientations(base, design.turns, design.mirror, spacing, parts.gapCells,
                                                         !options.partInPart);
            cells = static_cast<std::uint32_t>(base.numNonEmptyCells(ZEL::Cell::one()));
        }
        // A count of 3 for "arm" gives arm#1 to arm#3, a count of 1 plain "arm", and a count of 0
        // no instance at all. Designs that were not rasterised carry 0 cells, which the sort below
        // moves to the end.
        for (int i = 1; i <= design.count; ++i)
            parts.instances.push_back({k, design.count > 1 ? design.name + "#" + std::to_string(i) : design.name, cells});
    }
    std::stable_sort(parts.instances.begin(), parts.instances.end(),
                     [](const Instance& a, const Instance& b) { return a.cells > b.cells; });
    return parts;
}

// Each result points into parts.instances, so the PartSet must outlive the results and its
// instances must not be resized or reordered meanwhile.
std::vector<Result> placeParts(Nester& nester, const PartSet& parts,
                               const std::function<void(std::size_t, const Result&)>& progress) {
    std::vector<Result> results;
    results.reserve(parts.instances.size());
    for (std::size_t i = 0; i < parts.instances.size(); ++i) {
        Result r;
        r.instance = &parts.instances[i];
        const std::vector<Orientation>& orientations = parts.orientations[r.instance->kind];
        // A successful find fills r.at, whose orientation index is read next; commit then supplies
        // the bit that writeLayers prints.
        if (nester.find(orientations, r.at)) {
            const Orientation& o = orientations[r.at.orientation];
            r.placed = true;
            r.at.bit = nester.commit(o, r.at);
            r.orientation = o.label;
            const ZEL::Point2 p = nester.layers().cellLoc(r.at.row, r.at.col);
            r.x = p.first;
            r.y = p.second;
            r.rows = o.part->rows();
            r.cols = o.part->cols();
            r.cells = o.cells;
        }
        // Runs for unplaced copies too, and before the push, because r is moved from there.
        if (progress) progress(i, r);
        results.push_back(std::move(r));
    }
    return results;
}

bool writeLayers(const std::string& path, const ZEL::Cellmap& sheet, std::uint32_t gapCells,
                 const std::vector<Result>& results) {
    std::ofstream out(path);
    if (!out) return false;
    out << "# nest layers: bit 63 holes and defects, bit 62 margin, bits 0-61 parts\n";
    out << "sheet " << sheet.rows() << ' ' << sheet.cols() << '\n';
    out << "gap " << gapCells << '\n';
    for (const Result& r : results) {
        // Unplaced copies get no line, so the file alone does not tell which ones were left out.
        if (!r.placed) continue;
        out << "part " << r.instance->name << ' ' << r.at.bit << ' ' << r.at.row << ' ' << r.at.col << ' ' << r.rows
            << ' ' << r.cols << ' ' << r.cells << '\n';
    }
    out << "grid\n";
    // A 64-bit value needs at most 16 hexadecimal digits plus the terminator, so 24 bytes suffice.
    char buf[24];
    for (std::uint32_t i = 0; i < sheet.rows(); ++i) {
        for (std::uint32_t j = 0; j < sheet.cols(); ++j) {
            std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(sheet.getCell(i, j).val()));
            out << (j ? " " : "") << buf;
        }
        out << '\n';
    }
    // Stream errors stick, so this one test after flushing also reports a write that failed
    // earlier, for instance on a full disk.
    return static_cast<bool>(out.flush());
}

}  // namespace nest
