// The strip squeeze: narrow the strip, move overlapping pieces to their
// least-overlap places until the layout is feasible again, repeat.
#pragma once

#include <cstdint>
#include <functional>

#include "nest/Search.h"

namespace ZEL::nesting {

class Team;

/// Squeezes `best` (a feasible strip layout on `model`) until the budget is
/// spent or no strip narrower than the widest piece is left; each feasible
/// layout found replaces best and is reported through onImproved. With a
/// team, member `member` meets the others every config.movesPerMeeting
/// moves.
void squeezeStrip(const Model& model, const SearchConfig& config, std::uint64_t seed, const Budget& budget,
                  Result& best, const std::function<void(const Result&)>& onImproved, Team* team, unsigned member);

}  // namespace ZEL::nesting
