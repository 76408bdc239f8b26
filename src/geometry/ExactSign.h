// Exact sign of small sums of products of double differences, for the
// rasteriser's decisions at cell borders (error-free sums and products).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace ZEL::geometry {

namespace exact_detail {

struct Pair {
    double hi;
    double lo;  // hi + lo is the exact result
};

// Knuth's two-sum: exact for any finite doubles without overflow.
inline Pair twoSum(double a, double b) noexcept {
    const double s = a + b;
    const double bv = s - a;
    const double av = s - bv;
    return {s, (a - av) + (b - bv)};
}

// Exact product by fused multiply-add (exact unless the error term is subnormal).
inline Pair twoProduct(double a, double b) noexcept {
    const double p = a * b;
    return {p, std::fma(a, b, -p)};
}

// An exact sum kept as non-overlapping components of increasing magnitude.
class Expansion {
public:
    void add(double b) noexcept {
        std::size_t out = 0;
        double q = b;
        for (std::size_t i = 0; i < m_size; ++i) {
            const Pair s = twoSum(q, m_parts[i]);
            q = s.hi;
            if (s.lo != 0.0) m_parts[out++] = s.lo;
        }
        if (q != 0.0) m_parts[out++] = q;
        m_size = out;
    }
    int sign() const noexcept {
        if (m_size == 0) return 0;
        return m_parts[m_size - 1] > 0.0 ? 1 : -1;
    }

private:
    std::array<double, 40> m_parts{};
    std::size_t m_size = 0;
};

inline void addProduct(Expansion& e, Pair a, Pair b) noexcept {
    for (double x : {a.hi, a.lo})
        for (double y : {b.hi, b.lo}) {
            const Pair p = twoProduct(x, y);
            e.add(p.lo);
            e.add(p.hi);
        }
}

}  // namespace exact_detail

/// Exact sign of (a - b) * (c - d) + (e - f) * (g - h), for finite doubles
/// whose products stay within the double range.
inline int signOfSumOfProducts(double a, double b, double c, double d, double e, double f, double g,
                               double h) noexcept {
    using namespace exact_detail;
    Expansion sum;
    addProduct(sum, twoSum(a, -b), twoSum(c, -d));
    addProduct(sum, twoSum(e, -f), twoSum(g, -h));
    return sum.sign();
}

}  // namespace ZEL::geometry
