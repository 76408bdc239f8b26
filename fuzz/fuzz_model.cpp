// Fuzz target: the model-space values a host hands the library before any grid
// exists (cells, points, resolutions, ResolutionUtil's choice of a cell size,
// the GlobalInterface registry, dump file names), then a grid rasterised from
// the points at the chosen resolution and read back through the accessors.
// Besides crashes and sanitizer reports, each step checks the properties its
// header promises; a failed check aborts.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzInput.h"

using namespace zelfuzz;

namespace {

// Same double, NaN equal to NaN: the results compared here come from the
// same arithmetic on the same inputs.
bool sameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

bool finitePoint(const AliveCell& p) { return std::isfinite(p.xLoc()) && std::isfinite(p.yLoc()); }

void runCell(FuzzedDataProvider& in) {
    Cell c(pickValue(in));
    const std::uint64_t before = c.val();
    const auto bit = in.ConsumeIntegral<unsigned char>();
    const bool on = in.ConsumeBool();
    if (bit >= 64) {
        bool threw = false;
        try {
            c.set(bit, on);
        } catch (const std::out_of_range& e) {
            threw = std::strcmp(e.what(), "invalid bitset position") == 0;
        }
        ZELFUZZ_CHECK(threw && c.val() == before);
        threw = false;
        try {
            (void)c.test(bit);
        } catch (const std::out_of_range&) {
            threw = true;
        }
        ZELFUZZ_CHECK(threw);
    } else {
        c.set(bit, on);
        ZELFUZZ_CHECK(c.test(bit) == on);
        ZELFUZZ_CHECK((c.val() | (std::uint64_t{1} << bit)) == (before | (std::uint64_t{1} << bit)));
    }
    const Cell other(pickValue(in));
    Cell both = c, either = c;
    both &= other;
    either |= other;
    ZELFUZZ_CHECK(both.val() == (c.val() & other.val()) && either.val() == (c.val() | other.val()));
    ZELFUZZ_CHECK((c < other) == (c.val() < other.val()) && (c == other) == (c.val() == other.val()));
    ZELFUZZ_CHECK(c.none() == c.isEmpty() && c.any() == !c.none() && c.all() == (c == Cell::one()));
    ZELFUZZ_CHECK(Cell(c.bitset()) == c);
    ZELFUZZ_CHECK(to_string(c).size() == 64 && !to_Hex(c).empty() && !to_Int(c).empty());
    c.reset();
    ZELFUZZ_CHECK(c == Cell::zero());
}

void checkPointRelations(const AliveCell& a, const AliveCell& b) {
    ZELFUZZ_CHECK((a == b) == (b == a));
    ZELFUZZ_CHECK((a == b) != (a != b));
    ZELFUZZ_CHECK(!(a < a));
    ZELFUZZ_CHECK(!(a < b && b < a));
    ZELFUZZ_CHECK((a == a) == finitePoint(a));
    ZELFUZZ_CHECK(sameDouble(a.dist(b), b.dist(a)));
    const double d = a.dist(b);
    ZELFUZZ_CHECK(std::isnan(d) || d >= 0.0);
    if (a == b) ZELFUZZ_CHECK(a.value() == b.value() && d <= 2e-6);
    if (finitePoint(a)) ZELFUZZ_CHECK(a.dist(a) == 0.0);
    (void)(to_Hex(a) + to_string(a));
}

Area pickArea(FuzzedDataProvider& in) { return Area{{{pickDouble(in), pickDouble(in)}, {pickDouble(in), pickDouble(in)}}}; }

// An area with its corners ordered as the union rule wants them, from finite
// coordinates of moderate size.
Area orderedArea(FuzzedDataProvider& in) {
    const double x0 = in.ConsumeFloatingPointInRange<double>(-1e6, 1e6), y0 = in.ConsumeFloatingPointInRange<double>(-1e6, 1e6);
    return Area{{{x0, y0}, {x0 + in.ConsumeFloatingPointInRange<double>(0, 1e6), y0 + in.ConsumeFloatingPointInRange<double>(0, 1e6)}}};
}

CellSize pickCellSize(FuzzedDataProvider& in) {
    return in.ConsumeIntegralInRange<int>(0, 4) == 0 ? static_cast<CellSize>(in.ConsumeIntegral<std::uint32_t>())
                                                     : static_cast<CellSize>(in.ConsumeIntegralInRange<std::uint32_t>(0, 2));
}

void runResolutionUtil(FuzzedDataProvider& in) {
    const CellSize size = pickCellSize(in);
    AreaList areas;
    const bool ordered = in.ConsumeBool();
    const auto n = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < n; ++i) areas.push_back(ordered ? orderedArea(in) : pickArea(in));

    if (areas.empty()) {
        ZELFUZZ_CHECK(ResolutionUtil::calculateResolution(areas, in.ConsumeBool(), size) == 0.0);
        return;
    }
    std::vector<double> single;
    for (const Area& a : areas) {
        const double v = ResolutionUtil::calculateResolution(a, size);
        ZELFUZZ_CHECK(std::isnan(v) || v >= 0.0);
        // The corners may come in either order.
        const Area swapped{{a[1], a[0]}};
        ZELFUZZ_CHECK(sameDouble(v, ResolutionUtil::calculateResolution(swapped, size)));
        single.push_back(v);
    }
    // largestOnly answers with one of the areas' own resolutions.
    const double largest = ResolutionUtil::calculateResolution(areas, true, size);
    bool found = false;
    for (double v : single) found = found || sameDouble(v, largest);
    ZELFUZZ_CHECK(found);
    // The union box holds every ordered area, so its cells are no smaller.
    const double all = ResolutionUtil::calculateResolution(areas, false, size);
    if (areas.size() == 1) ZELFUZZ_CHECK(sameDouble(all, single[0]));
    if (ordered)
        for (double v : single) ZELFUZZ_CHECK(all >= v);
}

void runApply(FuzzedDataProvider& in) {
    const Resolution res = pickResolution(in);
    const double a = pickDouble(in), b = pickDouble(in);
    ZELFUZZ_CHECK(res.apply(std::numeric_limits<double>::quiet_NaN()) == 0);
    const double v = res.value();
    // Division by a positive value, rounding and saturation are monotonic.
    if (std::isfinite(v) && v > 0.0 && !std::isnan(a) && !std::isnan(b)) {
        if (a <= b)
            ZELFUZZ_CHECK(res.apply(a) <= res.apply(b));
        else
            ZELFUZZ_CHECK(res.apply(b) <= res.apply(a));
    }
}

// Where a point lands: the rasteriser's own rule, the rounded offset from the
// grid's origin in cells.
std::optional<std::uint32_t> cellOf(const Cellmap& g, const AliveCell& p) {
    const int row = g.res().apply(p.yLoc() - g.yOrigin()), col = g.res().apply(p.xLoc() - g.xOrigin());
    if (row < 0 || col < 0 || static_cast<std::uint32_t>(row) >= g.rows() || static_cast<std::uint32_t>(col) >= g.cols())
        return std::nullopt;
    return g.index(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(col));
}

void readBack(FuzzedDataProvider& in, Cellmap& g, const AliveCellList& points, bool countPoints) {
    if (g.isEmpty()) return;
    std::uint64_t valued = 0;
    for (const AliveCell& p : points) {
        if (p.value().none()) continue;
        ++valued;
        const auto at = cellOf(g, p);
        ZELFUZZ_CHECK(at.has_value());
        // The point's value is ORed into its cell. With countPoints a later
        // point's count may carry through value bits in the top byte (the
        // counter and the values share it), so only the low 56 bits stay.
        const std::uint64_t kept = p.value().val() & (countPoints ? (std::uint64_t{1} << 56) - 1 : ~std::uint64_t{0});
        ZELFUZZ_CHECK((g.getCell(*at).val() & kept) == kept);
    }
    const int filled = g.numNonEmptyCells(Cell::one());
    ZELFUZZ_CHECK(filled >= 0 && static_cast<std::uint64_t>(filled) <= valued);
    AliveCellList back;
    g.getAliveCells(back);
    ZELFUZZ_CHECK(back.size() == static_cast<std::size_t>(filled));

    std::uint64_t visited = 0;
    g.forEachCell([&visited](Cell& c) { visited += c.any() ? 1 : 0; });
    const Cellmap& cg = g;
    std::uint64_t seen = 0;
    cg.forEachCell([&seen](const Cell& c) { seen += c.any() ? 1 : 0; });
    ZELFUZZ_CHECK(visited == static_cast<std::uint64_t>(filled) && seen == visited);
    ZELFUZZ_CHECK(g.isBlank() == (filled == 0));
    ZELFUZZ_CHECK(g.isEntirelyFilled() == (static_cast<std::uint64_t>(filled) == g.numCells()));

    const auto i = in.ConsumeIntegralInRange<std::uint32_t>(0, g.numCells());
    const auto r = in.ConsumeIntegralInRange<std::uint32_t>(0, g.rows()), c = in.ConsumeIntegralInRange<std::uint32_t>(0, g.cols());
    bool threw = false;
    try {
        const auto [lr, lc] = g.loc(i);
        ZELFUZZ_CHECK(g.index(lr, lc) == i && &g.getCell(i) == &g.getCell(lr, lc));
    } catch (const std::out_of_range&) {
        threw = true;
    }
    ZELFUZZ_CHECK(threw == (i >= g.numCells()));
    threw = false;
    try {
        (void)cg.getCell(r, c);
    } catch (const std::out_of_range&) {
        threw = true;
    }
    ZELFUZZ_CHECK(threw == (r >= g.rows() || c >= g.cols()));
    (void)g.cellLoc(r, c);
    (void)g.maxXLoc();
    (void)g.maxYLoc();
    (void)g.cenXLoc();
    (void)g.cenYLoc();

    Cellmap copy(g);
    ZELFUZZ_CHECK((g && copy) == (filled > 0) && (g || copy) == (filled > 0));
    Cellmap other(g.res(), g.rows() + 1, g.cols(), 0u);
    threw = false;
    try {
        (void)(g && other);
    } catch (const std::runtime_error& e) {
        threw = std::strcmp(e.what(), "Cellmaps Dont match!") == 0;
    }
    ZELFUZZ_CHECK(threw);
    threw = false;
    try {
        (void)(g || other);
    } catch (const std::runtime_error& e) {
        threw = std::strcmp(e.what(), "Cellmaps Don't match!") == 0;
    }
    ZELFUZZ_CHECK(threw);

    const Cell mask(pickValue(in));
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: copy.blackAndWhite(); break;
        case 1: copy.invert(); break;
        case 2: copy.runMask(mask); break;
        case 3: copy.selectMask(mask); break;
        default: copy.selectOnlyIfMask(mask); break;
    }
    ZELFUZZ_CHECK(copy.numCells() == g.numCells());
}

// A host's first steps: sample points, pick a cell size for their box with
// ResolutionUtil, rasterise, read back.
void runPoints(FuzzedDataProvider& in) {
    AliveCellList points;
    const auto n = in.ConsumeIntegralInRange<int>(1, 24);
    for (int i = 0; i < n; ++i) CellmapUtils::addAliveCell(points, pickDouble(in), pickDouble(in), pickValue(in));
    ZELFUZZ_CHECK(points.size() == static_cast<std::size_t>(n));
    for (std::size_t i = 0; i + 1 < points.size(); ++i) checkPointRelations(points[i], points[i + 1]);
    checkPointRelations(points.back(), points.front());

    Area box{{{points[0].xLoc(), points[0].yLoc()}, {points[0].xLoc(), points[0].yLoc()}}};
    for (const AliveCell& p : points) {
        box[0].first = std::fmin(box[0].first, p.xLoc());
        box[0].second = std::fmin(box[0].second, p.yLoc());
        box[1].first = std::fmax(box[1].first, p.xLoc());
        box[1].second = std::fmax(box[1].second, p.yLoc());
    }
    const CellSize size = pickCellSize(in);
    double v = ResolutionUtil::calculateResolution(box, size);
    if (!(std::isfinite(v) && v > 0.0)) v = in.ConsumeBool() ? v : 1.0;
    const Resolution res(v, static_cast<MapStrategy>(in.ConsumeIntegral<std::uint32_t>() % 4),
                         static_cast<BBoxStrategy>(in.ConsumeIntegral<std::uint32_t>()));
    const double spanX = box[1].first - box[0].first, spanY = box[1].second - box[0].second;
    // A resolution from ResolutionUtil keeps the grid near 1024 cells a
    // side; a resolution of 0, NaN or a denormal must be refused cheaply or
    // stay small, and the fuzzer's memory budget decides the rest.
    bool finite = true;
    for (const AliveCell& p : points) finite = finite && finitePoint(p);
    const bool hostile = !finite || !std::isfinite(spanX) || !std::isfinite(spanY) ||
                         static_cast<double>(linesFor(res, spanX)) * static_cast<double>(linesFor(res, spanY)) > 4.1e9;
    // Small grids keep the run fast; the size guards themselves are the
    // hostile case above.
    if (!hostile && !(smallExtent(res, spanX, spanY) &&
                      linesFor(res, spanX) * linesFor(res, spanY) <= std::int64_t{1} << 16))
        return;
    const bool countPoints = in.ConsumeBool();
    Cellmap g(res, points, countPoints);
    if (hostile) {
        // Refused without allocating. (With a resolution value that is not
        // positive and finite the quotients are NaN or infinite and the
        // counts are the rasteriser's own; only their size matters.)
        if (std::isfinite(v) && v > 0.0) ZELFUZZ_CHECK(g.rows() == 0 && g.cols() == 0 && g.numCells() == 0);
        ZELFUZZ_CHECK(g.numCells() <= 1);
        return;
    }
    readBack(in, g, points, countPoints);
}

struct HostInterface : GlobalInterface {
    int marker = 7;
};

// Create and destroy the library instance in fuzzer-chosen order, tracking
// which object the registry must hold.
void runGlobalInterface(FuzzedDataProvider& in) {
    ZELFUZZ_CHECK(GlobalInterface::get() == nullptr);
    std::unique_ptr<GlobalInterface> live;
    const auto steps = in.ConsumeIntegralInRange<int>(1, 8);
    for (int i = 0; i < steps; ++i) {
        if (in.ConsumeBool()) {
            std::unique_ptr<GlobalInterface> made;
            bool threw = false;
            try {
                made = in.ConsumeBool() ? std::make_unique<GlobalInterface>() : std::make_unique<HostInterface>();
            } catch (const std::runtime_error& e) {
                threw = std::strcmp(e.what(), "Multiple GlobalInterface being created") == 0;
            }
            ZELFUZZ_CHECK(threw == static_cast<bool>(live));
            if (made) live = std::move(made);
        } else {
            live.reset();
        }
        ZELFUZZ_CHECK(GlobalInterface::get() == live.get());
    }
    live.reset();
    ZELFUZZ_CHECK(GlobalInterface::get() == nullptr);
}

void runFileNames(FuzzedDataProvider& in) {
    const std::string name = in.ConsumeRandomLengthString(40);
    const bool exact = in.ConsumeBool();
    const std::string path = DebugSettings::getFileName(name, exact);
    const std::string prefix = "D:\\Cellmaps\\";
    const std::size_t random = (name.empty() || !exact) ? 6 : 0;
    ZELFUZZ_CHECK(path.size() == prefix.size() + name.size() + random + 4);
    ZELFUZZ_CHECK(path.compare(0, prefix.size(), prefix) == 0 && path.compare(prefix.size(), name.size(), name) == 0);
    ZELFUZZ_CHECK(path.compare(path.size() - 4, 4, ".bmp") == 0);
    const RGB white = DebugSettings::getEmptyCellColour();
    ZELFUZZ_CHECK(white.red == 255 && white.green == 255 && white.blue == 255);
    // Names that would leave the dump folder are refused before any file is
    // opened; plain names are not dumped here, they would land in the
    // fuzzer's working folder.
    const bool plain = name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!plain) {
        const Cellmap g(Resolution(1.0, MapStrategy::Round, BBoxStrategy{}), 2, 2, 1u);
        ZELFUZZ_CHECK(!dumpCellmap(g, name, exact));
        ZELFUZZ_CHECK(!dumpHeatmap(g, name, [](const Cell& c) { return c.val(); }, exact));
    }
    ZELFUZZ_CHECK(!dumpCellmap(CellmapPtr(), name, exact));
    ZELFUZZ_CHECK(!dumpHeatmap(CellmapPtr(), name, [](const Cell& c) { return c.val(); }, exact));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    for (int step = 0; step < 6 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: runCell(in); break;
            case 1: runResolutionUtil(in); break;
            case 2: runApply(in); break;
            case 3: runGlobalInterface(in); break;
            case 4: runFileNames(in); break;
            default: runPoints(in); break;
        }
    }
    return 0;
}
