// Stock form: swap two pieces of one rank in the order, or two sheet types in
// the order they are opened, and keep the change when the result is no
// worse.
#include "nest/SheetSearch.h"

#include <algorithm>
#include <utility>

#include "nest/Stock.h"

namespace ZEL::nesting {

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
    while (!stop.stop()) {
        std::vector<std::uint32_t> next = order, nextTypes = types;
        if (types.size() > 1 && (n < 2 || random.below(config.typeSwapOdds) == 0)) {
            std::swap(nextTypes[random.below(types.size())], nextTypes[random.below(types.size())]);
        } else {
            // Pieces of different ranks keep their order: priorities hold.
            const std::uint32_t a = random.below(n), b = random.below(n);
            if (rankOf(next[a]) == rankOf(next[b])) std::swap(next[a], next[b]);
        }
        Result r = constructStock(model, next, nextTypes);
        r.iterations = ++best.iterations;
        r.constructiveLength = best.constructiveLength;
        if (!best.betterThan(r, true)) {
            order = std::move(next);
            types = std::move(nextTypes);
            if (r.betterThan(best, true)) {
                best = std::move(r);
                onImproved(best);
            }
        }
    }
}

}  // namespace ZEL::nesting
