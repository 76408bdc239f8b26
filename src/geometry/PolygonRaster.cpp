// Exact conservative rasterising of polygons: every cell whose square meets
// the interior with positive area, found by one scanline pass.
#include <zel/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/Frame.h"
#include "core/FreshCells.h"
#include "geometry/ExactSign.h"

namespace ZEL {

namespace {

// Lattice units: u = x / v, the quotient Resolution::apply rounds. Cell X
// spans [X - t, X - t + 1] on each axis, t depending on the map strategy;
// border values X - t are exact doubles for every index a grid can have.
class Lattice {
public:
    explicit Lattice(const Resolution& res)
        : m_t(res.mapStrategy() == MapStrategy::Round ? 0.5 : res.mapStrategy() == MapStrategy::Floor ? 0.0 : 1.0) {}

    double border(std::int64_t x) const noexcept { return static_cast<double>(x) - m_t; }

    /// The cell whose half-open span [X - t, X - t + 1) holds u, exactly.
    std::int64_t floorCell(double u) const noexcept {
        auto x = static_cast<std::int64_t>(std::floor(u + m_t));
        if (border(x) > u) --x;
        else if (border(x + 1) <= u) ++x;
        return x;
    }
    /// The smallest X with X - t >= u, exactly.
    std::int64_t ceilCell(double u) const noexcept {
        auto x = static_cast<std::int64_t>(std::ceil(u + m_t));
        if (border(x) < u) ++x;
        else if (border(x - 1) >= u) --x;
        return x;
    }
    double centreOffset() const noexcept { return m_t - 0.5; }

private:
    double m_t;
};

// An edge with its lower end first (ya <= yb); horizontal edges have xa < xb.
struct Edge {
    double xa, ya, xb, yb;
};

// floorCell and ceilCell of one x value, which may be an inexact crossing.
struct CellSpan {
    std::int64_t floor;
    std::int64_t ceil;
};

CellSpan spanOf(const Lattice& lat, double u) { return {lat.floorCell(u), lat.ceilCell(u)}; }

// floorCell / ceilCell of the exact x at which the edge crosses the border
// y = yb (strictly between its ends). The double estimate decides unless it
// lies within its error bound of a border; then the exact sign decides.
CellSpan crossingSpan(const Lattice& lat, const Edge& e, double y) {
    const double x = e.xa + (y - e.ya) * (e.xb - e.xa) / (e.yb - e.ya);
    std::int64_t cell = lat.floorCell(x);
    const double tol = 64.0 * std::numeric_limits<double>::epsilon() * (std::fabs(e.xa) + std::fabs(e.xb)) +
                       std::numeric_limits<double>::min();
    if (x - lat.border(cell) > tol && lat.border(cell + 1) - x > tol) return {cell, cell + 1};
    // sign of (crossing - b) is the sign of (xa - b)(yb - ya) + (y - ya)(xb - xa)
    auto side = [&](double b) { return geometry::signOfSumOfProducts(e.xa, b, e.yb, e.ya, y, e.ya, e.xb, e.xa); };
    int below = side(lat.border(cell));
    if (below < 0) {
        --cell;
        below = side(lat.border(cell));
    } else if (side(lat.border(cell + 1)) >= 0) {
        ++cell;
        below = side(lat.border(cell));
    }
    return {cell, below == 0 ? cell : cell + 1};
}

// The ring without repeated consecutive points (the closing repeat included),
// in lattice units; empty when it has fewer than 3 distinct points.
std::vector<Point2> latticeRing(const std::vector<Point2>& ring, double v) {
    std::vector<Point2> out;
    out.reserve(ring.size());
    for (const Point2& p : ring) {
        const Point2 q(p.first / v, p.second / v);
        if (out.empty() || out.back() != q) out.push_back(q);
    }
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    std::vector<Point2> distinct = out;
    std::sort(distinct.begin(), distinct.end());
    if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 3) out.clear();
    return out;
}

bool finiteRing(const std::vector<Point2>& ring) {
    return std::all_of(ring.begin(), ring.end(),
                       [](const Point2& p) { return std::isfinite(p.first) && std::isfinite(p.second); });
}

// Whether every point of the ring lies on one line, decided exactly. Such a
// ring covers nothing; any other ring does, even one whose signed area
// cancels out (a figure of eight covers both loops).
bool collinear(const std::vector<Point2>& ring) {
    const Point2& a = ring.front();
    const auto b = std::find_if(ring.begin(), ring.end(), [&a](const Point2& p) { return p != a; });
    if (b == ring.end()) return true;
    // (b - a) x (p - a) = (bx - ax)(py - ay) + (ay - by)(px - ax)
    return std::all_of(ring.begin(), ring.end(), [&](const Point2& p) {
        return geometry::signOfSumOfProducts(b->first, a.first, p.second, a.second, a.second, b->second, p.first,
                                             a.first) == 0;
    });
}

void appendEdges(const std::vector<Point2>& ring, std::vector<Edge>& edges) {
    const Point2* prev = &ring.back();
    for (const Point2& p : ring) {
        const Point2& a = *prev;
        prev = &p;
        if (a.second < p.second || (a.second == p.second && a.first < p.first))
            edges.push_back({a.first, a.second, p.first, p.second});
        else
            edges.push_back({p.first, p.second, a.first, a.second});
    }
}

// Lattice coordinates beyond this can never give a grid with 32-bit offsets;
// below it every index converts to and from double exactly.
constexpr double kLatticeLimit = 4294967296.0;

// The rasteriser's working grid: the box of every vertex's cell, marked with
// 1 where a cell is filled.
class Canvas {
public:
    Canvas(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1)
        : m_x0(x0), m_y0(y0), m_cols(x1 - x0 + 1), m_rows(y1 - y0 + 1) {
        if (m_cols <= 0 || m_rows <= 0) return;
        if (static_cast<std::uint64_t>(m_cols) * static_cast<std::uint64_t>(m_rows) >
            std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("rasterisePolygon: the polygon's box exceeds 32-bit cell counts");
        m_marks.assign(static_cast<std::size_t>(m_cols * m_rows), 0);
    }
    bool empty() const noexcept { return m_marks.empty(); }
    std::int64_t rows() const noexcept { return m_rows; }
    std::int64_t cols() const noexcept { return m_cols; }
    std::int64_t y0() const noexcept { return m_y0; }

    /// Marks cells x0 .. x1 (lattice columns) of lattice row y, clipped to the box.
    void mark(std::int64_t y, std::int64_t x0, std::int64_t x1) noexcept {
        const std::int64_t r = y - m_y0;
        if (r < 0 || r >= m_rows) return;
        const std::int64_t a = std::max<std::int64_t>(x0 - m_x0, 0);
        const std::int64_t b = std::min<std::int64_t>(x1 - m_x0, m_cols - 1);
        if (a > b) return;
        std::uint8_t* row = m_marks.data() + r * m_cols;
        std::fill(row + a, row + b + 1, std::uint8_t{1});
    }

    /// The grid of the marked cells' box, or an empty handle when none is marked.
    CellmapPtr toGrid(const Resolution& res, std::uint64_t value) const {
        std::int64_t r0 = m_rows, r1 = -1, c0 = m_cols, c1 = -1;
        for (std::int64_t r = 0; r < m_rows; ++r) {
            const std::uint8_t* row = m_marks.data() + r * m_cols;
            const auto first = std::find(row, row + m_cols, std::uint8_t{1});
            if (first == row + m_cols) continue;
            std::int64_t last = m_cols - 1;
            while (row[last] == 0) --last;
            r0 = std::min(r0, r);
            r1 = r;
            c0 = std::min<std::int64_t>(c0, first - row);
            c1 = std::max(c1, last);
        }
        if (r1 < 0) return CellmapPtr();
        const auto rows = static_cast<std::uint32_t>(r1 - r0 + 1), cols = static_cast<std::uint32_t>(c1 - c0 + 1);
        std::vector<Cell> cells = core::freshCells(static_cast<std::size_t>(rows) * cols);
        const Cell filled(value);
        for (std::int64_t r = r0; r <= r1; ++r) {
            const std::uint8_t* row = m_marks.data() + r * m_cols;
            for (std::int64_t c = c0; c <= c1; ++c) cells.push_back(row[c] ? filled : Cell());
        }
        return core::Adopt::handle(res, core::Frame::lattice(res, rows, cols, static_cast<std::int32_t>(m_x0 + c0),
                                                             static_cast<std::int32_t>(m_y0 + r0)),
                                   std::move(cells));
    }

private:
    std::int64_t m_x0, m_y0, m_cols, m_rows;
    std::vector<std::uint8_t> m_marks;
};

// Cells an edge passes through: the open squares its portion inside each
// open row band meets. A cell an edge only touches along a border or at a
// corner is not among them.
void markEdge(const Lattice& lat, const Edge& e, Canvas& canvas) {
    if (e.ya == e.yb) {
        const std::int64_t y = lat.floorCell(e.ya);
        if (lat.border(y) == e.ya) return;  // on a row border: meets no open band
        canvas.mark(y, lat.floorCell(e.xa), lat.ceilCell(e.xb) - 1);
        return;
    }
    const std::int64_t yFirst = lat.floorCell(e.ya);
    const std::int64_t yLast = lat.ceilCell(e.yb) - 1;
    const bool rightward = e.xb >= e.xa;
    CellSpan bottom = spanOf(lat, e.xa);
    for (std::int64_t y = yFirst; y <= yLast; ++y) {
        const double top = lat.border(y + 1);
        const CellSpan upper = top < e.yb ? crossingSpan(lat, e, top) : spanOf(lat, e.xb);
        const CellSpan& lo = rightward ? bottom : upper;
        const CellSpan& hi = rightward ? upper : bottom;
        canvas.mark(y, lo.floor, hi.ceil - 1);
        bottom = upper;
    }
}

// Cells no edge passes through are wholly inside or wholly outside; the
// even-odd count along the row band's middle line tells which. Only their
// centres are tested, and every crossing of that line lies at least half a
// cell from such a centre, so the double estimates of the crossings suffice.
void fillSpans(const Lattice& lat, std::vector<Edge> edges, Canvas& canvas) {
    edges.erase(std::remove_if(edges.begin(), edges.end(), [](const Edge& e) { return e.ya == e.yb; }), edges.end());
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.ya < b.ya; });
    std::vector<const Edge*> active;
    std::vector<double> xs;
    std::size_t next = 0;
    const double shift = lat.centreOffset();
    for (std::int64_t r = 0; r < canvas.rows(); ++r) {
        const std::int64_t y = canvas.y0() + r;
        const double mid = lat.border(y) + 0.5;
        while (next < edges.size() && edges[next].ya <= mid) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [mid](const Edge* e) { return e->yb <= mid; }),
                     active.end());
        xs.clear();
        for (const Edge* e : active) xs.push_back(e->xa + (mid - e->ya) * (e->xb - e->xa) / (e->yb - e->ya));
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            const auto first = static_cast<std::int64_t>(std::floor(xs[i] + shift)) + 1;
            const auto last = static_cast<std::int64_t>(std::ceil(xs[i + 1] + shift)) - 1;
            canvas.mark(y, first, last);
        }
    }
}

}  // namespace

CellmapPtr rasterisePolygon(const Resolution& res, const Polygon& polygon, std::uint64_t value) {
    const double v = res.value();
    if (!(v > 0.0) || !std::isfinite(v)) return CellmapPtr();
    if (!finiteRing(polygon.outer) ||
        !std::all_of(polygon.holes.begin(), polygon.holes.end(), [](const auto& h) { return finiteRing(h); }))
        return CellmapPtr();

    std::vector<std::vector<Point2>> rings;
    rings.push_back(latticeRing(polygon.outer, v));
    if (rings.front().empty() || collinear(rings.front())) return CellmapPtr();
    for (const auto& hole : polygon.holes) {
        std::vector<Point2> ring = latticeRing(hole, v);
        if (!ring.empty() && !collinear(ring)) rings.push_back(std::move(ring));
    }

    double minX = rings.front().front().first, maxX = minX;
    double minY = rings.front().front().second, maxY = minY;
    std::vector<Edge> edges;
    for (const auto& ring : rings) {
        for (const Point2& p : ring) {
            minX = std::min(minX, p.first);
            maxX = std::max(maxX, p.first);
            minY = std::min(minY, p.second);
            maxY = std::max(maxY, p.second);
        }
        appendEdges(ring, edges);
    }
    if (!(std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)}) < kLatticeLimit))
        throw std::length_error("rasterisePolygon: the polygon lies beyond the 32-bit lattice");

    const Lattice lat(res);
    const std::int64_t x0 = lat.floorCell(minX), x1 = lat.ceilCell(maxX) - 1;
    const std::int64_t y0 = lat.floorCell(minY), y1 = lat.ceilCell(maxY) - 1;
    if (x0 < std::numeric_limits<std::int32_t>::min() || y0 < std::numeric_limits<std::int32_t>::min() ||
        x1 > std::numeric_limits<std::int32_t>::max() || y1 > std::numeric_limits<std::int32_t>::max())
        throw std::length_error("rasterisePolygon: the polygon's cells lie beyond 32-bit offsets");
    Canvas canvas(x0, y0, x1, y1);
    if (canvas.empty()) return CellmapPtr();
    for (const Edge& e : edges) markEdge(lat, e, canvas);
    fillSpans(lat, std::move(edges), canvas);
    return canvas.toGrid(res, value);
}

}  // namespace ZEL
