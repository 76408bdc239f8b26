// The sheet form's improvement: a search over the placement order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "nest/Search.h"

namespace ZEL::nesting {

/// Swaps two pieces of one rank in the order (or, one move in
/// config.typeSwapOdds, two sheet types in the order they are opened,
/// starting from `types`) and keeps the change when the sheets it
/// gives are no worse, until the budget is spent; best improves in place
/// and each improvement is reported through onImproved.
void searchSheetOrders(const Model& model, const SearchConfig& config, std::uint64_t seed, const Budget& budget,
                       std::vector<std::uint32_t> order, std::vector<std::uint32_t> types, Result& best,
                       const std::function<void(const Result&)>& onImproved);

/// Sheet by sheet: the pieces left filled onto one new sheet (the first
/// type of model.binOrder with stock left that holds one of them), the
/// order of those pieces searched (swaps and moves to the front, kept when
/// the sheet holds no less area) for a share of the budget, the best fill
/// kept and its pieces taken out, until none is left or no sheet holds one.
/// Returns the pieces in the order the sheets took them (what
/// constructStock rebuilds the sheets from), the rest after them, and
/// writes the sheet types in the order used (then the others) into types.
/// For stock of one rank only: it fills each sheet with whatever packs
/// best, without regard to priority.
std::vector<std::uint32_t> fillSheetBySheet(const Model& model, const SearchConfig& config, std::uint64_t seed,
                                            const Budget& budget, std::vector<std::uint32_t> order,
                                            std::vector<std::uint32_t>& types, std::uint64_t& iterations);

}  // namespace ZEL::nesting
