// Distance, tolerant equality and exact ordering of sampled points.
#include <zel/AliveCell.h>

#include <cmath>

namespace ZEL {

namespace {
constexpr double kCoordinateTolerance = 1e-06;
}

double AliveCell::dist(const AliveCell& other) const noexcept {
    const double dx = m_xLoc - other.m_xLoc;
    const double dy = m_yLoc - other.m_yLoc;
    return std::sqrt(dx * dx + dy * dy);
}

bool AliveCell::operator==(const AliveCell& other) const noexcept {
    // A NaN difference fails both comparisons, so NaN points are never equal.
    return m_value == other.m_value && std::fabs(m_xLoc - other.m_xLoc) <= kCoordinateTolerance &&
           std::fabs(m_yLoc - other.m_yLoc) <= kCoordinateTolerance;
}

bool AliveCell::operator<(const AliveCell& other) const noexcept {
    if (m_xLoc < other.m_xLoc) return true;
    if (!(m_xLoc == other.m_xLoc)) return false;  // greater, or unordered
    if (m_yLoc < other.m_yLoc) return true;
    if (!(m_yLoc == other.m_yLoc)) return false;
    return m_value.val() < other.m_value.val();
}

}  // namespace ZEL
