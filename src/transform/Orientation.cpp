// Changing a grid's orientation (mirror, the diagonal exchange rotate90, the
// forward-mapped turn rotate) and copying a window out of it (slice).
#include <zel/Cellmap.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "transform/CellArray.h"

namespace ZEL {

ErrorStatus Cellmap::mirror(bool reverseRows) {
    // The highest position any exchange touches is rows x cols - 1. A grid
    // whose counts exceed its array is refused before the first exchange, so
    // the throw leaves every cell where it was.
    const bool exchanges = reverseRows ? (m_rows >= 2 && m_cols >= 1) : (m_cols >= 2 && m_rows >= 1);
    if (!exchanges) return ErrorStatus::Success;
    if (static_cast<std::uint64_t>(m_rows) * m_cols > m_cells.size()) throw std::out_of_range("invalid vector subscript");
    Cell* cells = m_cells.data();
    const std::size_t rows = m_rows, cols = m_cols;
    if (reverseRows) {
        for (std::size_t i = 0; i < rows / 2; ++i)
            std::swap_ranges(cells + i * cols, cells + (i + 1) * cols, cells + (rows - 1 - i) * cols);
    } else {
        for (std::size_t r = 0; r < rows; ++r) std::reverse(cells + r * cols, cells + (r + 1) * cols);
    }
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::rotate90() {
    if (!cellsMatchCounts()) return ErrorStatus::Success;
    Cellmap out(m_resolution, m_cols, m_rows, m_minYLoc, m_minXLoc, m_yOrigin, m_xOrigin, m_yLength, m_xLength, 0);
    transform::transposeCells(m_cells.data(), m_rows, m_cols, out.m_cells.data());
    *this = std::move(out);
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::rotate(double angle) {
    // sin and cos of NaN or infinity are NaN, and truncating NaN to an int
    // is undefined; the turn has no meaning then, so the grid stays as it is.
    if (!std::isfinite(angle)) return ErrorStatus::Failure;
    if (!cellsMatchCounts()) return ErrorStatus::Success;
    // The turn works on the grid padded by n blank lines on every side. The
    // padded grid is not built: its fields are the ones padd(n, kAllSides, 0)
    // gives, its cells are read straight from this grid (the margin is
    // blank), and the scratch grid they are mapped into becomes the result.
    // This grid stays untouched until the final move, also when a step throws.
    const std::uint32_t n = std::max(m_rows, m_cols);
    const std::uint64_t rows64 = std::uint64_t{m_rows} + 2ull * n, cols64 = std::uint64_t{m_cols} + 2ull * n;
    transform::checkedCells(rows64, cols64);
    const double step = static_cast<double>(n) * m_resolution.value();
    double yLength = m_yLength, xLength = m_xLength;
    yLength += step;
    yLength += step;
    xLength += step;
    xLength += step;
    Cellmap out(m_resolution, static_cast<std::uint32_t>(rows64), static_cast<std::uint32_t>(cols64),
                transform::shiftLoc(m_minXLoc, -static_cast<std::int64_t>(n)),
                transform::shiftLoc(m_minYLoc, -static_cast<std::int64_t>(n)), m_xOrigin - step, m_yOrigin - step, xLength,
                yLength, 0);

    const std::int64_t R = static_cast<std::int64_t>(rows64), C = static_cast<std::int64_t>(cols64);
    const std::int64_t hr = R / 2, hc = C / 2, pad = n, rows = m_rows, cols = m_cols;
    const double sinA = std::sin(angle), cosA = std::cos(angle);
    const Cell* src = m_cells.data();
    Cell* dst = out.m_cells.data();
    // Only filled cells are mapped. An empty source would write 0 over
    // whatever filled cell landed there before, and since truncation folds
    // neighbouring offsets onto one target, the blank margin would erase
    // parts of the shape. The scratch starts blank, so skipping empty
    // sources changes nothing else. Row-major order keeps the rule that a
    // later filled source overwrites an earlier one.
    for (std::int64_t i = 0; i < rows; ++i) {
        const double f = static_cast<double>(hr - (i + pad));
        const Cell* row = src + i * cols;
        for (std::int64_t j = 0; j < cols; ++j) {
            if (row[j].none()) continue;
            const double g = static_cast<double>(hc - (j + pad));
            const std::int64_t nr = hr + transform::truncInt32(g * sinA + f * cosA);
            const std::int64_t nc = hc + transform::truncInt32(g * cosA - f * sinA);
            if (nr < 0 || nr >= R || nc < 0 || nc >= C) continue;
            dst[nr * C + nc] = row[j];
        }
    }
    out.trim(kAllSides);
    *this = std::move(out);
    return ErrorStatus::Success;
}

CellmapPtr Cellmap::slice(std::uint32_t rowBegin, std::uint32_t rowEnd, std::uint32_t colBegin,
                          std::uint32_t colEnd) const {
    if (rowBegin > rowEnd || colBegin > colEnd || rowEnd > m_rows || colEnd > m_cols) return {};
    if (!cellsMatchCounts()) return {};  // no cells to copy from
    auto out = std::make_shared<Cellmap>(m_resolution, rowEnd - rowBegin, colEnd - colBegin,
                                         transform::shiftLoc(m_minXLoc, colBegin),
                                         transform::shiftLoc(m_minYLoc, rowBegin), 0);
    const std::size_t width = colEnd - colBegin;
    if (width == 0) return out;
    Cell* dst = out->m_cells.data();
    for (std::size_t r = rowBegin; r < rowEnd; ++r, dst += width) {
        const Cell* row = m_cells.data() + r * m_cols + colBegin;
        std::copy(row, row + width, dst);
    }
    return out;
}

}  // namespace ZEL
