// Strip searches that run side by side and share their best layout at fixed
// move counts.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "nest/Search.h"

namespace ZEL::nesting {

/// At each meeting the best layout any member holds becomes everyone's, and
/// each goes on squeezing it with its own random moves. The meetings fall on
/// the same moves of every run (every SearchConfig::movesPerMeeting moves),
/// so with a move bound the result depends on the seeds and the member count
/// alone. Thread-safe.
class Team {
public:
    explicit Team(unsigned members);

    /// Member `member` posts its best and waits for the others. `spent`:
    /// its budget for the current phase is used up. Afterwards best holds
    /// the team's best when that is strictly better (its own iteration
    /// count kept). Returns false when every member is spent (the phase
    /// ends for all of them at this meeting), true otherwise; adopted says
    /// whether best was replaced.
    bool meet(unsigned member, Result& best, bool spent, bool& adopted);
    /// A member that stops for good (an exception, or a thread that could
    /// not be started) no longer holds the others up.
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

}  // namespace ZEL::nesting
