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

// The same rule without the padded grid, for sizes whose padded grid would
// not fit in a test: the targets' box from a first walk, the cells mapped
// into a grid of that box in row-major order (later cells overwrite), and
// the pad's and the trim's frame arithmetic written out. It is checked
// against referenceRotate on the small sizes.
Cellmap boxReferenceRotate(const Cellmap& g, double angle) {
    const std::int64_t n = std::max(g.rows(), g.cols());
    const std::int64_t R = g.rows() + 2 * n, C = g.cols() + 2 * n;
    const std::int64_t hr = R / 2, hc = C / 2;
    const double s = std::sin(angle), c = std::cos(angle);
    auto target = [&](std::uint32_t i, std::uint32_t j, std::int64_t& nr, std::int64_t& nc) {
        const double f = static_cast<double>(hr - (std::int64_t{i} + n));
        const double e = static_cast<double>(hc - (std::int64_t{j} + n));
        nr = hr + static_cast<std::int64_t>(std::trunc(e * s + f * c));
        nc = hc + static_cast<std::int64_t>(std::trunc(e * c - f * s));
        return nr >= 0 && nr < R && nc >= 0 && nc < C;
    };
    std::int64_t top = R, bottom = -1, left = C, right = -1;
    for (std::uint32_t i = 0; i < g.rows(); ++i)
        for (std::uint32_t j = 0; j < g.cols(); ++j) {
            std::int64_t nr, nc;
            if (g.getCell(i, j).any() && target(i, j, nr, nc)) {
                top = std::min(top, nr), bottom = std::max(bottom, nr);
                left = std::min(left, nc), right = std::max(right, nc);
            }
        }
    // A blank result loses every row, then every column.
    std::int64_t cutTop = R, cutBottom = 0, cutLeft = C, cutRight = 0;
    if (bottom >= 0) cutTop = top, cutBottom = R - 1 - bottom, cutLeft = left, cutRight = C - 1 - right;
    const double value = g.res().value(), step = static_cast<double>(n) * value;
    double xLength = g.xLength(), yLength = g.yLength();
    yLength += step;
    yLength += step;
    xLength += step;
    xLength += step;
    double xOrigin = g.xOrigin() - step, yOrigin = g.yOrigin() - step;
    std::int32_t minX = shifted(g.minXLoc(), -n), minY = shifted(g.minYLoc(), -n);
    if (cutTop != 0) {
        yLength -= static_cast<double>(cutTop) * value;
        minY = shifted(minY, cutTop);
        yOrigin += static_cast<double>(cutTop) * value;
    }
    if (cutBottom != 0) yLength -= static_cast<double>(cutBottom) * value;
    if (cutLeft != 0) {
        xLength -= static_cast<double>(cutLeft) * value;
        minX = shifted(minX, cutLeft);
        xOrigin += static_cast<double>(cutLeft) * value;
    }
    if (cutRight != 0) xLength -= static_cast<double>(cutRight) * value;
    const auto rows = static_cast<std::uint32_t>(R - cutTop - cutBottom);
    const auto cols = static_cast<std::uint32_t>(C - cutLeft - cutRight);
    Cellmap out(g.res(), rows, cols, minX, minY, xOrigin, yOrigin, xLength, yLength, 0u);
    for (std::uint32_t i = 0; i < g.rows(); ++i)
        for (std::uint32_t j = 0; j < g.cols(); ++j) {
            std::int64_t nr, nc;
            if (g.getCell(i, j).any() && target(i, j, nr, nc))
                out.getCell(static_cast<std::uint32_t>(nr - top), static_cast<std::uint32_t>(nc - left)) =
                    g.getCell(i, j);
        }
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

// Turned boxes of up to a few million cells are written in many bands of
// output rows, each taking a run from every source row that crosses it; the
// angles include the ones near multiples of a quarter turn, where a source
// row's targets fall into one output row or one output column.
TEST(AgainstReference, RotateMatchesAcrossBandsOfOutputRows) {
    RandomGrids random(21);
    const double angles[] = {0.5,        -2.1,           kPi / 4,         0.1,          1e-9,
                             -1e-12,     kPi / 2 + 1e-9, kPi / 2 - 1e-12, kPi - 1e-9,   -kPi + 1e-12,
                             3 * kPi / 2, -kPi / 2 - 1e-9, 2 * kPi,        2.8};
    // The box reference agrees with the padded one where that fits.
    for (auto [rows, cols] : sizes())
        for (double angle : {0.5, kPi / 2 + 1e-9, 1e-9, -2.1}) {
            const Cellmap g = random.make(rows, cols);
            EXPECT_TRUE(sameGrid(boxReferenceRotate(g, angle), referenceRotate(g, angle)))
                << label(g) << " angle " << angle;
        }
    for (auto [rows, cols] : {std::make_pair(600u, 700u), {1000u, 9u}, {9u, 1000u}, {300u, 2000u}, {2000u, 300u}}) {
        for (int k = 0; k < 2; ++k) {
            Cellmap g = random.make(rows, cols);
            while (g.isEmpty()) g = random.make(rows, cols);
            for (double angle : angles) {
                if (rows * cols > 100000u && k == 1 && angle != 0.5) continue;
                Cellmap got = g;
                ASSERT_EQ(got.rotate(angle), ErrorStatus::Success);
                EXPECT_TRUE(sameGrid(got, boxReferenceRotate(g, angle))) << label(g) << " angle " << angle;
            }
        }
    }
}

TEST(AgainstReference, Rotate90AndTransposeMatchTheCellSwap) {
    RandomGrids random(12);
    auto all = sizes();
    // Squares exchange tiles in place, other shapes fill a new array; one
    // of more than 16 MiB takes the wide strips of a source read from memory.
    for (auto rc : {std::make_pair(300u, 301u), {67u, 67u}, {200u, 200u}, {1024u, 7u}, {7u, 1024u}, {20000u, 3u},
                    {3u, 20000u}, {1500u, 1401u}})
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
            // The same cells held in an array with room to spare, where rows
            // added above and below fit without a new array: removing rows
            // keeps the capacity (a copy would not). Its frame is compared
            // with its own reference, since adding and removing lines may
            // round the lengths.
            Cellmap roomy = g;
            ASSERT_EQ(roomy.padd(50u, kSideAfterLastRow, 0), ErrorStatus::Success);
            ASSERT_EQ(roomy.negativePadd(50u, kSideAfterLastRow), ErrorStatus::Success);
            const Cellmap roomyWant = referencePadd(roomy, count, sides, fill);
            ASSERT_EQ(roomy.padd(count, sides, fill), ErrorStatus::Success);
            EXPECT_TRUE(sameGrid(roomy, roomyWant)) << label(g) << " count " << count << " sides " << int(sides)
                                                    << " roomy";
        }
    }
}
