// Mirror-symmetry tests across the horizontal and vertical middle lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"
#include "support/Random.h"

using namespace ZEL;

namespace {

using zeltest::Rows;
using zeltest::kUnit;
using zeltest::rowsOf;

// Away from the lattice origin, so offsets that leak into results show.
CellmapPtr grid(const Rows& rows) { return zeltest::gridPtr(rows, 3, -2); }

// Takes its size from the grid, so it serves both as a fresh mark table and as the expected blank
// result.
Rows zeros(const Cellmap& g) { return Rows(g.rows(), std::vector<std::uint64_t>(g.cols(), 0)); }

// Sets bits 56 and 57, both inside the byte that the comparison mask 0x00FFFFFFFFFFFFFF drops. So
// 1 | kTop3 compares equal to 1, and kTop3 alone compares equal to an empty cell.
constexpr std::uint64_t kTop3 = std::uint64_t{3} << 56;

// The literal test through getAdjecentCells, marking failed pairs with
// `bit`; the reference for the in-place neighbourhood lookup.
bool referenceScan(Cellmap g, bool horizontal, bool stop, Rows& marks) {
    // Horizontal failures carry 1 and vertical ones 2, the same bits that the expected marks and
    // the combined code use.
    const std::uint64_t bit = horizontal ? 1 : 2;
    const std::uint32_t rows = g.rows(), cols = g.cols();
    marks = zeros(g);
    bool symmetric = true;
    // One half of the grid is enough to reach each mirrored pair once. Integer division leaves out
    // the middle line of an odd size: with 5 rows rowEnd is 2 and row 2 is not tested. A single
    // row or column has no pairs in that direction and so counts as symmetric.
    const std::uint32_t colEnd = horizontal ? cols : cols / 2, rowEnd = horizontal ? rows / 2 : rows;
    // The column loop must stay outermost. With stop set, it decides which failure is marked, and
    // the tests compare that mark exactly.
    for (std::uint32_t c = 0; c < colEnd; ++c) {
        for (std::uint32_t r = 0; r < rowEnd; ++r) {
            // A horizontal test pairs row r with rows - 1 - r in the same column; in a 6 x 3 grid
            // (1, 0) pairs with (4, 0). A vertical test does the same with columns.
            const std::uint32_t mr = horizontal ? rows - 1 - r : r, mc = horizontal ? c : cols - 1 - c;
            const std::uint64_t v = g.getCell(r, c).val();
            bool found = false;
            // The mirrored place may be off by one cell, so a match anywhere in the neighbourhood
            // will do. Empty cells take part as well: a 0 needs a neighbour whose lower 56 bits
            // are 0.
            for (const Cell& n : g.getAdjecentCells(mr, mc, 1))
                found = found || ((n.val() ^ v) & 0x00FFFFFFFFFFFFFFull) == 0;
            if (found) continue;
            marks[r][c] |= bit;
            marks[mr][mc] |= bit;
            symmetric = false;
            // Leaves with exactly one pair marked, which is what the stopping variants are
            // expected to return.
            if (stop) return false;
        }
    }
    return symmetric;
}

}  // namespace

TEST(Symmetry, Examples) {
    struct Case {
        const char* name;
        Rows cells;
        bool horizontal;
        Rows horizontalMarks;
        bool vertical;
        Rows verticalMarks;
        unsigned char code;
    };
    // In the 4x1 column, 1 faces 4 and finds 3 and 4 near it, so it fails, while 2 faces 3 and
    // finds itself next to it. In the 2x3 diagonal, the 5 at (0, 0) mirrors vertically to (0, 2)
    // and matches the 5 at (1, 1), so diagonal neighbours count.
    const Case cases[] = {
        {"5x4 with one corner",
         {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         false, {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}},
         false, {{2, 0, 0, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
         0},
        {"3x3 with equal outer rows",
         {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}},
         true, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         false, {{2, 0, 2}, {2, 0, 2}, {2, 0, 2}},
         1},
        {"4x1 column",
         {{1}, {2}, {3}, {4}},
         false, {{1}, {0}, {0}, {1}},
         true, {{0}, {0}, {0}, {0}},
         2},
        {"2x3 diagonal",
         {{5, 0, 0}, {0, 5, 0}},
         true, {{0, 0, 0}, {0, 0, 0}},
         true, {{0, 0, 0}, {0, 0, 0}},
         3},
        {"top byte ignored",
         {{1 | kTop3, 0, 1}},
         true, {{0, 0, 0}},
         true, {{0, 0, 0}},
         3},
        {"only the top byte differs from empty",
         {{kTop3, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         true, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         true, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CellmapPtr g = grid(c.cells);
        // Starting from the opposite of the expected answer makes a call that forgets to write its
        // result fail.
        bool symmetric = !c.horizontal;
        CellmapPtr diff;
        ASSERT_EQ(CellmapUtils::isHZSymmetric(g, symmetric, diff, false), ErrorStatus::Success);
        EXPECT_EQ(symmetric, c.horizontal);
        ASSERT_TRUE(diff);
        EXPECT_EQ(rowsOf(*diff), c.horizontalMarks);
        // The mark grid has to lie where the input lies, not at the lattice origin.
        EXPECT_EQ(diff->minXLoc(), 3);
        EXPECT_EQ(diff->yOrigin(), -2.0);

        symmetric = !c.vertical;
        // Here diff still holds the horizontal marks, so this call also has to replace what it was
        // given.
        ASSERT_EQ(CellmapUtils::isVLSymmetric(g, symmetric, diff, false), ErrorStatus::Success);
        EXPECT_EQ(symmetric, c.vertical);
        EXPECT_EQ(rowsOf(*diff), c.verticalMarks);

        // The combined test reports through the code alone: horizontal adds 1, vertical adds 2,
        // and the returned grid stays blank whether or not stop is set.
        for (const bool stop : {false, true}) {
            unsigned char code = 0xFF;
            ASSERT_EQ(CellmapUtils::isSymmetric(g, code, diff, stop), ErrorStatus::Success);
            EXPECT_EQ(code, c.code);
            EXPECT_EQ(rowsOf(*diff), zeros(*g));
        }
        EXPECT_EQ(rowsOf(*g), c.cells);
    }
}

TEST(Symmetry, StopMarksTheFirstFailureColumnByColumn) {
    struct Case {
        const char* name;
        Rows cells;
        bool horizontal;
        Rows marks;
    };
    const Case cases[] = {
        {"3x3 vertical", {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}}, false, {{2, 0, 2}, {0, 0, 0}, {0, 0, 0}}},
        {"5x4 horizontal", {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, true,
         {{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}}},
        // Failures at (0, 2) and (1, 0): row by row (0, 2) would come first.
        {"6x3 horizontal",
         {{0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true,
         {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
        // Failures at (0, 1) and (2, 0).
        {"3x6 vertical", {{0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}}, false,
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool symmetric = true;
        CellmapPtr diff;
        // One pointer can hold either function because both have the same signature.
        const auto test = c.horizontal ? CellmapUtils::isHZSymmetric : CellmapUtils::isVLSymmetric;
        ASSERT_EQ(test(grid(c.cells), symmetric, diff, true), ErrorStatus::Success);
        EXPECT_FALSE(symmetric);
        EXPECT_EQ(rowsOf(*diff), c.marks);
    }
}

TEST(Symmetry, InPlaceNeighbourhoodAgreesWithTheListedOne) {
    zeltest::Random rng(77);
    // Without the top byte these five values collapse to 0, 1, 2, 1 and 0, so cells often match
    // although their full words differ.
    const std::uint64_t palette[] = {0, 1, 2, 1 | kTop3, kTop3};
    for (int round = 0; round < 600; ++round) {
        const bool small = round < 300;
        const std::uint32_t rows = 1 + rng() % (small ? 7 : 14), cols = 1 + rng() % (small ? 7 : 14);
        auto g = std::make_shared<Cellmap>(kUnit, rows, cols, 0u);
        for (auto it = g->cellBegin(); it != g->cellEnd(); ++it) *it = Cell(palette[rng() % 5]);
        // Folding in place works because cells of the upper left quarter copy themselves, so the
        // source values stay as drawn. In a grid of 5 rows, row 4 copies row 0.
        if (!small) {
            // Symmetric both ways but for a few cells, so that failures are
            // rare and lie anywhere: the first one in column order is then
            // seldom the first in row order.
            for (std::uint32_t r = 0; r < rows; ++r)
                for (std::uint32_t c = 0; c < cols; ++c)
                    g->getCell(r, c) = g->getCell(std::min(r, rows - 1 - r), std::min(c, cols - 1 - c));
            for (std::uint32_t k = rng() % 4; k > 0; --k)
                g->getCell(rng() % rows, rng() % cols) = Cell(palette[rng() % 5]);
        }
        Rows ignored;
        // Stopping early is enough here, since the code needs the verdict and not the marks.
        const unsigned char expectedCode = (referenceScan(*g, true, true, ignored) ? 1 : 0) |
                                           (referenceScan(*g, false, true, ignored) ? 2 : 0);
        for (const bool stop : {false, true}) {
            unsigned char code = 0xFF;
            CellmapPtr diff;
            ASSERT_EQ(CellmapUtils::isSymmetric(g, code, diff, stop), ErrorStatus::Success);
            ASSERT_EQ(code, expectedCode);
        }
        for (const bool horizontal : {true, false}) {
            for (const bool stop : {false, true}) {
                Rows expectedMarks;
                const bool expected = referenceScan(*g, horizontal, stop, expectedMarks);
                bool symmetric = !expected;
                CellmapPtr diff;
                const auto test = horizontal ? CellmapUtils::isHZSymmetric : CellmapUtils::isVLSymmetric;
                ASSERT_EQ(test(g, symmetric, diff, stop), ErrorStatus::Success);
                ASSERT_EQ(symmetric, expected);
                ASSERT_EQ(rowsOf(*diff), expectedMarks);
            }
        }
    }
}

TEST(Symmetry, UnusableGridsLeaveTheOutputs) {
    const CellmapPtr moved = zeltest::movedFrom(2, 2);
    const CellmapPtr keep = grid({{9}});
    for (const CellmapPtr& bad : {CellmapPtr(), std::make_shared<Cellmap>(kUnit, 3u, 0u, 0u), moved}) {
        // These start values let the checks below detect a failing call that writes to the code or
        // swaps the grid pointer. The bad inputs include a null pointer and a grid with rows but
        // no columns.
        bool symmetric = false;
        unsigned char code = 7;
        CellmapPtr diff = keep;
        EXPECT_EQ(CellmapUtils::isHZSymmetric(bad, symmetric, diff, false), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::isVLSymmetric(bad, symmetric, diff, true), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::isSymmetric(bad, code, diff, false), ErrorStatus::Failure);
        EXPECT_FALSE(symmetric);
        EXPECT_EQ(code, 7);
        EXPECT_EQ(diff, keep);
    }
}
