// nest(): the model, searches on their own threads, progress
// reports from the calling thread, and the best result in model units.
#include <zel/Nest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <thread>

#include "nest/Model.h"
#include "nest/Search.h"

namespace ZEL {
namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The best figures for progress lines, from every search.
struct Progress {
    std::mutex lock;
    std::condition_variable wake;
    bool have = false;
    NestProgress best;
    bool done = false;
};

NestSolution toSolution(const nesting::Result& r) {
    const nesting::Model& model = *r.model;
    NestSolution s;
    s.piecesWanted = static_cast<std::uint32_t>(model.pieces.size());
    double placedArea = 0.0;
    for (std::size_t p = 0; p < r.spots.size(); ++p) {
        if (!r.spots[p].present || r.sheetOf[p] < 0) continue;
        const std::uint32_t item = model.pieces[p];
        const nesting::Orientation& o = model.items[item].orientations[r.spots[p].orientation];
        s.placements.push_back(
            model.placement(item, o, r.spots[p].row, r.spots[p].col, static_cast<std::uint32_t>(r.sheetOf[p])));
        placedArea += model.items[item].area;
    }
    s.cellSize = model.cellSize;
    s.iterations = r.iterations;
    if (model.sheetForm) {
        s.sheetsUsed = r.sheets;
        const double sheetArea = model.problem->sheet->width * model.problem->sheet->height;
        s.density = r.sheets ? placedArea / (sheetArea * r.sheets) : 0.0;
        s.length = r.lastSheetUse;
        s.constructiveLength = r.constructiveLength;
    } else {
        s.sheetsUsed = 1;
        s.length = r.length;
        s.density = r.length > 0.0 ? placedArea / (r.length * model.problem->stripHeight) : 0.0;
        s.constructiveLength = r.constructiveLength;
    }
    return s;
}

NestProgress figures(const nesting::Result& r, Clock::time_point start) {
    const NestSolution s = toSolution(r);
    return NestProgress{since(start), s.length, s.density, r.iterations};
}

}  // namespace

NestSolution nest(const NestProblem& problem, const NestOptions& options) {
    validateProblem(problem);
    const Clock::time_point start = Clock::now();
    // The search's coarse lattice, one of half its cell size, and where the
    // pieces still lose more than kCellLoss of their area to the cells of
    // that one, one of a quarter (each within 1024 rows): the later phases
    // run on them.
    constexpr double kCellLoss = 0.025;
    const nesting::Model model(problem, options.rowsAcross, 0);
    std::vector<std::unique_ptr<nesting::Model>> finer;
    std::vector<const nesting::Model*> levels{&model};
    for (unsigned h = 1; h <= 2 && !model.sheetForm && (model.rowsAcross << h) <= 1024; ++h) {
        if (h == 2 && levels.back()->rasterShare >= 1.0 - kCellLoss) break;
        finer.push_back(std::make_unique<nesting::Model>(problem, options.rowsAcross, h));
        levels.push_back(finer.back().get());
    }
    nesting::Budget budget;
    budget.start = start;
    budget.improve = options.improve && (options.timeLimit > 0.0 || options.maxIterations > 0);
    budget.timed = options.timeLimit > 0.0;
    if (budget.timed)
        budget.deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.timeLimit));
    budget.maxIterations = options.maxIterations;
    budget.cancel = options.cancel;

    const unsigned threads = std::max(1u, options.threads);
    Progress shared;
    auto improved = [&](const nesting::Result& r) {
        if (!options.progress) return;
        const NestProgress f = figures(r, start);
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!shared.have || f.length < shared.best.length || (model.sheetForm && f.density > shared.best.density)) {
            shared.best = f;
            shared.have = true;
        }
    };
    // Searches seeded apart; search 0 keeps the caller's seed, so one thread
    // gives the same result as search 0 of many.
    auto seedOf = [&](unsigned i) { return options.seed + 0x9E3779B97F4A7C15ULL * i; };

    // Strip searches meet every few moves and go on from the best layout
    // any of them holds; sheet searches run apart.
    std::unique_ptr<nesting::Team> team;
    if (threads > 1 && !model.sheetForm) team = std::make_unique<nesting::Team>(threads);
    std::vector<nesting::Result> results(threads);
    std::vector<std::exception_ptr> errors(threads);
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads; ++i)
        workers.emplace_back([&, i] {
            try {
                results[i] = nesting::runSearch(levels, seedOf(i), budget, improved, team.get(), i);
            } catch (...) {
                errors[i] = std::current_exception();
                if (team) team->leave(i);
            }
        });
    // Progress lines come from this thread; with one search it is also the
    // searching thread and reports between moves.
    std::thread reporter;
    if (options.progress)
        reporter = std::thread([&] {
            std::unique_lock<std::mutex> hold(shared.lock);
            while (!shared.wake.wait_for(hold, std::chrono::seconds(1), [&] { return shared.done; })) {
                if (!shared.have) continue;
                NestProgress f = shared.best;
                f.seconds = since(start);
                hold.unlock();
                options.progress(f);
                hold.lock();
            }
        });
    try {
        results[0] = nesting::runSearch(levels, seedOf(0), budget, improved, team.get(), 0);
    } catch (...) {
        errors[0] = std::current_exception();
        if (team) team->leave(0);
    }
    for (std::thread& t : workers) t.join();
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.done = true;
    }
    shared.wake.notify_all();
    if (reporter.joinable()) reporter.join();
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);

    std::size_t best = 0;
    std::uint64_t iterations = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        iterations += results[i].iterations;
        if (results[i].betterThan(results[best], model.sheetForm)) best = i;
    }
    NestSolution solution = toSolution(results[best]);
    solution.iterations = iterations;
    solution.seconds = since(start);
    return solution;
}

}  // namespace ZEL
