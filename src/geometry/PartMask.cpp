// Packed part masks and the spacing dilation of a mask.
#include <zel/Occupancy.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/PackedRows.h"

namespace ZEL {

using geometry::kWordBits;

PartMask::PartMask(std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc, std::int32_t minYLoc)
    : m_rows(rows),
      m_cols(cols),
      m_words(static_cast<std::uint32_t>(geometry::wordsFor(cols))),
      m_minXLoc(minXLoc),
      m_minYLoc(minYLoc),
      m_bits(static_cast<std::size_t>(rows) * m_words, 0) {}

PartMask::PartMask(const Cellmap& part, const std::bitset<64>& mask)
    : m_minXLoc(part.minXLoc()), m_minYLoc(part.minYLoc()) {
    std::vector<std::uint64_t> bits;
    if (!geometry::packGrid(part, mask.to_ullong(), bits)) return;  // 0 x 0: placed nowhere
    *this = PartMask(part.rows(), part.cols(), part.minXLoc(), part.minYLoc());
    m_bits = std::move(bits);
}

bool PartMask::test(std::uint32_t row, std::uint32_t col) const noexcept {
    return geometry::testBit(m_bits, m_words, m_rows, m_cols, row, col);
}

std::uint64_t PartMask::count() const noexcept { return geometry::countBits(m_bits); }

namespace {

// gap / v in lattice units, checked.
double latticeGap(double gap, const Resolution& res) {
    if (!(gap >= 0.0)) throw std::invalid_argument("dilated: the gap must be a non-negative number");
    const double v = res.value();
    if (!(v > 0.0) || !std::isfinite(v))
        throw std::invalid_argument("dilated: the resolution value must be positive and finite");
    return gap / v;
}

// Whether n (a small whole number) < r * r, exactly: r * r is taken as an
// exact pair of doubles.
bool belowSquare(std::uint64_t n, double r) noexcept {
    // r * r underflows to 0 for r below about 1e-154, while 0 < r^2 still
    // holds: without this the part's own cells would drop out of its mask.
    if (n == 0) return r > 0.0;
    const double hi = r * r;
    const double lo = std::fma(r, r, -hi);
    const double d = static_cast<double>(n) - hi;  // exact when n and hi are close; else its sign decides
    return d < lo;
}

}  // namespace

std::uint32_t dilationMargin(double gap, const Resolution& res) {
    const double m = std::ceil(latticeGap(gap, res));
    if (!(m <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        throw std::length_error("dilated: the gap spans more cells than 32-bit counts hold");
    return static_cast<std::uint32_t>(m);
}

PartMask dilated(const PartMask& part, double gap, const Resolution& res) {
    const double r = latticeGap(gap, res);
    const std::uint64_t m = dilationMargin(gap, res);
    if (m == 0 || part.m_rows == 0 || part.m_cols == 0) return part;
    const std::uint64_t rows = part.m_rows + 2 * m, cols = part.m_cols + 2 * m;
    if (rows > std::numeric_limits<std::uint32_t>::max() || cols > std::numeric_limits<std::uint32_t>::max() ||
        rows * cols > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("dilated: the grown mask exceeds 32-bit cell counts");
    const auto shift = static_cast<std::int64_t>(m);
    PartMask out(static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(cols),
                 static_cast<std::int32_t>(part.m_minXLoc - shift), static_cast<std::int32_t>(part.m_minYLoc - shift));

    // reach[d]: how far the grown mask reaches across at row distance d, i.e.
    // the largest h with max(h - 1, 0)^2 + max(d - 1, 0)^2 < r^2 (-1: none).
    std::vector<std::int64_t> reach(m + 1, -1);
    for (std::uint64_t d = 0; d <= m; ++d) {
        const std::uint64_t e = d == 0 ? 0 : (d - 1) * (d - 1);
        for (std::uint64_t h = m + 1; h-- > 0;) {
            const std::uint64_t f = h == 0 ? 0 : (h - 1) * (h - 1);
            if (belowSquare(e + f, r)) {
                reach[d] = static_cast<std::int64_t>(h);
                break;
            }
        }
    }

    std::vector<geometry::BitRun> runs;
    for (std::uint64_t i = 0; i < part.m_rows; ++i) {
        runs.clear();
        geometry::appendRuns(part.m_bits.data() + i * part.m_words, part.m_words, runs);
        for (std::int64_t dy = -shift; dy <= shift; ++dy) {
            const std::int64_t h = reach[static_cast<std::size_t>(dy < 0 ? -dy : dy)];
            if (h < 0) continue;
            std::uint64_t* row = out.m_bits.data() + static_cast<std::uint64_t>(static_cast<std::int64_t>(i) + shift + dy) *
                                                          out.m_words;
            for (const geometry::BitRun& run : runs)
                geometry::setRange(row, static_cast<std::uint64_t>(shift - h) + run.start,
                                   static_cast<std::uint64_t>(shift + h) + run.start + run.length - 1);
        }
    }
    return out;
}

}  // namespace ZEL
