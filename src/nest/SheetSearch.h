// The sheet form's improvement: a search over the placement order.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "nest/Search.h"

namespace ZEL::nesting {

/// Swaps two pieces of the order and keeps the change when the sheets it
/// gives are no worse, until the budget is spent; best improves in place
/// and each improvement is reported through onImproved.
void searchSheetOrders(const Model& model, std::uint64_t seed, const Budget& budget, std::vector<std::uint32_t> order,
                       Result& best, const std::function<void(const Result&)>& onImproved);

}  // namespace ZEL::nesting
