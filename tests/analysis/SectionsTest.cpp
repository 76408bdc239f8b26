// Tests of runs, the column summary, the horizontal section search and the
// split of a grid by cell value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <tuple>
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
// Bit 63 alone. It is non-zero, so a marked cell counts as filled under any(), and as an unsigned
// number it sorts after every value that lacks the bit.
constexpr std::uint64_t M = 0x8000000000000000ULL;  // the section mark


// Calls f once per cell in row-major order. Callers that pass a lambda drawing from a random
// generator depend on that order: changing the loops would give other grids for the same seed.
Rows generate(std::uint32_t rows, std::uint32_t cols, const std::function<std::uint64_t(int, int)>& f) {
    Rows out(rows, std::vector<std::uint64_t>(cols));
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c) out[r][c] = f(static_cast<int>(r), static_cast<int>(c));
    return out;
}

// Doubles are compared exactly, since the grids under test should carry copied or identically
// computed values. A NaN on both sides would still fail here, so grids with NaN geometry have to
// be checked field by field. Of the resolution only the value is compared, not its strategies.
void expectSameGeometry(const Cellmap& a, const Cellmap& b) {
    EXPECT_EQ(a.rows(), b.rows());
    EXPECT_EQ(a.cols(), b.cols());
    EXPECT_EQ(a.minXLoc(), b.minXLoc());
    EXPECT_EQ(a.minYLoc(), b.minYLoc());
    EXPECT_EQ(a.xOrigin(), b.xOrigin());
    EXPECT_EQ(a.yOrigin(), b.yOrigin());
    EXPECT_EQ(a.xLength(), b.xLength());
    EXPECT_EQ(a.yLength(), b.yLength());
    EXPECT_EQ(a.res().value(), b.res().value());
}

// Each pair is a run length followed by the cell value. Neighbouring pairs with equal values are
// not joined, so an expected list must already be written in its merged form.
RunList runs(std::initializer_list<std::pair<std::uint32_t, std::uint64_t>> list) {
    RunList out;
    for (auto [n, v] : list) out.emplace_back(n, Cell(v));
    return out;
}

// ---- runs and the column summary -------------------------------------------

TEST(Runs, RunsInRowMajorOrderAcrossRowEnds) {
    struct Case {
        const char* name;
        Rows grid;
        RunList expected;
    };
    const Case cases[] = {
        {"one row", {{1, 1, 2, 2, 2, 3, 3}}, runs({{2, 1}, {3, 2}, {2, 3}})},
        {"one value", {{5, 5}, {5, 5}}, runs({{4, 5}})},
        {"one cell", {{M | 9}}, runs({{1, M | 9}})},
        {"a run crosses the row end", {{1, 1, 2}, {2, 2, 0}, {0, 0, 0}}, runs({{2, 1}, {3, 2}, {4, 0}})},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The list starts with an entry of its own, which shows whether the call appends or
        // replaces.
        RunList list = runs({{7, 7}});
        ASSERT_EQ(CellmapUtils::getConsecutiveCountValuesInCellmap(gridPtr(tc.grid), list), ErrorStatus::Success);
        RunList expected = runs({{7, 7}});  // what the list held stays in front
        expected.insert(expected.end(), tc.expected.begin(), tc.expected.end());
        EXPECT_EQ(list, expected);
    }
}

TEST(ColumnSummary, MarksColumnsThatHoldAnything) {
    const Resolution res(0.5, MapStrategy::Ceil, BBoxStrategy::Default);
    // The geometry fits together (x offset -2 at 0.5 gives origin -1.0, four columns span 1.5),
    // yet nearly all the numbers differ, so a swapped or recomputed field shows up in the checks
    // below.
    auto src = std::make_shared<Cellmap>(res, 3u, 4u, -2, 5, -1.0, 2.5, 1.5, 1.0, 0u);
    // One filled cell in the last row: column 1 must be marked although its first two rows are
    // empty, and the result must be the mark, not the 6.
    src->getCell(2, 1) = Cell(6);
    CellmapPtr out;
    ASSERT_EQ(CellmapUtils::getHZReducedCellmap(src, out), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*out), (Rows{{0, M, 0, 0}}));
    EXPECT_EQ(out->minXLoc(), -2);
    EXPECT_EQ(out->minYLoc(), 5);
    EXPECT_EQ(out->xOrigin(), -1.0);
    EXPECT_EQ(out->yOrigin(), 2.5);
    EXPECT_EQ(out->xLength(), 1.5);
    EXPECT_EQ(out->yLength(), 0.5);  // the resolution value, although one row
    EXPECT_EQ(out->res().mapStrategy(), MapStrategy::Ceil);
}

// ---- the section search --------------------------------------------------------

// Reference search: every candidate built as a grid cell by cell, the
// neighbourhood taken with getAdjecentCells, the summary with getCol, and the
// candidates ranked by a sort.
SectionResult referenceSearch(const CellmapPtr& S, SectionResult result, int limit, int distance) {
    const std::uint32_t C = S->cols(), R = S->rows();
    // A negative limit or one above half the columns falls back to a quarter of them. With 40
    // columns, -1 and 21 both become 10, while 20 is kept.
    if (limit < 0 || limit > static_cast<int>(C / 2)) limit = static_cast<int>(C / 4);
    // Reached with a limit of 0, and also by the fallback on narrow grids: 3 columns give 3 / 4 =
    // 0. The caller's result goes back as it came.
    if (limit == 0) return result;
    // One short side is enough to reduce the neighbourhood, so a 4 x 12 grid is searched with
    // distance 0 whatever the caller passed.
    if (C < 20 || R < 20) distance = 0;
    // In a grid without empty cells any() is true everywhere and would make all columns look
    // alike, so such a grid is compared by whole values instead.
    const bool exact = S->isEntirelyFilled();
    std::vector<SectionResult> candidates;
    // The limit itself is excluded: limit 10 tries shifts 1 to 9, and limit 1 tries none. As the
    // limit is at most C / 2, 2 * s stays below C for each shift tried.
    for (std::uint32_t s = 1; s < static_cast<std::uint32_t>(limit); ++s) {
        // Takes the geometry of S but starts empty. Whatever is not copied or marked below stays
        // 0, and those zeros are what the ranking measures.
        auto G = std::make_shared<Cellmap>(*S, DoNotCopyCellValues, 0u);
        // The first period is kept as it is, being the pattern that later columns are held
        // against.
        for (std::uint32_t r = 0; r < R; ++r)
            for (std::uint32_t c = 0; c < s; ++c) G->getCell(r, c) = S->getCell(r, c);
        // Comparison starts at the third block; columns s to 2s - 1 are neither compared nor
        // copied and stay empty. For 12 columns and shift 3, columns 0 to 2 are copied, 6 to 8
        // compared and 9 to 11 copied as the tail.
        for (std::uint32_t j = 2 * s; j < C; j += s) {
            // The last block is copied without comparison, also when it is a full block ending
            // exactly at C. For 40 columns, shift 5 copies 35 to 39 and shift 6 the shorter 36 to
            // 39. Each candidate leaves the loop through this branch.
            if (j + s >= C) {
                for (std::uint32_t r = 0; r < R; ++r)
                    for (std::uint32_t c = j; c < C; ++c) G->getCell(r, c) = S->getCell(r, c);
                break;
            }
            for (std::uint32_t r = 0; r < R; ++r)
                for (std::uint32_t c = j; c < j + s; ++c) {
                    // Both cells are read from S, not from G, so a mark set in one block cannot
                    // influence the comparison of the next.
                    const Cell a = S->getCell(r, c), b = S->getCell(r, c - s);
                    if (exact ? a == b : a.any() == b.any()) continue;
                    bool accepted = false;
                    // Shifts 1 and 2 get no tolerance: a single differing cell marks its column.
                    if (s >= 3) {
                        // From shift 11 on, a distance above 2 is cut to 2; shifts 3 to 10 use it
                        // as given. So distance 3 means 3 at shift 10 and 2 at shift 11.
                        const int d = distance >= 2 && s >= 11 ? 2 : distance;
                        // The neighbourhood lies around the cell one shift back, and a single
                        // neighbour of the same emptiness is enough. Values do not count here even
                        // when exact is set, which is why a filled grid has its differences
                        // forgiven from shift 3 on.
                        for (const Cell& n : S->getAdjecentCells(r, c - s, d)) accepted = accepted || n.any() == a.any();
                    }
                    // The mark replaces the source value, so a difference shows up in the summary
                    // even where the cell in S is empty.
                    if (!accepted) G->getCell(r, c) = Cell(M);
                }
        }
        // The summary has a single row, yet its y length is the resolution value and not 0, as
        // getHZReducedCellmap is expected to give it.
        auto summary = std::make_shared<Cellmap>(G->res(), 1u, C, G->minXLoc(), G->minYLoc(), G->xOrigin(),
                                                 G->yOrigin(), G->xLength(), G->res().value(), 0u);
        for (std::uint32_t j = 0; j < C; ++j)
            for (const Cell& cell : G->getCol(j))
                if (cell.any()) summary->getCell(0, j) = Cell(M);
        RunList list;
        EXPECT_EQ(CellmapUtils::getConsecutiveCountValuesInCellmap(summary, list), ErrorStatus::Success);
        candidates.emplace_back(s, G, summary, list);
    }
    // Length of the longest stretch of empty summary columns, or 0 if there is none. A long
    // stretch means that many columns repeat what lies one shift to their left.
    const auto longestZeroRun = [](const SectionResult& c) {
        std::uint32_t best = 0;
        for (const Run& run : std::get<3>(c))
            if (run.second.val() == 0) best = std::max(best, run.first);
        return best;
    };
    // The smaller shift wins a tie. Shifts are unique, so the order is total and the result does
    // not depend on std::sort being unstable.
    std::sort(candidates.begin(), candidates.end(), [&](const SectionResult& a, const SectionResult& b) {
        const auto la = longestZeroRun(a), lb = longestZeroRun(b);
        return la != lb ? la > lb : std::get<0>(a) < std::get<0>(b);
    });
    // The best stretch must cover more than 0.3 of the columns. With 40 columns, the 38 empty ones
    // of the uniform grid clear the bound of 12. Otherwise the caller's result is returned
    // unchanged.
    if (!candidates.empty() && longestZeroRun(candidates[0]) > 0.3 * C) result = candidates[0];
    return result;
}

// Compares grids by content, because the two results are built separately and never share
// pointers. Two null grids count as equal, as happens with the summary when both sides kept their
// sentinel.
void expectSameResult(const SectionResult& got, const SectionResult& want) {
    EXPECT_EQ(std::get<0>(got), std::get<0>(want));
    for (int k : {1, 2}) {
        const CellmapPtr& g = k == 1 ? std::get<1>(got) : std::get<2>(got);
        const CellmapPtr& w = k == 1 ? std::get<1>(want) : std::get<2>(want);
        ASSERT_EQ(g == nullptr, w == nullptr);
        if (!g) continue;
        expectSameGeometry(*g, *w);
        EXPECT_EQ(rowsOf(*g), rowsOf(*w));
    }
    EXPECT_EQ(std::get<3>(got), std::get<3>(want));
}

// Shift 77 is out of reach for the grids used here: the widest has 128 columns, where the default
// limit is 32. Each call builds a new grid, so a test of pointer identity must keep a copy from
// the same call.
SectionResult untouchedSentinel() { return SectionResult(77u, gridPtr({{1}}), nullptr, runs({{3, 4}})); }

TEST(SectionSearch, WorkedExamples) {
    const Rows uniform = generate(40, 40, [](int, int) { return 3; });
    // The full rows from 18 down leave no column empty, so copied columns are summarised without
    // gaps. Shift 5 leaves columns 5 to 34 empty and shift 6 columns 6 to 35, 30 each, hence the
    // tie.
    const Rows comb = generate(24, 40, [](int r, int c) { return r >= 18 || c % 6 < 2 ? 1 : 0; });
    const Rows triangle = generate(30, 30, [](int r, int c) { return c <= r ? 1 : 0; });
    // No empty cell: values compared whole, and from shift 3 on every
    // difference is forgiven, so only the first period and the tail remain.
    const Rows exact = generate(4, 12, [](int r, int c) { return 1 + r * 12 + c; });
    // A band over all columns and slanted teeth repeating every 16 columns.
    // Shift 15 repeats it as well as 16 does: (r, c - 16), which equals
    // (r, c), lies in the 3 x 3 block around (r, c - 15), so every difference
    // is forgiven. Its empty stretch is then the longer one, 105 columns
    // (15 to 119, the tail block 120 to 127 being copied) against 96 for
    // shift 16 (16 to 111, whose last block 112 to 127 ends at the last
    // column and so is copied as the tail).
    const Rows strip =
        generate(48, 128, [](int r, int c) { return r < 12 ? 1 : r < 42 && (c + r / 4) % 16 < 5 ? 2 : 0; });

    // When found is false, the fields after it are not read; copiedColumn is then an empty
    // function, and calling it would throw.
    struct Case {
        const char* name;
        Rows grid;
        int limit;
        int distance;
        bool found;
        std::uint32_t shift;
        std::function<bool(int)> copiedColumn;
        RunList runs;
    };
    const Case cases[] = {
        {"uniform grid repeats at shift 1", uniform, -1, 1, true, 1, [](int c) { return c == 0 || c == 39; },
         runs({{1, M}, {38, 0}, {1, M}})},
        {"uniform grid, any distance", uniform, -1, -5, true, 1, [](int c) { return c == 0 || c == 39; },
         runs({{1, M}, {38, 0}, {1, M}})},
        {"comb ties between shifts 5 and 6 go to 5", comb, -1, 1, true, 5, [](int c) { return c < 5 || c >= 35; },
         runs({{5, M}, {30, 0}, {5, M}})},
        {"exact mode forgives differences from shift 3 on", exact, 6, 1, true, 3,
         [](int c) { return c < 3 || c >= 9; }, runs({{3, M}, {6, 0}, {3, M}})},
        {"period 16 is found at shift 15", strip, -1, 1, true, 15, [](int c) { return c < 15 || c >= 120; },
         runs({{15, M}, {105, 0}, {8, M}})},
        {"triangle has no long repetition", triangle, -1, 1, false, 0, nullptr, {}},
        {"shift limit 0", uniform, 0, 1, false, 0, nullptr, {}},
        {"shift limit 1 gives no candidate", uniform, 1, 1, false, 0, nullptr, {}},
        {"three columns leave no shift", generate(5, 3, [](int, int) { return 1; }), -1, 1, false, 0, nullptr, {}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        const CellmapPtr src = gridPtr(tc.grid);
        SectionResult result = untouchedSentinel();
        // Copies the shared pointers, so the checks below can tell whether the very same grid is
        // still held.
        const SectionResult before = result;
        ASSERT_EQ(CellmapUtils::findUniqueSectionHZ(src, result, tc.limit, tc.distance), ErrorStatus::Success);
        if (!tc.found) {
            EXPECT_EQ(std::get<0>(result), 77u);
            EXPECT_EQ(std::get<1>(result), std::get<1>(before));
            EXPECT_EQ(std::get<2>(result), nullptr);
            EXPECT_EQ(std::get<3>(result), std::get<3>(before));
            continue;
        }
        EXPECT_EQ(std::get<0>(result), tc.shift);
        const CellmapPtr& section = std::get<1>(result);
        ASSERT_TRUE(section);
        expectSameGeometry(*section, *src);
        // In these cases the section holds source values in the copied columns and zeros
        // elsewhere; a mark left in between would fail the comparison.
        Rows expected = tc.grid;
        for (auto& row : expected)
            for (std::size_t c = 0; c < row.size(); ++c)
                if (!tc.copiedColumn(static_cast<int>(c))) row[c] = 0;
        EXPECT_EQ(rowsOf(*section), expected);
        // The runs are computed again from the returned summary, so summary and run list must
        // agree with each other as well as with the expected list.
        RunList summaryRuns;
        ASSERT_EQ(CellmapUtils::getConsecutiveCountValuesInCellmap(std::get<2>(result), summaryRuns),
                  ErrorStatus::Success);
        EXPECT_EQ(summaryRuns, tc.runs);
        EXPECT_EQ(std::get<3>(result), tc.runs);
        expectSameResult(result, referenceSearch(src, untouchedSentinel(), tc.limit, tc.distance));
    }
}

// Keeping only the best candidate, and comparing columns a packed word at a
// time, must give what building and ranking every candidate gives, on
// periodic grids with noise, in both modes, for the neighbourhood distances
// and shift limits that select different rules. The last rounds are taller
// than one word of rows, so neighbourhoods reach across word boundaries.
TEST(SectionSearch, MatchesTheReferenceSearchOnRandomGrids) {
    zeltest::Random gen(9001u);
    const int distances[] = {-1, 0, 1, 2, 3};
    int found = 0;
    for (int round = 0; round < 72; ++round) {
        // The first 60 rounds have 12 to 29 rows, so they fall on both sides of the 20-row bound
        // that turns the neighbourhood off; the last 12 have 60 to 149. Columns range from 12 to
        // 51.
        const std::uint32_t rows = round < 60 ? 12 + gen() % 18 : 60 + gen() % 90, cols = 12 + gen() % 40;
        const std::uint32_t period = 2 + gen() % 12;
        const bool exactMode = round % 4 == 0;
        std::vector<std::uint64_t> pattern(rows * period);
        // Exact rounds draw from 1 to 3 and leave no cell empty; in the others about half of the
        // pattern is 0.
        for (auto& v : pattern) v = exactMode || gen() % 2 ? 1 + gen() % 3 : 0;
        Rows g = generate(rows, cols, [&](std::uint32_t r, std::uint32_t c) { return pattern[r * period + c % period]; });
        // About one cell in 40 is disturbed. In exact rounds the new value is again 1 to 3, so the
        // grid stays filled and the mode is kept; otherwise an empty cell is filled or a filled
        // one emptied.
        for (auto& row : g)
            for (auto& v : row)
                if (gen() % 40 == 0) v = exactMode ? 1 + gen() % 3 : (v ? 0 : 1);
        // cols / 2 is the largest limit taken as given, and one more falls back to cols / 4 just
        // as -1 does. The last entry, 2 to 21, can land on either side of that bound in narrow
        // grids.
        const int limits[] = {-1, static_cast<int>(cols / 2), static_cast<int>(cols / 2) + 1, 2 + static_cast<int>(gen() % 20)};
        const int limit = limits[gen() % 4];
        const int distance = distances[gen() % 5];
        const CellmapPtr src = gridPtr(g);
        SectionResult got = untouchedSentinel();
        ASSERT_EQ(CellmapUtils::findUniqueSectionHZ(src, got, limit, distance), ErrorStatus::Success);
        const SectionResult want = referenceSearch(src, untouchedSentinel(), limit, distance);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", " << rows << " x " << cols << ", period "
                                          << period << ", limit " << limit << ", distance " << distance);
        // A shift other than 77 means that the reference accepted a candidate, since 51 columns
        // cannot give a shift that large.
        if (std::get<0>(want) != 77u) ++found;
        expectSameResult(got, want);
        if (std::get<0>(got) == 77u) {
            EXPECT_EQ(std::get<1>(got)->rows(), 1u);  // the sentinel itself
        }
    }
    EXPECT_GT(found, 10);  // the rounds must exercise accepted results, not only refusals
}

// ---- the filled section grid and the split by value -----------------------------

TEST(SectionFill, EveryCellCarriesTheMark) {
    auto src = std::make_shared<Cellmap>(kUnit, 2u, 3u, 4, -1, 0u);
    src->getCell(0, 1) = Cell(5);
    CellmapPtr out;
    ASSERT_EQ(CellmapUtils::getUniqueSectionFilledCellmap(src, out), ErrorStatus::Success);
    expectSameGeometry(*out, *src);
    EXPECT_EQ(rowsOf(*out), (Rows{{M, M, M}, {M, M, M}}));
    // The marks must go into a new grid and leave the source as it was.
    EXPECT_EQ(src->getCell(0, 1).val(), 5u);
}

// Value 1 comes later in the scan than 4 but must be returned first, as grids are ordered by
// value. The two 4s at (0, 0) and (2, 1) span 3 rows and 2 columns.
TEST(SplitByValue, OneGridPerValueOverItsBoundingBox) {
    auto src = std::make_shared<Cellmap>(kUnit, 3u, 3u, 10, 20, 0u);
    src->getCell(0, 0) = Cell(4);
    src->getCell(2, 1) = Cell(4);
    src->getCell(1, 2) = Cell(1);
    // The vector is not empty beforehand: new grids must be appended behind this one.
    const CellmapPtr earlier = gridPtr({{9}});
    std::vector<CellmapPtr> grids{earlier};
    ASSERT_EQ(CellmapUtils::splitIntoUniqueCellmaps(src, grids), ErrorStatus::Success);
    ASSERT_EQ(grids.size(), 3u);
    EXPECT_EQ(grids[0], earlier);
    struct Want {
        std::uint32_t rows, cols;
        std::int32_t x, y;
        Rows cells;
    };
    // Positions are the source offsets plus the corner of the box: the 1 in row 1, column 2 lands
    // at x = 10 + 2 and y = 20 + 1.
    const Want want[] = {{1, 1, 12, 21, {{1}}}, {3, 2, 10, 20, {{4, 0}, {0, 0}, {0, 4}}}};
    for (std::size_t k = 0; k < 2; ++k) {
        const Cellmap& g = *grids[k + 1];
        EXPECT_EQ(g.rows(), want[k].rows);
        EXPECT_EQ(g.cols(), want[k].cols);
        EXPECT_EQ(g.minXLoc(), want[k].x);
        EXPECT_EQ(g.minYLoc(), want[k].y);
        EXPECT_EQ(g.xOrigin(), want[k].x * 1.0);  // from its own offsets, as any grid built from sizes
        EXPECT_EQ(g.xLength(), (want[k].cols - 1) * 1.0);
        EXPECT_EQ(rowsOf(g), want[k].cells);
    }

    // Values are whole 64-bit words, ascending as unsigned numbers; another
    // value inside a box stays empty.
    const CellmapPtr mixed = gridPtr({{M, 3, M}, {3, 0, 2}});
    // Compared as signed numbers, M would be negative and come first; here it must come last. Its
    // box spans row 0 from column 0 to 2, and the 3 in between becomes 0.
    std::vector<CellmapPtr> parts;
    ASSERT_EQ(CellmapUtils::splitIntoUniqueCellmaps(mixed, parts), ErrorStatus::Success);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(rowsOf(*parts[0]), (Rows{{2}}));
    EXPECT_EQ(rowsOf(*parts[1]), (Rows{{0, 3}, {3, 0}}));
    EXPECT_EQ(rowsOf(*parts[2]), (Rows{{M, 0, M}}));

    // A grid of zeros is valid input: the call succeeds and adds nothing.
    std::vector<CellmapPtr> none;
    ASSERT_EQ(CellmapUtils::splitIntoUniqueCellmaps(gridPtr({{0, 0}}), none), ErrorStatus::Success);
    EXPECT_TRUE(none.empty());
}

// Reference split: an ordered set of values, then two passes over the
// cells per value (bounding box by flat index, then the copy).
std::vector<CellmapPtr> referenceSplit(const Cellmap& S) {
    // The set removes duplicates and iterates in ascending unsigned order, which is the order in
    // which the grids must come out. Zero means empty and gets no grid.
    std::set<std::uint64_t> values;
    for (std::uint32_t i = 0; i < S.numCells(); ++i)
        if (S.getCell(i).val() != 0) values.insert(S.getCell(i).val());
    std::vector<CellmapPtr> out;
    for (const std::uint64_t v : values) {
        // The bounds start inverted. Since v was read from this grid, at least one cell matches
        // and brings r0 <= r1 and c0 <= c1, so the sizes below cannot underflow.
        std::uint32_t r0 = S.rows(), r1 = 0, c0 = S.cols(), c1 = 0;
        for (std::uint32_t i = 0; i < S.numCells(); ++i)
            if (S.getCell(i).val() == v) {
                r0 = std::min(r0, i / S.cols()), r1 = std::max(r1, i / S.cols());
                c0 = std::min(c0, i % S.cols()), c1 = std::max(c1, i % S.cols());
            }
        // Built from sizes and offsets, so origin and lengths follow from the box and are not
        // taken over from S.
        auto g = std::make_shared<Cellmap>(S.res(), r1 - r0 + 1, c1 - c0 + 1, S.minXLoc() + static_cast<int>(c0),
                                           S.minYLoc() + static_cast<int>(r0), 0u);
        for (std::uint32_t i = 0; i < S.numCells(); ++i)
            if (S.getCell(i).val() == v) g->getCell(i / S.cols() - r0, i % S.cols() - c0) = Cell(v);
        out.push_back(g);
    }
    return out;
}

TEST(SplitByValue, MatchesTheReferenceSplitOnRandomGrids) {
    zeltest::Random gen(515u);
    for (int round = 0; round < 40; ++round) {
        const auto rows = static_cast<std::uint32_t>(1 + gen() % 15), cols = static_cast<std::uint32_t>(1 + gen() % 15);
        // The leading zeros come first on purpose: a spread of 2 gives an entirely empty grid, for
        // which no parts are expected, and a spread of 8 uses the whole table including the values
        // with bit 63 set.
        const std::uint64_t values[] = {0, 0, 1, 2, 7, M, M | 1, ~0ULL};
        const auto spread = static_cast<std::uint32_t>(2 + round % 7);  // few or many distinct values
        const Rows g = generate(rows, cols, [&](int, int) { return values[gen() % spread]; });
        // The offsets change with the round, x from -3 to 36 and y from 100 down to 61, so
        // negative and positive positions are covered without nearing the 32-bit ends.
        auto src = std::make_shared<Cellmap>(kUnit, rows, cols, -3 + round, 100 - round, 0u);
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < cols; ++c) src->getCell(r, c) = Cell(g[r][c]);
        std::vector<CellmapPtr> got;
        ASSERT_EQ(CellmapUtils::splitIntoUniqueCellmaps(src, got), ErrorStatus::Success);
        const std::vector<CellmapPtr> want = referenceSplit(*src);
        // Must stop the test on a mismatch, because the loop below indexes both vectors with the
        // same k.
        ASSERT_EQ(got.size(), want.size()) << "round " << round;
        for (std::size_t k = 0; k < got.size(); ++k) {
            SCOPED_TRACE(::testing::Message() << "round " << round << ", grid " << k);
            expectSameGeometry(*got[k], *want[k]);
            EXPECT_EQ(rowsOf(*got[k]), rowsOf(*want[k]));
        }
    }
}

// ---- hostile geometry ----------------------------------------------------------

// Lengths are copied, never computed with, so NaN passes through; offsets at
// the end of the 32-bit lattice wrap as the grid's own offset arithmetic does.
TEST(SectionGeometry, NaNLengthsAndOffsetsAtTheLatticeEnd) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Origins and lengths are all NaN while the integer offsets are 0. The summary's y length
    // still comes out as 1.0, because it is taken from the resolution and not from the source.
    auto src = std::make_shared<Cellmap>(kUnit, 2u, 3u, 0, 0, nan, nan, nan, nan, 0u);
    src->getCell(1, 2) = Cell(4);
    CellmapPtr summary;
    ASSERT_EQ(CellmapUtils::getHZReducedCellmap(src, summary), ErrorStatus::Success);
    EXPECT_EQ(rowsOf(*summary), (Rows{{0, 0, M}}));
    EXPECT_TRUE(std::isnan(summary->xLength()));
    EXPECT_EQ(summary->yLength(), 1.0);

    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // The filled cell is two columns right of the largest 32-bit value: one step wraps to the
    // minimum, the second gives the minimum plus 1. Its row is one above top - 1, which is just
    // top and does not wrap.
    auto edge = std::make_shared<Cellmap>(kUnit, 2u, 3u, top, top - 1, 0u);
    edge->getCell(1, 2) = Cell(4);
    std::vector<CellmapPtr> parts;
    ASSERT_EQ(CellmapUtils::splitIntoUniqueCellmaps(edge, parts), ErrorStatus::Success);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->minXLoc(), std::numeric_limits<std::int32_t>::min() + 1);
    EXPECT_EQ(parts[0]->minYLoc(), top);
    EXPECT_EQ(rowsOf(*parts[0]), (Rows{{4}}));
}

// ---- failures ----------------------------------------------------------------

TEST(SectionFailures, UnusableSourcesLeaveOutputsUntouched) {
    for (const auto& [name, make] : zeltest::unusableGrids(30)) {
        RunList list = runs({{1, 2}});
        EXPECT_EQ(CellmapUtils::getConsecutiveCountValuesInCellmap(make(), list), ErrorStatus::Failure) << name;
        EXPECT_EQ(list, runs({{1, 2}}));

        // Both calls get the same output pointer, and it must still be this very grid after both
        // have failed.
        const CellmapPtr sentinel = gridPtr({{9}});
        CellmapPtr out = sentinel;
        EXPECT_EQ(CellmapUtils::getHZReducedCellmap(make(), out), ErrorStatus::Failure);
        EXPECT_EQ(CellmapUtils::getUniqueSectionFilledCellmap(make(), out), ErrorStatus::Failure);
        EXPECT_EQ(out, sentinel);

        SectionResult result = untouchedSentinel();
        // Kept to compare by pointer: a new grid with equal cells would also count as a change to
        // the result.
        const CellmapPtr held = std::get<1>(result);
        EXPECT_EQ(CellmapUtils::findUniqueSectionHZ(make(), result, -1, 1), ErrorStatus::Failure);
        EXPECT_EQ(std::get<0>(result), 77u);
        EXPECT_EQ(std::get<1>(result), held);

        // A failing split must neither clear the vector nor append to it.
        std::vector<CellmapPtr> grids{sentinel};
        EXPECT_EQ(CellmapUtils::splitIntoUniqueCellmaps(make(), grids), ErrorStatus::Failure);
        EXPECT_EQ(grids, std::vector<CellmapPtr>{sentinel});
    }
}

}  // namespace
}  // namespace ZEL
