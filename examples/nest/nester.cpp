// Sheet construction, part orientations and the fit search of the demo.
#include "nester.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <zel/AliveCell.h>
#include <zel/Cell.h>
#include <zel/CellmapUtils.h>

#include "sampling.h"

namespace nest {

namespace {

constexpr double kPi = 3.14159265358979323846;

using Mask = std::vector<std::uint8_t>;

Mask filledMask(const ZEL::Cellmap& grid) {
    Mask m(grid.numCells());
    std::size_t i = 0;
    for (auto it = grid.cellBegin(); it != grid.cellEnd(); ++it) m[i++] = it->any() ? 1 : 0;
    return m;
}

// The maximal runs of set cells of each row, top row first.
std::vector<RowRun> runsOf(const Mask& mask, std::uint32_t rows, std::uint32_t cols) {
    std::vector<RowRun> runs;
    for (std::uint32_t i = 0; i < rows; ++i) {
        const std::uint8_t* row = mask.data() + std::size_t{i} * cols;
        for (std::uint32_t j = 0; j < cols;) {
            if (!row[j]) {
                ++j;
                continue;
            }
            std::uint32_t end = j;
            while (end < cols && row[end]) ++end;
            runs.push_back({i, j, end});
            j = end;
        }
    }
    return runs;
}

// Cells whose square lies closer than `radius` cells to the square of a set
// cell: for a centre offset (dx, dy) the squares are
// sqrt(max(0, |dx| - 1)^2 + max(0, |dy| - 1)^2) cells apart. So two shapes
// kept out of each other's dilation are at least `radius` whole cells apart,
// diagonally too. Each filled run stamps one widened span per row offset
// into a difference array: runs x (2 radius + 1) plus one pass.
Mask dilate(const Mask& mask, std::uint32_t rows, std::uint32_t cols, std::uint32_t radius) {
    if (radius == 0 || rows == 0 || cols == 0) return mask;
    const std::int64_t r = radius;
    std::vector<std::int64_t> halfWidth(2 * r + 1);
    for (std::int64_t dy = -r; dy <= r; ++dy) {
        const std::int64_t a = std::max<std::int64_t>(0, (dy < 0 ? -dy : dy) - 1);
        const std::int64_t rest = r * r - a * a;  // > 0 because a < r
        std::int64_t w = 1;
        while (w * w < rest) ++w;
        halfWidth[dy + r] = w;
    }
    const std::size_t stride = std::size_t{cols} + 1;
    std::vector<std::int32_t> diff(stride * rows, 0);
    for (const RowRun& run : runsOf(mask, rows, cols)) {
        for (std::int64_t dy = -r; dy <= r; ++dy) {
            const std::int64_t ii = static_cast<std::int64_t>(run.row) + dy;
            if (ii < 0 || ii >= static_cast<std::int64_t>(rows)) continue;
            const std::int64_t w = halfWidth[dy + r];
            const std::int64_t a = std::max<std::int64_t>(0, static_cast<std::int64_t>(run.begin) - w);
            const std::int64_t b = std::min<std::int64_t>(cols, static_cast<std::int64_t>(run.end) + w);
            diff[static_cast<std::size_t>(ii) * stride + static_cast<std::size_t>(a)] += 1;
            diff[static_cast<std::size_t>(ii) * stride + static_cast<std::size_t>(b)] -= 1;
        }
    }
    Mask out(mask.size(), 0);
    for (std::uint32_t i = 0; i < rows; ++i) {
        std::int32_t level = 0;
        for (std::uint32_t j = 0; j < cols; ++j) {
            level += diff[std::size_t{i} * stride + j];
            out[std::size_t{i} * cols + j] = level > 0 ? 1 : 0;
        }
    }
    return out;
}

// Sets every empty cell that the outside cannot reach through 4-connected
// empty cells: the holes of the shape.
void fillEnclosed(Mask& mask, std::uint32_t rows, std::uint32_t cols) {
    Mask outside(mask.size(), 0);
    std::vector<std::size_t> stack;
    auto push = [&](std::size_t k) {
        if (!mask[k] && !outside[k]) {
            outside[k] = 1;
            stack.push_back(k);
        }
    };
    for (std::uint32_t j = 0; j < cols; ++j) {
        push(j);
        push(std::size_t{rows - 1} * cols + j);
    }
    for (std::uint32_t i = 0; i < rows; ++i) {
        push(std::size_t{i} * cols);
        push(std::size_t{i} * cols + cols - 1);
    }
    while (!stack.empty()) {
        const std::size_t k = stack.back();
        stack.pop_back();
        const std::size_t i = k / cols, j = k % cols;
        if (i > 0) push(k - cols);
        if (i + 1 < rows) push(k + cols);
        if (j > 0) push(k - 1);
        if (j + 1 < cols) push(k + 1);
    }
    for (std::size_t k = 0; k < mask.size(); ++k)
        if (!outside[k]) mask[k] = 1;
}


// rotate maps cells forward with truncation, which leaves pinholes in a
// turned shape; an empty cell between two filled neighbours (left and
// right, or above and below) is one of them. Filling it can only make the
// part's footprint larger, never let it overlap.
void closePinholes(ZEL::Cellmap& grid) {
    const std::uint32_t rows = grid.rows(), cols = grid.cols();
    if (grid.isEmpty() || rows < 3 || cols < 3) return;
    const Mask m = filledMask(grid);
    ZEL::Cell* cells = &*grid.cellBegin();
    for (std::uint32_t i = 1; i + 1 < rows; ++i) {
        for (std::uint32_t j = 1; j + 1 < cols; ++j) {
            const std::size_t k = std::size_t{i} * cols + j;
            if (m[k]) continue;
            if ((m[k - 1] && m[k + 1]) || (m[k - cols] && m[k + cols])) cells[k] = ZEL::Cell(1);
        }
    }
}

// The part turned counter-clockwise by `degrees`. With x along columns and
// y along rows, rotate90 is the reflection about the diagonal, so a true
// quarter turn is rotate90 followed by a mirror; rotate(a) turns by a + pi.
ZEL::CellmapPtr turned(const ZEL::Cellmap& source, int degrees) {
    auto g = std::make_shared<ZEL::Cellmap>(source);
    switch (degrees) {
        case 0: break;
        case 90:
            g->rotate90();
            g->mirror(false);
            break;
        case 180:
            g->mirror(true);
            g->mirror(false);
            break;
        case 270:
            g->rotate90();
            g->mirror(true);
            break;
        default:
            g->rotate(degrees * kPi / 180.0 - kPi);
            closePinholes(*g);
            break;
    }
    return g;
}

bool sameCells(const ZEL::Cellmap& a, const ZEL::Cellmap& b) {
    return a.rows() == b.rows() && a.cols() == b.cols() && a.numCells() == b.numCells() &&
           std::equal(a.cellBegin(), a.cellEnd(), b.cellBegin());
}

// Pads one side by the spacing distance, then tops it up to `gap` lines:
// padd by distance rounds the lengthened extent, which can come out a line
// short of the whole-cell gap the halo needs. Returns the lines added.
std::uint32_t padSide(ZEL::Cellmap& g, unsigned char side, double spacing, std::uint32_t gap) {
    const bool rowSide = side == ZEL::kSideBeforeFirstRow || side == ZEL::kSideAfterLastRow;
    const std::uint32_t before = rowSide ? g.rows() : g.cols();
    g.padd(spacing, side, std::uint64_t{0});
    std::uint32_t added = (rowSide ? g.rows() : g.cols()) - before;
    if (added < gap) {
        g.padd(static_cast<std::uint32_t>(gap - added), side, std::uint64_t{0});
        added = gap;
    }
    return added;
}

}  // namespace

ZEL::Cellmap buildSheet(const SheetLayout& layout, const ZEL::Resolution& res, double margin) {
    const double w = layout.width, h = layout.height, v = res.value();
    ZEL::AliveCellList points;
    // The two corners fix the grid's extent; their value 0 leaves the cells free.
    ZEL::CellmapUtils::addAliveCell(points, 0.0, 0.0, 0);
    ZEL::CellmapUtils::addAliveCell(points, w, h, 0);
    for (const Blocked& b : layout.blocked) sampleBlocked(b, w, h, v / 2, kHoleBit, points);
    ZEL::Cellmap sheet(res, points, false);
    if (sheet.isEmpty()) return sheet;

    const std::uint32_t rows = sheet.rows(), cols = sheet.cols();
    Mask holes = filledMask(sheet);
    const auto radius = static_cast<std::uint32_t>(std::ceil(margin / v - 1e-9));
    const Mask near = dilate(holes, rows, cols, radius);
    // A cell belongs to the edge band when any part of it lies within the
    // margin of the sheet's outline, so the cells that straddle the outline
    // are blocked even without a margin.
    std::vector<std::uint8_t> edgeRow(rows), edgeCol(cols);
    for (std::uint32_t i = 0; i < rows; ++i) {
        const double y = sheet.cellLoc(i, 0).second;
        edgeRow[i] = (y - v / 2 < margin || y + v / 2 > h - margin) ? 1 : 0;
    }
    for (std::uint32_t j = 0; j < cols; ++j) {
        const double x = sheet.cellLoc(0, j).first;
        edgeCol[j] = (x - v / 2 < margin || x + v / 2 > w - margin) ? 1 : 0;
    }
    ZEL::Cell* cells = &*sheet.cellBegin();
    for (std::uint32_t i = 0; i < rows; ++i) {
        for (std::uint32_t j = 0; j < cols; ++j) {
            const std::size_t k = std::size_t{i} * cols + j;
            if (!holes[k] && (near[k] || edgeRow[i] || edgeCol[j])) cells[k] = ZEL::Cell(kMarginBit);
        }
    }
    return sheet;
}

std::vector<Orientation> makeOrientations(const ZEL::Cellmap& base, Turns turns, bool mirror, double spacing,
                                          std::uint32_t gapCells, bool fillHoles) {
    std::vector<int> angles;
    switch (turns) {
        case Turns::None: angles = {0}; break;
        case Turns::Half: angles = {0, 180}; break;
        case Turns::Quarter: angles = {0, 90, 180, 270}; break;
        case Turns::Eighth: angles = {0, 45, 90, 135, 180, 225, 270, 315}; break;
    }
    std::vector<Orientation> out;
    for (int flip = 0; flip < (mirror ? 2 : 1); ++flip) {
        ZEL::Cellmap start(base);
        if (flip) start.mirror(false);
        for (int angle : angles) {
            ZEL::CellmapPtr g = turned(start, angle);
            if (g->isEmpty()) continue;
            // Symmetric parts repeat themselves (a rectangle turned by 180
            // degrees); trying a copy again would only cost time.
            bool seen = false;
            for (const Orientation& o : out) seen = seen || sameCells(*o.part, *g);
            if (seen) continue;

            Orientation o;
            o.label = (flip ? "M" : "") + std::to_string(angle);
            o.part = g;
            const Mask m = filledMask(*g);
            o.runs = runsOf(m, g->rows(), g->cols());
            for (const RowRun& r : o.runs) o.cells += r.end - r.begin;

            ZEL::Cellmap h(*g);
            o.haloRow = padSide(h, ZEL::kSideBeforeFirstRow, spacing, gapCells);
            padSide(h, ZEL::kSideAfterLastRow, spacing, gapCells);
            o.haloCol = padSide(h, ZEL::kSideBeforeFirstColumn, spacing, gapCells);
            padSide(h, ZEL::kSideAfterLastColumn, spacing, gapCells);
            Mask hm = dilate(filledMask(h), h.rows(), h.cols(), gapCells);
            if (fillHoles) fillEnclosed(hm, h.rows(), h.cols());
            o.haloRows = h.rows();
            o.haloCols = h.cols();
            o.halo = runsOf(hm, h.rows(), h.cols());
            out.push_back(std::move(o));
        }
    }
    return out;
}

Nester::Nester(ZEL::Cellmap sheet, ZEL::NestCorner corner, ZEL::NestDirection direction, std::size_t partCount)
    : m_layers(std::move(sheet)),
      m_keepout(m_layers, ZEL::DoNotCopyCellValues, 0),
      m_corner(corner),
      m_direction(direction),
      m_partCount(partCount) {
    auto k = m_keepout.cellBegin();
    for (auto it = m_layers.cellBegin(); it != m_layers.cellEnd(); ++it, ++k) {
        if (it->any()) *k = ZEL::Cell(1);
        else ++m_usable;
    }
}

bool Nester::fits(const Orientation& o, std::uint32_t row, std::uint32_t col) const {
    const std::uint32_t cols = m_keepout.cols();
    if (std::uint64_t{row} + o.part->rows() > m_keepout.rows() || std::uint64_t{col} + o.part->cols() > cols)
        return false;
    const ZEL::Cell* cells = &*m_keepout.cellBegin();
    for (const RowRun& r : o.runs) {
        const ZEL::Cell* line = cells + std::size_t{row + r.row} * cols + col;
        for (std::uint32_t j = r.begin; j < r.end; ++j)
            if (line[j].any()) return false;
    }
    return true;
}

bool Nester::find(const std::vector<Orientation>& orientations, Placement& out) const {
    const std::uint32_t rows = m_keepout.rows(), cols = m_keepout.cols();
    if (m_keepout.isEmpty()) return false;
    const bool rowsDown = m_corner == ZEL::NestCorner::LastRowFirstColumn || m_corner == ZEL::NestCorner::LastRowLastColumn;
    const bool colsDown = m_corner == ZEL::NestCorner::LastRowLastColumn || m_corner == ZEL::NestCorner::FirstRowLastColumn;
    const bool byRows = m_direction == ZEL::NestDirection::RowByRow;

    bool found = false;
    std::int64_t bestPrimary = 0, bestSecondary = 0;
    for (std::size_t oi = 0; oi < orientations.size(); ++oi) {
        const Orientation& o = orientations[oi];
        const std::uint32_t pr = o.part->rows() - 1, pc = o.part->cols() - 1;
        // Distance of the part's near edges from the corner's edges: equal
        // keys mean equally close, whatever the part's size.
        auto rowKey = [&](std::int64_t r) { return rowsDown ? std::int64_t{rows} - 1 - (r + pr) : r; };
        auto colKey = [&](std::int64_t c) { return colsDown ? std::int64_t{cols} - 1 - (c + pc) : c; };

        const ZEL::CellmapPtr fit = m_keepout.getFitCells(pr, pc);
        std::uint32_t r0 = 0, c0 = 0;
        if (!fit || !fit->getFirstCellLocation(ZEL::Cell(0), m_corner, m_direction, r0, c0)) continue;

        // A fit-map 0 vouches only for the block's first row, first column
        // and far corner, so every candidate is checked against the whole
        // part. Rejected candidates are marked in a one-line slice of the
        // fit map and the line is searched again: a restart costs one line,
        // not the whole map.
        const std::int64_t lines = byRows ? rows : cols;
        const std::int64_t step = (byRows ? rowsDown : colsDown) ? -1 : 1;
        for (std::int64_t line = byRows ? r0 : c0; line >= 0 && line < lines; line += step) {
            const std::int64_t primary = byRows ? rowKey(line) : colKey(line);
            if (found && primary > bestPrimary) break;
            const auto l = static_cast<std::uint32_t>(line);
            ZEL::CellmapPtr strip = byRows ? fit->slice(l, l + 1, 0, cols) : fit->slice(0, rows, l, l + 1);
            std::uint32_t sr = 0, sc = 0;
            bool placed = false;
            while (strip && strip->getFirstCellLocation(ZEL::Cell(0), m_corner, m_direction, sr, sc)) {
                const std::uint32_t r = byRows ? l : sr, c = byRows ? sc : l;
                if (fits(o, r, c)) {
                    const std::int64_t secondary = byRows ? colKey(c) : rowKey(r);
                    if (!found || primary < bestPrimary || (primary == bestPrimary && secondary < bestSecondary)) {
                        found = true;
                        bestPrimary = primary;
                        bestSecondary = secondary;
                        out.orientation = oi;
                        out.row = r;
                        out.col = c;
                    }
                    placed = true;
                    break;
                }
                strip->getCell(sr, sc) = ZEL::Cell(8);
            }
            if (placed) break;
        }
    }
    return found;
}

unsigned Nester::chooseBit(std::uint32_t row0, std::uint32_t col0, std::uint32_t row1, std::uint32_t col1) const {
    if (m_partCount <= kPartLayers) return static_cast<unsigned>(m_boxes.size());
    // More parts than layers: reuse the lowest bit that no part within one
    // cell of this part's halo carries, so parts sharing a bit never touch
    // and each layer still separates its parts.
    std::uint64_t used = 0;
    for (const Box& b : m_boxes) {
        if (b.r1 + 1 < row0 || b.r0 > std::int64_t{row1} + 1 || b.c1 + 1 < col0 || b.c0 > std::int64_t{col1} + 1)
            continue;
        used |= std::uint64_t{1} << b.bit;
    }
    for (unsigned bit = 0; bit < kPartLayers; ++bit)
        if (!(used & (std::uint64_t{1} << bit))) return bit;
    return static_cast<unsigned>(m_boxes.size() % kPartLayers);
}

unsigned Nester::commit(const Orientation& o, const Placement& at) {
    const std::uint32_t rows = m_layers.rows(), cols = m_layers.cols();
    const std::int64_t hr0 = std::int64_t{at.row} - o.haloRow, hc0 = std::int64_t{at.col} - o.haloCol;
    const std::int64_t r0 = std::max<std::int64_t>(0, hr0), c0 = std::max<std::int64_t>(0, hc0);
    const std::int64_t r1 = std::min<std::int64_t>(rows - 1, hr0 + o.haloRows - 1);
    const std::int64_t c1 = std::min<std::int64_t>(cols - 1, hc0 + o.haloCols - 1);
    const unsigned bit = chooseBit(static_cast<std::uint32_t>(r0), static_cast<std::uint32_t>(c0),
                                   static_cast<std::uint32_t>(r1), static_cast<std::uint32_t>(c1));
    m_boxes.push_back({r0, c0, r1, c1, bit});

    ZEL::Cell* layer = &*m_layers.cellBegin();
    const ZEL::Cell value(std::uint64_t{1} << bit);
    for (const RowRun& r : o.runs) {
        ZEL::Cell* line = layer + std::size_t{at.row + r.row} * cols + at.col;
        for (std::uint32_t j = r.begin; j < r.end; ++j) line[j] |= value;
    }
    // The halo may reach past the sheet where the margin is narrower than
    // the spacing; only its part inside the sheet matters.
    ZEL::Cell* keep = &*m_keepout.cellBegin();
    for (const RowRun& r : o.halo) {
        const std::int64_t i = hr0 + r.row;
        if (i < 0 || i >= rows) continue;
        const std::int64_t a = std::max<std::int64_t>(0, hc0 + r.begin);
        const std::int64_t b = std::min<std::int64_t>(cols, hc0 + r.end);
        for (std::int64_t j = a; j < b; ++j) keep[static_cast<std::size_t>(i) * cols + static_cast<std::size_t>(j)] = ZEL::Cell(1);
    }
    return bit;
}

}  // namespace nest
