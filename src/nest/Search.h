// One seeded search: constructive placements, then strip squeezing with
// overlap minimisation (strip form) or order search (sheet form).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "nest/Layout.h"
#include "nest/Model.h"

namespace ZEL::nesting {

/// A feasible result in lattice terms: every piece's spot, and which sheet
/// it is on (sheet form; -1 not placed).
struct Result {
    const Model* model = nullptr;  ///< the lattice the spots are on
    std::vector<Spot> spots;
    std::vector<std::int32_t> sheetOf;
    double length = 0.0;        ///< strip form: exact length
    std::uint32_t cols = 0;     ///< strip form: columns in use
    std::uint32_t placed = 0;
    std::uint32_t sheets = 0;
    double lastSheetUse = 0.0;  ///< sheet form: columns in use on the last sheet
    std::uint64_t iterations = 0;
    double constructiveLength = 0.0;

    /// Strictly better: shorter strip; in the sheet form more pieces placed,
    /// then fewer sheets, then less of the last sheet used.
    bool betterThan(const Result& other, bool sheetForm) const;
};

struct Budget {
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point deadline;
    bool timed = false;
    std::uint64_t maxIterations = 0;  ///< 0: unbounded
    bool improve = true;
};

/// Runs one search with its own random sequence over the lattices of
/// `levels`, coarse to fine (each halving the cells of the one before): the
/// construction and a share of the budget on the first, the rest on the
/// next ones, each starting from the layout the one before reached.
/// onImproved is called with each new best (from the searching thread).
Result runSearch(const std::vector<const Model*>& levels, std::uint64_t seed, const Budget& budget,
                 const std::function<void(const Result&)>& onImproved);

}  // namespace ZEL::nesting
