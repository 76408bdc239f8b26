// Grids written as rows of literal numbers (row 0 first) and read back the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <zel/zel.h>

namespace zeltest {

using Rows = std::vector<std::vector<std::uint64_t>>;

// Inline, so all files that include this header share one object.
inline const ZEL::Resolution kUnit(1.0, ZEL::MapStrategy::Round, ZEL::BBoxStrategy::Default);

inline ZEL::Cellmap grid(const Rows& rows, const ZEL::Resolution& res = kUnit) {
    const auto r = static_cast<std::uint32_t>(rows.size());
    // Row 0 sets the width, so no later row may be shorter; extra numbers in a longer one are
    // ignored. With no rows there is no rows[0] to ask, and the grid is 0 x 0.
    const auto c = static_cast<std::uint32_t>(rows.empty() ? 0 : rows[0].size());
    ZEL::Cellmap g(res, r, c, 0u);
    for (std::uint32_t i = 0; i < r; ++i)
        for (std::uint32_t j = 0; j < c; ++j) g.getCell(i, j) = ZEL::Cell(rows[i][j]);
    return g;
}

// Each call makes a new grid, so pointers from equal rows still compare unequal.
inline ZEL::CellmapPtr gridPtr(const Rows& rows, const ZEL::Resolution& res = kUnit) {
    return std::make_shared<ZEL::Cellmap>(grid(rows, res));
}

// A grid of 0 rows gives an empty list, which loses its column count.
inline Rows rowsOf(const ZEL::Cellmap& g) {
    Rows out(g.rows(), std::vector<std::uint64_t>(g.cols()));
    for (std::uint32_t i = 0; i < g.rows(); ++i)
        for (std::uint32_t j = 0; j < g.cols(); ++j) out[i][j] = g.getCell(i, j).val();
    return out;
}

}  // namespace zeltest
