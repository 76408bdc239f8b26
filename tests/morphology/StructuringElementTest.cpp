// Structuring elements: construction, centre, copying and moving, and the
// circular elements with their four value rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

#include <zel/zel.h>

#include "support/GridRows.h"

using namespace ZEL;
using zeltest::grid;
using zeltest::kUnit;
using zeltest::Rows;
using zeltest::rowsOf;
using Type = CellmapUtils::CircularStructuralElementType;

namespace {

// Two's complement negation done in unsigned arithmetic, so it wraps instead of overflowing:
// neg(4) is 2^64 - 4, the same bits as a signed -4. The signed tables below need this because the
// expected cells are unsigned.
constexpr std::uint64_t neg(std::uint64_t v) { return ~v + 1; }

}  // namespace

TEST(StructuringElement, ConstructorsTakeTheCentreRowFirst) {
    const Cellmap source(Resolution(0.5, MapStrategy::Floor, BBoxStrategy::Tight), 2u, 3u, -1, 4, 7u);
    StructuringElement fromGrid(source, 1u, 2u);
    EXPECT_EQ(fromGrid.getSECen_Row(), 1u);
    EXPECT_EQ(fromGrid.getSECen_Col(), 2u);
    EXPECT_EQ(fromGrid.minXLoc(), -1);
    // The origin is the lowest y location times the cell size: 4 * 0.5 = 2.0.
    EXPECT_EQ(fromGrid.yOrigin(), 2.0);
    EXPECT_EQ(fromGrid.res().mapStrategy(), MapStrategy::Floor);
    EXPECT_EQ(rowsOf(fromGrid), (Rows{{7, 7, 7}, {7, 7, 7}}));

    const StructuringElement sized(kUnit, 3u, 2u, 5, -2, 9u, 7u, 8u);  // centre outside the grid
    EXPECT_EQ(sized.getSECen_Row(), 7u);
    EXPECT_EQ(sized.getSECen_Col(), 8u);
    EXPECT_EQ(sized.xOrigin(), 5.0);
    // A length counts the steps between cells, not the cells: 3 rows at the unit resolution span
    // 2.0.
    EXPECT_EQ(sized.yLength(), 2.0);
    EXPECT_EQ(rowsOf(sized), (Rows{{9, 9}, {9, 9}, {9, 9}}));

    // The grid has only 2 rows and 3 columns, so (3, 4) and later (5, 6) both lie outside it. The
    // setters have to keep such a centre as given, without clamping it.
    fromGrid.setSECen(3u, 4u);
    EXPECT_EQ(fromGrid.getSECen_Row(), 3u);
    EXPECT_EQ(fromGrid.getSECen_Col(), 4u);
    fromGrid.setSECen_Row(5u);
    fromGrid.setSECen_Col(6u);
    EXPECT_EQ(fromGrid.getSECen_Row(), 5u);
    EXPECT_EQ(fromGrid.getSECen_Col(), 6u);
}

TEST(StructuringElement, CopyAndMove) {
    const StructuringElement original(grid({{1, 2}, {3, 4}}), 1u, 0u);

    StructuringElement copy(original);
    // Writing through the copy shows whether the two share cells: the original must still read 1
    // in its first cell afterwards.
    copy.getCell(0) = Cell(9);
    EXPECT_EQ(rowsOf(original), (Rows{{1, 2}, {3, 4}}));
    EXPECT_EQ(copy.getSECen_Row(), 1u);

    StructuringElement source(original);
    const StructuringElement moved(std::move(source));
    EXPECT_EQ(rowsOf(moved), (Rows{{1, 2}, {3, 4}}));
    EXPECT_EQ(moved.getSECen_Row(), 1u);
    EXPECT_EQ(source.numCells(), 0u);  // the moved-from state is part of the contract
    // A moved-from element has no cells but keeps its row count and centre, so rows() being 2 does
    // not mean there is a cell to read.
    EXPECT_EQ(source.rows(), 2u);
    EXPECT_EQ(source.getSECen_Row(), 1u);

    // The target starts as 1 x 1 with another centre, so each assignment has to replace the
    // dimensions and the centre along with the values.
    StructuringElement target(kUnit, 1u, 1u, 0, 0, 0u, 0u, 0u);
    target = original;
    EXPECT_EQ(rowsOf(target), (Rows{{1, 2}, {3, 4}}));
    EXPECT_EQ(target.getSECen_Row(), 1u);
    target = StructuringElement(kUnit, 1u, 3u, 0, 0, 5u, 0u, 2u);
    EXPECT_EQ(rowsOf(target), (Rows{{5, 5, 5}}));
    EXPECT_EQ(target.getSECen_Col(), 2u);
    // The alias names the target itself. A move assignment that dropped its own cells before
    // taking those of the source would leave nothing here.
    StructuringElement& alias = target;
    target = std::move(alias);  // self-move keeps the cells
    EXPECT_EQ(rowsOf(target), (Rows{{5, 5, 5}}));
}

// The type is a plain number, not the enum, so that the table can also pass 7, which lies outside
// the four rules 0 to 3.
struct CircularCase {
    const char* name;
    std::uint32_t rows, cols;
    std::uint64_t value;
    std::uint32_t type;
    Rows expected;
};

TEST(CircularStructuralElement, ValueRules) {
    const std::uint64_t m4 = neg(4), m6 = neg(6), m2 = neg(2), m1 = neg(1);
    // The rows fit one sum: the value less the cell's distance from the centre, scaled to equal
    // the value on the ellipse and cut to a whole number. In the 5x5 corner with value 4 the
    // distance is sqrt(8) / 2 * 4 = 5.66, cut to 5, so the difference is -1. Graded signed keeps
    // -1 and graded gives 0; uniform signed gives -4 and uniform 0. With value 2 the corner is
    // 2.83, cut to 2, and the difference 0 still counts as inside.
    const CircularCase cases[] = {
        {"5x5 uniform", 5, 5, 4, 0, {{0, 4, 4, 4, 0}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {0, 4, 4, 4, 0}}},
        {"5x5 graded", 5, 5, 4, 1, {{0, 0, 0, 0, 0}, {0, 2, 2, 2, 0}, {0, 2, 4, 2, 0}, {0, 2, 2, 2, 0}, {0, 0, 0, 0, 0}}},
        {"5x5 uniform signed", 5, 5, 4, 2,
         {{m4, 4, 4, 4, m4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {4, 4, 4, 4, 4}, {m4, 4, 4, 4, m4}}},
        {"5x5 graded signed", 5, 5, 4, 3,
         {{m1, 0, 0, 0, m1}, {0, 2, 2, 2, 0}, {0, 2, 4, 2, 0}, {0, 2, 2, 2, 0}, {m1, 0, 0, 0, m1}}},
        {"type 7 as graded signed", 5, 5, 4, 7,
         {{m1, 0, 0, 0, m1}, {0, 2, 2, 2, 0}, {0, 2, 4, 2, 0}, {0, 2, 2, 2, 0}, {m1, 0, 0, 0, m1}}},
        // Even counts: the centre is (2, 3), so row 0 and column 0 lie farther out.
        {"4x6 uniform", 4, 6, 6, 0, {{0, 0, 6, 6, 6, 0}, {6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6}}},
        {"4x6 graded", 4, 6, 6, 1, {{0, 0, 0, 0, 0, 0}, {0, 1, 3, 3, 3, 1}, {0, 2, 4, 6, 4, 2}, {0, 1, 3, 3, 3, 1}}},
        {"4x6 uniform signed", 4, 6, 6, 2,
         {{m6, m6, 6, 6, 6, m6}, {6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6}, {6, 6, 6, 6, 6, 6}}},
        {"4x6 graded signed", 4, 6, 6, 3,
         {{m2, m1, 0, 0, 0, m1}, {0, 1, 3, 3, 3, 1}, {0, 2, 4, 6, 4, 2}, {0, 1, 3, 3, 3, 1}}},
        {"small value puts every cell inside", 5, 5, 2, 0,
         {{2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}}},
        {"value 0 signed", 4, 4, 0, 3, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        // 61 / 7 * 7 is just below 61 in double precision, so the cells on the
        // ellipse at (2, 0) and (2, 14) keep 1 instead of 0.
        {"double rounding on the rim", 4, 15, 61, 1,
         {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 1, 8, 15, 21, 26, 30, 31, 30, 26, 21, 15, 8, 1, 0},
          {1, 9, 18, 27, 35, 44, 53, 61, 53, 44, 35, 27, 18, 9, 1},
          {0, 1, 8, 15, 21, 26, 30, 31, 30, 26, 21, 15, 8, 1, 0}}},
    };
    for (const CircularCase& c : cases) {
        SCOPED_TRACE(c.name);
        StructuringElementPtr out;
        ASSERT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, c.rows, c.cols, c.value, static_cast<Type>(c.type), out),
                  ErrorStatus::Success);
        // This has to stop the test when it fails, since the next lines dereference the pointer.
        ASSERT_TRUE(out);
        EXPECT_EQ(rowsOf(*out), c.expected);
        // Integer halves: 5 rows put the centre at 2 with two rows on either side, while 4 rows
        // also put it at 2, with two rows before it and one after.
        EXPECT_EQ(out->getSECen_Row(), c.rows / 2);
        EXPECT_EQ(out->getSECen_Col(), c.cols / 2);
    }
    for (std::uint32_t type = 0; type < 4; ++type) {  // value 0: zeros under every rule
        StructuringElementPtr out;
        // This call takes a single size, so 5 is the side of the square and 0 is the value.
        ASSERT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, 5u, 0u, static_cast<Type>(type), out),
                  ErrorStatus::Success);
        EXPECT_TRUE(out->isBlank());
    }
}

// Near 2^63 the corner distances pass the int64 range; the cells there must
// still come out as outside (a negative difference), not as a wrapped value.
TEST(CircularStructuralElement, LargestMeaningfulValue) {
    const std::uint64_t v = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    StructuringElementPtr out;
    ASSERT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, 4u, v, Type::UniformSigned, out), ErrorStatus::Success);
    // The negated value is 2^63 + 1 as unsigned, which is the pattern of -(2^63 - 1) and not that
    // of the lowest int64.
    const std::uint64_t m = neg(v);
    // Row 0 and column 0 are wholly outside, even (0, 2), which lies on the rim. As a double, 2^63
    // - 1 rounds up to 2^63, so the distance there exceeds the value by one. With a small value
    // such as the 6 of the 4x6 case, the rim cell comes out inside.
    EXPECT_EQ(rowsOf(*out), (Rows{{m, m, m, m}, {m, v, v, v}, {m, v, v, v}, {m, v, v, v}}));
}

TEST(CircularStructuralElement, GeometryAndSquareForm) {
    const Resolution res(0.25, MapStrategy::Ceil, BBoxStrategy::Padded);
    StructuringElementPtr general, square;
    ASSERT_EQ(CellmapUtils::makeCircularStructuralElement(res, 5u, 7u, 9u, Type::Graded, general), ErrorStatus::Success);
    // Seven columns give six steps of 0.25, hence 1.5; five rows give four steps, hence 1.0.
    // Unequal counts would expose swapped rows and columns.
    EXPECT_EQ(general->xLength(), 1.5);
    EXPECT_EQ(general->yLength(), 1.0);
    EXPECT_EQ(general->minXLoc(), 0);
    EXPECT_EQ(general->minYLoc(), 0);
    EXPECT_EQ(general->xOrigin(), 0.0);
    EXPECT_EQ(general->yOrigin(), 0.0);
    EXPECT_EQ(general->res().bboxStrategy(), BBoxStrategy::Padded);

    // The pointer still holds the 5 x 7 element, so a successful call must replace it before the
    // comparison with the square form.
    ASSERT_EQ(CellmapUtils::makeCircularStructuralElement(res, 5u, 5u, 9u, Type::Graded, general), ErrorStatus::Success);
    ASSERT_EQ(CellmapUtils::makeCircularStructuralElement(res, 5u, 9u, Type::Graded, square), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*square), rowsOf(*general));
    EXPECT_EQ(square->getSECen_Row(), 2u);
}

TEST(CircularStructuralElement, SizesBelowFourFailAndLeaveTheOutput) {
    const auto kept = std::make_shared<StructuringElement>(kUnit, 1u, 1u, 0, 0, 42u, 0u, 0u);
    // The pairs {3, 8} and {8, 3} put the short side first on the rows and then on the columns, so
    // each dimension has to be tested on its own.
    const std::pair<std::uint32_t, std::uint32_t> refused[] = {{3, 8}, {8, 3}, {0, 0}, {1, 4}};
    for (const auto& [rows, cols] : refused) {
        // The output starts as a second pointer to the kept element. Comparing pointers afterwards
        // shows whether a refused call replaced it.
        StructuringElementPtr out = kept;
        EXPECT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, rows, cols, 4u, Type::Uniform, out),
                  ErrorStatus::Failure);
        EXPECT_EQ(out, kept);
    }
    StructuringElementPtr out = kept;
    EXPECT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, 3u, 4u, Type::Uniform, out), ErrorStatus::Failure);
    EXPECT_EQ(out, kept);
    // Four is the smallest side accepted, giving 4 * 4 = 16 cells.
    EXPECT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, 4u, 4u, Type::Uniform, out), ErrorStatus::Success);
    EXPECT_NE(out, kept);
    EXPECT_EQ(out->numCells(), 16u);
    // The successful call must make a new element: had it written through the old pointer, the 42
    // here would be gone.
    EXPECT_EQ(kept->getCell(0).val(), 42u);
}
