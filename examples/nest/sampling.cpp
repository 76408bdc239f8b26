// Scanline sampling of polygons, discs and rings into points.
#include "sampling.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <zel/AliveCell.h>
#include <zel/CellmapUtils.h>

namespace nest {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Box {
    double x0, y0, x1, y1;
};

// Emits the points of one horizontal span at height y: both ends (so thin
// slivers are not lost between lattice points) and every lattice x inside.
void emitSpan(double xa, double xb, double y, const Box& box, double step, std::uint64_t value,
              ZEL::AliveCellList& out) {
    if (xb < xa) return;
    ZEL::CellmapUtils::addAliveCell(out, xa, y, value);
    const double first = std::ceil((xa - box.x0) / step);
    const double last = std::floor((xb - box.x0) / step);
    for (double k = first; k <= last; k += 1.0) {
        const double x = box.x0 + k * step;
        if (x > xa && x < xb) ZEL::CellmapUtils::addAliveCell(out, x, y, value);
    }
    ZEL::CellmapUtils::addAliveCell(out, xb, y, value);
}

// The sample heights: the lattice rows inside [y0, y1], always including y1.
std::vector<double> sampleRows(const Box& box, double step) {
    std::vector<double> ys;
    const double n = std::floor((box.y1 - box.y0) / step);
    for (double k = 0; k <= n; k += 1.0) ys.push_back(box.y0 + k * step);
    if (ys.empty() || ys.back() < box.y1) ys.push_back(box.y1);
    return ys;
}

void samplePolygon(const std::vector<Vec2>& v, double step, std::uint64_t value, ZEL::AliveCellList& out) {
    Box box{v[0].first, v[0].second, v[0].first, v[0].second};
    for (const Vec2& p : v) {
        box.x0 = std::min(box.x0, p.first);
        box.x1 = std::max(box.x1, p.first);
        box.y0 = std::min(box.y0, p.second);
        box.y1 = std::max(box.y1, p.second);
    }
    // Outline first: it carries the vertices and the horizontal edges that a
    // scanline exactly at their height would not see as crossings.
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Vec2& a = v[i];
        const Vec2& b = v[(i + 1) % v.size()];
        const double len = std::hypot(b.first - a.first, b.second - a.second);
        const int n = std::max(1, static_cast<int>(std::ceil(len / step)));
        for (int k = 0; k < n; ++k) {
            const double t = static_cast<double>(k) / n;
            ZEL::CellmapUtils::addAliveCell(out, a.first + t * (b.first - a.first), a.second + t * (b.second - a.second),
                                            value);
        }
    }
    std::vector<double> xs;
    for (double y : sampleRows(box, step)) {
        xs.clear();
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Vec2& a = v[i];
            const Vec2& b = v[(i + 1) % v.size()];
            // Half-open rule: a vertex on the scanline is counted by one edge only.
            if ((a.second <= y) != (b.second <= y)) {
                xs.push_back(a.first + (y - a.second) * (b.first - a.first) / (b.second - a.second));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) emitSpan(xs[i], xs[i + 1], y, box, step, value, out);
    }
}

void sampleCircleOutline(double cx, double cy, double r, double step, std::uint64_t value, ZEL::AliveCellList& out) {
    // A multiple of 4 puts samples on the four extremes, which fix the grid's box.
    int n = std::max(8, static_cast<int>(std::ceil(2 * kPi * r / step)));
    n = (n + 3) / 4 * 4;
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n;
        ZEL::CellmapUtils::addAliveCell(out, cx + r * std::cos(a), cy + r * std::sin(a), value);
    }
}

void sampleDiscOrRing(double cx, double cy, double r, double inner, double step, std::uint64_t value,
                      ZEL::AliveCellList& out) {
    const Box box{cx - r, cy - r, cx + r, cy + r};
    sampleCircleOutline(cx, cy, r, step, value, out);
    if (inner > 0) sampleCircleOutline(cx, cy, inner, step, value, out);
    for (double y : sampleRows(box, step)) {
        const double dy = y - cy;
        const double half = std::sqrt(std::max(0.0, r * r - dy * dy));
        if (inner > 0 && std::fabs(dy) < inner) {
            const double hole = std::sqrt(inner * inner - dy * dy);
            emitSpan(cx - half, cx - hole, y, box, step, value, out);
            emitSpan(cx + hole, cx + half, y, box, step, value, out);
        } else {
            emitSpan(cx - half, cx + half, y, box, step, value, out);
        }
    }
}

}  // namespace

void sampleShape(const Shape& shape, double step, std::uint64_t value, ZEL::AliveCellList& out) {
    switch (shape.kind) {
        case Shape::Kind::Polygon: samplePolygon(shape.vertices, step, value, out); break;
        case Shape::Kind::Circle: sampleDiscOrRing(0, 0, shape.radius, 0, step, value, out); break;
        case Shape::Kind::Ring: sampleDiscOrRing(0, 0, shape.radius, shape.innerRadius, step, value, out); break;
    }
}

void sampleBlocked(const Blocked& region, double width, double height, double step, std::uint64_t value,
                   ZEL::AliveCellList& out) {
    // Clipped before sampling: an obstacle may reach far past the sheet, and
    // only the spans on the sheet are worth points. The spans' ends carry
    // the outline, so no outline points (as many as the rim is long) are needed.
    Box box = region.round ? Box{region.cx - region.r, region.cy - region.r, region.cx + region.r, region.cy + region.r}
                           : Box{std::min(region.x0, region.x1), std::min(region.y0, region.y1),
                                 std::max(region.x0, region.x1), std::max(region.y0, region.y1)};
    box = {std::max(box.x0, 0.0), std::max(box.y0, 0.0), std::min(box.x1, width), std::min(box.y1, height)};
    if (!(box.x0 <= box.x1 && box.y0 <= box.y1)) return;
    for (double y : sampleRows(box, step)) {
        double xa = box.x0, xb = box.x1;
        if (region.round) {
            // The widest chord within half a step of the row: a blocked
            // disc may come out a little large, never with its rim missing.
            const double dy = std::max(0.0, std::fabs(y - region.cy) - step / 2);
            if (dy > region.r) continue;
            const double half = std::sqrt(region.r * region.r - dy * dy);
            xa = std::max(xa, region.cx - half);
            xb = std::min(xb, region.cx + half);
        }
        emitSpan(xa, xb, y, box, step, value, out);
    }
}

}  // namespace nest
