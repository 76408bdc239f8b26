// Tests of connected-piece labelling, the convex fills and edge isolation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <zel/CellmapUtils.h>

#include "support/GridRows.h"
#include "support/Random.h"

namespace ZEL {
namespace {

using zeltest::gridPtr;
using zeltest::kUnit;
using zeltest::Rows;
using zeltest::rowsOf;
// Bits 63 and 62 together, the marks a convex fill ORs into a cell. The reference fill below sets
// bit 63 for the row span and bit 62 for the column span, and a cell gets this pair only when both
// spans cover it.
constexpr std::uint64_t kC = 0xC000000000000000ULL;



// Draws a grid in which a cell is filled with probability density and otherwise stays 0. Filled
// cells hold 1 to 7, or with highBits those three bits moved up to bits 61 to 63. A value is drawn
// only for filled cells, so the number of draws depends on the earlier ones. Adding or reordering
// a draw changes every grid that follows from the same seed.
Rows randomRows(zeltest::Random& gen, std::uint32_t rows, std::uint32_t cols, double density, bool highBits = false) {
    std::bernoulli_distribution on(density);
    std::uniform_int_distribution<std::uint64_t> value(1, 7);
    Rows out(rows, std::vector<std::uint64_t>(cols, 0));
    for (auto& row : out)
        for (auto& v : row)
            if (on(gen)) v = highBits ? value(gen) << 61 : value(gen);
    return out;
}

// ---- connected pieces ------------------------------------------------------

// Reference labelling, step by step: a first pass with the fixed neighbour
// preference, an equivalence table kept as an ordered list of groups searched
// from the front, groups sorted, then each label replaced by the first label
// of its group.
Rows referenceLabels(const Rows& in) {
    // No rows gives zero columns, so in[0] is never read on an empty grid.
    const std::size_t rows = in.size();
    const std::size_t cols = rows ? in[0].size() : 0;
    Rows lab(rows, std::vector<std::uint64_t>(cols, 0));
    std::vector<std::vector<std::uint64_t>> groups;
    // The largest size_t, which no index into groups can reach, so it cannot be mistaken for a
    // real group.
    constexpr std::size_t kNoGroup = ~std::size_t{0};
    const auto groupOf = [&groups](std::uint64_t l) -> std::size_t {
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (std::uint64_t x : groups[g])
                if (x == l) return g;
        return kNoGroup;
    };
    // Notes that two labels belong to one piece. Unknown labels start a group or join the other
    // label's group, and two different groups are merged into the one holding the smaller label.
    // If both already share a group, nothing changes.
    const auto record = [&](std::uint64_t a, std::uint64_t b) {
        const std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
        const std::size_t gl = groupOf(lo), gh = groupOf(hi);
        if (gl == kNoGroup && gh == kNoGroup)
            groups.push_back({lo, hi});
        else if (gl == kNoGroup)
            groups[gh].push_back(lo);
        else if (gh == kNoGroup)
            groups[gl].push_back(hi);
        else if (gl != gh) {
            groups[gl].insert(groups[gl].end(), groups[gh].begin(), groups[gh].end());
            // The emptied group stays in the list, so the positions of the other groups do not
            // shift. groupOf can no longer find it, because it has no members to match.
            groups[gh].clear();
        }
    };
    // Labels are handed out in scan order and the counter never goes back, so a label lost in a
    // merge leaves a gap. With rows {1, 0, 1} and {1, 1, 1}, labels 1 and 2 merge into 1, and the
    // next separate piece gets 3.
    std::uint64_t counter = 0;
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) {
            if (in[r][c] == 0) continue;
            // The four neighbours already visited in a row by row scan. They are read from lab,
            // not from in, and a neighbour outside the grid counts as 0, which is also the label
            // of a blank cell.
            const std::uint64_t left = c > 0 ? lab[r][c - 1] : 0;
            const std::uint64_t bl = r > 0 && c > 0 ? lab[r - 1][c - 1] : 0;
            const std::uint64_t b = r > 0 ? lab[r - 1][c] : 0;
            const std::uint64_t br = r > 0 && c + 1 < cols ? lab[r - 1][c + 1] : 0;
            // The left label wins, but the row above may carry labels not yet known to be the same
            // piece. For {0, 0, 1} over {1, 1, 0}, the lower row starts with label 2, and its
            // second cell keeps 2 from the left and records 2 with 1 from the back-right.
            if (left) {
                lab[r][c] = left;
                for (std::uint64_t m : {b, bl, br})
                    if (m && m != left) record(left, m);
            } else if (b) {
                // Nothing to record here: bl and br are direct row neighbours of b, so when filled
                // they took the same label along the row above.
                lab[r][c] = b;
            } else if (bl) {
                lab[r][c] = bl;
                // With b blank, this cell may be the first link between bl and br, as at the
                // bottom of a V, so their labels have to be recorded as equal.
                if (br && br != bl) record(bl, br);
            } else if (br) {
                lab[r][c] = br;
            } else {
                lab[r][c] = ++counter;
            }
        }
    // After sorting, the front of a group is its smallest label, the one given to the first cell
    // of the piece in scan order. This must come before the replacement below, since merging and
    // appending leave the members unordered.
    for (auto& g : groups) std::sort(g.begin(), g.end());
    for (auto& row : lab)
        for (auto& l : row) {
            // A label that never met another one has no group and stays as it is. front() is only
            // reached for a group in which the label was found, so never for an emptied one.
            const std::size_t g = groupOf(l);
            if (l && g != kNoGroup) l = groups[g].front();
        }
    return lab;
}

// One hand-written example: the input cells and the exact labels expected, gaps in the numbering
// included.
struct LabelCase {
    const char* name;
    Rows in;
    Rows labels;
};

// Holds both the library and referenceLabels to the same hand-written labels. That anchors the
// reference itself, which the later tests use as the expected result on grids too many or too
// large to write out.
TEST(ConnectedPieces, LabelsOfSmallShapes) {
    const std::uint64_t M = 0x8000000000000000ULL;  // any bit makes a cell filled
    const LabelCase cases[] = {
        {"corner contact joins", {{1, 0}, {0, 1}}, {{1, 0}, {0, 1}}},
        {"gap in a row separates", {{1, 0, 1}}, {{1, 0, 2}}},
        {"merged first-pass labels leave a gap",
         {{1, 0, 1, 0, 0}, {1, 1, 1, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}},
         {{1, 0, 1, 0, 0}, {1, 1, 1, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 3}}},
        {"U shape is one piece",
         {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}},
         {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}}},
        {"back-right contact merges into the older label", {{0, 0, M}, {5, 9, 0}}, {{0, 0, 1}, {1, 1, 0}}},
        {"diagonal chain through back-left and back-right",
         {{1, 0, 0, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 1, 0, 0}},
         {{1, 0, 0, 0, 1}, {0, 1, 0, 1, 0}, {0, 0, 1, 0, 0}}},
        {"join well below the first rows",
         {{1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 1, 0, 1, 0}, {0, 0, 1, 0, 0}},
         {{1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 2, 0, 2, 0}, {0, 2, 0, 2, 0}, {0, 0, 2, 0, 0}}},
        {"blank grid", {{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CellmapPtr labels;
        ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(gridPtr(tc.in), labels), ErrorStatus::Success);
        // Must stop the test on a null handle, since the next line dereferences it.
        ASSERT_TRUE(labels);
        EXPECT_EQ(rowsOf(*labels), tc.labels);
        EXPECT_EQ(referenceLabels(tc.in), tc.labels);
    }
}

// Uses a different value for nearly every geometry field, so that swapped or defaulted fields show
// up. The y length of 1.0 is not 4 columns times 0.5, so a result that worked its lengths out from
// the cell counts would fail too.
TEST(ConnectedPieces, KeepsGeometryAndLeavesSourceAlone) {
    const Resolution res(0.5, MapStrategy::Floor, BBoxStrategy::Tight);
    auto src = std::make_shared<Cellmap>(res, 3u, 4u, 7, -3, 1.25, -2.5, 1.5, 1.0, 0u);
    src->getCell(1, 2) = Cell(6);
    // A copy of the object, not of the handle: a second handle would follow any change to the
    // source and the comparison would prove nothing.
    const Cellmap before = *src;
    CellmapPtr labels;
    ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(src, labels), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*src), rowsOf(before));
    EXPECT_EQ(labels->rows(), 3u);
    EXPECT_EQ(labels->cols(), 4u);
    EXPECT_EQ(labels->minXLoc(), 7);
    EXPECT_EQ(labels->minYLoc(), -3);
    EXPECT_EQ(labels->xOrigin(), 1.25);
    EXPECT_EQ(labels->yOrigin(), -2.5);
    EXPECT_EQ(labels->xLength(), 1.5);
    EXPECT_EQ(labels->yLength(), 1.0);
    EXPECT_EQ(labels->res().value(), 0.5);
    EXPECT_EQ(labels->res().mapStrategy(), MapStrategy::Floor);
    // The source cell holds 6 but its label is 1: labels number the pieces and do not carry cell
    // values over.
    EXPECT_EQ(rowsOf(*labels), (Rows{{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}));
    // Compares handles, so the labels have to arrive in a separate object.
    EXPECT_NE(labels, src);
}

// The disjoint sets must give the labels of the equivalence table, and those
// labels must number the 8-connected pieces: equal across every contact and
// as many labels as a flood fill finds pieces.
TEST(ConnectedPieces, RandomGridsMatchTheEquivalenceTable) {
    zeltest::Random gen(20240607u);
    const double densities[] = {0.15, 0.35, 0.5, 0.6, 0.75};
    for (int round = 0; round < 60; ++round) {
        // Sizes run from 1 to 40, so single rows, single columns and single cells can occur, where
        // some neighbours are missing for every cell.
        const std::uint32_t rows = 1 + gen() % 40;
        const std::uint32_t cols = 1 + gen() % 40;
        const Rows in = randomRows(gen, rows, cols, densities[round % 5]);
        CellmapPtr labels;
        ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(gridPtr(in), labels), ErrorStatus::Success);
        const Rows got = rowsOf(*labels);
        ASSERT_EQ(got, referenceLabels(in)) << rows << " x " << cols << " round " << round;

        // The flood fill below is a check that does not rest on the equivalence table. It starts
        // at each filled cell not yet seen, requires one label throughout the piece, and keeps
        // that label for the count at the end.
        std::vector<std::vector<int>> seen(rows, std::vector<int>(cols, 0));
        std::size_t pieces = 0;
        std::vector<std::uint64_t> distinct;
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < cols; ++c) {
                ASSERT_EQ(got[r][c] == 0, in[r][c] == 0);
                if (in[r][c] == 0 || seen[r][c]) continue;
                ++pieces;
                distinct.push_back(got[r][c]);
                std::vector<std::pair<std::uint32_t, std::uint32_t>> stack{{r, c}};
                // Cells are marked when pushed, not when popped. Otherwise a cell with several
                // filled neighbours could be stacked more than once.
                seen[r][c] = 1;
                while (!stack.empty()) {
                    auto [y, x] = stack.back();
                    stack.pop_back();
                    ASSERT_EQ(got[y][x], got[r][c]);
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            // Signed arithmetic, so that row 0 with dy = -1 gives -1 and is
                            // skipped instead of wrapping to a huge unsigned index. The cast to
                            // size_t comes only after the range check.
                            const long sy = static_cast<long>(y) + dy, sx = static_cast<long>(x) + dx;
                            if (sy < 0 || sx < 0 || sy >= rows || sx >= cols) continue;
                            const auto ny = static_cast<std::size_t>(sy), nx = static_cast<std::size_t>(sx);
                            if (in[ny][nx] == 0 || seen[ny][nx]) continue;
                            seen[ny][nx] = 1;
                            stack.emplace_back(static_cast<std::uint32_t>(ny), static_cast<std::uint32_t>(nx));
                        }
                }
            }
        // unique only drops adjacent duplicates, hence the sort first. There is one entry per
        // piece, so if two pieces shared a label, fewer distinct labels than pieces would remain.
        // Equal labels inside a piece were already required above.
        std::sort(distinct.begin(), distinct.end());
        EXPECT_EQ(std::unique(distinct.begin(), distinct.end()) - distinct.begin(),
                  static_cast<std::ptrdiff_t>(pieces));
    }
}

// Every 4 x 4 grid: two rows and two columns of 2 x 2 blocks, so every
// pattern of a block against its left, back-left, back and back-right
// neighbours occurs, at the grid's borders too.
TEST(ConnectedPieces, EveryFourByFourGridMatchesTheEquivalenceTable) {
    for (std::uint32_t bits = 0; bits < (1u << 16); ++bits) {
        Rows in(4, std::vector<std::uint64_t>(4, 0));
        // Bit k fills row k / 4, column k % 4. Pattern 33, for example, has bits 0 and 5 set,
        // which fills (0, 0) and (1, 1), a pure corner contact. The number printed on failure is
        // therefore enough to rebuild the grid.
        for (std::uint32_t k = 0; k < 16; ++k) in[k / 4][k % 4] = (bits >> k) & 1u;
        CellmapPtr labels;
        ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(gridPtr(in), labels), ErrorStatus::Success);
        ASSERT_EQ(rowsOf(*labels), referenceLabels(in)) << "pattern " << bits;
    }
}

// A runner that runs the tasks on threads of its own, last task first, so
// that any dependence between bands or on their order would show.
void threadsBackwards(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::vector<std::thread> threads;
    // k-- > 0 tests before it decrements, so count = 3 starts tasks 2, 1, 0 and count = 0 starts
    // none. An unsigned k would never fail a test such as k >= 0. Only the starting order is
    // fixed; the tasks may overlap and finish in any order.
    for (std::size_t k = count; k-- > 0;) threads.emplace_back(task, k);
    // The joins make the runner return only after every task has finished. They are also required
    // because destroying a thread that is still joinable ends the program.
    for (auto& t : threads) t.join();
}

// Grids tall enough to be cut into several bands, with pieces that cross the
// band borders straight, diagonally and not at all: the labels with a runner
// are those of the equivalence table, as without one.
TEST(ConnectedPieces, BandsGiveTheSameLabels) {
    zeltest::Random gen(17u);
    const double densities[] = {0.3, 0.45, 0.6};
    for (int round = 0; round < 6; ++round) {
        // Heights run from 257 to 556 rows, and widths from 1 to 60 columns.
        const std::uint32_t rows = static_cast<std::uint32_t>(257 + gen() % 300);
        const std::uint32_t cols = static_cast<std::uint32_t>(1 + gen() % 60);
        const Rows in = randomRows(gen, rows, cols, densities[round % 3]);
        // Both calls read the same source, so a first call that altered it would show as wrong
        // labels in the second.
        const CellmapPtr src = gridPtr(in);
        CellmapPtr plain, banded;
        ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(src, plain), ErrorStatus::Success);
        ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(src, banded, threadsBackwards), ErrorStatus::Success);
        const Rows want = referenceLabels(in);
        EXPECT_EQ(rowsOf(*plain), want) << rows << " x " << cols;
        EXPECT_EQ(rowsOf(*banded), want) << rows << " x " << cols;
    }
}

// Sheets wider than a word with large parts: rectangles filled whole or
// sprinkled (with single bits anywhere in the cell, the high half alone
// included), on a blank ground or a full one, so that words of 64 empty or
// 64 filled cells meet part words at every word edge; with and without a
// runner.
TEST(ConnectedPieces, WideSheetsOfLargePartsMatchTheEquivalenceTable) {
    // Single cells that touch only corner to corner across a word edge, the
    // lower one first in its block row after a word without filled cells;
    // a word of cells with one bit each.
    Rows diagonals(8, std::vector<std::uint64_t>(200, 0));
    // Fills (1, 63) with (2, 64), then (3, 127) with (4, 128): contacts down to the right across
    // columns 63/64 and 127/128.
    for (std::uint32_t m : {1u, 2u}) diagonals[2 * m - 1][64 * m - 1] = diagonals[2 * m][64 * m] = 1;
    // The opposite diagonal across columns 127/128. (5, 128) also lies straight below (4, 128), so
    // these two cells continue the piece begun at (3, 127) and share its label, 2.
    diagonals[5][128] = diagonals[6][127] = 1;
    // Column 0 gets bit 63 and column 63 gets bit 0, so columns 0 to 31 have nothing in their low
    // 32 bits. A test for filled cells that looked at the low half alone would miss them. This row
    // touches no other filled cell and becomes piece 3.
    for (std::uint32_t c = 0; c < 64; ++c) diagonals[7][c] = std::uint64_t{1} << (63 - c);  // high halves too
    CellmapPtr labels;
    ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(gridPtr(diagonals), labels), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*labels), referenceLabels(diagonals));

    zeltest::Random gen(31u);
    // Widths at, just below and just above multiples of 64, so that the last word of a row is full
    // in some sheets and holds only a few cells in others.
    for (const std::uint32_t cols : {64u, 65u, 127u, 128u, 130u, 191u, 257u}) {
        for (int round = 0; round < 3; ++round) {
            const std::uint32_t rows = static_cast<std::uint32_t>(1 + gen() % 150);
            // The third round starts from a full sheet, where holes and sprinkled parts are what
            // break it up. The other rounds start blank.
            const std::uint64_t ground = round == 2 ? 1u : 0u;
            Rows in(rows, std::vector<std::uint64_t>(cols, ground));
            for (int part = 0; part < 12; ++part) {
                const std::uint32_t r0 = static_cast<std::uint32_t>(gen() % rows);
                const std::uint32_t c0 = static_cast<std::uint32_t>(gen() % cols);
                const std::uint32_t h = static_cast<std::uint32_t>(1 + gen() % 60);
                const std::uint32_t w = static_cast<std::uint32_t>(1 + gen() % 140);
                // Out of the 12 parts, 0, 3, 6 and 9 are sprinkled and 1, 5 and 9 are holes. Part
                // 9 is both, and the hole wins because it is tested first below.
                const bool sprinkled = part % 3 == 0, hole = part % 4 == 1;
                // Parts are clipped at the sheet's far edges and written in order, so a later part
                // replaces what it covers, blanks included. A hole can therefore cut into earlier
                // parts even on a blank ground.
                for (std::uint32_t r = r0; r < std::min(rows, r0 + h); ++r)
                    for (std::uint32_t c = c0; c < std::min(cols, c0 + w); ++c)
                        in[r][c] = hole        ? 0u
                                   : sprinkled ? std::uint64_t{gen() % 2u} << (gen() % 64u)
                                               : 1u + static_cast<std::uint64_t>(part);
            }
            const CellmapPtr src = gridPtr(in);
            CellmapPtr plain, banded;
            ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(src, plain), ErrorStatus::Success);
            ASSERT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(src, banded, threadsBackwards),
                      ErrorStatus::Success);
            const Rows want = referenceLabels(in);
            EXPECT_EQ(rowsOf(*plain), want) << rows << " x " << cols << " round " << round;
            EXPECT_EQ(rowsOf(*banded), want) << rows << " x " << cols << " round " << round;
        }
    }
}

// ---- fills and isolation ---------------------------------------------------

using InPlace = std::function<ErrorStatus(CellmapPtr&)>;

struct InPlaceCase {
    const char* name;
    InPlace op;
    Rows in;
    Rows out;
};

// The fill value is fixed at 1 here, so the expected rows show the OR directly: a 2 inside the
// span becomes 3 and a blank becomes 1.
const InPlace rowFill1 = [](CellmapPtr& g) { return CellmapUtils::fillConvexCellmapRow(g, Cell(1)); };
const InPlace colFill1 = [](CellmapPtr& g) { return CellmapUtils::fillConvexCellmapColumn(g, Cell(1)); };
const InPlace convexFill = [](CellmapPtr& g) { return CellmapUtils::fillConvexCellmap(g); };
const InPlace rowEdges = [](CellmapPtr& g) { return CellmapUtils::isolateEdgeCellsInRow(g); };
const InPlace colEdges = [](CellmapPtr& g) { return CellmapUtils::isolateEdgeCellsInColumn(g); };
const InPlace convexEdges = [](CellmapPtr& g) { return CellmapUtils::isolateEdgeCellsOfConvexCellmap(g); };

TEST(FillAndIsolate, Examples) {
    const Rows full3{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    const Rows full4{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    const Rows outline5{{1, 1, 1, 1, 1}, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 1}, {1, 1, 1, 1, 1}};
    // A cell that held 1 and was then marked. Blank cells inside the fill end up as plain kC, so
    // the expected rows still tell original cells from filled ones.
    const std::uint64_t B = kC | 1;
    // Intersection traced for {1, 0, 1}, {0, 0, 0}, {0, 0, 1}: the row spans cover all of row 0,
    // (1, 0) by the empty-line rule, and (2, 2). The column spans cover (0, 0), (0, 1) by the same
    // rule, and all of column 2. Both cover just row 0 and (2, 2).
    const InPlaceCase cases[] = {
        {"row fill ORs the span and column 0 of an empty row", rowFill1,
         {{0, 2, 0, 2}, {0, 0, 0, 0}, {2, 0, 0, 0}},
         {{0, 3, 1, 3}, {1, 0, 0, 0}, {3, 0, 0, 0}}},
        {"column fill ORs the span and row 0 of an empty column", colFill1,
         {{0, 2, 0, 2}, {0, 0, 0, 0}, {2, 0, 0, 0}},
         {{0, 3, 1, 3}, {0, 0, 0, 0}, {3, 0, 0, 0}}},
        {"convex fill of a blank grid marks only the first cell", convexFill,
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
         {{kC, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"convex fill of a square outline", convexFill, outline5,
         {{B, B, B, B, B}, {B, kC, kC, kC, B}, {B, kC, kC, kC, B}, {B, kC, kC, kC, B}, {B, B, B, B, B}}},
        // (1, 2) lies in its column span only and (0, 1) in the span of an
        // empty column: intersection, with the empty-line rule.
        {"convex fill is the intersection of the spans", convexFill,
         {{1, 0, 1}, {0, 0, 0}, {0, 0, 1}},
         {{B, kC, B}, {0, 0, 0}, {0, 0, B}}},
        {"convex fill does not feed the row fill into the column fill", convexFill,
         {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}},
         {{B, 0, 0}, {0, 0, 0}, {0, 0, B}}},
        {"row isolation empties the middle column", rowEdges, full3, {{1, 0, 3}, {4, 0, 6}, {7, 0, 9}}},
        {"row isolation keeps adjacent pairs and single cells", rowEdges,
         {{0, 5, 6, 0}, {0, 0, 7, 0}, {1, 1, 0, 1}},
         {{0, 5, 6, 0}, {0, 0, 7, 0}, {1, 0, 0, 1}}},
        {"column isolation empties the middle row", colEdges, full3, {{1, 2, 3}, {0, 0, 0}, {7, 8, 9}}},
        {"edge cells of a full 3 x 3", convexEdges, full3, {{1, 2, 3}, {4, 0, 6}, {7, 8, 9}}},
        {"edge cells of a full 4 x 4", convexEdges, full4,
         {{1, 1, 1, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 1, 1}}},
        {"edge cells keep the ends of rows or columns", convexEdges,
         {{0, 1, 1, 1, 0}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 0}},
         {{0, 1, 1, 1, 0}, {1, 0, 0, 0, 1}, {0, 1, 1, 1, 0}}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        CellmapPtr g = gridPtr(tc.in);
        // Taken before the call, since g itself could be pointed at another object by the
        // operation.
        const Cellmap* before = g.get();
        ASSERT_EQ(tc.op(g), ErrorStatus::Success);
        EXPECT_EQ(g.get(), before);  // worked in place, handle kept
        EXPECT_EQ(rowsOf(*g), tc.out);
    }
}

// Reference convex fill and edge cells, built step by step with the two
// working copies, against the in-place versions on random grids whose cells
// may already carry bits 61 to 63.
TEST(FillAndIsolate, RandomGridsMatchTheTwoCopyDescription) {
    zeltest::Random gen(77u);
    for (int round = 0; round < 80; ++round) {
        const std::uint32_t rows = 1 + gen() % 12;
        const std::uint32_t cols = 1 + gen() % 12;
        // The density steps from 0.1 to 0.7, and odd rounds place the values in bits 61 to 63,
        // where they collide with the marks the fill sets.
        const Rows in = randomRows(gen, rows, cols, 0.1 + 0.1 * (round % 7), round % 2 == 1);

        CellmapPtr rowCopy = gridPtr(in);
        Rows byRow = rowsOf(*rowCopy);
        for (auto& row : byRow) {  // bit 63 over each row span, empty row: column 0
            // Both ends start at 0, so a row without filled cells still gets a span of one cell,
            // column 0. This yields the empty-line rule without a special case; the column loop
            // below does the same with row 0.
            std::size_t f = 0, l = 0;
            bool any = false;
            for (std::size_t c = 0; c < cols; ++c)
                if (row[c]) {
                    if (!any) f = c;
                    l = c;
                    any = true;
                }
            for (std::size_t c = f; c <= l; ++c) row[c] |= 1ULL << 63;
        }
        // Starts from the input, not from byRow. With filled cells at (0, 0) and (2, 2) of a 3 x 3
        // grid, the row step marks (1, 0). A column step fed with that would stretch column 0 over
        // rows 0 to 1, and (1, 0) would wrongly count as filled.
        Rows byCol = in;
        for (std::size_t c = 0; c < cols; ++c) {
            std::size_t f = 0, l = 0;
            bool any = false;
            for (std::size_t r = 0; r < rows; ++r)
                if (in[r][c]) {
                    if (!any) f = r;
                    l = r;
                    any = true;
                }
            for (std::size_t r = f; r <= l; ++r) byCol[r][c] |= 1ULL << 62;
        }
        // Marks the cells covered by both spans. Bits 63 or 62 already present in the input cannot
        // cause a false mark here: a non-zero cell lies within its own row span and its own column
        // span anyway.
        Rows fillExpected = in;
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < cols; ++c)
                if ((byRow[r][c] >> 63 & 1) && (byCol[r][c] >> 62 & 1)) fillExpected[r][c] |= kC;

        CellmapPtr g = gridPtr(in);
        ASSERT_EQ(CellmapUtils::fillConvexCellmap(g), ErrorStatus::Success);
        ASSERT_EQ(rowsOf(*g), fillExpected) << "round " << round;

        // Separate copies, because each isolation works in place and the column step has to see
        // the untouched cells.
        CellmapPtr a = gridPtr(in);
        CellmapPtr b = gridPtr(in);
        ASSERT_EQ(CellmapUtils::isolateEdgeCellsInRow(a), ErrorStatus::Success);
        ASSERT_EQ(CellmapUtils::isolateEdgeCellsInColumn(b), ErrorStatus::Success);
        // A cell is cleared only if both isolations clear it, so an end of its row or of its
        // column is enough to keep it. In a full 3 x 3 grid, rows keep columns 0 and 2, columns
        // keep rows 0 and 2, and only (1, 1) goes.
        Rows edgesExpected = in;
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < cols; ++c)
                if (a->getCell(r, c).val() == 0 && b->getCell(r, c).val() == 0) edgesExpected[r][c] = 0;
        CellmapPtr e = gridPtr(in);
        ASSERT_EQ(CellmapUtils::isolateEdgeCellsOfConvexCellmap(e), ErrorStatus::Success);
        ASSERT_EQ(rowsOf(*e), edgesExpected) << "round " << round;
    }
}

// ---- failures --------------------------------------------------------------

TEST(ConnectivityFailures, UnusableGridsChangeNothing) {
    const InPlace inPlace[] = {rowFill1, colFill1, convexFill, rowEdges, colEdges, convexEdges};
    for (const auto& [name, make] : zeltest::unusableGrids(3)) {
        for (const auto& op : inPlace) {
            // A fresh grid for each operation, so that one operation's effect cannot reach the
            // next check.
            CellmapPtr g = make();
            const Cellmap* before = g.get();
            // The handle may be null, so the count is read only through a real grid, and the check
            // after the call is guarded in the same way.
            const std::uint32_t cells = g ? g->numCells() : 0u;
            EXPECT_EQ(op(g), ErrorStatus::Failure) << name;
            EXPECT_EQ(g.get(), before);
            if (g) {
                EXPECT_EQ(g->numCells(), cells) << name;
            }
        }
        // A known grid is put in the output handle before the call. On failure the handle must
        // still point to it, and since both handles share the object, reading the 9 back also
        // shows that nothing was written into it.
        const CellmapPtr sentinel = gridPtr({{9}});
        CellmapPtr labels = sentinel;
        EXPECT_EQ(CellmapUtils::explodeCellmapIntoConnectedLoops(make(), labels), ErrorStatus::Failure);
        EXPECT_EQ(labels, sentinel);
        EXPECT_EQ(labels->getCell(0u).val(), 9u);
    }
}

}  // namespace
}  // namespace ZEL
