// Bottom-left constructions with exact fit queries, compaction of a found
// layout, and the move of a layout onto a finer lattice.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "nest/Layout.h"
#include "nest/Search.h"

namespace ZEL::nesting {

/// How a construction scores the place each orientation's first fit gives:
/// by the outline's exact right edge (the strip grows least), or by the
/// column it starts at (the most bottom-left).
enum class Score { RightEdge, LeftColumn };

struct Choice {
    bool found = false;
    std::uint32_t orientation = 0, row = 0, col = 0;
    double score = std::numeric_limits<double>::infinity();
};

/// The best of the item's orientations at their first exact fits within the
/// layout's strip. `from`, when given, holds per orientation a column before
/// which it cannot fit (a construction only adds pieces, so a first fit
/// never moves left) and is advanced to what the queries find.
Choice firstFitChoice(const Layout& layout, const ItemModel& item, Score score,
                      std::vector<std::uint32_t>* from = nullptr);

/// The same among first fits whose column lies in [fromCol, toCol].
Choice firstFitChoiceIn(const Layout& layout, const ItemModel& item, Score score, std::uint32_t fromCol,
                        std::uint32_t toCol);

/// Strip columns of the window a move searches (SearchConfig::windowPieces
/// pieces' worth at half density); at least the strip's columns when the
/// whole strip is to be searched.
std::uint32_t windowCols(const Model& model, const SearchConfig& config);

/// The layout as a result (strip form: length and columns in use).
Result snapshot(const Layout& layout);

/// The orders the constructions start from: largest area, longest side and
/// widest first.
std::vector<std::vector<std::uint32_t>> startOrders(const Model& model);

/// Every piece in `order` at its first fit in a strip of the model's
/// capacity. With a budget, gives up (false, out untouched) once it
/// expires; without one it always completes.
bool constructStrip(const Model& model, const std::vector<std::uint32_t>& order, Score score, const Budget* budget,
                    Result& out);
/// Sheet form: each piece on the first sheet where it fits (new sheets up to
/// the count); pieces that fit no sheet stay unplaced.
Result constructSheets(const Model& model, const std::vector<std::uint32_t>& order);

/// Takes the pieces out one at a time, furthest right first, and puts each
/// back at its first exact fit when that ends further left: holes the
/// search left open are filled and the strip's end gets free columns. At
/// most config.compactPasses passes, while they gain. Only pieces starting
/// at column fromCol or later move, each searched within windowCols(...)
/// columns to its left.
void compact(Layout& layout, const SearchConfig& config, std::uint32_t fromCol = 0);

/// The same layout on a lattice of half the cell size: every spot at twice
/// its row and column (the finer rasters lie within the coarser ones),
/// then compacted.
Result refined(const Result& coarse, const Model& fine, const SearchConfig& config);

}  // namespace ZEL::nesting
