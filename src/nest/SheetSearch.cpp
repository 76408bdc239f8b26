// Sheet form: swap two pieces of the order, keep the change when the result
// is no worse.
#include "nest/SheetSearch.h"

#include <utility>

#include "nest/Construct.h"

namespace ZEL::nesting {

void searchSheetOrders(const Model& model, std::uint64_t seed, const Budget& budget, std::vector<std::uint32_t> order,
                       Result& best, const std::function<void(const Result&)>& onImproved) {
    Random random(seed);
    Stopper stop(budget, best.iterations);
    const std::size_t n = order.size();
    if (n < 2) return;
    while (!stop.stop()) {
        std::vector<std::uint32_t> next = order;
        std::swap(next[random.below(n)], next[random.below(n)]);
        Result r = constructSheets(model, next);
        r.iterations = ++best.iterations;
        r.origin = best.origin;
        if (!best.betterThan(r, true)) {
            order = std::move(next);
            if (r.betterThan(best, true)) {
                best = std::move(r);
                onImproved(best);
            }
        }
    }
}

}  // namespace ZEL::nesting
