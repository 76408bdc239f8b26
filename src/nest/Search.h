// One seeded search: constructive placements, then strip squeezing with
// overlap minimisation (strip form) or order search (sheet form).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "nest/Layout.h"
#include "nest/Model.h"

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
    double constructiveLength = 0.0;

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
    const std::atomic<bool>* cancel = nullptr;  ///< the caller's stop flag (may be null)
};

/// Strip searches that run side by side and meet at fixed move counts: at
/// each meeting the best layout any of them holds becomes everyone's, and
/// each goes on squeezing it with its own random moves. The meetings fall
/// on the same moves of every run, so with a move bound the result depends
/// on the seeds and the member count alone. Thread-safe.
class Team {
public:
    /// Moves every member makes between two meetings.
    static constexpr std::uint64_t kMovesPerMeeting = 200;

    explicit Team(unsigned members);

    /// Member `member` posts its best and waits for the others. `spent`:
    /// its budget for the current phase is used up. Afterwards best holds
    /// the team's best when that is strictly better (its own iteration
    /// count kept). Returns false when every member is spent (the phase
    /// ends for all of them at this meeting), true otherwise; adopted says
    /// whether best was replaced.
    bool meet(unsigned member, Result& best, bool spent, bool& adopted);
    /// A member that stops for good (an exception) no longer holds the
    /// others up.
    void leave(unsigned member);

private:
    void conclude();

    std::mutex m_lock;
    std::condition_variable m_wake;
    unsigned m_active;
    unsigned m_arrived = 0;
    std::uint64_t m_generation = 0;
    std::vector<Result*> m_posted;
    std::vector<bool> m_spent;
    Result m_champion;
    bool m_goOn = true;
};

/// Runs one search with its own random sequence over the lattices of
/// `levels`, coarse to fine (each halving the cells of the one before): the
/// construction and a share of the budget on the first, the rest on the
/// next ones, each starting from the layout the one before reached.
/// onImproved is called with each new best (from the searching thread).
/// With a team (strip form), member `member` of it meets the others during
/// each lattice's squeeze.
Result runSearch(const std::vector<const Model*>& levels, std::uint64_t seed, const Budget& budget,
                 const std::function<void(const Result&)>& onImproved, Team* team = nullptr, unsigned member = 0);

}  // namespace ZEL::nesting
