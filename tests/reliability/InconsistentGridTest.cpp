// Grids whose counts disagree with their cell arrays, and how they come
// about: a copy assignment that fails must not leave one behind, and every
// operation handed one stays inside its array (AddressSanitizer is the
// judge in the asan build).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <zel/zel.h>

#include "reliability/FailingAllocation.h"
#include "support/GridRows.h"

using namespace ZEL;
using zeltest::AllocationFailure;
using zeltest::kUnit;

namespace {

// Walks from cellBegin() to cellEnd() and does not use rows() or cols(), so it also suits grids
// whose counts disagree with their array.
std::vector<std::uint64_t> valuesOf(const Cellmap& g) {
    std::vector<std::uint64_t> out;
    for (auto it = g.cellBegin(); it != g.cellEnd(); ++it) out.push_back(it->val());
    return out;
}

}  // namespace

TEST(InconsistentGrid, FailedCopyAssignmentLeavesTheTargetWhole) {
    Cellmap target = zeltest::gridOf({{1, 2, 3}, {4, 5, 6}}, 7, 8);
    // 2000 cells against the six of target, so the assignment cannot make do with the storage
    // target already has and must allocate.
    const Cellmap big(kUnit, 40u, 50u, -3, 9, 0xAAu);
    // With the default spare of 0 the very first allocation throws. The guard lives inside the
    // statement's braces, so unwinding turns allocation back on before the test framework needs
    // memory of its own.
    EXPECT_THROW(
        {
            const AllocationFailure failing;
            target = big;
        },
        std::bad_alloc);
    // The expected grid has the same shape and position but only zeros: frameOf leaves cell values
    // out, and rowsOf checks those separately below.
    EXPECT_EQ(zeltest::frameOf(target), zeltest::frameOf(zeltest::gridOf({{0, 0, 0}, {0, 0, 0}}, 7, 8)));
    EXPECT_EQ(zeltest::rowsOf(target), (zeltest::Rows{{1, 2, 3}, {4, 5, 6}}));

    // The same for the element operation, which copies callables as well.
    const StructuringElement se(kUnit, 2u, 2u, 0, 0, 1u, 0u, 0u);
    const auto orCells = [](Cell a, Cell b) { return Cell(a.val() | b.val()); };
    StructuringElementOperation op(se, orCells, orCells);
    // Built before allocation is made to fail, so that only the assignment can throw. Its element
    // comes from the 40 by 50 grid and is far larger than the four cells of op.
    const StructuringElementOperation bigOp(StructuringElement(big, 1u, 1u), orCells, orCells);
    EXPECT_THROW(
        {
            const AllocationFailure failing;
            op = bigOp;
        },
        std::bad_alloc);
    EXPECT_EQ(op.rows(), 2u);
    EXPECT_EQ(op.numCells(), 4u);

    target = big;  // and with memory to spare it copies
    EXPECT_EQ(zeltest::frameOf(target), zeltest::frameOf(big));
    EXPECT_EQ(valuesOf(target), valuesOf(big));
}

// Every member keeps to the array: in-place operations change nothing (the
// arguments are chosen so that a walk of the array alone would change
// nothing either), queries answer as for a grid without cells.
TEST(InconsistentGrid, EveryMemberStaysInsideTheArray) {
    using Op = std::function<void(Cellmap&)>;
    // All 64 bits are set, so masking with it keeps every bit of a cell.
    const Cell all(~0ull);
    const std::pair<const char*, Op> ops[] = {
        {"blackAndWhite", [](Cellmap& g) { g.blackAndWhite(); }},
        {"invert", [](Cellmap& g) { g.invert(); }},
        {"runMask", [&](Cellmap& g) { g.runMask(all); }},
        {"selectMask", [](Cellmap& g) { g.selectMask(Cell(1)); }},
        {"selectOnlyIfMask", [](Cellmap& g) { g.selectOnlyIfMask(Cell(1)); }},
        {"counts and tests",
         [](Cellmap& g) {
             // Only an upper bound, because cells that are in the array may still be counted.
             EXPECT_LE(g.numNonEmptyCells(Cell(1)), static_cast<int>(g.numCells()));
             // Results are dropped here and in several cases below: the call is made for the
             // memory it touches, which AddressSanitizer watches.
             g.isBlank();
             g.isEntirelyFilled();
             EXPECT_EQ(g.numNonEmptyColumns(Cell(1)), 0);
             EXPECT_EQ(g.numNonEmptyRows(Cell(1)), 0);
             EXPECT_EQ(g.getCentroid(std::bitset<64>(1)), std::make_tuple(0u, 0u));
             g.getAdjustedCentroid(std::bitset<64>(1));
             // Has the same row and column counts as g but a complete array, so the two operators
             // meet operands that agree in shape and differ in the cells present.
             const Cellmap same(kUnit, g.rows(), g.cols(), 0u);
             g && same;
             g || same;
         }},
        {"getAliveCells",
         [](Cellmap& g) {
             AliveCellList points;
             g.getAliveCells(points);
             EXPECT_TRUE(points.empty());
         }},
        {"padd", [](Cellmap& g) { g.padd(2u, kAllSides, 1u); }},
        {"padd (int)", [](Cellmap& g) { g.padd(2, kAllSides, 1u); }},
        {"padd (distance)", [](Cellmap& g) { g.padd(2.5, kAllSides, 1u); }},
        {"negativePadd", [](Cellmap& g) { g.negativePadd(1u, kAllSides); }},
        {"negativePadd (distance)", [](Cellmap& g) { g.negativePadd(1.5, kAllSides); }},
        {"trim", [](Cellmap& g) { g.trim(kAllSides); }},
        {"reSize", [](Cellmap& g) { EXPECT_FALSE(g.reSize(9u, 9u)); }},
        {"reSize (factor)", [](Cellmap& g) { EXPECT_FALSE(g.reSize(2.0)); }},
        {"reSize (factors)", [](Cellmap& g) { EXPECT_FALSE(g.reSize(2.0, 0.5)); }},
        {"mirror", [](Cellmap& g) { EXPECT_THROW(g.mirror(true), std::out_of_range); }},
        {"mirror (rows)", [](Cellmap& g) { EXPECT_THROW(g.mirror(false), std::out_of_range); }},
        {"rotate90", [](Cellmap& g) { g.rotate90(); }},
        {"rotate", [](Cellmap& g) { g.rotate(0.7); }},
        {"slice", [](Cellmap& g) { EXPECT_FALSE(g.slice(0, g.rows(), 0, g.cols())); }},
        {"selections",
         [](Cellmap& g) {
             // The highest valid indices by the counts, row 5 and column 4 in the 6 by 5 grid, lie
             // where a short array is most likely to have run out.
             EXPECT_TRUE(g.getRow(g.rows() - 1).empty());
             EXPECT_TRUE(g.getCol(g.cols() - 1).empty());
             EXPECT_TRUE(g.getCells(0, g.rows(), 0, g.cols()).empty());
             EXPECT_TRUE(g.getAdjecentCells(g.rows() - 1, g.cols() - 1, 2).empty());
         }},
        {"getEmptySpaces", [](Cellmap& g) { EXPECT_FALSE(g.getEmptySpaces(1u, 1u)); }},
        {"getFitCells", [](Cellmap& g) { g.getFitCells(1u, 1u); }},
        {"getFirstCellLocation",
         [](Cellmap& g) {
             // 77 lies outside the 6 by 5 grid, so it cannot be mistaken for a location that was
             // found.
             std::uint32_t r = 77, c = 77;
             EXPECT_FALSE(g.getFirstCellLocation(Cell(1), NestCorner::LastRowLastColumn, NestDirection::RowByRow, r, c));
             EXPECT_EQ(r, 77u);
         }},
        {"text forms",
         [](Cellmap& g) {
             EXPECT_EQ(to_Hex(g), "");
             EXPECT_EQ(to_Int(g), "");
         }},
    };
    for (const auto& [name, op] : ops) {
        // Each operation gets its own grid, since a change made by one would otherwise spoil the
        // comparison for those after it.
        CellmapPtr g = zeltest::shortArray(6, 5);
        const std::vector<std::uint64_t> before = valuesOf(*g);
        op(*g);
        // The counts must stay as they were, even though they disagree with the array: an
        // operation may not adjust them to fit.
        EXPECT_EQ(g->rows(), 6u) << name;
        EXPECT_EQ(g->cols(), 5u) << name;
        EXPECT_EQ(valuesOf(*g), before) << name;
    }
}

// The free functions without an output the atomicity tables already cover.
TEST(InconsistentGrid, EveryFreeFunctionRefusesIt) {
    const CellmapPtr bad = zeltest::shortArray(6, 5);
    EXPECT_FALSE(CellmapUtils::getCellmapForArea(bad, Area{{{0.0, 0.0}, {8.0, 8.0}}}));
    EXPECT_FALSE(CellmapUtils::mergeCellmaps(std::vector<CellmapPtr>{bad, bad}));

    const auto orCells = [](Cell a, Cell b) { return Cell(a.val() | b.val()); };
    const StructuringElementOperation op(StructuringElement(kUnit, 2u, 2u, 0, 0, 1u, 0u, 0u), orCells, orCells);
    // Starts empty and must stay empty, the counterpart of the tests that begin with a filled
    // handle.
    CellmapPtr out;
    EXPECT_EQ(op.diff(bad, MaskStrategy::Horizontal, out), ErrorStatus::Failure);
    EXPECT_EQ(op.reduce(bad, MaskStrategy::Horizontal, out), ErrorStatus::Failure);
    EXPECT_FALSE(out);
    // op is const, so the two members below are called on a copy that is not.
    StructuringElementOperation copy = op;
    EXPECT_FALSE(copy.isAlmostSame(bad));
    copy.overlaping(bad);

    const std::string path = (std::filesystem::temp_directory_path() / "zel_inconsistent_grid.bmp").string();
    EXPECT_TRUE(dumpCellmapBMP(*bad, path));
    // Writes to the same path as the call before, so the size checked next is the one left by both
    // calls.
    EXPECT_TRUE(dumpHeatmapBMP(*bad, path, [](const Cell& c) { return c.val(); }));
    EXPECT_EQ(std::filesystem::file_size(path), 54u);  // drawn as a grid of 0 x 0
    std::filesystem::remove(path);
}

// Operations that change their grid or list in place leave it as it was when
// an allocation fails part-way, whichever allocation it is.
TEST(InconsistentGrid, FailedAllocationsLeaveInPlaceResultsAsTheyWere) {
    const zeltest::Rows sheet{{0, 0, 1, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 0}};
    // With spare at 0 to 3 the first, second, third or fourth allocation is the one to fail. An
    // operation that needs fewer, say two when three are spared, completes without throwing, and
    // nothing is checked for that round.
    for (std::size_t spare = 0; spare < 4; ++spare) {
        Cellmap g = zeltest::gridOf(sheet);
        try {
            // Destroyed during unwinding, before the catch block runs, so the comparison and its
            // message can allocate again.
            const AllocationFailure failing(spare);
            g.getEmptySpaces(2u, 2u);
        } catch (const std::bad_alloc&) {
            EXPECT_EQ(zeltest::rowsOf(g), sheet) << "getEmptySpaces, " << spare << " allocations spared";
        }

        // One entry in the list makes both kinds of damage visible, a list cleared early and one
        // filled in part. g may by now hold the result of getEmptySpaces, which does not matter,
        // as only points is compared.
        const AliveCellList before{AliveCell(9.0, 9.0, 9u)};
        AliveCellList points = before;
        try {
            const AllocationFailure failing(spare);
            g.getAliveCells(points);
        } catch (const std::bad_alloc&) {
            EXPECT_EQ(points, before) << "getAliveCells, " << spare << " allocations spared";
        }
    }
}
