// The stock form's construction: pieces onto sheets of several types (with
// outlines, holes, defects and quality zones), opened in a given order of
// types, each piece at its leftmost exact fit.
#pragma once

#include <cstdint>
#include <vector>

#include "nest/Search.h"

namespace ZEL::nesting {

/// Each piece of `order` on the first open sheet where it fits; when none
/// holds it (and it is no filler), a new sheet of the first type of
/// `typeOrder` with stock left that holds it empty. At the end the last
/// sheet's pieces move to the cheapest (then smallest) other type with stock
/// left that holds them all, if that costs less or covers less. Pieces that
/// fit nowhere stay unplaced (sheetOf -1).
Result constructStock(const Model& model, const std::vector<std::uint32_t>& order,
                      const std::vector<std::uint32_t>& typeOrder);

/// One empty sheet of the type filled with the pieces of `order` in turn,
/// each where it first fits (fillers too); the pieces placed, in order, and
/// their area.
struct Fill {
    std::vector<std::uint32_t> placed;
    double area = 0.0;
};
Fill fillSheet(const Model& model, std::uint32_t type, const std::vector<std::uint32_t>& order);

/// The stock form's result in model units: placements (sheet, bin, copy),
/// per used sheet its use and free length, the unplaced pieces with their
/// reasons, the cost, the utilisation (as density) and the last sheet's
/// used length (as length).
void describeStock(const Result& r, NestSolution& out);

}  // namespace ZEL::nesting
