// Fuzz target: polygons rasterised with rasterisePolygon and packed occupancy
// queries (PartMask, Occupancy, dilated).
//
// Small polygons on a 1/8 sub-lattice of the cells are checked against an
// exact reference in integer arithmetic: a cell is filled exactly when its
// square meets the even-odd interior of the rings with positive area. Wild
// polygons (NaN, infinite, huge coordinates, any resolution) must give an
// empty handle, std::length_error or a well-formed grid. Occupancy answers are
// checked against brute force over the source grids and against each other.
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include <zel/Occupancy.h>
#include <zel/Polygon.h>

#include "FuzzCheck.h"
#include "FuzzInput.h"

using namespace zelfuzz;

namespace {

// ---- exact reference ----------------------------------------------------

using Wide = __int128;

// A rational n / d with d > 0.
struct Q {
    Wide n;
    Wide d;
};
bool less(const Q& a, const Q& b) { return a.n * b.d < b.n * a.d; }
Q whole(std::int64_t v) { return {v, 1}; }

struct IPoint {
    std::int64_t x, y;
    bool operator==(const IPoint& o) const { return x == o.x && y == o.y; }
};
struct IEdge {
    IPoint a, b;
};
using IRing = std::vector<IPoint>;

std::int64_t cross(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) { return ax * by - ay * bx; }

std::size_t distinctPoints(const IRing& ring) {
    std::vector<IPoint> seen;
    for (const IPoint& p : ring)
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    return seen.size();
}

// Every point of the ring on one line (fewer than 2 distinct points too).
bool collinear(const IRing& ring) {
    const auto b = std::find_if(ring.begin(), ring.end(), [&ring](const IPoint& p) { return !(p == ring.front()); });
    if (b == ring.end()) return true;
    const IPoint& a = ring.front();
    return std::all_of(ring.begin(), ring.end(),
                       [&](const IPoint& p) { return cross(b->x - a.x, b->y - a.y, p.x - a.x, p.y - a.y) == 0; });
}

void addEdges(const IRing& ring, std::vector<IEdge>& edges) {
    for (std::size_t i = 0; i < ring.size(); ++i) edges.push_back({ring[i], ring[(i + 1) % ring.size()]});
}

// Two edges lying on top of each other for a positive length: there the
// rasteriser may fill cells on both sides (it says so), so only the
// conservative half of the reference is checked.
bool overlapping(const IEdge& e, const IEdge& f) {
    const std::int64_t rx = e.b.x - e.a.x, ry = e.b.y - e.a.y, sx = f.b.x - f.a.x, sy = f.b.y - f.a.y;
    if ((rx == 0 && ry == 0) || (sx == 0 && sy == 0)) return false;
    if (cross(rx, ry, sx, sy) != 0 || cross(f.a.x - e.a.x, f.a.y - e.a.y, rx, ry) != 0) return false;
    const std::int64_t t0 = (f.a.x - e.a.x) * rx + (f.a.y - e.a.y) * ry;
    const std::int64_t t1 = (f.b.x - e.a.x) * rx + (f.b.y - e.a.y) * ry;
    return std::max<std::int64_t>(0, std::min(t0, t1)) < std::min(rx * rx + ry * ry, std::max(t0, t1));
}

// x of the crossing of two edges when they cross at one point.
std::optional<Q> crossingX(const IEdge& e, const IEdge& f) {
    const std::int64_t rx = e.b.x - e.a.x, ry = e.b.y - e.a.y, sx = f.b.x - f.a.x, sy = f.b.y - f.a.y;
    std::int64_t den = cross(rx, ry, sx, sy);
    if (den == 0) return std::nullopt;
    std::int64_t t = cross(f.a.x - e.a.x, f.a.y - e.a.y, sx, sy), u = cross(f.a.x - e.a.x, f.a.y - e.a.y, rx, ry);
    if (den < 0) {
        den = -den;
        t = -t;
        u = -u;
    }
    if (t < 0 || t > den || u < 0 || u > den) return std::nullopt;
    return Q{Wide(e.a.x) * den + Wide(t) * rx, den};
}

// y of a non-vertical edge's line at x = m.
Q yAt(const IEdge& e, const Q& m) {
    Wide dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
    Q y{Wide(e.a.y) * dx * m.d + (m.n - Wide(e.a.x) * m.d) * dy, dx * m.d};
    if (y.d < 0) y = {-y.n, -y.d};
    return y;
}

// Fine units per cell and the cell squares per map strategy: lattice cell X
// spans [8X - s, 8X - s + 8] with s = 8t (t = 1/2 Round, 0 Floor, 1 Ceil and
// every other value).
constexpr std::int64_t kFine = 8;
std::int64_t squareShift(MapStrategy m) { return m == MapStrategy::Round ? 4 : m == MapStrategy::Floor ? 0 : 8; }
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Reference {
    std::int64_t x0 = 0, y0 = 0;  // lattice index of cell (0, 0) of `filled`
    std::int64_t cols = 0, rows = 0;
    std::vector<char> filled;
    bool any = false;
    bool at(std::int64_t x, std::int64_t y) const {
        if (x < x0 || y < y0 || x >= x0 + cols || y >= y0 + rows) return false;
        return filled[static_cast<std::size_t>((y - y0) * cols + (x - x0))] != 0;
    }
};

// Cells whose square meets the even-odd region of the edges with positive
// area. Per column of cells, the x values where the arrangement can change
// (vertices, crossings, the column's borders) cut it into slabs in which no
// two edges cross; at a slab's middle the edges crossing it are sorted by y,
// and every odd-parity piece between two of them marks the cells of the
// column whose open row strip meets it.
Reference reference(const std::vector<IEdge>& edges, std::int64_t shift) {
    Reference ref;
    std::int64_t minX = edges[0].a.x, maxX = minX, minY = edges[0].a.y, maxY = minY;
    for (const IEdge& e : edges) {
        minX = std::min({minX, e.a.x, e.b.x});
        maxX = std::max({maxX, e.a.x, e.b.x});
        minY = std::min({minY, e.a.y, e.b.y});
        maxY = std::max({maxY, e.a.y, e.b.y});
    }
    ref.x0 = floorDiv(minX + shift, kFine) - 1;
    ref.y0 = floorDiv(minY + shift, kFine) - 1;
    ref.cols = floorDiv(maxX + shift, kFine) + 2 - ref.x0;
    ref.rows = floorDiv(maxY + shift, kFine) + 2 - ref.y0;
    ref.filled.assign(static_cast<std::size_t>(ref.cols * ref.rows), 0);

    std::vector<Q> critical;
    for (const IEdge& e : edges) critical.push_back(whole(e.a.x));
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size(); ++j)
            if (auto x = crossingX(edges[i], edges[j])) critical.push_back(*x);

    struct Crossing {
        Q y;
        const IEdge* edge;
    };
    std::vector<Crossing> ys;
    for (std::int64_t cx = 0; cx < ref.cols; ++cx) {
        const std::int64_t left = (ref.x0 + cx) * kFine - shift, right = left + kFine;
        std::vector<Q> cuts{whole(left), whole(right)};
        for (const Q& q : critical)
            if (less(whole(left), q) && less(q, whole(right))) cuts.push_back(q);
        std::sort(cuts.begin(), cuts.end(), less);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const Q &a = cuts[k], &b = cuts[k + 1];
            if (!less(a, b)) continue;
            const Q m{a.n * b.d + b.n * a.d, 2 * a.d * b.d};
            ys.clear();
            for (const IEdge& e : edges) {
                if (e.a.x == e.b.x) continue;
                const Q lo = whole(std::min(e.a.x, e.b.x)), hi = whole(std::max(e.a.x, e.b.x));
                if (less(lo, m) && less(m, hi)) ys.push_back({yAt(e, m), &e});
            }
            ZELFUZZ_CHECK(ys.size() % 2 == 0);  // closed rings: every vertical line crosses evenly
            std::sort(ys.begin(), ys.end(), [](const Crossing& p, const Crossing& q) { return less(p.y, q.y); });
            for (std::size_t i = 0; i + 1 < ys.size(); i += 2) {
                if (!less(ys[i].y, ys[i + 1].y)) continue;
                // No edge crosses another inside the slab, so the odd-parity
                // piece between these two edges is a convex trapezoid; an
                // open strip of rows meets its interior exactly when the
                // strip lies neither wholly above nor wholly below it.
                const IEdge &lower = *ys[i].edge, &upper = *ys[i + 1].edge;
                const Q lowA = yAt(lower, a), lowB = yAt(lower, b), upA = yAt(upper, a), upB = yAt(upper, b);
                const Q& low = less(lowA, lowB) ? lowA : lowB;
                const Q& high = less(upA, upB) ? upB : upA;
                for (std::int64_t cy = 0; cy < ref.rows; ++cy) {
                    const std::int64_t bottom = (ref.y0 + cy) * kFine - shift, top = bottom + kFine;
                    if (less(low, whole(top)) && less(whole(bottom), high)) {
                        ref.filled[static_cast<std::size_t>(cy * ref.cols + cx)] = 1;
                        ref.any = true;
                    }
                }
            }
        }
    }
    return ref;
}

// ---- decoding -------------------------------------------------------------

IRing pickIRing(FuzzedDataProvider& in, int maxPoints, std::int64_t range) {
    IRing ring;
    const auto n = in.ConsumeIntegralInRange<int>(0, maxPoints);
    for (int i = 0; i < n; ++i)
        ring.push_back({in.ConsumeIntegralInRange<std::int64_t>(-range, range), in.ConsumeIntegralInRange<std::int64_t>(-range, range)});
    return ring;
}

// Model ring of fine points: k / 8 lattice units, times a power-of-two
// resolution value, so x / v is exact. Sometimes closed by repeating the
// first point.
std::vector<Point2> toModel(const IRing& ring, double v, bool close) {
    std::vector<Point2> out;
    for (const IPoint& p : ring)
        out.emplace_back(static_cast<double>(p.x) * v / kFine, static_cast<double>(p.y) * v / kFine);
    if (close && !out.empty()) out.push_back(out.front());
    return out;
}

MapStrategy pickStrategy(FuzzedDataProvider& in) {
    return static_cast<MapStrategy>(in.ConsumeIntegralInRange<int>(0, 4) == 0 ? in.ConsumeIntegral<std::uint32_t>()
                                                                              : in.ConsumeIntegralInRange<std::uint32_t>(0, 2));
}

// Every cell holds value or 0, and the grid is the box of its filled cells.
void checkWellFormed(const Cellmap& g, std::uint64_t value, const Resolution& res) {
    ZELFUZZ_CHECK(g.rows() > 0 && g.cols() > 0 && g.numCells() == static_cast<std::uint64_t>(g.rows()) * g.cols());
    bool firstRow = false, lastRow = false, firstCol = false, lastCol = false;
    for (std::uint32_t r = 0; r < g.rows(); ++r)
        for (std::uint32_t c = 0; c < g.cols(); ++c) {
            const std::uint64_t cell = g.getCell(r, c).val();
            ZELFUZZ_CHECK(cell == 0 || cell == value);
            if (cell != value) continue;
            firstRow = firstRow || r == 0;
            lastRow = lastRow || r + 1 == g.rows();
            firstCol = firstCol || c == 0;
            lastCol = lastCol || c + 1 == g.cols();
        }
    if (value != 0) ZELFUZZ_CHECK(firstRow && lastRow && firstCol && lastCol);
    const double v = res.value();
    ZELFUZZ_CHECK(g.xOrigin() == static_cast<double>(g.minXLoc()) * v && g.yOrigin() == static_cast<double>(g.minYLoc()) * v);
    ZELFUZZ_CHECK(g.xLength() == static_cast<double>(g.cols() - 1) * v && g.yLength() == static_cast<double>(g.rows() - 1) * v);
}

void runExactPolygon(FuzzedDataProvider& in) {
    static const double kValues[] = {0.25, 0.5, 1.0, 2.0};
    const double v = kValues[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
    const Resolution res(v, pickStrategy(in), BBoxStrategy{});
    const std::int64_t range = in.ConsumeBool() ? 24 : 128;  // 3 or 16 cells from the origin
    const IRing outer = pickIRing(in, 10, range);
    std::vector<IRing> holes;
    const auto nHoles = in.ConsumeIntegralInRange<int>(0, 2);
    for (int i = 0; i < nHoles; ++i) holes.push_back(pickIRing(in, 6, range));
    std::uint64_t value = pickValue(in);
    if (value == 0) value = 1;

    Polygon p;
    p.outer = toModel(outer, v, in.ConsumeBool());
    for (const IRing& h : holes) p.holes.push_back(toModel(h, v, in.ConsumeBool()));
    const CellmapPtr g = rasterisePolygon(res, p, value);

    // Refused: an outer ring of fewer than 3 distinct points or with every
    // point on one line (a figure of eight is covered, by the even-odd rule).
    if (distinctPoints(outer) < 3 || collinear(outer)) {
        ZELFUZZ_CHECK(!g);
        return;
    }
    // The region: outer ring and the holes that count (3 distinct points,
    // not on one line), even-odd.
    std::vector<IEdge> edges;
    addEdges(outer, edges);
    for (const IRing& h : holes)
        if (distinctPoints(h) >= 3 && !collinear(h)) addEdges(h, edges);
    bool stacked = false;
    for (std::size_t i = 0; i < edges.size() && !stacked; ++i)
        for (std::size_t j = i + 1; j < edges.size() && !stacked; ++j) stacked = overlapping(edges[i], edges[j]);

    const Reference ref = reference(edges, squareShift(res.mapStrategy()));
    if (std::getenv("ZELFUZZ_DEBUG")) {
        std::fprintf(stderr, "v=%g strategy=%u stacked=%d\nouter:", v, static_cast<unsigned>(res.mapStrategy()), stacked);
        for (auto& q : outer) std::fprintf(stderr, " (%lld,%lld)", (long long)q.x, (long long)q.y);
        for (auto& h : holes) { std::fprintf(stderr, "\nhole:"); for (auto& q : h) std::fprintf(stderr, " (%lld,%lld)", (long long)q.x, (long long)q.y); }
        std::fprintf(stderr, "\nref x0=%lld y0=%lld\n", (long long)ref.x0, (long long)ref.y0);
        for (std::int64_t y = ref.y0 + ref.rows - 1; y >= ref.y0; --y) { for (std::int64_t x = ref.x0; x < ref.x0 + ref.cols; ++x) std::fputc(ref.at(x, y) ? '#' : '.', stderr); std::fputc('\n', stderr); }
        if (g) { std::fprintf(stderr, "grid minX=%d minY=%d\n", g->minXLoc(), g->minYLoc());
        for (std::uint32_t r = g->rows(); r-- > 0;) { for (std::uint32_t c = 0; c < g->cols(); ++c) std::fputc(g->getCell(r, c).val() ? '#' : '.', stderr); std::fputc('\n', stderr); } }
    }
    if (!ref.any) {
        ZELFUZZ_CHECK(!g || stacked);
        if (g) checkWellFormed(*g, value, res);
        return;
    }
    ZELFUZZ_CHECK(g != nullptr);
    checkWellFormed(*g, value, res);
    // Every cell meeting the interior is filled ...
    for (std::int64_t y = ref.y0; y < ref.y0 + ref.rows; ++y)
        for (std::int64_t x = ref.x0; x < ref.x0 + ref.cols; ++x) {
            if (!ref.at(x, y)) continue;
            const std::int64_t c = x - g->minXLoc(), r = y - g->minYLoc();
            ZELFUZZ_CHECK(c >= 0 && r >= 0 && c < g->cols() && r < g->rows());
            ZELFUZZ_CHECK(g->getCell(static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(c)).val() == value);
        }
    // ... and, unless edges lie on top of each other, nothing else.
    if (stacked) return;
    for (std::uint32_t r = 0; r < g->rows(); ++r)
        for (std::uint32_t c = 0; c < g->cols(); ++c)
            if (g->getCell(r, c).val() == value) ZELFUZZ_CHECK(ref.at(g->minXLoc() + std::int64_t{c}, g->minYLoc() + std::int64_t{r}));

    // Quarter turns are exact, and Round's squares are centred on lattice
    // points, so they turn onto squares: the same number of filled cells.
    if (res.mapStrategy() == MapStrategy::Round) {
        const CellmapPtr turned = rasterisePolygon(res, rotated(p, 90.0 * in.ConsumeIntegralInRange<int>(-4, 4)), value);
        ZELFUZZ_CHECK(turned && turned->numNonEmptyCells(Cell::one()) == g->numNonEmptyCells(Cell::one()));
    }
}

// Polygons from any doubles: refused (empty handle or std::length_error) or
// a well-formed grid, never a crash or a partial grid; only sizes the fuzzer
// can afford are rasterised.
void runWildPolygon(FuzzedDataProvider& in) {
    const Resolution res = pickResolution(in);
    Polygon p;
    const auto n = in.ConsumeIntegralInRange<int>(0, 12);
    for (int i = 0; i < n; ++i) p.outer.emplace_back(pickDouble(in), pickDouble(in));
    const auto nHoles = in.ConsumeIntegralInRange<int>(0, 2);
    for (int h = 0; h < nHoles; ++h) {
        p.holes.emplace_back();
        const auto m = in.ConsumeIntegralInRange<int>(0, 6);
        for (int i = 0; i < m; ++i) p.holes.back().emplace_back(pickDouble(in), pickDouble(in));
    }
    if (in.ConsumeBool()) p = rotated(p, pickDouble(in));
    if (in.ConsumeBool()) p = translated(p, pickDouble(in), pickDouble(in));
    (void)area(p);
    const double v = res.value();
    bool finite = true;
    for (const Point2& q : p.outer) finite = finite && std::isfinite(q.first) && std::isfinite(q.second);
    for (const auto& h : p.holes)
        for (const Point2& q : h) finite = finite && std::isfinite(q.first) && std::isfinite(q.second);
    const bool saneValue = std::isfinite(v) && v > 0.0;
    // Largest lattice index of a ring's points, and the cells of the box of
    // every point (an upper bound of the grid), counted generously.
    auto reach = [v](const Area& b) {
        return std::fmax(std::fmax(std::fabs(b[0].first), std::fabs(b[1].first)),
                         std::fmax(std::fabs(b[0].second), std::fabs(b[1].second))) / v;
    };
    const Area all = bounds(p), outer = bounds(Polygon{p.outer, {}});
    const double cols = (all[1].first - all[0].first) / v + 3.0, rows = (all[1].second - all[0].second) / v + 3.0;
    // A vertex of the outer ring has filled cells next to it (or the ring has
    // no area), so an outer point beyond the 32-bit lattice must be refused.
    const bool refuse = !finite || !saneValue || reach(outer) > 2147483650.0;
    const bool affordable = cols * rows <= static_cast<double>(kMaxCells) && cols <= kMaxLines && rows <= kMaxLines &&
                            reach(all) < 1073741824.0;
    if (!refuse && !affordable) return;  // a valid request too large for the fuzzer's memory
    const std::uint64_t value = pickValue(in);
    CellmapPtr g;
    try {
        g = rasterisePolygon(res, p, value);
    } catch (const std::length_error&) {
        ZELFUZZ_CHECK(refuse);
        return;
    }
    if (refuse) ZELFUZZ_CHECK(!g);
    if (g) checkWellFormed(*g, value, res);
}

// ---- occupancy ------------------------------------------------------------

// A small grid of random bits (palette values, so masks pick layers).
Cellmap pickBits(FuzzedDataProvider& in, std::uint32_t maxRows, std::uint32_t maxCols) {
    static const std::uint32_t kCols[] = {1, 2, 63, 64, 65, 130};
    const auto rows = in.ConsumeIntegralInRange<std::uint32_t>(0, maxRows);
    const std::uint32_t cols = in.ConsumeBool() ? std::min(maxCols, kCols[in.ConsumeIntegralInRange<std::size_t>(0, 5)])
                                                : in.ConsumeIntegralInRange<std::uint32_t>(0, maxCols);
    Cellmap g(Resolution(1.0, MapStrategy::Round, BBoxStrategy{}), rows, cols, in.ConsumeIntegralInRange<std::int32_t>(-50, 50),
              in.ConsumeIntegralInRange<std::int32_t>(-50, 50), 0u);
    const int density = in.ConsumeIntegralInRange<int>(0, 8);
    for (auto it = g.cellBegin(); it != g.cellEnd() && in.remaining_bytes() > 0; ++it) {
        const auto b = in.ConsumeIntegral<std::uint8_t>();
        *it = Cell((b % 8) < density ? std::uint64_t{1} << (b % 3) : 0u);
    }
    return g;
}

bool member(const Cellmap& g, const std::bitset<64>& mask, std::uint32_t r, std::uint32_t c) {
    return (g.getCell(r, c).val() & mask.to_ullong()) != 0;
}

std::uint64_t bruteOverlap(const Cellmap& sheet, const std::bitset<64>& sm, const Cellmap& part, const std::bitset<64>& pm,
                           std::uint32_t row, std::uint32_t col) {
    std::uint64_t n = 0;
    for (std::uint32_t r = 0; r < part.rows(); ++r)
        for (std::uint32_t c = 0; c < part.cols(); ++c) {
            if (!member(part, pm, r, c)) continue;
            const std::uint64_t sr = std::uint64_t{row} + r, sc = std::uint64_t{col} + c;
            if (sr >= sheet.rows() || sc >= sheet.cols() || member(sheet, sm, static_cast<std::uint32_t>(sr), static_cast<std::uint32_t>(sc))) ++n;
        }
    return n;
}

void runOccupancy(FuzzedDataProvider& in) {
    // Sometimes a sheet of any values and any geometry fields (the fields
    // play no part in occupancy).
    const Cellmap sheetGrid = in.ConsumeIntegralInRange<int>(0, 3) == 0 ? *pickGrid(in) : pickBits(in, 40, 140);
    const std::bitset<64> sheetMask(in.ConsumeIntegralInRange<std::uint64_t>(0, 7));
    Cellmap partGrid = pickBits(in, 10, 70);
    if (in.ConsumeBool()) {  // a part drawn as a polygon
        Polygon p;
        const auto n = in.ConsumeIntegralInRange<int>(3, 8);
        for (int i = 0; i < n; ++i)
            p.outer.emplace_back(in.ConsumeIntegralInRange<int>(0, 80) / 8.0, in.ConsumeIntegralInRange<int>(0, 80) / 8.0);
        if (const CellmapPtr g = rasterisePolygon(Resolution(1.0, MapStrategy::Floor, BBoxStrategy{}), p, 1)) partGrid = *g;
    }
    const std::bitset<64> partMask(in.ConsumeIntegralInRange<std::uint64_t>(0, 7));
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) Cellmap taken(std::move(partGrid));  // cells moved away

    Occupancy occ(sheetGrid, sheetMask);
    const PartMask part(partGrid, partMask);
    const bool sheetUsable = !sheetGrid.isEmpty(), partUsable = !partGrid.isEmpty();
    ZELFUZZ_CHECK(occ.rows() == (sheetUsable ? sheetGrid.rows() : 0) && occ.cols() == (sheetUsable ? sheetGrid.cols() : 0));
    ZELFUZZ_CHECK(part.rows() == (partUsable ? partGrid.rows() : 0) && part.cols() == (partUsable ? partGrid.cols() : 0));
    std::uint64_t partCells = 0;
    for (std::uint32_t r = 0; r < part.rows(); ++r)
        for (std::uint32_t c = 0; c < part.cols(); ++c) {
            ZELFUZZ_CHECK(part.test(r, c) == member(partGrid, partMask, r, c));
            partCells += part.test(r, c) ? 1 : 0;
        }
    ZELFUZZ_CHECK(part.count() == partCells);
    for (std::uint32_t r = 0; r < occ.rows(); ++r)
        for (std::uint32_t c = 0; c < occ.cols(); ++c) ZELFUZZ_CHECK(occ.test(r, c) == member(sheetGrid, sheetMask, r, c));

    // fitMap against fitsAt everywhere, fitsAt and overlap against brute
    // force where it is cheap.
    const bool inside = part.rows() > 0 && part.cols() > 0 && part.rows() <= occ.rows() && part.cols() <= occ.cols();
    const CellmapPtr map = occ.fitMap(part);
    ZELFUZZ_CHECK(static_cast<bool>(map) == inside);
    const std::uint64_t places = inside ? std::uint64_t{occ.rows() - part.rows() + 1} * (occ.cols() - part.cols() + 1) : 0;
    const bool brute = places * part.rows() * part.cols() <= 200000;
    if (map) {
        ZELFUZZ_CHECK(map->rows() == occ.rows() - part.rows() + 1 && map->cols() == occ.cols() - part.cols() + 1);
        for (std::uint32_t r = 0; r < map->rows(); ++r)
            for (std::uint32_t c = 0; c < map->cols(); ++c) {
                const bool fits = occ.fitsAt(part, r, c);
                ZELFUZZ_CHECK(map->getCell(r, c).val() == (fits ? 0u : 1u));
                if (!brute) continue;
                const std::uint64_t over = occ.overlap(part, r, c);
                ZELFUZZ_CHECK(over == bruteOverlap(sheetGrid, sheetMask, partGrid, partMask, r, c));
                ZELFUZZ_CHECK(fits == (over == 0));
            }
    }
    // Places outside the sheet never fit; overlap counts the cells outside.
    const auto r = in.ConsumeIntegral<std::uint32_t>(), c = in.ConsumeIntegral<std::uint32_t>();
    if (part.rows() > 0 && (std::uint64_t{r} + part.rows() > occ.rows() || std::uint64_t{c} + part.cols() > occ.cols()))
        ZELFUZZ_CHECK(!occ.fitsAt(part, r, c));
    if (partUsable && std::uint64_t{r} < 4096 && std::uint64_t{c} < 4096)
        ZELFUZZ_CHECK(occ.overlap(part, r, c) == bruteOverlap(sheetGrid, sheetMask, partGrid, partMask, r, c));

    // firstFit visits places as getFirstCellLocation visits the fit map.
    const auto corner = static_cast<NestCorner>(in.ConsumeIntegralInRange<std::uint32_t>(0, 5));
    const auto direction = static_cast<NestDirection>(in.ConsumeIntegralInRange<std::uint32_t>(0, 3));
    std::uint32_t fr = 7, fc = 9, mr = 7, mc = 9;
    const bool found = occ.firstFit(part, corner, direction, fr, fc);
    const bool expected = map && map->getFirstCellLocation(Cell(0), corner, direction, mr, mc);
    ZELFUZZ_CHECK(found == expected);
    if (found) {
        ZELFUZZ_CHECK(fr == mr && fc == mc && occ.fitsAt(part, fr, fc));
        // Stamp then unstamp a fitting place restores the occupancy.
        Occupancy before = occ;
        occ.stamp(part, fr, fc);
        ZELFUZZ_CHECK(occ.count() == before.count() + part.count());
        ZELFUZZ_CHECK(part.count() == 0 || !occ.fitsAt(part, fr, fc));
        occ.unstamp(part, fr, fc);
        ZELFUZZ_CHECK(occ.count() == before.count());
        for (std::uint32_t y = 0; y < occ.rows(); ++y)
            for (std::uint32_t x = 0; x < occ.cols(); ++x) ZELFUZZ_CHECK(occ.test(y, x) == before.test(y, x));
    } else {
        ZELFUZZ_CHECK(fr == 7 && fc == 9);
    }
    // Anywhere, even over occupied cells or off the sheet: nothing outside is
    // written, and the state goes back to a grid.
    occ.stamp(part, r % 200, c % 200);
    occ.unstamp(part, in.ConsumeIntegral<std::uint32_t>(), in.ConsumeIntegral<std::uint32_t>());
    if (sheetUsable) {
        Cellmap out(sheetGrid);
        occ.writeTo(out, 4);
        const Occupancy back(out, std::bitset<64>(4));
        ZELFUZZ_CHECK(back.count() == occ.count());
        // A grid of another size is refused and left as it was.
        Cellmap other(sheetGrid.res(), sheetGrid.rows() + 1, sheetGrid.cols(), 3u);
        bool refused = false;
        try {
            occ.writeTo(other, 4);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        ZELFUZZ_CHECK(refused && other.numNonEmptyCells(Cell::one()) == static_cast<int>(other.numCells()));
    }
    (void)occ.placementShift(part, r, c);

    const double gap = in.ConsumeBool() ? in.ConsumeFloatingPointInRange<double>(0.0, 3.0) : pickDouble(in);
    const Resolution res(in.ConsumeBool() ? 1.0 : pickDouble(in), MapStrategy::Round, BBoxStrategy{});
    try {
        const std::uint32_t m = dilationMargin(gap, res);
        if (m > 8) return;  // large margins are a memory question
        const PartMask grown = dilated(part, gap, res);
        if (part.rows() == 0) return;
        ZELFUZZ_CHECK(grown.rows() == part.rows() + 2 * m && grown.cols() == part.cols() + 2 * m);
        for (std::uint32_t y = 0; y < part.rows(); ++y)
            for (std::uint32_t x = 0; x < part.cols(); ++x)
                if (part.test(y, x)) ZELFUZZ_CHECK(grown.test(y + m, x + m));
        (void)occ.fitMap(grown);
    } catch (const std::invalid_argument&) {
        ZELFUZZ_CHECK(!(gap >= 0.0) || !(std::isfinite(res.value()) && res.value() > 0.0));
    } catch (const std::length_error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0:
        case 1: runExactPolygon(in); break;
        case 2: runWildPolygon(in); break;
        default: runOccupancy(in); break;
    }
    return 0;
}
