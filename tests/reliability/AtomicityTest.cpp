// Failure atomicity: every operation with an output handle, flag or list
// leaves it exactly as it was when the input is unusable, a strategy is
// rejected, or a caller's callable throws.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"

using namespace ZEL;

namespace {

using zeltest::kUnit;

using zeltest::movedFrom;
// Shared by the tests below, which call make() again for each case and put name into the failure
// text. The handle that make() returns may be empty, so code that looks into the grid has to test
// it first.
const std::vector<zeltest::Unusable> kUnusable = zeltest::unusableGrids();

// A recognisable grid that output handles hold before each call.
CellmapPtr sentinel() {
    // Two rows by two columns placed at 5, 6 and filled with 0. A position other than zero lets
    // expectSentinel notice a frame that was reset.
    auto g = std::make_shared<Cellmap>(kUnit, 2u, 2u, 5, 6, 0u);
    // Index 3 is the last of the four cells, so a grid that was cleared, refilled or cut short no
    // longer shows this value there.
    g->getCell(3) = Cell(0xABCD);
    return g;
}

// Compares the address first and the contents second, because an operation could keep the handle
// and still write into the grid behind it. ASSERT_EQ returns from this helper alone: a replaced or
// emptied handle is then not dereferenced, while the calling test goes on with its next case.
void expectSentinel(const CellmapPtr& out, const Cellmap* before, const std::string& what) {
    ASSERT_EQ(out.get(), before) << what << ": output handle replaced";
    EXPECT_EQ(out->getCell(3).val(), 0xABCDu) << what;
    EXPECT_EQ(out->minXLoc(), 5) << what;
}

using HandleOp = std::function<ErrorStatus(const CellmapPtr& in, CellmapPtr& out)>;

// Pairs an operation with the label that failure messages print, since one loop runs the whole
// table.
struct NamedHandleOp {
    const char* name;
    HandleOp run;
};

// Each lambda adapts one signature to HandleOp, so the test can treat them alike. Outputs that
// HandleOp has no room for, such as flags and codes, are checked inside the lambda; EXPECT macros
// suit that because they do not return from it.
std::vector<NamedHandleOp> handleOps() {
    return {
        {"transpose", [](const CellmapPtr& in, CellmapPtr& out) { return CellmapUtils::transpose(in, out); }},
        {"wrap", [](const CellmapPtr& in, CellmapPtr& out) { return CellmapUtils::wrap(in, out); }},
        {"unwrap", [](const CellmapPtr& in, CellmapPtr& out) { return CellmapUtils::unwrap(in, out, true); }},
        {"getHZReducedCellmap",
         [](const CellmapPtr& in, CellmapPtr& out) { return CellmapUtils::getHZReducedCellmap(in, out); }},
        {"getUniqueSectionFilledCellmap",
         [](const CellmapPtr& in, CellmapPtr& out) { return CellmapUtils::getUniqueSectionFilledCellmap(in, out); }},
        {"explodeCellmapIntoConnectedLoops",
         [](const CellmapPtr& in, CellmapPtr& out) { return CellmapUtils::explodeCellmapIntoConnectedLoops(in, out); }},
        {"isSame (first)",
         [](const CellmapPtr& in, CellmapPtr& out) {
             // Only fills the parameter: the value after the call is not checked here, unlike the
             // flags of the symmetry cases below.
             bool same = true;
             return CellmapUtils::isSame(in, sentinel(), out, same, false);
         }},
        {"isSame (second)",
         [](const CellmapPtr& in, CellmapPtr& out) {
             // The same call with the unusable grid in second place, so that both arguments are
             // covered.
             bool same = true;
             return CellmapUtils::isSame(sentinel(), in, out, same, false);
         }},
        {"isHZSymmetric",
         [](const CellmapPtr& in, CellmapPtr& out) {
             // Starts as true so that a call which clears the flag before it examines the input is
             // caught; starting from false would hide that.
             bool s = true;
             const ErrorStatus st = CellmapUtils::isHZSymmetric(in, s, out, false);
             EXPECT_TRUE(s);
             return st;
         }},
        {"isVLSymmetric",
         [](const CellmapPtr& in, CellmapPtr& out) {
             bool s = true;
             const ErrorStatus st = CellmapUtils::isVLSymmetric(in, s, out, false);
             EXPECT_TRUE(s);
             return st;
         }},
        {"isSymmetric",
         [](const CellmapPtr& in, CellmapPtr& out) {
             // 9 is a marker: a call that stores any other code before it fails breaks the
             // expectation below.
             unsigned char code = 9;
             const ErrorStatus st = CellmapUtils::isSymmetric(in, code, out, false);
             EXPECT_EQ(code, 9);
             return st;
         }},
    };
}

}  // namespace

TEST(Atomicity, HandleOutputsSurviveUnusableInput) {
    for (const auto& op : handleOps()) {
        for (const auto& input : kUnusable) {
            // A new sentinel for each pair, so damage done by one operation cannot show up as a
            // failure of the next.
            CellmapPtr out = sentinel();
            // Kept for comparison only and not dereferenced, so it does no harm if the operation
            // releases the old grid.
            const Cellmap* before = out.get();
            const std::string what = std::string(op.name) + " / " + input.name;
            EXPECT_EQ(op.run(input.make(), out), ErrorStatus::Failure) << what;
            expectSentinel(out, before, what);
        }
    }
}

TEST(Atomicity, ListAndResultOutputsSurviveUnusableInput) {
    for (const auto& input : kUnusable) {
        const CellmapPtr in = input.make();
        // One entry is enough to tell the outcomes apart: a cleared list would have size 0 and an
        // appended one size 2.
        RunList runs{{7u, Cell(7)}};
        EXPECT_EQ(CellmapUtils::getConsecutiveCountValuesInCellmap(in, runs), ErrorStatus::Failure) << input.name;
        EXPECT_EQ(runs.size(), 1u) << input.name;

        std::vector<CellmapPtr> grids{sentinel()};
        EXPECT_EQ(CellmapUtils::splitIntoUniqueCellmaps(in, grids), ErrorStatus::Failure) << input.name;
        EXPECT_EQ(grids.size(), 1u) << input.name;

        // The test keeps its own reference, so the grid outlives whatever the call does to
        // section, and the comparison below is by address with a live grid.
        const CellmapPtr marker = sentinel();
        SectionResult section{42u, marker, marker, RunList{}};
        EXPECT_EQ(CellmapUtils::findUniqueSectionHZ(in, section, -1, 1), ErrorStatus::Failure) << input.name;
        EXPECT_EQ(std::get<0>(section), 42u);
        EXPECT_EQ(std::get<1>(section), marker);

        bool isCircle = true;
        // 12.5 has an exact binary form, so plain equality is a sound check for an untouched
        // double.
        double score = 12.5;
        CircularCheckTolarance tol = CircularCheckTolarance::Within4Percent;
        EXPECT_EQ(CellmapUtils::isCircular(in, isCircle, score, tol, CircularCheckLogic::WeightedSteepPenalty, Cell::one(),
                                           Cell::one()),
                  ErrorStatus::Failure)
            << input.name;
        EXPECT_TRUE(isCircle);
        EXPECT_EQ(score, 12.5);
        EXPECT_EQ(tol, CircularCheckTolarance::Within4Percent);

        bool overlapping = true;
        CellmapPtr other = sentinel();
        // A handle that is not const, sharing the grid of in, which itself is const.
        CellmapPtr copy = in;
        EXPECT_EQ(CellmapUtils::isOverlapping(copy, other, overlapping), ErrorStatus::Failure) << input.name;
        EXPECT_TRUE(overlapping);
    }
}

TEST(Atomicity, InPlaceOperationsLeaveTheOtherGridAlone) {
    using PairOp = std::function<ErrorStatus(CellmapPtr&, CellmapPtr&)>;
    // Each lambda receives the unusable grid as a and the sentinel as b. mergeCellmaps appears
    // twice with the arguments swapped, so the unusable grid stands once in first and once in
    // second place.
    const std::pair<const char*, PairOp> ops[] = {
        {"makeCenterSame", [](CellmapPtr& a, CellmapPtr& b) { return CellmapUtils::makeCenterSame(a, b); }},
        {"makeOriginSame", [](CellmapPtr& a, CellmapPtr& b) { return CellmapUtils::makeOriginSame(a, b); }},
        {"mergeCellmaps", [](CellmapPtr& a, CellmapPtr& b) { return CellmapUtils::mergeCellmaps(a, b); }},
        {"mergeCellmaps (source)", [](CellmapPtr& a, CellmapPtr& b) { return CellmapUtils::mergeCellmaps(b, a); }},
    };
    for (const auto& [name, op] : ops) {
        for (const auto& input : kUnusable) {
            CellmapPtr bad = input.make();
            CellmapPtr good = sentinel();
            const Cellmap* before = good.get();
            EXPECT_EQ(op(bad, good), ErrorStatus::Failure) << name << " / " << input.name;
            expectSentinel(good, before, std::string(name) + " / " + input.name);
            // expectSentinel does not look at the row count, which an operation that works in
            // place could change while keeping the same grid object.
            EXPECT_EQ(good->rows(), 2u);
        }
    }
    using GridOp = std::function<ErrorStatus(CellmapPtr&)>;
    const std::pair<const char*, GridOp> single[] = {
        {"fillConvexCellmapRow", [](CellmapPtr& g) { return CellmapUtils::fillConvexCellmapRow(g, Cell(1)); }},
        {"fillConvexCellmapColumn", [](CellmapPtr& g) { return CellmapUtils::fillConvexCellmapColumn(g, Cell(1)); }},
        {"fillConvexCellmap", [](CellmapPtr& g) { return CellmapUtils::fillConvexCellmap(g); }},
        {"isolateEdgeCellsInRow", [](CellmapPtr& g) { return CellmapUtils::isolateEdgeCellsInRow(g); }},
        {"isolateEdgeCellsInColumn", [](CellmapPtr& g) { return CellmapUtils::isolateEdgeCellsInColumn(g); }},
        {"isolateEdgeCellsOfConvexCellmap", [](CellmapPtr& g) { return CellmapUtils::isolateEdgeCellsOfConvexCellmap(g); }},
    };
    for (const auto& [name, op] : single) {
        for (const auto& input : kUnusable) {
            CellmapPtr g = input.make();
            // Taken before the call, as the operation works on g itself. An empty handle has no
            // count, so the 0 is a placeholder that the guarded check below does not read.
            const std::uint32_t cells = g ? g->numCells() : 0;
            EXPECT_EQ(op(g), ErrorStatus::Failure) << name << " / " << input.name;
            if (g) {
                EXPECT_EQ(g->numCells(), cells);
            }
        }
    }
}

TEST(Atomicity, RejectedElementsAndStrategiesAndThrowingCallables) {
    // The handle already owns an element, so a call that stores a result despite reporting failure
    // shows up as a changed address.
    StructuringElementPtr element = std::make_shared<StructuringElement>(kUnit, 1u, 1u, 0, 0, 3u, 0u, 0u);
    const StructuringElement* before = element.get();
    EXPECT_EQ(CellmapUtils::makeCircularStructuralElement(kUnit, 3u, 8u, 4u,
                                                          CellmapUtils::CircularStructuralElementType::Uniform, element),
              ErrorStatus::Failure);
    EXPECT_EQ(element.get(), before);

    const StructuringElement se(kUnit, 2u, 2u, 0, 0, ~0ull, 1u, 1u);
    const auto input = std::make_shared<Cellmap>(kUnit, 3u, 4u, 1u);
    const auto orCells = [](Cell a, Cell b) { return Cell(a.val() | b.val()); };
    // The return type has to be spelled out: a body that only throws would be deduced as returning
    // void and could not stand in for a callable that yields a Cell.
    const auto thrower = [](Cell, Cell) -> Cell { throw std::runtime_error("caller's failure"); };
    // The field throws selects the expected way to fail: an exception that reaches the caller, or
    // a returned status. The output handle must survive both.
    struct Case {
        const char* name;
        StructuringElementOperation op;
        CellmapPtr in;
        MaskStrategy strategy;
        bool throws;
    };
    // The first three cases are refused through the status. In the last three the input and
    // strategy are usable and the failure comes from a callable, so the operation has already
    // begun its work when it is interrupted.
    const Case cases[] = {
        {"empty input", StructuringElementOperation(se, orCells, orCells), CellmapPtr(), MaskStrategy::Horizontal, false},
        {"moved-from input", StructuringElementOperation(se, orCells, orCells), movedFrom(), MaskStrategy::Horizontal, false},
        {"strategy 0", StructuringElementOperation(se, orCells, orCells), input, static_cast<MaskStrategy>(0), false},
        {"throwing apply", StructuringElementOperation(se, thrower, orCells), input, MaskStrategy::Horizontal, true},
        {"throwing accumulate", StructuringElementOperation(se, orCells, thrower), input, MaskStrategy::Horizontal, true},
        {"empty apply", StructuringElementOperation(se, nullptr, orCells), input, MaskStrategy::Horizontal, true},
    };
    for (const auto& c : cases) {
        for (bool useDiff : {true, false}) {
            CellmapPtr out = sentinel();
            const Cellmap* kept = out.get();
            // Wrapped in a lambda so that the same call can be placed in either macro. It captures
            // out by reference, which lets the check after the call see what the operation did to
            // the handle.
            const auto call = [&] { return useDiff ? c.op.diff(c.in, c.strategy, out) : c.op.reduce(c.in, c.strategy, out); };
            if (c.throws) {
                EXPECT_ANY_THROW(call()) << c.name;
            } else {
                // Accepts any status but Success, so a rejected strategy need not report the same
                // code as an unusable grid.
                EXPECT_NE(call(), ErrorStatus::Success) << c.name;
            }
            expectSentinel(out, kept, std::string(c.name) + (useDiff ? " / diff" : " / reduce"));
        }
    }
}

TEST(Atomicity, ComparisonFlagsAreResetButNothingElseChanges) {
    for (const auto& input : kUnusable) {
        // In contrast to the outputs above, these flags must change: they start as true so that
        // the reset to false is visible.
        bool one = true, second = true;
        EXPECT_EQ(CellmapUtils::contains(input.make(), sentinel(), one, second), ErrorStatus::Failure);
        EXPECT_FALSE(one);
        EXPECT_FALSE(second);
        // Set again because the first call left both false; otherwise the next checks would pass
        // even if isFungible wrote nothing.
        one = second = true;
        EXPECT_EQ(CellmapUtils::isFungible(sentinel(), input.make(), one, second), ErrorStatus::Failure);
        EXPECT_FALSE(one);
        EXPECT_FALSE(second);
    }
}
