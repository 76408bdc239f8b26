// The tests' seeded generator: std::mt19937 drawing 32-bit numbers as
// std::uint32_t, so that `rng() % n` stays in the type of the counts it makes.
#pragma once

#include <cstdint>
#include <limits>
#include <random>

namespace zeltest {

/// A UniformRandomBitGenerator over std::mt19937 (usable with the standard
/// distributions) whose results are std::uint32_t.
class Random {
public:
    using result_type = std::uint32_t;

    explicit Random(std::uint32_t seed) : m_engine(seed) {}

    static constexpr result_type min() noexcept { return 0; }
    static constexpr result_type max() noexcept { return std::numeric_limits<result_type>::max(); }
    result_type operator()() { return static_cast<result_type>(m_engine()); }

private:
    std::mt19937 m_engine;
};

}  // namespace zeltest
