// A sampled point in model space carrying the value it deposits in a grid.
#pragma once

#include <cstdint>

#include <zel/Cell.h>
#include <zel/Types.h>

namespace ZEL {

/// @addtogroup core
/// @{

/// A point (x, y) in model units with the cell value it contributes when a
/// grid is rasterised from points.
class ZEL_API AliveCell {
public:
    /// Note the order: coordinates first, value last.
    AliveCell(double x, double y, std::uint64_t value) noexcept : m_value(value), m_xLoc(x), m_yLoc(y) {}

    /// Model x coordinate of the point.
    double xLoc() const noexcept { return m_xLoc; }
    /// Model y coordinate of the point.
    double yLoc() const noexcept { return m_yLoc; }
    /// The value deposited into the cell the point falls in.
    const Cell& value() const noexcept { return m_value; }

    /// Euclidean distance to another point.
    double dist(const AliveCell& other) const noexcept;

    /// Equal values, and both coordinates within 1e-06 (inclusive). A NaN
    /// coordinate makes the points unequal.
    bool operator==(const AliveCell& other) const noexcept;
    /// Not equal as operator== decides.
    bool operator!=(const AliveCell& other) const noexcept { return !(*this == other); }
    /// Exact lexicographic order on (x, y, value); unordered (NaN) coordinates
    /// compare false.
    bool operator<(const AliveCell& other) const noexcept;

private:
    Cell m_value;
    double m_xLoc;
    double m_yLoc;
};

/// @}

}  // namespace ZEL
