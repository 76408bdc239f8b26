// One seeded search from construction to the end of its budget: the result
// it hands back, the budget it keeps, and runSearch, which strings the
// phases together (Construct, Squeeze, SheetSearch, Team).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "nest/Layout.h"
#include "nest/Model.h"
#include "nest/SearchConfig.h"

namespace ZEL::nesting {

/// A feasible result in lattice terms: every piece's spot, and which sheet
/// it is on (sheet form; -1 not placed).
struct Result {
    const Model* model = nullptr;  ///< the lattice the spots are on
    std::vector<Spot> spots;
    std::vector<std::int32_t> sheetOf;
    double length = 0.0;        ///< strip form: exact length
    std::uint32_t cols = 0;     ///< strip form: columns in use
    std::uint32_t placed = 0;
    std::uint32_t sheets = 0;
    double lastSheetUse = 0.0;  ///< sheet form: columns in use on the last sheet
    std::uint64_t iterations = 0;
    /// How the search began, carried from result to result unchanged.
    struct Origin {
        double constructiveLength = 0.0;  ///< strip length (sheet form: last sheet's use) of the best construction
        double firstLayoutSeconds = 0.0;  ///< when the first complete layout was there
        bool constructionsCut = false;    ///< the budget ended some constructions
    } origin;

    /// Strictly better: shorter strip; in the sheet form more pieces placed,
    /// then fewer sheets, then less of the last sheet used.
    bool betterThan(const Result& other, bool sheetForm) const;
};

struct Budget {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point deadline;
    bool timed = false;
    std::uint64_t maxIterations = 0;  ///< 0: unbounded
    bool improve = true;
    const std::atomic<bool>* cancel = nullptr;   ///< the caller's stop flag (may be null)
    const std::atomic<bool>* abandon = nullptr;  ///< nest()'s own: the run is failing (may be null)

    /// True once the wall-clock deadline has passed, the caller cancelled or
    /// the run is being abandoned: what even a construction gives way to.
    bool expired() const {
        if (cancel && cancel->load(std::memory_order_relaxed)) return true;
        if (abandon && abandon->load(std::memory_order_relaxed)) return true;
        return timed && std::chrono::steady_clock::now() >= deadline;
    }
};

/// Whether a phase's moves are used up: its move bound, the deadline or the
/// caller's stop flag.
class Stopper {
public:
    Stopper(const Budget& budget, std::uint64_t& iterations) : m_budget(budget), m_iterations(iterations) {}
    bool stop() const {
        if (m_budget.maxIterations && m_iterations >= m_budget.maxIterations) return true;
        return m_budget.expired();
    }

private:
    const Budget& m_budget;
    std::uint64_t& m_iterations;
};

class Team;

/// Runs one search with its own random sequence over the lattices of
/// `levels`, coarse to fine (each halving the cells of the one before): the
/// construction and a share of the budget on the first, the rest on the
/// next ones, each starting from the layout the one before reached.
/// onImproved is called with each new best (from the searching thread).
/// With a team (strip form), member `member` of it meets the others during
/// each lattice's squeeze.
Result runSearch(const std::vector<const Model*>& levels, const SearchConfig& config, std::uint64_t seed,
                 const Budget& budget, const std::function<void(const Result&)>& onImproved, Team* team = nullptr,
                 unsigned member = 0);

}  // namespace ZEL::nesting
