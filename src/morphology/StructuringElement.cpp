// StructuringElement (a grid with a centre cell) and the factory of circular
// elements whose cells carry signed weights.
#include <zel/CellmapUtils.h>
#include <zel/StructuringElement.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace ZEL {

StructuringElement::StructuringElement(const Cellmap& grid, std::uint32_t cenRow, std::uint32_t cenCol)
    : Cellmap(grid), m_seCenCol(cenCol), m_seCenRow(cenRow) {}

StructuringElement::StructuringElement(Resolution res, std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc,
                                       std::int32_t minYLoc, std::uint64_t fill, std::uint32_t cenRow,
                                       std::uint32_t cenCol)
    : Cellmap(res, rows, cols, minXLoc, minYLoc, fill), m_seCenCol(cenCol), m_seCenRow(cenRow) {}

StructuringElement::StructuringElement(const StructuringElement& other) = default;

StructuringElement::StructuringElement(StructuringElement&& other) noexcept
    : Cellmap(std::move(other)), m_seCenCol(other.m_seCenCol), m_seCenRow(other.m_seCenRow) {}

// Built in a copy first so that an allocation failure leaves *this whole.
StructuringElement& StructuringElement::operator=(const StructuringElement& other) {
    StructuringElement copy(other);
    return *this = std::move(copy);
}

StructuringElement& StructuringElement::operator=(StructuringElement&& other) noexcept {
    // The centre first: the grid's move leaves it alone, but it reads best
    // before the source is moved from.
    m_seCenCol = other.m_seCenCol;
    m_seCenRow = other.m_seCenRow;
    Cellmap::operator=(std::move(other));
    return *this;
}

StructuringElement::~StructuringElement() = default;

namespace {

// floor(d) as a 64-bit word for the two's-complement subtraction. Below 2^63
// this is the signed conversion; for values near 2^63 the distance can pass
// 2^63, and the unsigned conversion still gives the exact difference (which
// then fits in int64 and is negative), where a signed one would be undefined.
// Only values of 2^63 and above, which give no meaningful element, can reach
// 2^64; they saturate.
std::uint64_t floorAsWord(double d) {
    const double f = std::floor(d);
    if (!(f < 18446744073709551616.0)) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(f);
}

}  // namespace

ErrorStatus CellmapUtils::makeCircularStructuralElement(const Resolution& res, std::uint32_t rows, std::uint32_t cols,
                                                        std::uint64_t value, CircularStructuralElementType type,
                                                        StructuringElementPtr& out) {
    if (rows < 4 || cols < 4) return ErrorStatus::Failure;
    const std::uint32_t hr = rows / 2;
    const std::uint32_t hc = cols / 2;
    const double sr = static_cast<double>(value) / hr;
    const double sc = static_cast<double>(value) / hc;
    const auto rule = static_cast<std::uint32_t>(type);
    const bool insideHoldsValue = rule == 0 || rule == 2;

    // The sizes constructor gives offsets 0, origin 0 and lengths (count - 1) x value.
    auto element = std::make_shared<StructuringElement>(res, rows, cols, 0, 0, 0u, hr, hc);
    Cell* cell = &*element->cellBegin();
    for (std::uint32_t i = 0; i < rows; ++i) {
        // rows * cols fits in 32 bits and both are at least 4, so each is
        // below 2^30 and the signed differences cannot overflow.
        const double dy = std::abs(static_cast<std::int32_t>(hr) - static_cast<std::int32_t>(i)) * sr;
        for (std::uint32_t j = 0; j < cols; ++j, ++cell) {
            const double dx = std::abs(static_cast<std::int32_t>(hc) - static_cast<std::int32_t>(j)) * sc;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Unsigned subtraction is the two's-complement result without
            // signed overflow.
            const std::uint64_t k = value - floorAsWord(d);
            const bool inside = static_cast<std::int64_t>(k) >= 0;
            std::uint64_t v;
            if (inside)
                v = insideHoldsValue ? value : k;
            else if (rule == 0 || rule == 1)
                v = 0;
            else if (rule == 2)
                v = ~value + 1;  // -value in two's complement
            else
                v = k;
            *cell = Cell(v);
        }
    }
    out = std::move(element);
    return ErrorStatus::Success;
}

ErrorStatus CellmapUtils::makeCircularStructuralElement(const Resolution& res, std::uint32_t size, std::uint64_t value,
                                                        CircularStructuralElementType type,
                                                        StructuringElementPtr& out) {
    return makeCircularStructuralElement(res, size, size, value, type, out);
}

}  // namespace ZEL
