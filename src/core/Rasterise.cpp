// Rasterising sampled points into a grid, turning filled cells back into
// points, and cutting a model-space window out of a grid.
#include <zel/Cellmap.h>
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/FreshCells.h"
#include "core/GridAccess.h"
#include "core/Marks.h"
#include "core/RasterFrame.h"
#include "core/RasterLine.h"

namespace ZEL {

namespace {

constexpr std::uint64_t kMaximumRasterCells = 4000000000ull;

bool allFinite(const AliveCellList& points) {
    return std::all_of(points.begin(), points.end(),
                       [](const AliveCell& p) { return std::isfinite(p.xLoc()) && std::isfinite(p.yLoc()); });
}

}  // namespace

bool core::rasterFrame(const Resolution& res, const AliveCellList& points, Frame& frame) {
    frame = Frame{};
    if (points.empty() || !allFinite(points)) return false;
    double minX = points.front().xLoc(), maxX = minX;
    double minY = points.front().yLoc(), maxY = minY;
    for (const AliveCell& p : points) {
        minX = std::min(minX, p.xLoc());
        maxX = std::max(maxX, p.xLoc());
        minY = std::min(minY, p.yLoc());
        maxY = std::max(maxY, p.yLoc());
    }
    Frame f;
    f.xOrigin = minX;
    f.yOrigin = minY;
    f.xLength = std::fabs(maxX - minX);
    f.yLength = std::fabs(maxY - minY);
    f.minXLoc = res.apply(f.xOrigin);
    f.minYLoc = res.apply(f.yOrigin);
    // Finite points can still span more than a double holds (-1e308 to 1e308),
    // and apply() saturates at the int32 limit, so the line counts are judged
    // on the unsaturated quotient before anything is allocated.
    const double rowLines = res.roundQuotient(f.yLength / res.value()) + 1.0;
    const double colLines = res.roundQuotient(f.xLength / res.value()) + 1.0;
    const std::int64_t rows = static_cast<std::int64_t>(res.apply(f.yLength)) + 1;
    const std::int64_t cols = static_cast<std::int64_t>(res.apply(f.xLength)) + 1;
    // A non-positive count only comes from a negative resolution value.
    // (A NaN count, from a zero or NaN resolution, is left to apply(), which
    // maps it to one line.)
    const double maxLines = std::numeric_limits<std::int32_t>::max();
    const bool countable = !(rowLines > maxLines) && !(colLines > maxLines) &&
                           !(rowLines * colLines > static_cast<double>(kMaximumRasterCells));
    if (rows <= 0 || cols <= 0 || !countable ||
        static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(cols) > kMaximumRasterCells)
        return false;
    f.rows = static_cast<std::uint32_t>(rows);
    f.cols = static_cast<std::uint32_t>(cols);
    frame = f;
    return true;
}

void Cellmap::createCellmapFromAliveCells(const AliveCellList& points, bool countPoints) {
    m_cells.clear();
    core::Frame frame;
    if (!core::rasterFrame(m_resolution, points, frame)) {
        reset();
        return;
    }
    setFrame(frame);
    m_cells = core::filledCells(static_cast<std::size_t>(m_rows) * m_cols, Cell());

    for (const AliveCell& p : points) {
        const std::uint32_t r = core::rasterLine(m_resolution, p.yLoc() - m_yOrigin, m_rows);
        const std::uint32_t c = core::rasterLine(m_resolution, p.xLoc() - m_xOrigin, m_cols);
        std::uint64_t v = m_cells[static_cast<std::size_t>(r) * m_cols + c].val();
        const std::uint64_t value = p.value().val();
        if (countPoints && value != 0 && (v & core::kPointCounterFull) != core::kPointCounterFull) v += core::kPointCounterUnit;
        m_cells[static_cast<std::size_t>(r) * m_cols + c] = Cell(v | value);
    }
}

ErrorStatus Cellmap::getAliveCells(AliveCellList& out) const {
    if (!core::holdsItsCells(*this)) return ErrorStatus::Success;
    // Room for every point is made first: a failing allocation then leaves
    // the list as it was, and appending cannot fail.
    const auto filled = std::count_if(m_cells.begin(), m_cells.end(), [](const Cell& c) { return c.any(); });
    out.reserve(out.size() + static_cast<std::size_t>(filled));
    for (std::uint32_t r = 0; r < m_rows; ++r) {
        const Cell* row = m_cells.data() + static_cast<std::size_t>(r) * m_cols;
        for (std::uint32_t c = 0; c < m_cols; ++c) {
            if (row[c].none()) continue;
            const Point2 at = cellLoc(r, c);
            out.emplace_back(at.first, at.second, row[c].val());
        }
    }
    return ErrorStatus::Success;
}

void CellmapUtils::addAliveCell(AliveCellList& list, double x, double y, std::uint64_t value) {
    list.emplace_back(x, y, value);
}

CellmapPtr CellmapUtils::getCellmapForArea(const CellmapPtr& grid, const Area& area) {
    if (!core::usable(grid)) return CellmapPtr();
    const Cellmap& src = *grid;
    const AliveCellList corners{AliveCell(area[0].first, area[0].second, 0), AliveCell(area[1].first, area[1].second, 0)};
    auto out = std::make_shared<Cellmap>(src.res(), corners, false);
    if (out->isEmpty()) return out;

    // Overlap of the two lattice windows, in local indices of the new grid;
    // compared as signed 64-bit numbers so that grids straddling 0 work.
    const std::int64_t rowShift = static_cast<std::int64_t>(out->minYLoc()) - src.minYLoc();
    const std::int64_t colShift = static_cast<std::int64_t>(out->minXLoc()) - src.minXLoc();
    const std::int64_t rowBegin = std::max<std::int64_t>(0, -rowShift);
    const std::int64_t rowEnd = std::min<std::int64_t>(out->rows(), static_cast<std::int64_t>(src.rows()) - rowShift);
    const std::int64_t colBegin = std::max<std::int64_t>(0, -colShift);
    const std::int64_t colEnd = std::min<std::int64_t>(out->cols(), static_cast<std::int64_t>(src.cols()) - colShift);
    if (rowBegin >= rowEnd || colBegin >= colEnd) return out;

    for (std::int64_t i = rowBegin; i < rowEnd; ++i) {
        const auto srcFirst = src.cellBegin() + (i + rowShift) * src.cols() + (colBegin + colShift);
        std::copy(srcFirst, srcFirst + (colEnd - colBegin), out->cellBegin() + i * out->cols() + colBegin);
    }
    return out;
}

}  // namespace ZEL
