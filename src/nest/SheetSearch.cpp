// Stock form: swap two pieces of one rank in the order, or two sheet types in
// the order they are opened, and keep the change when the result is no
// worse.
#include "nest/SheetSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "nest/Stock.h"

namespace ZEL::nesting {
namespace {

// What the search walks by: the objective's first terms (pieces placed rank
// by rank, cost), then less area on the last sheet, which leads towards a
// sheet fewer; the best kept is still ranked by Result::betterThan.
bool guidesBetter(const Result& a, const Result& b) {
    if (a.placedByRank != b.placedByRank) return a.placedByRank > b.placedByRank;
    const double tolerance = 1e-9 * std::max(a.cost, b.cost);
    if (std::fabs(a.cost - b.cost) > tolerance) return a.cost < b.cost;
    return a.lastSheetArea < b.lastSheetArea * (1.0 - 1e-12);
}

// Moves the piece at `from` to `to`, the pieces between shifting by one.
void moveWithin(std::vector<std::uint32_t>& order, std::size_t from, std::size_t to) {
    const std::uint32_t p = order[from];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), p);
}

}  // namespace

void searchSheetOrders(const Model& model, const SearchConfig& config, std::uint64_t seed, const Budget& budget,
                       std::vector<std::uint32_t> order, Result& best,
                       const std::function<void(const Result&)>& onImproved) {
    Random random(seed);
    Stopper stop(budget, best.iterations);
    std::vector<std::uint32_t> types = model.binOrder;
    const std::size_t n = order.size();
    if (n < 2 && types.size() < 2) return;
    // Nothing to search when no piece fits any sheet.
    bool any = false;
    for (const std::vector<bool>& fits : model.fitsEmpty) any = any || std::find(fits.begin(), fits.end(), true) != fits.end();
    if (!any) return;
    auto rankOf = [&](std::uint32_t p) { return model.items[model.pieces[p]].rank; };
    Result current = best;
    while (!stop.stop()) {
        std::vector<std::uint32_t> next = order, nextTypes = types;
        const std::uint32_t kind = random.below(config.typeSwapOdds);
        if (types.size() > 1 && (n < 2 || kind == 0)) {
            std::swap(nextTypes[random.below(types.size())], nextTypes[random.below(types.size())]);
        } else if (kind == 1 && current.sheets > 1) {
            // A piece of the last sheet moved earlier in the order, among
            // the pieces of its rank: the move that empties sheets.
            std::vector<std::size_t> onLast;
            for (std::size_t i = 0; i < n; ++i)
                if (current.sheetOf[next[i]] == static_cast<std::int32_t>(current.sheets - 1)) onLast.push_back(i);
            if (!onLast.empty()) {
                const std::size_t from = onLast[random.below(onLast.size())];
                std::size_t first = from;
                while (first > 0 && rankOf(next[first - 1]) == rankOf(next[from])) --first;
                moveWithin(next, from, first + random.below(from - first + 1));
            }
        } else {
            // Pieces of different ranks keep their order: priorities hold.
            const std::uint32_t a = random.below(n), b = random.below(n);
            if (rankOf(next[a]) == rankOf(next[b])) std::swap(next[a], next[b]);
        }
        Result r = constructStock(model, next, nextTypes);
        r.iterations = ++best.iterations;
        r.constructiveLength = best.constructiveLength;
        if (!guidesBetter(current, r)) {
            order = std::move(next);
            types = std::move(nextTypes);
            current = r;
            if (r.betterThan(best, true)) {
                best = std::move(r);
                onImproved(best);
            }
        }
    }
}

}  // namespace ZEL::nesting
