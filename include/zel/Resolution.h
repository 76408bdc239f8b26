// Cell side length and the rounding rule that turns model lengths into cells.
#pragma once

#include <zel/Types.h>

namespace ZEL {

/// @addtogroup core
/// @{

/// Side length of one square cell in model units, with the rounding rule
/// (MapStrategy) and a stored bounding-box choice (BBoxStrategy).
class ZEL_API Resolution {
public:
    /// Stores the three fields; nothing is validated.
    Resolution(double value, MapStrategy mapStrategy, BBoxStrategy bboxStrategy) noexcept
        : m_value(value), m_mapStrategy(mapStrategy), m_bboxStrategy(bboxStrategy) {}

    /// Model length of one cell side.
    double value() const noexcept { return m_value; }
    /// The rounding rule of apply().
    MapStrategy mapStrategy() const noexcept { return m_mapStrategy; }
    /// The stored bounding-box choice.
    BBoxStrategy bboxStrategy() const noexcept { return m_bboxStrategy; }

    /// Number of cells a model length maps to: length / value, rounded by the
    /// map strategy (Round: half away from zero, Floor, Ceil for every other
    /// value), converted to int. Negative lengths give negative counts.
    /// A quotient that is NaN or outside the int range saturates to the
    /// nearest int limit (NaN gives 0) instead of being undefined.
    int apply(double length) const noexcept;

    /// The rounding step of apply() on a quotient already divided by the
    /// resolution value, as a double (no conversion to int).
    double roundQuotient(double quotient) const noexcept;

private:
    double m_value;
    MapStrategy m_mapStrategy;
    BBoxStrategy m_bboxStrategy;
};

/// @}

}  // namespace ZEL
