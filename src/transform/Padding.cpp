// Changing a grid's size in place: padding and removing lines by count or by
// model distance, trimming the empty border, and resampling.
#include <zel/Cellmap.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/Counts.h"
#include "core/Frame.h"
#include "core/GridAccess.h"
#include "transform/CellArray.h"

namespace ZEL {

namespace {

using core::Frame;
using core::Lines;

bool chosen(unsigned char sides, unsigned char side) { return (sides & side) != 0; }

// Source line of a scaled sample, clamped to the nearest edge of the old
// grid: a zero factor (0 / 0 gives NaN) samples the origin, and lengths that
// disagree with the counts cannot reach past the last line.
std::uint32_t sampleLine(const Resolution& res, double s, double length, std::uint32_t lines) {
    if (s > length) s = length;
    if (!(s >= 0.0)) s = 0.0;
    const int k = res.apply(s);
    if (k < 0) return 0;
    return static_cast<std::uint32_t>(k) >= lines ? lines - 1 : static_cast<std::uint32_t>(k);
}

}  // namespace

ErrorStatus Cellmap::padd(std::uint32_t count, unsigned char sides, std::uint64_t fill) {
    if (!core::holdsItsCells(*this)) return ErrorStatus::Success;
    Lines add;
    if (chosen(sides, kSideBeforeFirstRow)) add.top = count;
    if (chosen(sides, kSideAfterLastRow)) add.bottom = count;
    if (chosen(sides, kSideBeforeFirstColumn)) add.left = count;
    if (chosen(sides, kSideAfterLastColumn)) add.right = count;
    core::checkedCellCount(std::uint64_t{m_rows} + add.top + add.bottom, std::uint64_t{m_cols} + add.left + add.right);
    transform::growLines(m_cells, m_rows, m_cols, add, Cell(fill));
    Frame frame = Frame::of(*this);
    frame.grow(add, m_resolution.value());
    setFrame(frame);
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::padd(std::int32_t count, unsigned char sides, std::uint64_t fill) {
    if (count < 0) return ErrorStatus::Failure;
    return padd(static_cast<std::uint32_t>(count), sides, fill);
}

ErrorStatus Cellmap::padd(double distance, unsigned char sides, std::uint64_t fill) {
    if (!core::holdsItsCells(*this) || std::isnan(distance)) return ErrorStatus::Success;
    // Every side is planned on a copy of the fields first, so that a size
    // beyond 32 bits is refused before anything changes.
    Frame frame = Frame::of(*this);
    const Lines add = frame.padByDistance(m_resolution, std::fabs(distance), sides);
    core::checkedCellCount(frame.rows, frame.cols);
    transform::growLines(m_cells, m_rows, m_cols, add, Cell(fill));
    setFrame(frame);
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::negativePadd(std::uint32_t count, unsigned char sides) {
    if (!core::holdsItsCells(*this)) return ErrorStatus::Success;
    std::uint32_t rows = m_rows, cols = m_cols;
    Lines cut;
    // The count is checked once per axis; the second side of an axis then
    // removes at most the lines the first one left.
    if (rows >= count) {
        if (chosen(sides, kSideBeforeFirstRow)) {
            cut.top = count;
            rows -= count;
        }
        if (chosen(sides, kSideAfterLastRow)) {
            cut.bottom = std::min(count, rows);
            rows -= static_cast<std::uint32_t>(cut.bottom);
        }
    }
    if (cols >= count) {
        if (chosen(sides, kSideBeforeFirstColumn)) {
            cut.left = count;
            cols -= count;
        }
        if (chosen(sides, kSideAfterLastColumn)) {
            cut.right = std::min(count, cols);
            cols -= static_cast<std::uint32_t>(cut.right);
        }
    }
    transform::dropLines(m_cells, m_rows, m_cols, cut);
    Frame frame = Frame::of(*this);
    frame.cut(cut, m_resolution.value());
    setFrame(frame);
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::negativePadd(double distance, unsigned char sides) {
    if (!core::holdsItsCells(*this) || std::isnan(distance)) return ErrorStatus::Success;
    Frame frame = Frame::of(*this);
    const Lines cut = frame.pullInByDistance(m_resolution, std::fabs(distance), sides);
    transform::dropLines(m_cells, m_rows, m_cols, cut);
    setFrame(frame);
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::trim(unsigned char sides) {
    if (!core::holdsItsCells(*this)) return ErrorStatus::Success;
    const std::size_t rows = m_rows, cols = m_cols;
    const Cell* cells = m_cells.data();
    auto rowIsEmpty = [&](std::size_t r) {
        const Cell* row = cells + r * cols;
        return transform::firstFilled(row, row + cols) == row + cols;
    };
    // All four counts are taken first, each on the grid the earlier sides
    // leave, and the lines then go in one removal. Columns are counted row
    // by row (the shortest empty run at each end) to keep the walk row-major.
    Lines cut;
    if (chosen(sides, kSideBeforeFirstRow))
        while (cut.top < rows && rowIsEmpty(cut.top)) ++cut.top;
    if (chosen(sides, kSideAfterLastRow))
        while (cut.top + cut.bottom < rows && rowIsEmpty(rows - 1 - cut.bottom)) ++cut.bottom;
    const std::size_t firstRow = cut.top, endRow = rows - cut.bottom;
    if (chosen(sides, kSideBeforeFirstColumn)) {
        std::size_t lead = cols;  // every column is empty when no row is left
        for (std::size_t r = firstRow; r < endRow && lead > 0; ++r) {
            const Cell* row = cells + r * cols;
            lead = static_cast<std::size_t>(transform::firstFilled(row, row + lead) - row);
        }
        cut.left = lead;
    }
    if (chosen(sides, kSideAfterLastColumn)) {
        std::size_t trail = cols - cut.left;
        for (std::size_t r = firstRow; r < endRow && trail > 0; ++r) {
            const Cell* rowEnd = cells + r * cols + cols;
            const Cell* from = rowEnd - static_cast<std::ptrdiff_t>(trail);
            trail = static_cast<std::size_t>(rowEnd - transform::filledEnd(from, rowEnd));
        }
        cut.right = trail;
    }
    transform::dropLines(m_cells, m_rows, m_cols, cut);
    Frame frame = Frame::of(*this);
    frame.cut(cut, m_resolution.value());
    setFrame(frame);
    return ErrorStatus::Success;
}

bool Cellmap::reSize(std::uint32_t rows, std::uint32_t cols) {
    if (!core::usable(*this)) return false;
    const double value = m_resolution.value();
    Cellmap out(m_resolution, rows, cols, m_minXLoc, m_minYLoc, m_xOrigin, m_yOrigin,
                m_xLength + static_cast<double>(static_cast<std::int64_t>(cols) - m_cols) * value,
                m_yLength + static_cast<double>(static_cast<std::int64_t>(rows) - m_rows) * value, 0);
    const double rowRatio = static_cast<double>(rows) / m_rows;
    const double colRatio = static_cast<double>(cols) / m_cols;
    // The source column depends on j alone: one table instead of a division
    // per cell. The clamp only guards the array; i / ratio stays below the
    // old count.
    auto source = [](std::uint32_t k, double ratio, std::uint32_t lines) {
        const double s = std::trunc(k / ratio);
        return s >= lines - 1 ? lines - 1 : static_cast<std::uint32_t>(s);
    };
    if (rows == 0 || cols == 0) {
        *this = std::move(out);
        return true;
    }
    std::vector<std::uint32_t> srcCol(cols);
    for (std::uint32_t j = 0; j < cols; ++j) srcCol[j] = source(j, colRatio, m_cols);
    for (std::uint32_t i = 0; i < rows; ++i) {
        const Cell* src = m_cells.data() + static_cast<std::size_t>(source(i, rowRatio, m_rows)) * m_cols;
        Cell* dst = out.m_cells.data() + static_cast<std::size_t>(i) * cols;
        for (std::uint32_t j = 0; j < cols; ++j) dst[j] = src[srcCol[j]];
    }
    *this = std::move(out);
    return true;
}

bool Cellmap::reSize(double factor) { return reSize(factor, factor); }

bool Cellmap::reSize(double xFactor, double yFactor) {
    if (!core::usable(*this)) return false;
    const double fx = std::fabs(xFactor), fy = std::fabs(yFactor);
    const double xLength = fx * m_xLength, yLength = fy * m_yLength;
    // A NaN factor or origin gives no extent to sample; the extent
    // constructor would make a 0 x 0 grid of it and the cells would be lost.
    if (std::isnan(xLength) || std::isnan(yLength) || !std::isfinite(m_xOrigin) || !std::isfinite(m_yOrigin))
        return false;
    core::checkedLineCount(m_resolution, std::fabs(xLength));  // refuse a count apply cannot hold
    core::checkedLineCount(m_resolution, std::fabs(yLength));
    Cellmap out(m_resolution, m_xOrigin, m_yOrigin, xLength, yLength, 0);
    if (out.m_rows == 0 || out.m_cols == 0) {  // only a negative resolution value gets here
        *this = std::move(out);
        return true;
    }
    // A new cell's x depends on its column alone and its y on its row alone,
    // so the source lines are tabled once per column and per row.
    std::vector<std::uint32_t> srcCol(out.m_cols), srcRow(out.m_rows);
    for (std::uint32_t j = 0; j < out.m_cols; ++j) {
        const double sx = std::fabs(out.cellLoc(0, j).first - m_xOrigin) / fx;
        srcCol[j] = sampleLine(m_resolution, sx, m_xLength, m_cols);
    }
    for (std::uint32_t i = 0; i < out.m_rows; ++i) {
        const double sy = std::fabs(out.cellLoc(i, 0).second - m_yOrigin) / fy;
        srcRow[i] = sampleLine(m_resolution, sy, m_yLength, m_rows);
    }
    for (std::uint32_t i = 0; i < out.m_rows; ++i) {
        const Cell* src = m_cells.data() + static_cast<std::size_t>(srcRow[i]) * m_cols;
        Cell* dst = out.m_cells.data() + static_cast<std::size_t>(i) * out.m_cols;
        for (std::uint32_t j = 0; j < out.m_cols; ++j) dst[j] = src[srcCol[j]];
    }
    *this = std::move(out);
    return true;
}

}  // namespace ZEL
