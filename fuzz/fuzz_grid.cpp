// Fuzz target: a decoded grid put through a chain of in-place and producing
// operations (transforms, selections, fit search, morphology, analyses, text
// and image output). Any crash, sanitizer report or hang is a finding, and so
// is a named cell operation's word-parallel slide that differs from the same
// operation called per cell.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "FuzzCheck.h"
#include "FuzzInput.h"

using namespace zelfuzz;

namespace {

// The process id in the directory name keeps parallel fuzz processes from writing to each other's
// file. The static initializer runs once, on the first call, so later calls only append the file
// name, and both dump operations share that one path.
std::string dumpPath() {
    static const std::string dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zel_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d.string();
    }();
    return dir + "/dump.bmp";
}

// Writes to each listed cell instead of only reading it, so a reference that points outside live
// storage is exercised by a real store.
void touch(CellRefList list) {
    for (Cell& c : list) c |= Cell(1);
}

// Whether growing the grid to rows x cols stays inside the budget.
bool roomFor(std::uint64_t rows, std::uint64_t cols) { return rows <= 4096 && cols <= 4096 && rows * cols <= kMaxCells; }

// Work budget of one call whose cost grows faster than the cells: with it a
// long run spends its time on many inputs instead of timing out on one large
// grid (the sanitized fuzz build is some 10x slower than a release build).
constexpr std::uint64_t kMaxWork = std::uint64_t{1} << 24;

// The section search compares (cols / 4) shifts x cols columns, a packed
// word of 64 rows at a time.
bool sectionSearchFits(const Cellmap& g) {
    // Rounds up to whole words: 64 rows take one word, 65 rows take two.
    const std::uint64_t words = (std::uint64_t{g.rows()} + 63) / 64;
    // The + 1 keeps the cost nonzero below 4 columns. At 4096 columns one word costs 4096 * 1025 =
    // 4198400, so 192 rows (3 words) fit under 16777216 and 256 rows (4 words, 16793600) do not.
    return words * g.cols() * (g.cols() / 4 + 1) <= kMaxWork;
}

// A sliding element calls its two callables once per element cell of every
// window.
bool slidingFits(const Cellmap& g, const StructuringElement& se) {
    // Has to come before the subtractions below: the sizes are unsigned, so an element larger than
    // the grid would wrap them to huge window counts.
    if (se.rows() > g.rows() || se.cols() > g.cols()) return true;  // refused at once
    const std::uint64_t windows = std::uint64_t{g.rows() - se.rows() + 1} * (g.cols() - se.cols() + 1);
    // The + 1 charges each window even when the element has no cells. A 9 x 9 element on a 100 x
    // 100 grid has 92 * 92 = 8464 windows at 82 each, 694048 in all, which fits.
    return windows * (std::uint64_t{se.rows()} * se.cols() + 1) <= kMaxWork;
}

// wrap builds a 2 rows x 2 rows grid, unwrap one of about pi x d^2 / 2
// cells for the diagonal d.
bool remapFits(const Cellmap& g) {
    const std::uint64_t r = g.rows(), c = g.cols();
    // Since d^2 is r^2 + c^2, the second test charges 4 d^2 for the roughly 1.57 d^2 cells of
    // unwrap, leaving slack for rounding. A 30 x 40 grid is charged 10000 cells for about 3927.
    return 4 * r * r <= kMaxCells && 4 * (r * r + c * c) <= kMaxCells;
}

// The named object itself must end up inside the returned function; wrapping it in a lambda here
// would hide its type and turn the word-parallel side of the comparison in runNamedOps into a
// per-cell one.
CellPairFunction namedOperation(int k) {
    switch (k) {
        case 0: return CellAnd{};
        case 1: return CellOr{};
        case 2: return CellXor{};
        default: return CellAndNot{};
    }
}

bool sameGrid(const CellmapPtr& a, const CellmapPtr& b) {
    // Two calls that both left their output unset agree; one null against one grid is a
    // difference, and neither is dereferenced.
    if (!a || !b) return !a && !b;
    // Comparing the shape first matters because the cell sequence alone cannot tell a 2 x 6 grid
    // from a 3 x 4 one.
    return a->rows() == b->rows() && a->cols() == b->cols() && a->minXLoc() == b->minXLoc() &&
           a->minYLoc() == b->minYLoc() && std::equal(a->cellBegin(), a->cellEnd(), b->cellBegin(), b->cellEnd());
}

// Named cell operations slide word-parallel; wrapped in lambdas the same
// operations are called per cell. Both, and the word-parallel slide handed a
// runner that runs its bands in reverse order, must agree bit for bit.
void runNamedOps(FuzzedDataProvider& in, const CellmapPtr& g, const StructuringElement& se) {
    // apply and fold are drawn independently, so all 16 pairs of named operations can be reached,
    // including the same one twice.
    const CellPairFunction apply = namedOperation(in.ConsumeIntegralInRange<int>(0, 3));
    const CellPairFunction fold = namedOperation(in.ConsumeIntegralInRange<int>(0, 3));
    const StructuringElementOperation fast(se, apply, fold);
    const StructuringElementOperation plain(se, [apply](Cell a, Cell b) { return apply(a, b); },
                                            [fold](Cell a, Cell b) { return fold(a, b); });
    // Counts down without going below zero in an unsigned index: n = 3 runs 2, 1, 0 and n = 0 runs
    // nothing. A band that relied on an earlier band having finished would give a different grid
    // here.
    const TaskRunner reverse = [](std::size_t n, const std::function<void(std::size_t)>& task) {
        for (std::size_t i = n; i-- > 0;) task(i);
    };
    const auto strategy = static_cast<MaskStrategy>(in.ConsumeIntegralInRange<std::uint32_t>(0, 4));
    CellmapPtr a, b, c;
    // The statuses are compared as well as the grids, so a slide that is refused must be refused
    // alike on all three paths.
    const ErrorStatus sa = fast.diff(g, strategy, a), sb = plain.diff(g, strategy, b), sc = fast.diff(g, strategy, c, reverse);
    ZELFUZZ_CHECK(sa == sb && sa == sc && sameGrid(a, b) && sameGrid(a, c));
    // Drops the diff results first; otherwise a reduce that left its output unset would be
    // compared through a stale grid and could pass unnoticed.
    a = b = c = nullptr;
    const ErrorStatus ra = fast.reduce(g, strategy, a), rb = plain.reduce(g, strategy, b),
                      rc = fast.reduce(g, strategy, c, reverse);
    ZELFUZZ_CHECK(ra == rb && ra == rc && sameGrid(a, b) && sameGrid(a, c));
}

// Builds an element from the input, slides it through a copied operation, optionally cross-checks
// the named operations, then queries the original operation before and after it is moved from.
void runElementOps(FuzzedDataProvider& in, const CellmapPtr& g) {
    StructuringElementPtr se;
    const auto type = static_cast<CellmapUtils::CircularStructuralElementType>(in.ConsumeIntegral<std::uint32_t>());
    if (in.ConsumeBool()) {
        CellmapUtils::makeCircularStructuralElement(g->res(), in.ConsumeIntegralInRange<std::uint32_t>(0, 9),
                                                    in.ConsumeIntegralInRange<std::uint32_t>(0, 9), pickValue(in), type, se);
    } else {
        CellmapUtils::makeCircularStructuralElement(g->res(), in.ConsumeIntegralInRange<std::uint32_t>(0, 9),
                                                    pickValue(in), type, se);
    }
    // Fallback for when the maker produced no element. Sides start at 0, so elements without cells
    // are tried too, and the last two arguments may be any 32-bit value.
    if (!se) se = std::make_shared<StructuringElement>(pickResolution(in), in.ConsumeIntegralInRange<std::uint32_t>(0, 4),
                                                        in.ConsumeIntegralInRange<std::uint32_t>(0, 4), 0, 0, pickValue(in),
                                                        in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>());
    CellPairFunction apply = [](Cell a, Cell b) { return Cell(a.val() & b.val()); };
    CellPairFunction fold = [](Cell a, Cell b) { return Cell(a.val() | b.val()); };
    // One value in ten leaves apply empty; calling an empty std::function throws
    // std::bad_function_call, which is the one exception the slides below may raise without it
    // leaving this function.
    if (in.ConsumeIntegralInRange<int>(0, 9) == 0) apply = nullptr;
    StructuringElementOperation op(*se, apply, fold);
    // The slides run on the copy and the later queries on op, so both objects are used after the
    // copy is made.
    StructuringElementOperation copy(op);
    CellmapPtr out;
    const auto strategy = static_cast<MaskStrategy>(in.ConsumeIntegral<std::uint32_t>() % 8);
    try {
        if (slidingFits(*g, *se)) {
            copy.diff(g, strategy, out);
            copy.reduce(g, strategy, out);
        }
    } catch (const std::bad_function_call&) {
    }
    // The bool is drawn before the size test, so it is consumed whatever the grid size. This call
    // can stay outside the try because namedOperation never returns an empty function.
    if (in.ConsumeBool() && slidingFits(*g, *se)) runNamedOps(in, g, *se);
    (void)op.isAlmostSame(g);
    (void)op.overlaping(g);
    StructuringElementOperation moved(std::move(op));
    (void)op.overlaping(g);  // moved-from operation
}

// Runs one analysis per call and discards its results; the only outcomes that count are a crash, a
// report, a hang or an escaping exception.
void runAnalyses(FuzzedDataProvider& in, const CellmapPtr& g) {
    CellmapPtr out;
    bool flag = false;
    unsigned char code = 0;
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
        case 0: CellmapUtils::isHZSymmetric(g, flag, out, in.ConsumeBool()); break;
        case 1: CellmapUtils::isVLSymmetric(g, flag, out, in.ConsumeBool()); break;
        case 2: CellmapUtils::isSymmetric(g, code, out, in.ConsumeBool()); break;
        case 3: {
            RunList runs;
            CellmapUtils::getConsecutiveCountValuesInCellmap(g, runs);
            CellmapUtils::getHZReducedCellmap(g, out);
            break;
        }
        case 4: {
            SectionResult result;
            // Both values are drawn before the budget test, so the bytes left for later steps do
            // not depend on whether the search runs. They span the whole int range, negatives
            // included.
            const int limit = in.ConsumeIntegral<int>(), distance = in.ConsumeIntegral<int>();
            if (sectionSearchFits(*g)) CellmapUtils::findUniqueSectionHZ(g, result, limit, distance);
            CellmapUtils::getUniqueSectionFilledCellmap(g, out);
            break;
        }
        case 5: {
            std::vector<CellmapPtr> parts;
            CellmapUtils::splitIntoUniqueCellmaps(g, parts);
            break;
        }
        case 6: CellmapUtils::explodeCellmapIntoConnectedLoops(g, out); break;
        case 7: {
            // These helpers take the grid they change as their argument, so they get a copy and
            // the chain continues on the unmodified g. Each call works on what the one before it
            // left.
            CellmapPtr work = std::make_shared<Cellmap>(*g);
            CellmapUtils::fillConvexCellmapRow(work, Cell(pickValue(in)));
            CellmapUtils::fillConvexCellmapColumn(work, Cell(pickValue(in)));
            CellmapUtils::fillConvexCellmap(work);
            CellmapUtils::isolateEdgeCellsInRow(work);
            CellmapUtils::isolateEdgeCellsInColumn(work);
            CellmapUtils::isolateEdgeCellsOfConvexCellmap(work);
            break;
        }
        case 8: {
            double score = 0;
            CircularCheckTolarance tol = CircularCheckTolarance::None;
            CellmapUtils::isCircular(g, flag, score, tol, static_cast<CircularCheckLogic>(in.ConsumeIntegral<std::uint32_t>()),
                                     Cell(pickValue(in)), Cell(pickValue(in)));
            break;
        }
        default: {
            const bool longerSide = in.ConsumeBool();
            CellmapUtils::transpose(g, out);
            // transpose keeps the number of cells and needs no budget, unlike the two remappings
            // below, whose results can be far larger than the input.
            if (!remapFits(*g)) break;
            CellmapUtils::wrap(g, out);
            CellmapUtils::unwrap(g, out, longerSide);
            break;
        }
    }
}

// Applies one operation chosen by the input. g is a reference to the pointer so that a slice can
// replace the grid for the following steps; the other cases work on the current object through m.
void runOne(FuzzedDataProvider& in, CellmapPtr& g) {
    Cellmap& m = *g;
    // Drawn ahead of the operation number, so it is consumed in every step, even by cases that
    // ignore it.
    const auto sides = in.ConsumeIntegral<unsigned char>();
    switch (in.ConsumeIntegralInRange<int>(0, 24)) {
        case 0: {
            const auto n = in.ConsumeIntegralInRange<std::uint32_t>(0, 70);
            // Budgets for padding on both opposite sides, whatever sides selects; 4000 rows with n
            // = 70 would make 4140 and is skipped. The 2ull widens the sum to 64 bits so it cannot
            // wrap.
            if (roomFor(m.rows() + 2ull * n, m.cols() + 2ull * n)) m.padd(n, sides, pickValue(in));
            break;
        }
        case 1: {
            // The argument type picks the padd overload: unsigned in the case above, signed here,
            // double in the next. Changing the drawn type would change which one is tested.
            // Negative counts are budgeted by magnitude.
            const auto n = in.ConsumeIntegralInRange<std::int32_t>(-5, 70);
            if (roomFor(m.rows() + 2ll * std::abs(n), m.cols() + 2ll * std::abs(n))) m.padd(n, sides, pickValue(in));
            break;
        }
        case 2: {
            const double d = pickDouble(in);
            // The extent test comes first so that && skips the line counts for distances too large
            // to convert sensibly.
            if (smallExtent(m.res(), std::fabs(m.xLength()) + 2 * std::fabs(d), std::fabs(m.yLength()) + 2 * std::fabs(d)) &&
                roomFor(m.rows() + 2ull * static_cast<std::uint64_t>(linesFor(m.res(), d)),
                        m.cols() + 2ull * static_cast<std::uint64_t>(linesFor(m.res(), d))))
                m.padd(d, sides, pickValue(in));
            break;
        }
        case 3: m.negativePadd(in.ConsumeIntegral<std::uint32_t>() % 80, sides); break;
        case 4: m.negativePadd(pickDouble(in), sides); break;
        case 5: m.trim(sides); break;
        case 6: m.reSize(in.ConsumeIntegralInRange<std::uint32_t>(0, 128), in.ConsumeIntegralInRange<std::uint32_t>(0, 128)); break;
        case 7: {
            const double fx = pickDouble(in), fy = in.ConsumeBool() ? fx : pickDouble(in);
            if (smallExtent(m.res(), std::fabs(fx * m.xLength()), std::fabs(fy * m.yLength()))) m.reSize(fx, fy);
            break;
        }
        case 8:
            try {
                m.mirror(in.ConsumeBool());
            } catch (const std::out_of_range&) {  // inconsistent grid: the documented answer
            }
            break;
        case 9: m.rotate90(); break;
        case 10: {
            // Allows the longer side again on each edge: 10 x 40 is budgeted as 90 x 120, well
            // above its diagonal of about 41, which bounds the extent at any angle.
            const std::uint64_t n = std::max(m.rows(), m.cols());
            if (roomFor(m.rows() + 2 * n, m.cols() + 2 * n)) m.rotate(pickDouble(in));
            break;
        }
        case 11: {
            CellmapPtr s = m.slice(in.ConsumeIntegralInRange<std::uint32_t>(0, 70), in.ConsumeIntegralInRange<std::uint32_t>(0, 70),
                                   in.ConsumeIntegralInRange<std::uint32_t>(0, 70), in.ConsumeIntegralInRange<std::uint32_t>(0, 70));
            // A null slice leaves g as it was. After the assignment the old grid may be gone, so m
            // must not be used any more in this case.
            if (s && in.ConsumeBool()) g = s;
            break;
        }
        case 12: {
            // Reduced to 0..69 without regard to the grid's size, so small grids are also asked
            // for rows, columns and cells they do not have.
            const auto a = in.ConsumeIntegral<std::uint32_t>() % 70, b = in.ConsumeIntegral<std::uint32_t>() % 70;
            const auto c = in.ConsumeIntegral<std::uint32_t>() % 70, d = in.ConsumeIntegral<std::uint32_t>() % 70;
            touch(m.getRow(a));
            touch(m.getCol(b));
            touch(m.getCells(a, b, c, d));
            touch(m.getAdjecentCells(c, d, in.ConsumeIntegral<int>()));
            break;
        }
        case 13: {
            const std::bitset<64> mask(pickValue(in));
            (void)m.getCentroid(mask);
            (void)m.getAdjustedCentroid(mask);
            (void)m.numNonEmptyColumns(Cell(mask));
            (void)m.numNonEmptyRows(Cell(mask));
            break;
        }
        case 14: m.getEmptySpaces(in.ConsumeIntegral<std::uint32_t>() % 80, in.ConsumeIntegral<std::uint32_t>() % 80); break;
        case 15: {
            CellmapPtr fit = m.getFitCells(in.ConsumeIntegral<std::uint32_t>() % 80, in.ConsumeIntegral<std::uint32_t>() % 80);
            std::uint32_t r = 0, c = 0;
            if (fit)
                fit->getFirstCellLocation(Cell(in.ConsumeIntegralInRange<std::uint64_t>(0, 11)),
                                          static_cast<NestCorner>(in.ConsumeIntegral<std::uint32_t>() % 6),
                                          static_cast<NestDirection>(in.ConsumeIntegral<std::uint32_t>() % 3), r, c);
            break;
        }
        case 16:
            m.blackAndWhite();
            m.invert();
            m.runMask(Cell(pickValue(in)));
            m.selectMask(Cell(pickValue(in)));
            m.selectOnlyIfMask(Cell(pickValue(in)));
            break;
        case 17: {
            AliveCellList pts;
            m.getAliveCells(pts);
            const Resolution res = pickResolution(in);
            // The extent is tested at the newly drawn resolution, since a finer one could need far
            // more cells than m has. The rebuilt grid is destroyed at once; only its construction
            // matters.
            if (!pts.empty() && smallExtent(res, m.xLength(), m.yLength())) Cellmap back(res, pts, in.ConsumeBool());
            break;
        }
        case 18: runElementOps(in, g); break;
        case 19: runAnalyses(in, g); break;
        case 20: (void)(to_Hex(m) + to_Int(m)); break;
        case 21: dumpCellmapBMP(m, dumpPath()); break;
        // The top four bits of the cell value give the heat, a number from 0 to 15.
        case 22: dumpHeatmapBMP(m, dumpPath(), [](const Cell& c) { return c.val() >> 60; }); break;
        // g still points to the moved-from object, so the remaining steps run on that inconsistent
        // grid; this is why mirror above may answer with std::out_of_range.
        case 23: {  // leave the grid with its counts but no cells
            Cellmap taken(std::move(m));
            (void)taken;
            break;
        }
        default: {
            // Goes through copy construction, copy assignment and move assignment in turn, with a
            // separate object as the source each time.
            Cellmap copy(m);
            m = copy;
            m = std::move(copy);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    CellmapPtr g = pickGrid(in);
    // An exhausted provider returns the lowest value of each range, so without the remaining_bytes
    // test the leftover steps would just repeat operation 0 with no padding.
    for (int step = 0; step < 12 && in.remaining_bytes() > 0; ++step) {
        // Checked before each step because the previous one may have grown the grid past the
        // budget.
        if (g->numCells() > kMaxCells) break;
        // Only the refused step is abandoned; the loop goes on with the grid as that step left it.
        // Any other exception leaves the target and is reported as a crash.
        try {
            runOne(in, g);
        } catch (const std::length_error&) {  // a size beyond 32 bits of cells: the documented refusal
        }
    }
    return 0;
}
