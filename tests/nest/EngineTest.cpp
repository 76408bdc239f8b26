// The engine on hand-made problems with a known optimum, on small benchmark
// instances with short budgets, with spacing, on sheets, and its
// determinism for a seed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <limits>

#include <zel/Nest.h>

#include "NestFixtures.h"

namespace {

using zeltest::nestChecked;
using zeltest::rectangle;

ZEL::NestOptions shortRun(std::uint64_t iterations) {
    ZEL::NestOptions options;
    options.timeLimit = 0.0;
    options.maxIterations = iterations;
    return options;
}

ZEL::NestProblem instance(const std::string& name) {
    return ZEL::parseInstance(zeltest::readText(zeltest::dataPath(name)));
}

struct Optimum {
    const char* name;
    ZEL::NestProblem problem;
    std::uint32_t rows;
    double length;
};

std::vector<Optimum> optima() {
    ZEL::NestProblem squares{"unit squares", 4.0, {{0, rectangle(0, 0, 1, 1), 16, {0.0}}}, 0.0, {}};
    // Dominoes lying down tile a strip 2 high either way round.
    ZEL::NestProblem dominoes{"dominoes", 2.0, {{0, rectangle(0, 0, 2, 1), 6, {0.0, 90.0}}}, 0.0, {}};
    // Standing dominoes must turn to fill a strip 1 high.
    ZEL::NestProblem turned{"turned dominoes", 1.0, {{3, rectangle(0, 0, 1, 2), 5, {90.0, 0.0}}}, 0.0, {}};
    // A frame with a square hole and the square that fills it.
    ZEL::Polygon frame = rectangle(0, 0, 4, 4);
    frame.holes.push_back({{1, 1}, {1, 3}, {3, 3}, {3, 1}});
    ZEL::NestProblem framed{"square in a frame", 4.0,
                            {{0, frame, 1, {0.0}}, {1, rectangle(-5, -5, -3, -3), 1, {0.0}}}, 0.0, {}};
    // An outline off the lattice origin, exactly as tall as the strip.
    ZEL::NestProblem offset{"offset rectangles", 3.0, {{0, rectangle(0.25, -0.5, 1.75, 2.5), 4, {0.0}}}, 0.0, {}};
    return {{"squares", squares, 8, 4.0},
            {"dominoes", dominoes, 8, 6.0},
            {"turned", turned, 8, 10.0},
            {"framed", framed, 16, 4.0},
            {"offset", offset, 12, 6.0}};
}

TEST(NestEngine, FindsTheKnownOptimum) {
    for (const Optimum& c : optima()) {
        SCOPED_TRACE(c.name);
        ZEL::NestOptions options = shortRun(2000);
        options.rowsAcross = c.rows;
        const ZEL::NestSolution s = nestChecked(c.problem, options);
        EXPECT_NEAR(s.length, c.length, 1e-9);
        EXPECT_NEAR(s.density, 1.0, 1e-9);
    }
}

TEST(NestEngine, SmallInstancesAreFeasibleAndImproveOnTheConstruction) {
    for (const char* name : {"fu", "jakobs1", "marques"}) {
        SCOPED_TRACE(name);
        const ZEL::NestProblem problem = instance(name);
        ZEL::NestOptions constructive = shortRun(0);
        constructive.improve = false;
        const ZEL::NestSolution first = nestChecked(problem, constructive);
        EXPECT_EQ(first.iterations, 0u);
        const ZEL::NestSolution improved = nestChecked(problem, shortRun(300));
        // The constructive run also tries the finer lattice, so it is at
        // least as good as the construction the search starts from.
        EXPECT_LE(first.length, improved.constructiveLength);
        EXPECT_LT(improved.length, improved.constructiveLength);
        EXPECT_GT(improved.density, 0.5);
    }
}

// The construction may turn a piece to a wider orientation that starts
// further left; the strip it builds on must still hold every later piece.
TEST(NestEngine, ConstructionRoomForPiecesTurnedWide) {
    ZEL::Polygon triangle{{{-5.5, 9}, {7, -0.5}, {4, -3.5}}, {}};
    const ZEL::NestProblem problem{
        "triangles", 16.0, {{0, triangle, 10, {61.08455882359368, 20.346512499441616, 90.0, 2147483648.0}}}, 0.0, {}};
    ZEL::NestOptions options = shortRun(0);
    options.improve = false;
    options.rowsAcross = 8;
    const ZEL::NestSolution s = nestChecked(problem, options);
    EXPECT_EQ(s.placements.size(), 10u);
}

TEST(NestEngine, SameSeedAndIterationsGiveTheSamePlacements) {
    const ZEL::NestProblem problem = instance("jakobs1");
    // 2000 moves a search: the strip searches meet and swap layouts ten
    // times, in both lattices.
    const struct {
        unsigned threads;
        std::uint64_t iterations;
    } cases[] = {{1, 200}, {3, 200}, {4, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.iterations << " moves");
        ZEL::NestOptions options = shortRun(c.iterations);
        options.seed = 7;
        options.threads = c.threads;
        const ZEL::NestSolution a = nestChecked(problem, options);
        const ZEL::NestSolution b = nestChecked(problem, options);
        EXPECT_EQ(ZEL::solutionJson(problem, a), ZEL::solutionJson(problem, b));
        EXPECT_EQ(a.iterations, c.threads * c.iterations);
    }
}

// Searches that meet must all leave when the time runs out, whichever of
// them sees it first.
TEST(NestEngine, SearchesThatMeetStopAtTheTimeLimit) {
    ZEL::NestOptions options;
    options.timeLimit = 0.3;
    options.threads = 4;
    nestChecked(instance("fu"), options);
}

TEST(NestEngine, KeepsTheSpacing) {
    ZEL::NestProblem problem = instance("fu");
    problem.spacing = 0.7;
    nestChecked(problem, shortRun(100));
    // A spacing larger than the cell: squares a whole cell and more apart.
    ZEL::NestProblem squares{"spaced squares", 4.0, {{0, rectangle(0, 0, 1, 1), 6, {0.0}}}, 0.6, {}};
    ZEL::NestOptions options = shortRun(200);
    options.rowsAcross = 16;
    nestChecked(squares, options);
}

TEST(NestEngine, FillsSheetsAroundDefects) {
    // 3 x 3 sheets with the middle cell a defect hold 8 unit squares each.
    ZEL::NestProblem problem{"sheets", 0.0, {{0, rectangle(0, 0, 1, 1), 10, {0.0}}}, 0.0, {}};
    problem.sheet = ZEL::NestSheet{3.0, 3.0, {rectangle(1, 1, 2, 2)}, 0};
    ZEL::NestOptions options = shortRun(50);
    options.rowsAcross = 6;
    const ZEL::NestSolution all = nestChecked(problem, options);
    EXPECT_EQ(all.placements.size(), 10u);
    EXPECT_EQ(all.sheetsUsed, 2u);
    EXPECT_NEAR(all.density, 10.0 / 18.0, 1e-9);
    problem.sheet->count = 1;
    const ZEL::NestSolution one = nestChecked(problem, options);
    EXPECT_EQ(one.placements.size(), 8u);
    EXPECT_EQ(one.sheetsUsed, 1u);
}

TEST(NestEngine, PlacesPiecesAsTallAsTheStrip) {
    // 40.004 is no whole number of the round cell sizes the engine prefers.
    ZEL::NestProblem problem{"full height", 40.004, {{0, rectangle(0, 0, 2, 40.004), 3, {0.0}}}, 0.0, {}};
    const ZEL::NestSolution s = nestChecked(problem, shortRun(50));
    EXPECT_EQ(s.placements.size(), 3u);
    EXPECT_LT(s.length, 6.0 + 3 * s.cellSize);
}

// A time budget beyond what a clock deadline holds (or infinite) is as good
// as unbounded: the move bound ends the search, which does run.
TEST(NestEngine, HugeTimeBudgetsStillSearch) {
    for (double seconds : {9.3e9, 1e300, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(seconds);
        ZEL::NestOptions options = shortRun(50);
        options.timeLimit = seconds;
        const ZEL::NestSolution s = nestChecked(instance("fu"), options);
        EXPECT_EQ(s.iterations, 50u);
    }
}

// A job of many pieces: the whole of it placed and feasible, the search
// working a window of the strip at a time, and the stop flag honoured.
TEST(NestEngine, ManyPiecesAreNestedAndTheStopFlagEndsTheSearch) {
    ZEL::NestProblem problem = instance("jakobs1");
    for (ZEL::NestItem& item : problem.items) item.demand *= 12;  // 300 pieces
    const ZEL::NestSolution s = nestChecked(problem, shortRun(3000));
    EXPECT_EQ(s.placements.size(), 300u);
    EXPECT_LT(s.length, s.constructiveLength);
    EXPECT_FALSE(s.constructionsCut);

    std::atomic<bool> stop{true};
    ZEL::NestOptions stopped = shortRun(0);
    stopped.timeLimit = 1e6;
    stopped.cancel = &stop;
    const ZEL::NestSolution first = nestChecked(problem, stopped);
    EXPECT_EQ(first.iterations, 0u);
    EXPECT_TRUE(first.constructionsCut);  // only the first construction was made
    EXPECT_EQ(first.placements.size(), 300u);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Under an address-space limit the search threads cannot all be started:
// nest() joins those it made and reports it instead of ending the process.
TEST(NestEngine, ThreadsThatCannotStartAreReported) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const ZEL::NestProblem problem = instance("fu");
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = 512u << 20;  // room for the process, not for 200 thread stacks
        ::setrlimit(RLIMIT_AS, &limit);
        ZEL::NestOptions options = shortRun(100);
        options.threads = 200;
        try {
            ZEL::nest(problem, options);
        } catch (const std::runtime_error& e) {
            ::_exit(std::string(e.what()).rfind("cannot start search thread", 0) == 0 ? 0 : 3);
        }
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST(NestEngine, RefusesProblemsItCannotSolve) {
    ZEL::NestProblem tall{"tall", 1.0, {{0, rectangle(0, 0, 1, 2), 1, {0.0}}}, 0.0, {}};
    EXPECT_THROW(ZEL::nest(tall, shortRun(1)), ZEL::NestInputError);
    try {
        ZEL::validateProblem(tall);
    } catch (const ZEL::NestInputError& e) {
        EXPECT_STREQ(e.what(), "item 0 (id 0): is taller than the strip in every allowed orientation");
    }
}

}  // namespace
