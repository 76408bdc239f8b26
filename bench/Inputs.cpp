// Generators of the benchmark inputs; fixed seeds make every run see the same grids.
#include "Inputs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <utility>

namespace zelbench {

namespace {

using ZEL::Cell;
using ZEL::Cellmap;

// Paints parts into a grid by raw index and counts the cells it turns from
// empty to filled, so a sheet can be grown to an exact occupancy.
class Painter {
public:
    // Holds a raw pointer to the grid's first cell, so the grid must outlive the painter and keep
    // its storage. The column count doubles as the row stride.
    explicit Painter(Cellmap& grid) : m_cells(&*grid.cellBegin()), m_side(grid.cols()) {}

    // Returns only cells that were empty before, so painting over an earlier part adds nothing for
    // the overlap. The caller keeps the box inside the grid.
    std::uint64_t rect(std::uint32_t r0, std::uint32_t c0, std::uint32_t h, std::uint32_t w, std::uint64_t v) {
        std::uint64_t added = 0;
        for (std::uint32_t r = r0; r < r0 + h; ++r)
            for (std::uint32_t c = c0; c < c0 + w; ++c) added += put(r, c, v);
        return added;
    }

    // Ellipse inscribed in the h x w box; with hole > 0 an inner ellipse of
    // that fraction of the size stays empty (a ring).
    std::uint64_t ellipse(std::uint32_t r0, std::uint32_t c0, std::uint32_t h, std::uint32_t w, std::uint64_t v,
                          double hole) {
        std::uint64_t added = 0;
        // Cell centres are measured from the middle of the box. For a 4 x 4 box cr is 1.5 and ar
        // is 2, so the corner cell has x = y = -0.75 and d = 1.125 and stays empty, while its
        // neighbour with x = -0.25 has d = 0.625 and is painted.
        const double cr = (h - 1) / 2.0, cc = (w - 1) / 2.0;
        const double ar = std::max(h / 2.0, 0.5), ac = std::max(w / 2.0, 0.5);
        for (std::uint32_t r = 0; r < h; ++r)
            for (std::uint32_t c = 0; c < w; ++c) {
                const double y = (r - cr) / ar, x = (c - cc) / ac;
                const double d = x * x + y * y;
                // Squared distances are compared, so no root is needed; hole = 0 lets every d
                // through the second test, hole = 0.6 keeps cells from d = 0.36 outwards.
                if (d <= 1.0 && d >= hole * hole) added += put(r0 + r, c0 + c, v);
            }
        return added;
    }

private:
    std::uint64_t put(std::uint32_t r, std::uint32_t c, std::uint64_t v) {
        // Widened before the multiplication so that the index is not computed in 32 bits.
        Cell& cell = m_cells[static_cast<std::size_t>(r) * m_side + c];
        // Must be read before the OR below, which fills the cell. The count is right only for a
        // nonzero v, as partValue gives.
        const bool wasEmpty = cell.none();
        cell |= Cell(v);
        return wasEmpty ? 1 : 0;
    }

    Cell* m_cells;
    std::uint32_t m_side;
};

// One bit per part, never zero: k = 0 gives bit 0, k = 55 gives bit 55, and k = 56 starts again at
// bit 0. Overlapping parts therefore stay distinguishable unless their numbers differ by a
// multiple of 56.
std::uint64_t partValue(std::uint64_t k) { return std::uint64_t{1} << (k % 56); }

// The order of the random draws (height, width, row, column, shape) is part of the input: changing
// it changes every later part. The side must be at least 16, or the size range below is reversed.
void randomParts(Cellmap& g, double occupancy, std::mt19937_64& rng) {
    const std::uint32_t side = g.cols();
    const std::uint32_t margin = side / 128;
    const std::uint32_t inner = side - 2 * margin;
    // Occupancy refers to the square inside the margin. At side 4096 the margin is 32 and inner is
    // 4032, so 0.30 asks for 4877107 cells. Starting with the double keeps the product out of
    // 32-bit arithmetic.
    const std::uint64_t target = static_cast<std::uint64_t>(occupancy * inner * inner);
    // Part sides log-uniform between 2 cells and an eighth of the sheet: many
    // small parts, some large ones, as on a real nesting sheet.
    std::uniform_real_distribution<double> logSize(std::log(2.0), std::log(side / 8.0));
    std::uniform_int_distribution<int> shape(0, 9);
    Painter paint(g);
    std::uint64_t filled = 0;
    // The last part may overshoot the target by up to its own new cells.
    for (std::uint64_t k = 0; filled < target; ++k) {
        const auto h = static_cast<std::uint32_t>(std::exp(logSize(rng)));
        const auto w = static_cast<std::uint32_t>(std::exp(logSize(rng)));
        // The + 1 allows a part to touch the far edge of the inner square: with side 4096 and h =
        // 512 the largest r0 is 3552, and the last row is 4063, just inside the margin.
        const std::uint32_t r0 = margin + static_cast<std::uint32_t>(rng() % (inner - h + 1));
        const std::uint32_t c0 = margin + static_cast<std::uint32_t>(rng() % (inner - w + 1));
        // Six in ten parts are rectangles, three are full ellipses and one is a ring.
        const int s = shape(rng);
        if (s < 6)
            filled += paint.rect(r0, c0, h, w, partValue(k));
        else if (s < 9)
            filled += paint.ellipse(r0, c0, h, w, partValue(k), 0.0);
        else
            filled += paint.ellipse(r0, c0, h, w, partValue(k), 0.6);
    }
}

// Uses no random numbers. At side 4096 slots are 1365 cells apart and parts at most 819 wide, so
// parts never overlap, and the last column reached is 3718.
void sparseParts(Cellmap& g) {
    const std::uint32_t side = g.cols();
    const std::uint32_t cell = side / 3;  // a 3 x 2 layout of slots, one part per slot
    const std::uint32_t part = side / 5;
    Painter paint(g);
    for (std::uint32_t k = 0; k < 6; ++k) {
        const std::uint32_t r0 = (k / 3) * cell + cell / 8 + side / 16;
        const std::uint32_t c0 = (k % 3) * cell + cell / 8;
        switch (k % 3) {
        case 0: paint.rect(r0, c0, part, part * 3 / 4, partValue(k)); break;
        case 1: paint.ellipse(r0, c0, part, part, partValue(k), 0.0); break;
        default: paint.ellipse(r0, c0, part, part, partValue(k), 0.5); break;
        }
    }
}

// Draws once per cell inside the margin, so the filled share is close to p but not exact, unlike
// the counted fill of randomParts.
void noise(Cellmap& g, double p, std::mt19937_64& rng) {
    const std::uint32_t side = g.cols();
    const std::uint32_t margin = side / 128;
    std::bernoulli_distribution on(p);
    Cell* cells = &*g.cellBegin();
    for (std::uint32_t r = margin; r < side - margin; ++r)
        for (std::uint32_t c = margin; c < side - margin; ++c)
            if (on(rng)) cells[static_cast<std::size_t>(r) * side + c] = Cell(1);
}

// Copies the lower-left quadrant onto the other three, mirrored, so the
// sheet passes both symmetry tests with a full scan.
void foldSymmetric(Cellmap& g) {
    const std::uint32_t n = g.cols();
    Cell* cells = &*g.cellBegin();
    for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t c = 0; c < n; ++c) {
            // Works in place because source cells map to themselves and are never changed: with n
            // = 8, row 6 reads row 1 and row 1 reads itself. An odd n keeps its middle row and
            // column. The grid must be square.
            const std::uint32_t sr = r < n / 2 ? r : n - 1 - r;
            const std::uint32_t sc = c < n / 2 ? c : n - 1 - c;
            cells[static_cast<std::size_t>(r) * n + c] = cells[static_cast<std::size_t>(sr) * n + sc];
        }
}

}  // namespace

ZEL::Resolution unitResolution() { return ZEL::Resolution(1.0, ZEL::MapStrategy::Round, ZEL::BBoxStrategy::Default); }

const char* sheetName(Sheet kind) {
    switch (kind) {
    case Sheet::Random30: return "random30";
    case Sheet::Random60: return "random60";
    case Sheet::Sparse: return "sparse";
    case Sheet::Noise30: return "noise30";
    case Sheet::Noise60: return "noise60";
    case Sheet::Symmetric: return "symmetric";
    }
    return "?";
}

Cellmap makeSheet(Sheet kind, std::uint32_t side) {
    Cellmap g(unitResolution(), side, side, 0, 0, 0);
    // Kind and side both enter the seed, so reordering the Sheet enumerators changes the grids.
    std::mt19937_64 rng(0x5eed0000u + static_cast<unsigned>(kind) * 7919u + side);
    switch (kind) {
    case Sheet::Random30: randomParts(g, 0.30, rng); break;
    case Sheet::Random60: randomParts(g, 0.60, rng); break;
    case Sheet::Sparse: sparseParts(g); break;
    case Sheet::Noise30: noise(g, 0.30, rng); break;
    case Sheet::Noise60: noise(g, 0.60, rng); break;
    case Sheet::Symmetric:
        // The nested call seeds itself as Random30, so the fold starts from exactly that sheet;
        // the local rng is not used here.
        g = makeSheet(Sheet::Random30, side);
        foldSymmetric(g);
        break;
    }
    return g;
}

const Cellmap& sheet(Sheet kind, std::uint32_t side) {
    static std::map<std::pair<int, std::uint32_t>, std::unique_ptr<Cellmap>> cache;
    // The first request inserts a null pointer, which the next line fills. Returned references
    // stay valid as entries are never removed.
    auto& slot = cache[{static_cast<int>(kind), side}];
    if (!slot) slot = std::make_unique<Cellmap>(makeSheet(kind, side));
    return *slot;
}

Cellmap makeRepeatingStrip(std::uint32_t rows, std::uint32_t cols) {
    Cellmap g(unitResolution(), rows, cols, 0, 0, 0);
    Cell* cells = &*g.cellBegin();
    const std::uint32_t period = 64;
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c) {
            const bool band = r < rows / 4;
            // Teeth are 20 columns wide and shift one column left every 16 rows: at row 256
            // columns 48 to 67 are filled, at row 272 columns 47 to 66. The top eighth stays
            // empty.
            const bool tooth = r < rows * 7 / 8 && (c + r / 16) % period < 20;
            if (band || tooth) cells[static_cast<std::size_t>(r) * cols + c] = Cell(band ? 1 : 2);
        }
    return g;
}

Cellmap makeDisc(std::uint32_t side) {
    Cellmap g(unitResolution(), side, side, 0, 0, 0);
    Painter(g).ellipse(0, 0, side, side, 1, 0.0);
    return g;
}

ZEL::AliveCellList makeOutlinePoints(std::size_t count, std::uint32_t side) {
    ZEL::AliveCellList pts;
    pts.reserve(count);
    // Both corner points are added whatever the count, so a count below 2 still returns two
    // points.
    pts.emplace_back(0.0, 0.0, 1);
    pts.emplace_back(side - 1.0, side - 1.0, 1);
    std::mt19937_64 rng(0x71005eedu + side);
    std::uniform_real_distribution<double> logSize(std::log(4.0), std::log(side / 6.0));
    const double step = 0.5;  // two samples per cell of outline
    const double pi = std::acos(-1.0);
    // The inner loops test the size too, so the list stops exactly at count, possibly in the
    // middle of an outline.
    for (std::uint64_t k = 0; pts.size() < count; ++k) {
        const double h = std::exp(logSize(rng)), w = std::exp(logSize(rng));
        const double y0 = std::uniform_real_distribution<double>(0.0, side - 1.0 - h)(rng);
        const double x0 = std::uniform_real_distribution<double>(0.0, side - 1.0 - w)(rng);
        const std::uint64_t v = partValue(k);
        if (k % 2 == 0) {  // rectangle outline, walked edge by edge
            // Each edge leaves out its end point, which the next edge supplies, so no corner is
            // sampled twice.
            for (double t = 0; t < w && pts.size() < count; t += step) pts.emplace_back(x0 + t, y0, v);
            for (double t = 0; t < h && pts.size() < count; t += step) pts.emplace_back(x0 + w, y0 + t, v);
            for (double t = w; t > 0 && pts.size() < count; t -= step) pts.emplace_back(x0 + t, y0 + h, v);
            for (double t = h; t > 0 && pts.size() < count; t -= step) pts.emplace_back(x0, y0 + t, v);
        } else {  // ellipse outline
            const double ry = h / 2, rx = w / 2;
            // Approximates the perimeter as pi * (rx + ry): radii of 10 give n = 125.7 and thus
            // 126 points about half a cell apart.
            const double n = std::max(8.0, pi * (rx + ry) / step);
            for (double i = 0; i < n && pts.size() < count; ++i) {
                const double a = 2 * pi * i / n;
                pts.emplace_back(x0 + rx + rx * std::cos(a), y0 + ry + ry * std::sin(a), v);
            }
        }
    }
    return pts;
}

}  // namespace zelbench
