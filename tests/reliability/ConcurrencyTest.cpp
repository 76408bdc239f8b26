// Several host threads sharing one read-only sheet: each builds fit maps,
// compares, labels and dumps its own grids. Results must equal the
// single-threaded ones; under ThreadSanitizer nothing may be reported.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <zel/zel.h>

#include "support/GridRows.h"

using namespace ZEL;

namespace {

using zeltest::kUnit;

// The generator is local and seeded by the caller, so equal arguments give equal grids within one
// build, and concurrent calls share no state. The serial and parallel runs depend on this to be
// comparable.
CellmapPtr randomSheet(std::uint32_t rows, std::uint32_t cols, unsigned seed) {
    auto g = std::make_shared<Cellmap>(kUnit, rows, cols, 0u);
    std::mt19937 rng(seed);
    std::bernoulli_distribution occupied(0.3);
    for (auto it = g->cellBegin(); it != g->cellEnd(); ++it) *it = Cell(occupied(rng) ? 1u : 0u);
    return g;
}

// Holds all that one call of work() produced, by value, so results can be compared after the grids
// are gone.
struct Outcome {
    std::vector<std::uint64_t> fit;
    std::uint32_t row = 0, col = 0;
    bool found = false;
    bool same = false;
    std::vector<std::uint64_t> labels;
    std::uint64_t dumpBytes = 0;

    bool operator==(const Outcome& o) const {
        return fit == o.fit && row == o.row && col == o.col && found == o.found && same == o.same &&
               labels == o.labels && dumpBytes == o.dumpBytes;
    }
};

std::vector<std::uint64_t> values(const Cellmap& g) {
    std::vector<std::uint64_t> v;
    for (auto it = g.cellBegin(); it != g.cellEnd(); ++it) v.push_back(it->val());
    return v;
}

// Reads the shared sheet and writes only to objects of its own. The result depends on sheet and id
// alone, which is what lets a serial run predict a parallel one.
Outcome work(const CellmapPtr& sheet, unsigned id, const std::filesystem::path& dir) {
    Outcome o;
    const Cellmap& shared = *sheet;
    // Varies the window by thread: id 5 asks for 1 + 2 = 3 and 2 + 1 = 3, id 7 for 2 and 5.
    const CellmapPtr fit = shared.getFitCells(1 + id % 3, 2 + id % 4);
    o.fit = values(*fit);
    // Over ids 0 to 7 the casts give four pairs of corner and direction, (0,0), (1,1), (2,0) and
    // (3,1), each used twice.
    o.found = fit->getFirstCellLocation(Cell(0), static_cast<NestCorner>(id % 4), static_cast<NestDirection>(id % 2), o.row,
                                        o.col);
    const CellmapPtr part = randomSheet(9, 7, id);
    CellmapUtils::isSame(sheet, part, o.same, false);
    CellmapPtr labels;
    CellmapUtils::explodeCellmapIntoConnectedLoops(sheet, labels);
    o.labels = values(*labels);
    // The id in the name keeps threads that share a directory from writing to the same file.
    const std::string path = (dir / ("part" + std::to_string(id) + ".bmp")).string();
    dumpCellmapBMP(*part, path);
    o.dumpBytes = std::filesystem::file_size(path);
    return o;
}

}  // namespace

TEST(Concurrency, ThreadsSharingOneReadOnlySheetAgreeWithOneThread) {
    const auto dir = std::filesystem::temp_directory_path() / ("zel_concurrency_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir);
    const CellmapPtr sheet = randomSheet(96, 128, 7);
    const std::vector<std::uint64_t> before = values(*sheet);
    constexpr unsigned kThreads = 8;

    std::vector<Outcome> expected;
    std::filesystem::create_directories(dir / "serial");
    // Runs to completion before any thread starts, so these results come from undisturbed calls.
    for (unsigned id = 0; id < kThreads; ++id) expected.push_back(work(sheet, id, dir / "serial"));

    // Sized in advance: each thread assigns its own element and the vector never reallocates, so
    // no lock is needed.
    std::vector<Outcome> got(kThreads);
    std::vector<std::thread> threads;
    std::filesystem::create_directories(dir / "parallel");
    // id is captured by value because the loop changes it; the rest is captured by reference and
    // stays alive until the joins below.
    for (unsigned id = 0; id < kThreads; ++id)
        threads.emplace_back([&, id] { got[id] = work(sheet, id, dir / "parallel"); });
    for (auto& t : threads) t.join();

    for (unsigned id = 0; id < kThreads; ++id) EXPECT_TRUE(got[id] == expected[id]) << "thread " << id;
    EXPECT_EQ(values(*sheet), before);
    std::filesystem::remove_all(dir);
}

// Sixteen threads create the instance at once: one registers, the other
// fifteen get the runtime error, and every thread's get() sees the winner
// once construction is over.
TEST(Concurrency, FirstUseOfTheGlobalInterfaceFromManyThreads) {
    constexpr int kThreads = 16;
    std::vector<std::unique_ptr<GlobalInterface>> made(kThreads);
    // int rather than bool, since neighbouring elements of std::vector<bool> may share a word and
    // writing them from different threads would be a race.
    std::vector<int> refused(kThreads, 0);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread reports in and then spins until all sixteen have, so the constructors
            // start as close together as possible.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            try {
                made[static_cast<std::size_t>(t)] = std::make_unique<GlobalInterface>();
            } catch (const std::runtime_error& e) {
                // Becomes 1 only if the text matches too; a runtime_error with another message
                // leaves 0 and makes the count of losers fall short.
                refused[static_cast<std::size_t>(t)] = std::string(e.what()) == "Multiple GlobalInterface being created";
            }
            (void)GlobalInterface::get();
        });
    for (auto& th : threads) th.join();
    int winners = 0, losers = 0;
    for (int t = 0; t < kThreads; ++t) {
        if (made[static_cast<std::size_t>(t)]) {
            ++winners;
            EXPECT_EQ(GlobalInterface::get(), made[static_cast<std::size_t>(t)].get());
        }
        losers += refused[static_cast<std::size_t>(t)];
    }
    EXPECT_EQ(winners, 1);
    EXPECT_EQ(losers, kThreads - 1);
    // Destroys the winner, which made has kept alive past the end of its thread; after that get()
    // must report no instance.
    made.clear();
    EXPECT_EQ(GlobalInterface::get(), nullptr);
}
