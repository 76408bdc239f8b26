// Stock form: swap two pieces of one rank in the order, or two sheet types in
// the order they are opened, and keep the change when the result is no
// worse.
#include "nest/SheetSearch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "nest/Stock.h"

namespace ZEL::nesting {
namespace {

// Moves the piece at `from` to `to`, the pieces between shifting by one.
void moveWithin(std::vector<std::uint32_t>& order, std::size_t from, std::size_t to) {
    const std::uint32_t p = order[from];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(from));
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(to), p);
}

// What the search walks by: the objective's first terms (pieces placed rank
// by rank, cost), then less area on the last sheet, which leads towards a
// sheet fewer; the best kept is still ranked by Result::betterThan.
bool guidesBetter(const Result& a, const Result& b) {
    if (a.placedByRank != b.placedByRank) return a.placedByRank > b.placedByRank;
    const double tolerance = 1e-9 * std::max(a.cost, b.cost);
    if (std::fabs(a.cost - b.cost) > tolerance) return a.cost < b.cost;
    return a.lastSheetArea < b.lastSheetArea * (1.0 - 1e-12);
}


bool stockLeft(const Model& model, const std::vector<std::uint32_t>& used, std::uint32_t type) {
    return model.bins[type].stock == 0 || used[type] < model.bins[type].stock;
}

// The first type of model.binOrder with stock left that holds one of the
// pieces empty; false when there is none.
bool nextType(const Model& model, const std::vector<std::uint32_t>& used, const std::vector<std::uint32_t>& pieces,
              std::uint32_t& type) {
    for (std::uint32_t t : model.binOrder) {
        if (!stockLeft(model, used, t)) continue;
        for (std::uint32_t p : pieces)
            if (model.fitsEmpty[model.pieces[p]][t]) {
                type = t;
                return true;
            }
    }
    return false;
}

// The budget of one sheet's fill: an even share of what is left of the
// phase over the sheets the pieces left still need by area.
Budget sheetBudget(const Budget& phase, double share, std::uint64_t spent) {
    Budget b = phase;
    const auto now = std::chrono::steady_clock::now();
    if (phase.timed && phase.deadline > now)
        b.deadline = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>((phase.deadline - now) * share);
    if (phase.maxIterations)
        b.maxIterations = spent + std::max<std::uint64_t>(
                                      1, static_cast<std::uint64_t>(static_cast<double>(phase.maxIterations - std::min(phase.maxIterations, spent)) * share));
    return b;
}

}  // namespace

std::vector<std::uint32_t> fillSheetBySheet(const Model& model, const SearchConfig& config, std::uint64_t seed,
                                            const Budget& budget, std::vector<std::uint32_t> left,
                                            std::vector<std::uint32_t>& types, std::uint64_t& iterations) {
    Random random(seed ^ config.fillSeedMix);
    std::vector<std::uint32_t> order, used(model.bins.size(), 0);
    types.clear();
    std::uint32_t type = 0;
    while (!left.empty() && nextType(model, used, left, type)) {
        double leftArea = 0.0;
        for (std::uint32_t p : left) leftArea += model.items[model.pieces[p]].area;
        const double sheetsNeeded = std::max(1.0, std::ceil(leftArea / model.bins[type].area));
        const Budget mine = sheetBudget(budget, 1.0 / sheetsNeeded, iterations);
        Stopper stop(mine, iterations);
        std::vector<std::uint32_t> current = left;
        Fill best = fillSheet(model, type, current);
        const std::size_t n = current.size();
        while (n > 1 && !stop.stop()) {
            std::vector<std::uint32_t> next = current;
            const std::uint32_t a = random.below(n), b = random.below(n);
            if (random.below(2) == 0) std::swap(next[a], next[b]);
            else moveWithin(next, a, std::min(a, b));
            ++iterations;
            Fill f = fillSheet(model, type, next);
            if (f.area >= best.area) {
                current = std::move(next);
                best = std::move(f);
            }
        }
        if (best.placed.empty()) break;
        ++used[type];
        types.push_back(type);
        order.insert(order.end(), best.placed.begin(), best.placed.end());
        std::vector<bool> taken(model.pieces.size(), false);
        for (std::uint32_t p : best.placed) taken[p] = true;
        std::vector<std::uint32_t> rest;
        for (std::uint32_t p : current)
            if (!taken[p]) rest.push_back(p);
        left = std::move(rest);
    }
    order.insert(order.end(), left.begin(), left.end());
    for (std::uint32_t t : model.binOrder)
        if (std::find(types.begin(), types.end(), t) == types.end()) types.push_back(t);
    return order;
}

void searchSheetOrders(const Model& model, const SearchConfig& config, std::uint64_t seed, const Budget& budget,
                       std::vector<std::uint32_t> order, std::vector<std::uint32_t> types, Result& best,
                       const std::function<void(const Result&)>& onImproved) {
    Random random(seed);
    Stopper stop(budget, best.iterations);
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
        r.origin = best.origin;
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
