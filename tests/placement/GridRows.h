// Placement test helpers: the shared literal grids, and reference lists
// turned back into (row, column) positions.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"

namespace placementtest {

using zeltest::gridOf;
using zeltest::kUnit;
using zeltest::Rows;
using zeltest::rowsOf;
using Positions = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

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
