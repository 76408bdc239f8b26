// nest(): the lattices, the budget, the searches on their own threads,
// progress reports from a thread of their own, and the best result in model
// units.
#include <zel/Nest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "nest/Model.h"
#include "nest/Search.h"
#include "nest/Team.h"

namespace ZEL {
namespace {

using Clock = std::chrono::steady_clock;

// The longest wall-clock budget taken as given: a steady_clock deadline
// further out would overflow its 64-bit nanoseconds; beyond this the budget
// is as good as unbounded.
constexpr double kMaxTimeLimit = 1e8;

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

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
    s.constructiveLength = r.origin.constructiveLength;
    s.firstLayoutSeconds = r.origin.firstLayoutSeconds;
    s.constructionsCut = r.origin.constructionsCut;
    if (model.sheetForm) {
        s.sheetsUsed = r.sheets;
        const double sheetArea = model.problem->sheet->width * model.problem->sheet->height;
        s.density = r.sheets ? placedArea / (sheetArea * r.sheets) : 0.0;
        s.length = r.lastSheetUse;
    } else {
        s.sheetsUsed = 1;
        s.length = r.length;
        s.density = r.length > 0.0 ? placedArea / (r.length * model.problem->stripHeight) : 0.0;
    }
    return s;
}

// The coarse lattice, one of half its cell size, and where the pieces still
// lose more than config.quarterCellLoss of their area to that one's cells,
// one of a quarter (each within config.maxFineRows rows): the later phases
// of a strip search run on them.
struct Lattices {
    std::vector<std::unique_ptr<nesting::Model>> owned;
    std::vector<const nesting::Model*> levels;
};

Lattices chooseLattices(const NestProblem& problem, const nesting::SearchConfig& config, std::uint32_t rowsAcross) {
    Lattices l;
    l.owned.push_back(std::make_unique<nesting::Model>(problem, config, rowsAcross, 0));
    l.levels.push_back(l.owned.back().get());
    const nesting::Model& coarse = *l.levels.front();
    for (unsigned h = 1; h <= 2 && !coarse.sheetForm && (coarse.rowsAcross << h) <= config.maxFineRows; ++h) {
        if (h == 2 && l.levels.back()->rasterShare >= 1.0 - config.quarterCellLoss) break;
        l.owned.push_back(std::make_unique<nesting::Model>(problem, config, rowsAcross, h));
        l.levels.push_back(l.owned.back().get());
    }
    return l;
}

nesting::Budget makeBudget(const NestOptions& options, Clock::time_point start, const std::atomic<bool>* abandon) {
    nesting::Budget budget;
    budget.start = start;
    budget.improve = options.improve && (options.timeLimit > 0.0 || options.maxIterations > 0);
    budget.timed = options.timeLimit > 0.0;
    if (budget.timed)
        budget.deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(std::min(options.timeLimit, kMaxTimeLimit)));
    budget.maxIterations = options.maxIterations;
    budget.cancel = options.cancel;
    budget.abandon = abandon;
    return budget;
}

// The best figures from every search, handed to the caller's progress
// function about once a second from a thread of its own (one call at a
// time, none after stop()).
class ProgressReporter {
public:
    ProgressReporter(const NestOptions& options, Clock::time_point start, bool sheetForm)
        : m_progress(options.progress), m_start(start), m_sheetForm(sheetForm) {
        if (m_progress) m_thread = std::thread([this] { report(); });
    }
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;
    ~ProgressReporter() { stop(); }

    /// A search found r (any thread).
    void improved(const nesting::Result& r) {
        if (!m_progress) return;
        const NestSolution s = toSolution(r);
        const NestProgress f{since(m_start), s.length, s.density, r.iterations};
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_have || f.length < m_best.length || (m_sheetForm && f.density > m_best.density)) {
            m_best = f;
            m_have = true;
        }
    }

    void stop() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable()) m_thread.join();
    }

private:
    void report() {
        std::unique_lock<std::mutex> hold(m_lock);
        while (!m_wake.wait_for(hold, std::chrono::seconds(1), [&] { return m_done; })) {
            if (!m_have) continue;
            NestProgress f = m_best;
            f.seconds = since(m_start);
            hold.unlock();
            m_progress(f);
            hold.lock();
        }
    }

    const std::function<void(const NestProgress&)>& m_progress;
    Clock::time_point m_start;
    bool m_sheetForm;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_have = false;
    bool m_done = false;
    NestProgress m_best;
    std::thread m_thread;
};

// The searches, seeded apart (search 0 keeps the caller's seed, so one thread
// gives the same result as search 0 of many): search 0 on the calling
// thread, the others on threads of their own. Strip searches meet every few
// moves as a team; sheet searches run apart. A thread that cannot be
// started stops the others and is reported once they are joined.
std::vector<nesting::Result> runSearches(const Lattices& lattices, const nesting::SearchConfig& config,
                                         const NestOptions& options, const nesting::Budget& budget,
                                         std::atomic<bool>& abandon, ProgressReporter& reporter, unsigned threads) {
    const bool sheetForm = lattices.levels.front()->sheetForm;
    std::unique_ptr<nesting::Team> team;
    if (threads > 1 && !sheetForm) team = std::make_unique<nesting::Team>(threads);
    auto seedOf = [&](unsigned i) { return options.seed + 0x9E3779B97F4A7C15ULL * i; };
    auto improved = [&](const nesting::Result& r) { reporter.improved(r); };
    std::vector<nesting::Result> results(threads);
    std::vector<std::exception_ptr> errors(threads);
    auto search = [&](unsigned i) {
        try {
            results[i] = nesting::runSearch(lattices.levels, config, seedOf(i), budget, improved, team.get(), i);
        } catch (...) {
            errors[i] = std::current_exception();
            if (team) team->leave(i);
        }
    };
    std::vector<std::thread> workers;
    std::string startFailure;
    for (unsigned i = 1; i < threads && startFailure.empty(); ++i) {
        try {
            workers.emplace_back(search, i);
        } catch (const std::system_error& e) {
            startFailure = "cannot start search thread " + std::to_string(i) + " of " + std::to_string(threads) +
                           ": " + e.what();
            abandon.store(true);
            if (team)
                for (unsigned j = i; j < threads; ++j) team->leave(j);
        }
    }
    if (startFailure.empty()) {
        search(0);
    } else if (team) {
        team->leave(0);
    }
    for (std::thread& t : workers) t.join();
    if (!startFailure.empty()) throw std::runtime_error(startFailure);
    for (const std::exception_ptr& e : errors)
        if (e) std::rethrow_exception(e);
    return results;
}

}  // namespace

NestSolution nest(const NestProblem& problem, const NestOptions& options) {
    validateProblem(problem);
    const Clock::time_point start = Clock::now();
    const nesting::SearchConfig config;
    const Lattices lattices = chooseLattices(problem, config, options.rowsAcross);
    std::atomic<bool> abandon{false};
    const nesting::Budget budget = makeBudget(options, start, &abandon);
    const unsigned threads = std::max(1u, options.threads);

    ProgressReporter reporter(options, start, lattices.levels.front()->sheetForm);
    std::vector<nesting::Result> results;
    try {
        results = runSearches(lattices, config, options, budget, abandon, reporter, threads);
    } catch (...) {
        reporter.stop();
        throw;
    }
    reporter.stop();

    std::size_t best = 0;
    std::uint64_t iterations = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        iterations += results[i].iterations;
        if (results[i].betterThan(results[best], lattices.levels.front()->sheetForm)) best = i;
    }
    NestSolution solution = toSolution(results[best]);
    solution.iterations = iterations;
    solution.seconds = since(start);
    return solution;
}

}  // namespace ZEL
