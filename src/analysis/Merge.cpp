// Merging grids by model position: a new grid over the union of a list's
// extents, or a target grown in place to take in one source.
#include <zel/CellmapUtils.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis/CompareSupport.h"
#include "core/Counts.h"

namespace ZEL {

namespace {

namespace support = analysis::compare;
using support::alignable;
using support::cellsOf;

/// The merged grid's line for a model offset from its origin, rounded by its
/// map strategy; -1 when the line lies outside the grid. Rounding at the far
/// edge can land one past the last line, which is clamped back onto it; a
/// NaN or a line farther out is dropped.
std::int64_t targetLine(const Resolution& res, double offset, std::uint32_t lines) noexcept {
    const double q = res.roundQuotient(offset / res.value());
    const auto n = static_cast<double>(lines);
    if (!(q >= 0.0) || q > n) return -1;
    return q == n ? static_cast<std::int64_t>(lines) - 1 : static_cast<std::int64_t>(q);
}

/// ORs every cell of source into merged at the cell its model position falls
/// in. cellLoc's x depends on the column only and its y on the row only, so
/// target columns are worked out once per source grid (into the reused
/// `columns`) and target rows once per row.
void placeCells(const Cellmap& source, Cellmap& merged, const support::Extent& extent,
                std::vector<std::int64_t>& columns) {
    const Resolution& res = merged.res();
    const std::uint32_t rows = merged.rows(), cols = merged.cols();
    columns.resize(source.cols());
    for (std::uint32_t j = 0; j < source.cols(); ++j)
        columns[j] = targetLine(res, source.cellLoc(0, j).first - extent.minX, cols);
    const Cell* from = cellsOf(source);
    Cell* to = cellsOf(merged);
    for (std::uint32_t i = 0; i < source.rows(); ++i) {
        const std::int64_t row = targetLine(res, source.cellLoc(i, 0).second - extent.minY, rows);
        if (row < 0) continue;
        const Cell* sourceRow = from + static_cast<std::size_t>(i) * source.cols();
        Cell* targetRow = to + static_cast<std::size_t>(row) * cols;
        for (std::uint32_t j = 0; j < source.cols(); ++j) {
            if (columns[j] < 0 || sourceRow[j].none()) continue;
            targetRow[columns[j]] |= sourceRow[j];
        }
    }
}

}  // namespace

CellmapPtr CellmapUtils::mergeCellmaps(const std::vector<CellmapPtr>& grids) {
    if (grids.empty()) return {};
    if (grids.size() == 1) return grids.front() ? std::make_shared<Cellmap>(*grids.front()) : CellmapPtr{};

    // Entries without a grid, whose cells were moved away or without a finite
    // extent at a positive cell size add neither extent nor cells. A grid of
    // 0 rows or 0 columns is taken as it is: its extent counts.
    std::vector<const Cellmap*> parts;
    parts.reserve(grids.size());
    for (const CellmapPtr& g : grids)
        if (g && support::placeable(*g)) parts.push_back(g.get());
    if (parts.empty()) return {};

    const Cellmap& first = *parts.front();
    support::Extent extent{first.xOrigin(), first.dMaxXLoc(), first.yOrigin(), first.dMaxYLoc()};
    for (const Cellmap* g : parts) {
        if (g->xOrigin() < extent.minX) extent.minX = g->xOrigin();
        if (g->yOrigin() < extent.minY) extent.minY = g->yOrigin();
        if (g->dMaxXLoc() > extent.maxX) extent.maxX = g->dMaxXLoc();
        if (g->dMaxYLoc() > extent.maxY) extent.maxY = g->dMaxYLoc();
    }
    // Finite extents far apart can still span more than a double holds.
    if (!std::isfinite(extent.maxX - extent.minX) || !std::isfinite(extent.maxY - extent.minY)) return {};
    // A span whose line count apply would saturate is refused: the extent
    // constructor would build a grid far short of the extent.
    core::checkedLineCount(first.res(), extent.maxX - extent.minX);
    core::checkedLineCount(first.res(), extent.maxY - extent.minY);
    auto merged = std::make_shared<Cellmap>(first.res(), extent.minX, extent.minY, extent.maxX - extent.minX,
                                            extent.maxY - extent.minY, std::uint64_t{0});
    std::vector<std::int64_t> columns;
    for (const Cellmap* g : parts)
        if (!g->isEmpty()) placeCells(*g, *merged, extent, columns);
    return merged;
}

ErrorStatus CellmapUtils::mergeCellmaps(CellmapPtr& target, const CellmapPtr& source) {
    if (!alignable(target) || !alignable(source)) return ErrorStatus::Failure;
    // makeOriginSame replaces the target only once it is padded on every
    // side, and its status is the test that both grids agree cell for cell.
    CellmapPtr padded = std::make_shared<Cellmap>(*source);
    const ErrorStatus status = makeOriginSame(target, padded);
    if (status != ErrorStatus::Success) return status;
    const Cell* from = cellsOf(*padded);
    Cell* to = cellsOf(*target);
    const std::size_t n = static_cast<std::size_t>(target->rows()) * target->cols();
    for (std::size_t k = 0; k < n; ++k) to[k] |= from[k];
    return ErrorStatus::Success;
}

}  // namespace ZEL
