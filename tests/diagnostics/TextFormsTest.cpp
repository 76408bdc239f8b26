// Text forms of cells, points and grids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <zel/zel.h>

#include "support/GridRows.h"

using namespace ZEL;
using zeltest::grid;

namespace {

// Checks the text that to_Hex, to_Int and to_string give for cells, points and grids against
// literal strings. Each test walks a table of cases, labels the case with SCOPED_TRACE and
// compares whole strings, so separators and trailing tabs count too. zeros supplies the leading
// part of the binary forms, where zeros and written digits must add up to 64.
std::string zeros(std::size_t n) { return std::string(n, '0'); }

}  // namespace

TEST(TextForms, Cells) {
    struct Case {
        std::uint64_t value;
        const char* hex;
        const char* decimal;
        std::string bits;
    };
    // Hex has no padding, decimal reads the 64 bits as a signed number, and binary keeps all 64
    // digits: 2748 is ABC, with 52 zeros before its 12 binary digits.
    const Case cases[] = {
        {0, "0", "0", zeros(64)},
        {5, "5", "5", zeros(61) + "101"},
        {255, "FF", "255", zeros(56) + "11111111"},
        {2748, "ABC", "2748", zeros(52) + "101010111100"},
        {Cell::one().val(), "FFFFFFFFFFFFFFFF", "-1", std::string(64, '1')},
        {0x8000000000000000ull, "8000000000000000", "-9223372036854775808", "1" + zeros(63)},
        {0x7FFFFFFFFFFFFFFFull, "7FFFFFFFFFFFFFFF", "9223372036854775807", "0" + std::string(63, '1')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        const Cell cell(c.value);
        EXPECT_EQ(to_Hex(cell), c.hex);
        EXPECT_EQ(to_Int(cell), c.decimal);
        EXPECT_EQ(to_string(cell), c.bits);
    }
}

TEST(TextForms, Points) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        AliveCell point;
        std::string hex;
        std::string text;
    };
    // The hex form cuts coordinates toward zero (-2.7 gives -2, -0.5 gives 0), while the text form
    // keeps six significant digits, so 1234567 becomes 1.23457e+06.
    const Case cases[] = {
        {AliveCell(-2.7, 3.9, 26), "x -2\ty 3\t1A", "x -2.7\ty 3.9\t" + zeros(59) + "11010"},
        {AliveCell(0.5, 1234567, 1), "x 0\ty 1234567\t1", "x 0.5\ty 1.23457e+06\t" + zeros(63) + "1"},
        {AliveCell(12, 0.00001, 0), "x 12\ty 0\t0", "x 12\ty 1e-05\t" + zeros(64)},
        {AliveCell(-0.5, 100000, 0), "x 0\ty 100000\t0", "x -0.5\ty 100000\t" + zeros(64)},
        // Outside int32 or not a number: saturated and 0, never undefined.
        {AliveCell(1e12, nan, 2), "x 2147483647\ty 0\t2", "x 1e+12\ty nan\t" + zeros(62) + "10"},
        {AliveCell(-1e12, 0, 2), "x -2147483648\ty 0\t2", "x -1e+12\ty 0\t" + zeros(62) + "10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_Hex(c.point), c.hex);
        EXPECT_EQ(to_string(c.point), c.text);
    }
}

TEST(TextForms, GridsFromTheHighestRowDown) {
    struct Case {
        const char* name;
        Cellmap grid;
        std::string hex;
        std::string decimal;
    };
    // Row 0 is printed last. A tab follows every cell and a newline every row, so three rows
    // without columns still give three newlines.
    const Case cases[] = {
        {"2x3", grid({{1, 2, 3}, {10, 11, 12}}), "A\tB\tC\t\n1\t2\t3\t\n", "10\t11\t12\t\n1\t2\t3\t\n"},
        {"signed", grid({{0, Cell::one().val()}}), "0\tFFFFFFFFFFFFFFFF\t\n", "0\t-1\t\n"},
        {"no rows", Cellmap(zeltest::kUnit, 0, 3, 0u), "", ""},
        {"no columns", Cellmap(zeltest::kUnit, 3, 0, 0u), "\n\n\n", "\n\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_Hex(c.grid), c.hex);
        EXPECT_EQ(to_Int(c.grid), c.decimal);
    }
    // A grid whose cells went elsewhere keeps its counts but has nothing to show.
    Cellmap movedFrom = grid({{1, 2}});
    const Cellmap taker(std::move(movedFrom));
    EXPECT_EQ(to_Hex(movedFrom), "");  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(to_Int(movedFrom), "");
}
