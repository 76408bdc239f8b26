// runSearch: the constructions, then the improvement of the best of them on
// each lattice in turn.
#include "nest/Search.h"

#include <utility>

#include "nest/Construct.h"
#include "nest/SheetSearch.h"
#include "nest/Squeeze.h"

namespace ZEL::nesting {

bool Result::betterThan(const Result& other, bool sheetForm) const {
    if (!sheetForm) return length < other.length;
    if (placed != other.placed) return placed > other.placed;
    if (sheets != other.sheets) return sheets < other.sheets;
    return lastSheetUse < other.lastSheetUse;
}

namespace {

struct Start {
    Result result;
    std::vector<std::uint32_t> order;
    bool cut = false;  ///< some constructions gave way to the budget
};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Start cutShort(Start start) {
    start.cut = true;
    return start;
}

// The best construction: each start order with each score (the sheet form
// scores by column only). The first always completes; the others give way
// to the budget. Without a search every lattice gets its constructions; with
// one the coarse lattice's best starts it.
Start bestConstruction(const std::vector<const Model*>& levels, const Budget& budget) {
    const bool sheetForm = levels.front()->sheetForm;
    Start best;
    bool have = false;
    for (std::size_t level = 0; level < (budget.improve ? 1 : levels.size()); ++level)
        for (const auto& order : startOrders(*levels[level]))
            for (Score score : {Score::RightEdge, Score::LeftColumn}) {
                if (sheetForm && score == Score::RightEdge) continue;
                if (level > 0 && score == Score::LeftColumn) continue;  // rarely the best, and costly there
                Result r;
                if (sheetForm) {
                    if (have && budget.expired()) return cutShort(std::move(best));
                    r = constructSheets(*levels[level], order);
                } else if (!constructStrip(*levels[level], order, score, have ? &budget : nullptr, r)) {
                    return cutShort(std::move(best));
                }
                if (!have || r.betterThan(best.result, sheetForm)) {
                    r.origin.firstLayoutSeconds = have ? best.result.origin.firstLayoutSeconds : secondsSince(budget.start);
                    best = Start{std::move(r), order};
                    have = true;
                }
            }
    return best;
}

// The budget of lattice `level` of `levels`: all but the last end at their
// share of the time and of the moves.
Budget phaseBudget(const Budget& budget, const SearchConfig& config, std::size_t level, std::size_t levels) {
    Budget phase = budget;
    if (level + 1 < levels) {
        const double share = config.coarseShare * static_cast<double>(level + 1);
        phase.deadline = budget.start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                            (budget.deadline - budget.start) * share);
        phase.maxIterations = static_cast<std::uint64_t>(static_cast<double>(budget.maxIterations) * share);
        if (budget.maxIterations && phase.maxIterations == 0) phase.maxIterations = 1;
    }
    return phase;
}

}  // namespace

Result runSearch(const std::vector<const Model*>& levels, const SearchConfig& config, std::uint64_t seed,
                 const Budget& budget, const std::function<void(const Result&)>& onImproved, Team* team,
                 unsigned member) {
    const Model& model = *levels.front();
    Start start = bestConstruction(levels, budget);
    Result best = std::move(start.result);
    best.origin.constructiveLength = model.sheetForm ? best.lastSheetUse : best.length;
    best.origin.constructionsCut = start.cut;
    onImproved(best);
    if (!budget.improve) return best;
    if (model.sheetForm) {
        searchSheetOrders(model, seed, budget, std::move(start.order), best, onImproved);
        return best;
    }
    for (std::size_t level = 0; level < levels.size(); ++level) {
        if (level > 0) {
            best = refined(best, *levels[level], config);
            onImproved(best);
        }
        squeezeStrip(*levels[level], config, seed + level, phaseBudget(budget, config, level, levels.size()), best,
                     onImproved, team, member);
    }
    return best;
}

}  // namespace ZEL::nesting
