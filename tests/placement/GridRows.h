// Grids written as rows of literal numbers (row 0 first), read back the same
// way, and reference lists turned back into (row, column) positions.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <zel/zel.h>

namespace placementtest {

using Rows = std::vector<std::vector<std::uint64_t>>;
using Positions = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

inline const ZEL::Resolution kUnit(1.0, ZEL::MapStrategy::Round, ZEL::BBoxStrategy::Default);

inline ZEL::Cellmap grid(const Rows& rows, std::int32_t minXLoc = 0, std::int32_t minYLoc = 0) {
    const auto r = static_cast<std::uint32_t>(rows.size());
    const auto c = static_cast<std::uint32_t>(rows.empty() ? 0 : rows[0].size());
    ZEL::Cellmap g(kUnit, r, c, minXLoc, minYLoc, 0u);
    for (std::uint32_t i = 0; i < r; ++i)
        for (std::uint32_t j = 0; j < c; ++j) g.getCell(i, j) = ZEL::Cell(rows[i][j]);
    return g;
}

inline Rows rowsOf(const ZEL::Cellmap& g) {
    Rows out(g.rows(), std::vector<std::uint64_t>(g.cols()));
    for (std::uint32_t i = 0; i < g.rows(); ++i)
        for (std::uint32_t j = 0; j < g.cols(); ++j) out[i][j] = g.getCell(i, j).val();
    return out;
}

// Where in g each entry of a reference list points, by address.
inline Positions positionsOf(const ZEL::CellRefList& list, const ZEL::Cellmap& g) {
    Positions out;
    const ZEL::Cell* first = &*g.cellBegin();
    for (const ZEL::Cell& c : list) {
        const auto i = static_cast<std::uint32_t>(&c - first);
        out.emplace_back(i / g.cols(), i % g.cols());
    }
    return out;
}

}  // namespace placementtest
