// The team's meetings: the last member to arrive picks the champion.
#include "nest/Team.h"

namespace ZEL::nesting {

Team::Team(unsigned members) : m_active(members), m_posted(members, nullptr), m_spent(members, true) {}

bool Team::meet(unsigned member, Result& best, bool spent, bool& adopted) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_posted[member] = &best;
    m_spent[member] = spent;
    const std::uint64_t generation = m_generation;
    if (++m_arrived == m_active) {
        conclude();
    } else {
        m_wake.wait(hold, [&] { return m_generation != generation; });
    }
    const bool goOn = m_goOn;
    hold.unlock();
    // The champion is rewritten only when every member has come to the next
    // meeting, this one included: reading it here needs no lock.
    adopted = m_champion.betterThan(best, false);
    if (adopted) {
        const std::uint64_t own = best.iterations;
        best = m_champion;
        best.iterations = own;
    }
    return goOn;
}

void Team::leave(unsigned member) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_posted[member] = nullptr;
    m_spent[member] = true;
    --m_active;
    if (m_active > 0 && m_arrived == m_active) conclude();
}

// The best posted layout (ties to the lower member) becomes the champion,
// and the phase ends when all are spent.
void Team::conclude() {
    Result* winner = nullptr;
    bool allSpent = true;
    for (std::size_t i = 0; i < m_posted.size(); ++i) {
        if (!m_posted[i]) continue;
        if (!winner || m_posted[i]->betterThan(*winner, false)) winner = m_posted[i];
        allSpent = allSpent && m_spent[i];
        m_posted[i] = nullptr;
    }
    if (winner) m_champion = *winner;
    m_goOn = !allSpent;
    m_arrived = 0;
    ++m_generation;
    m_wake.notify_all();
}

}  // namespace ZEL::nesting
