// Test helpers shared by every suite: grids written as rows of literal numbers
// (row 0 first), read back the same way, and a comparable record of a grid's
// position fields.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <tuple>
#include <vector>

#include <zel/zel.h>

namespace zeltest {

using Rows = std::vector<std::vector<std::uint64_t>>;

inline ZEL::Resolution unitRes(ZEL::MapStrategy s = ZEL::MapStrategy::Round, double value = 1.0) {
    return ZEL::Resolution(value, s, ZEL::BBoxStrategy::Default);
}

inline const ZEL::Resolution kUnit = unitRes();

/// A grid built from sizes at the given offsets, holding the literal rows.
inline ZEL::Cellmap gridOf(const Rows& rows, std::int32_t minXLoc = 0, std::int32_t minYLoc = 0,
                           const ZEL::Resolution& res = kUnit) {
    const auto cols = rows.empty() ? 0u : static_cast<std::uint32_t>(rows.front().size());
    ZEL::Cellmap g(res, static_cast<std::uint32_t>(rows.size()), cols, minXLoc, minYLoc, 0u);
    for (std::uint32_t r = 0; r < g.rows(); ++r)
        for (std::uint32_t c = 0; c < cols; ++c) g.getCell(r, c) = ZEL::Cell(rows[r][c]);
    return g;
}

/// gridOf at offset (0, 0) in another resolution.
inline ZEL::Cellmap grid(const Rows& rows, const ZEL::Resolution& res = kUnit) { return gridOf(rows, 0, 0, res); }

/// gridOf behind a shared handle.
inline ZEL::CellmapPtr gridPtr(const Rows& rows, std::int32_t minXLoc = 0, std::int32_t minYLoc = 0,
                               const ZEL::Resolution& res = kUnit) {
    return std::make_shared<ZEL::Cellmap>(gridOf(rows, minXLoc, minYLoc, res));
}

/// A grid that kept its counts (rows x cols) but whose cells were moved away.
inline ZEL::CellmapPtr movedFrom(std::uint32_t rows = 3, std::uint32_t cols = 3) {
    auto g = std::make_shared<ZEL::Cellmap>(kUnit, rows, cols, 1u);
    const ZEL::Cellmap taken(std::move(*g));
    return g;
}

/// A grid whose counts say rows x cols while its array holds fewer cells
/// (every cell 1): the state a copy assignment used to leave when copying the
/// cells failed after the counts had gone over. Built through the protected
/// fields a derived class may touch.
inline ZEL::CellmapPtr shortArray(std::uint32_t rows = 4, std::uint32_t cols = 4) {
    struct Short : ZEL::Cellmap {
        Short(std::uint32_t r, std::uint32_t c) : Cellmap(kUnit, r, c, 1u) { m_cells.resize(m_cells.size() / 2 + 1); }
    };
    return std::make_shared<Short>(rows, cols);
}

/// One kind of grid every operation must refuse without touching anything.
struct Unusable {
    const char* name;
    std::function<ZEL::CellmapPtr()> make;
};

/// An empty handle, 0 rows, 0 columns, cells moved away, and an array shorter
/// than the counts; the filled ones are side cells long (their cells are 1).
inline std::vector<Unusable> unusableGrids(std::uint32_t side = 4) {
    return {
        {"empty handle", [] { return ZEL::CellmapPtr(); }},
        {"0 rows", [side] { return std::make_shared<ZEL::Cellmap>(kUnit, 0u, side, 1u); }},
        {"0 columns", [side] { return std::make_shared<ZEL::Cellmap>(kUnit, side, 0u, 1u); }},
        {"moved-from", [side] { return movedFrom(side, side); }},
        {"short array", [side] { return shortArray(side, side); }},
    };
}

/// The cells as rows; a grid whose array disagrees with its counts gives
/// only the array's length as one row, so a test sees the mismatch.
inline Rows rowsOf(const ZEL::Cellmap& g) {
    if (g.numCells() != static_cast<std::uint64_t>(g.rows()) * g.cols()) return Rows{{g.numCells()}};
    Rows out(g.rows(), std::vector<std::uint64_t>(g.cols()));
    for (std::uint32_t r = 0; r < g.rows(); ++r)
        for (std::uint32_t c = 0; c < g.cols(); ++c) out[r][c] = g.getCell(r, c).val();
    return out;
}

/// Every position field of a grid, in the order rows, cols, minXLoc,
/// minYLoc, xOrigin, yOrigin, xLength, yLength.
struct Frame {
    std::uint32_t rows, cols;
    std::int32_t minXLoc, minYLoc;
    double xOrigin, yOrigin, xLength, yLength;

    bool operator==(const Frame& o) const {
        return std::tie(rows, cols, minXLoc, minYLoc, xOrigin, yOrigin, xLength, yLength) ==
               std::tie(o.rows, o.cols, o.minXLoc, o.minYLoc, o.xOrigin, o.yOrigin, o.xLength, o.yLength);
    }
    friend std::ostream& operator<<(std::ostream& os, const Frame& f) {
        return os << "{rows " << f.rows << ", cols " << f.cols << ", loc (" << f.minXLoc << ", " << f.minYLoc
                  << "), origin (" << f.xOrigin << ", " << f.yOrigin << "), lengths (" << f.xLength << ", "
                  << f.yLength << ")}";
    }
};

inline Frame frameOf(const ZEL::Cellmap& g) {
    return {g.rows(), g.cols(), g.minXLoc(), g.minYLoc(), g.xOrigin(), g.yOrigin(), g.xLength(), g.yLength()};
}

}  // namespace zeltest
