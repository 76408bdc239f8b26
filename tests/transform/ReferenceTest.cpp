// The tuned transforms (rotate, rotate90, transpose, padd by count) against
// plain cell-by-cell versions of the same rules written here, on random grids
// with random frames: every cell and every frame field, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/GridRows.h"

using namespace ZEL;
using namespace zeltest;

namespace {

const double kPi = 3.141592653589793;

// Lattice offset moved by delta, wrapping in 32 bits as the grid does.
std::int32_t shifted(std::int32_t loc, std::int64_t delta) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(loc) + static_cast<std::uint32_t>(delta));
}

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Equal cells and frame fields; doubles compared by their bits, so that a
// -0.0 for 0.0 or a last-place difference shows.
::testing::AssertionResult sameGrid(const Cellmap& got, const Cellmap& want) {
    const Frame g = frameOf(got), w = frameOf(want);
    const bool frameSame = g.rows == w.rows && g.cols == w.cols && g.minXLoc == w.minXLoc && g.minYLoc == w.minYLoc &&
                           bitsOf(g.xOrigin) == bitsOf(w.xOrigin) && bitsOf(g.yOrigin) == bitsOf(w.yOrigin) &&
                           bitsOf(g.xLength) == bitsOf(w.xLength) && bitsOf(g.yLength) == bitsOf(w.yLength);
    if (!frameSame) return ::testing::AssertionFailure() << "frame " << g << ", want " << w;
    if (got.numCells() != want.numCells())
        return ::testing::AssertionFailure() << got.numCells() << " cells, want " << want.numCells();
    for (std::uint32_t i = 0; i < got.numCells(); ++i)
        if (got.getCell(i) != want.getCell(i))
            return ::testing::AssertionFailure() << "cell " << i << " is " << got.getCell(i).val() << ", want "
                                                 << want.getCell(i).val();
    return ::testing::AssertionSuccess();
}

// Random grids: sizes 0..9 on each axis and a few larger ones, any
// occupancy from blank to full, values that share no pattern, and a frame
// whose model fields need not agree with the lattice offsets.
class RandomGrids {
public:
    explicit RandomGrids(std::uint64_t seed) : m_rng(seed) {}

    Cellmap make(std::uint32_t rows, std::uint32_t cols) {
        static const double values[] = {1.0, 0.5, 0.1, 0.3, 2.5};
        const Resolution res(values[pick(5)], MapStrategy::Round, BBoxStrategy::Default);
        const std::int32_t minX = pick(8) == 0 ? 2147483600 - static_cast<std::int32_t>(pick(100))
                                               : static_cast<std::int32_t>(pick(2001)) - 1000;
        const std::int32_t minY = static_cast<std::int32_t>(pick(2001)) - 1000;
        Cellmap g(res, rows, cols, minX, minY, real(), real(), real(), real(), 0u);
        const std::uint32_t density = static_cast<std::uint32_t>(pick(5));  // 0 blank .. 4 full
        for (std::uint32_t i = 0; i < g.numCells(); ++i)
            if (pick(4) < density) g.getCell(i) = Cell(m_rng() | 1u);
        return g;
    }

    std::uint64_t pick(std::uint64_t n) { return m_rng() % n; }
    double real() { return std::uniform_real_distribution<double>(-500.0, 500.0)(m_rng); }

private:
    std::mt19937_64 m_rng;
};

// Sizes every check walks: all of 0..9 x 0..9, then shapes that cross the
// tile edges of the tuned loops, long thin ones included.
std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (std::uint32_t r = 0; r <= 9; ++r)
        for (std::uint32_t c = 0; c <= 9; ++c) out.emplace_back(r, c);
    for (auto rc : {std::make_pair(17u, 33u), {40u, 25u}, {64u, 64u}, {65u, 63u}, {1u, 130u}, {130u, 1u}, {97u, 3u},
                    {3u, 97u}, {129u, 257u}})
        out.push_back(rc);
    return out;
}

std::string label(const Cellmap& g) {
    std::ostringstream os;
    os << g.rows() << " x " << g.cols() << " at (" << g.minXLoc() << ", " << g.minYLoc() << ")";
    return os.str();
}

// Pad by max(rows, cols) on every side, map each filled cell forward with
// truncation into the blank padded grid (later cells overwrite earlier
// ones), then trim every side.
Cellmap referenceRotate(const Cellmap& g, double angle) {
    const std::uint32_t n = std::max(g.rows(), g.cols());
    const std::uint32_t R = g.rows() + 2 * n, C = g.cols() + 2 * n;
    const double step = static_cast<double>(n) * g.res().value();
    double xLength = g.xLength(), yLength = g.yLength();
    yLength += step;
    yLength += step;
    xLength += step;
    xLength += step;
    Cellmap out(g.res(), R, C, shifted(g.minXLoc(), -std::int64_t{n}), shifted(g.minYLoc(), -std::int64_t{n}),
                g.xOrigin() - step, g.yOrigin() - step, xLength, yLength, 0u);
    const std::int64_t hr = R / 2, hc = C / 2;
    const double s = std::sin(angle), c = std::cos(angle);
    for (std::uint32_t i = 0; i < g.rows(); ++i) {
        for (std::uint32_t j = 0; j < g.cols(); ++j) {
            const Cell cell = g.getCell(i, j);
            if (cell.none()) continue;
            const double f = static_cast<double>(hr - (std::int64_t{i} + n));
            const double e = static_cast<double>(hc - (std::int64_t{j} + n));
            const std::int64_t nr = hr + static_cast<std::int64_t>(std::trunc(e * s + f * c));
            const std::int64_t nc = hc + static_cast<std::int64_t>(std::trunc(e * c - f * s));
            if (nr >= 0 && nr < R && nc >= 0 && nc < C)
                out.getCell(static_cast<std::uint32_t>(nr), static_cast<std::uint32_t>(nc)) = cell;
        }
    }
    out.trim(kAllSides);
    return out;
}

// Rows and columns exchanged, cell (r, c) to (c, r); rotate90 swaps the x
// and y fields, transpose builds its frame from the offsets it names.
Cellmap referenceTranspose(const Cellmap& g, bool asRotate90) {
    Cellmap out = asRotate90 ? Cellmap(g.res(), g.cols(), g.rows(), g.minYLoc(), g.minXLoc(), g.yOrigin(), g.xOrigin(),
                                       g.yLength(), g.xLength(), 0u)
                             : Cellmap(g.res(), g.cols(), g.rows(), g.minXLoc(),
                                       shifted(g.minYLoc(), -std::int64_t{g.cols()}), 0u);
    for (std::uint32_t r = 0; r < g.rows(); ++r)
        for (std::uint32_t c = 0; c < g.cols(); ++c) out.getCell(c, r) = g.getCell(r, c);
    return out;
}

// count lines of fill on each chosen side, the old cells in the middle.
Cellmap referencePadd(const Cellmap& g, std::uint32_t count, unsigned char sides, std::uint64_t fill) {
    auto lines = [&](unsigned char side) { return (sides & side) ? count : 0u; };
    const std::uint32_t top = lines(kSideBeforeFirstRow), bottom = lines(kSideAfterLastRow);
    const std::uint32_t left = lines(kSideBeforeFirstColumn), right = lines(kSideAfterLastColumn);
    const double value = g.res().value();
    std::int32_t minX = g.minXLoc(), minY = g.minYLoc();
    double xOrigin = g.xOrigin(), yOrigin = g.yOrigin(), xLength = g.xLength(), yLength = g.yLength();
    if (top) {
        yLength += top * value;
        minY = shifted(minY, -std::int64_t{top});
        yOrigin -= top * value;
    }
    if (bottom) yLength += bottom * value;
    if (left) {
        xLength += left * value;
        minX = shifted(minX, -std::int64_t{left});
        xOrigin -= left * value;
    }
    if (right) xLength += right * value;
    Cellmap out(g.res(), g.rows() + top + bottom, g.cols() + left + right, minX, minY, xOrigin, yOrigin, xLength,
                yLength, fill);
    for (std::uint32_t r = 0; r < g.rows(); ++r)
        for (std::uint32_t c = 0; c < g.cols(); ++c) out.getCell(r + top, c + left) = g.getCell(r, c);
    return out;
}

}  // namespace

TEST(AgainstReference, RotateMatchesPadMapTrim) {
    RandomGrids random(11);
    const double angles[] = {0.0, kPi / 2, 0.5, -2.1, kPi, -kPi / 2, kPi / 4, 3 * kPi / 2, 1e-9, 100.0};
    for (auto [rows, cols] : sizes()) {
        for (int k = 0; k < 2; ++k) {
            const Cellmap g = random.make(rows, cols);
            for (double angle : angles) {
                Cellmap got = g;
                ASSERT_EQ(got.rotate(angle), ErrorStatus::Success);
                EXPECT_TRUE(sameGrid(got, referenceRotate(g, angle))) << label(g) << " angle " << angle;
            }
        }
    }
}

TEST(AgainstReference, Rotate90AndTransposeMatchTheCellSwap) {
    RandomGrids random(12);
    auto all = sizes();
    // Squares exchange tiles in place, other shapes fill a new array.
    for (auto rc : {std::make_pair(300u, 301u), {67u, 67u}, {200u, 200u}, {1024u, 7u}, {7u, 1024u}, {20000u, 3u},
                    {3u, 20000u}})
        all.push_back(rc);
    for (auto [rows, cols] : all) {
        const Cellmap g = random.make(rows, cols);
        Cellmap turned = g;
        ASSERT_EQ(turned.rotate90(), ErrorStatus::Success);
        EXPECT_TRUE(sameGrid(turned, referenceTranspose(g, true))) << label(g);
        const auto source = std::make_shared<Cellmap>(g);
        CellmapPtr result;
        const ErrorStatus status = CellmapUtils::transpose(source, result);
        if (g.isEmpty()) {
            EXPECT_EQ(status, ErrorStatus::Failure) << label(g);
            continue;
        }
        ASSERT_EQ(status, ErrorStatus::Success) << label(g);
        EXPECT_TRUE(sameGrid(*result, referenceTranspose(g, false))) << label(g);
    }
}

TEST(AgainstReference, PaddByCountMatchesACellCopy) {
    RandomGrids random(13);
    for (auto [rows, cols] : sizes()) {
        for (int k = 0; k < 4; ++k) {
            const Cellmap g = random.make(rows, cols);
            const std::uint32_t count = static_cast<std::uint32_t>(random.pick(k == 3 ? 40 : 4));
            const unsigned char sides = static_cast<unsigned char>(random.pick(256));
            const std::uint64_t fill = random.pick(2) ? 0u : 0xA5u;
            const Cellmap want = referencePadd(g, count, sides, fill);
            Cellmap exact = g;  // an array with no spare room
            ASSERT_EQ(exact.padd(count, sides, fill), ErrorStatus::Success);
            EXPECT_TRUE(sameGrid(exact, want)) << label(g) << " count " << count << " sides " << int(sides);
            // The same grid held in an array with room to spare: copying a
            // smaller grid into a larger one keeps the larger capacity.
            Cellmap roomy(g.res(), rows + 50, cols + 50, 0u);
            roomy = g;
            ASSERT_EQ(roomy.padd(count, sides, fill), ErrorStatus::Success);
            EXPECT_TRUE(sameGrid(roomy, want)) << label(g) << " count " << count << " sides " << int(sides) << " roomy";
        }
    }
}
