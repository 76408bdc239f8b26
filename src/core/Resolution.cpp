// The rounding rule that turns model lengths into whole cells.
#include <zel/Resolution.h>

#include <cmath>

#include "core/Numeric.h"

namespace ZEL {

double Resolution::roundQuotient(double quotient) const noexcept {
    switch (m_mapStrategy) {
        case MapStrategy::Round: return std::round(quotient);
        case MapStrategy::Floor: return std::floor(quotient);
        default: return std::ceil(quotient);  // Ceil, and every unnamed value
    }
}

int Resolution::apply(double length) const noexcept { return core::saturatingInt32(roundQuotient(length / m_value)); }

}  // namespace ZEL
