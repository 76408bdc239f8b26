// Constructions: every piece at its first exact fit in turn, in a few piece
// orders; compaction; the move of a layout onto a finer lattice.
#include "nest/Construct.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <stdexcept>

namespace ZEL::nesting {

namespace {

// Keeps orientation o's fit at (row, col) when it scores better than best.
void consider(Choice& best, const Layout& layout, const Orientation& orient, std::uint32_t o, std::uint32_t row,
              std::uint32_t col, Score score) {
    // The 1e-9 term only breaks ties between orientations that start at the same column: at column
    // 12, widths 30 and 50 score 12.00000003 and 12.00000005, so the narrower wins, while a
    // difference of one whole column still decides first.
    const double s = score == Score::RightEdge ? layout.model().rightEdge(orient, col)
                                               : static_cast<double>(col) + orient.width * 1e-9;
    // Equal scores go to the lower row, and on a full tie the earlier orientation stays, so the
    // choice does not depend on anything but the orientations' order.
    if (!best.found || s < best.score || (s == best.score && row < best.row)) best = Choice{true, o, row, col, s};
}

}  // namespace

// `from` must have one entry per orientation of this same item and must be used with one growing
// layout. Once a piece is taken out of the layout, the stored columns may lie beyond a spot that
// has become free, and the search would skip it.
Choice firstFitChoice(const Layout& layout, const ItemModel& item, Score score, std::vector<std::uint32_t>* from) {
    Choice best;
    for (std::uint32_t o = 0; o < item.orientations.size(); ++o) {
        const Orientation& orient = item.orientations[o];
        std::uint32_t row = 0, col = 0;
        const std::uint32_t start = from ? (*from)[o] : 0;
        if (!layout.firstFit(orient, start, layout.maxCol(orient), row, col)) {
            // One past the last column marks the orientation as used up, so later queries start
            // beyond its range.
            if (from) (*from)[o] = layout.maxCol(orient) + 1;
            continue;
        }
        // The column itself is stored, not the one after it: another orientation may win this
        // round, and then this spot is still open to the next copy of the item.
        if (from) (*from)[o] = col;
        consider(best, layout, orient, o, row, col, score);
    }
    return best;
}

// The range limits where a piece starts, not where it ends, and nothing is remembered between
// calls, so this one also suits layouts that lose pieces.
Choice firstFitChoiceIn(const Layout& layout, const ItemModel& item, Score score, std::uint32_t fromCol,
                        std::uint32_t toCol) {
    Choice best;
    for (std::uint32_t o = 0; o < item.orientations.size(); ++o) {
        std::uint32_t row = 0, col = 0;
        if (layout.firstFit(item.orientations[o], fromCol, toCol, row, col))
            consider(best, layout, item.orientations[o], o, row, col, score);
    }
    return best;
}

// Needs at least one piece, since the mean divides by their number. For example, 10 window pieces
// of mean area 50 on 100 rows of cell size 0.5 (a height of 50) give a width of 2 * 10 * 50 / 50 =
// 20, which is 40 columns.
std::uint32_t windowCols(const Model& model, const SearchConfig& config) {
    const double meanArea = model.pieceArea / static_cast<double>(model.pieces.size());
    const double width = 2.0 * config.windowPieces * meanArea / (model.rowsAcross * model.cellSize);
    const double cols = std::ceil(width / model.cellSize);
    // The comparison is made in double before the cast, because converting a value too large for
    // 32 bits would be undefined.
    return cols >= static_cast<double>(model.capacityCols) ? model.capacityCols : static_cast<std::uint32_t>(cols);
}

// The result points to the model instead of copying it, so the model must outlive it. Iterations
// and origin are left at their defaults for the caller to fill in.
Result snapshot(const Layout& layout) {
    Result r;
    r.model = &layout.model();
    r.spots = layout.spots();
    r.sheetOf.assign(r.spots.size(), 0);
    r.length = layout.length();
    r.cols = layout.usedCols();
    // Counts every spot without looking at its present flag, so the layout must hold all pieces.
    r.placed = static_cast<std::uint32_t>(r.spots.size());
    r.sheets = 1;
    return r;
}

bool constructStrip(const Model& model, const std::vector<std::uint32_t>& order, Score score, const Budget* budget,
                    Result& out) {
    Layout layout(model, model.capacityCols);
    // Per item and orientation, the column its first fit cannot come before.
    std::vector<std::vector<std::uint32_t>> from(model.items.size());
    for (std::size_t i = 0; i < model.items.size(); ++i) from[i].assign(model.items[i].orientations.size(), 0);
    for (std::uint32_t p : order) {
        if (budget && budget->expired()) return false;
        const std::uint32_t item = model.pieces[p];
        // Copies of an item share one set of columns, so each copy resumes where the search for
        // the previous one stopped.
        const Choice c = firstFitChoice(layout, model.items[item], score, &from[item]);
        // The capacity holds every piece side by side in its widest
        // orientation, so a first fit exists at or before the right edge.
        if (!c.found) throw std::logic_error("strip capacity too small");
        layout.add(p, c.orientation, c.row, c.col);
    }
    out = snapshot(layout);
    return true;
}

Result constructSheets(const Model& model, const std::vector<std::uint32_t>& order) {
    // A count of 0 sets no limit.
    const std::uint32_t cap = model.problem->sheet->count;
    std::vector<Layout> sheets;
    Result r;
    r.spots.assign(model.pieces.size(), Spot{});
    r.sheetOf.assign(model.pieces.size(), -1);
    for (std::uint32_t p : order) {
        const ItemModel& item = model.items[model.pieces[p]];
        bool placed = false;
        // The index may equal the number of sheets, which stands for a sheet still to be opened.
        // Earlier sheets are tried first for every piece, so a small piece can still fill a gap on
        // sheet 0 after others have been opened.
        for (std::size_t s = 0; s <= sheets.size() && !placed; ++s) {
            if (s == sheets.size()) {
                if (cap && sheets.size() >= cap) break;
                sheets.emplace_back(model, model.sheetCols);
            }
            const Choice c = firstFitChoice(sheets[s], item, Score::LeftColumn);
            if (!c.found) {
                // Dropping the sheet also ends the loop: with n sheets before, s was n, becomes n
                // + 1, and is past the size of n again. If the sheet stayed, the next round would
                // open yet another one.
                if (s + 1 == sheets.size() && sheets[s].usedCols() == 0) sheets.pop_back();  // fits no empty sheet
                continue;
            }
            sheets[s].add(p, c.orientation, c.row, c.col);
            r.spots[p] = sheets[s].spot(p);
            r.sheetOf[p] = static_cast<std::int32_t>(s);
            ++r.placed;
            placed = true;
        }
    }
    r.model = &model;
    r.sheets = static_cast<std::uint32_t>(sheets.size());
    r.lastSheetUse = sheets.empty() ? 0.0 : sheets.back().length();
    return r;
}

namespace {

// Sorts by falling key. The sort is stable, so pieces with equal keys, copies of one item among
// them, keep their index order and the result is repeatable.
std::vector<std::uint32_t> orderBy(const Model& model, const std::function<double(const ItemModel&)>& key) {
    std::vector<std::uint32_t> order(model.pieces.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return key(model.items[model.pieces[a]]) > key(model.items[model.pieces[b]]);
    });
    return order;
}

}  // namespace

std::vector<std::vector<std::uint32_t>> startOrders(const Model& model) {
    // Looks at the first orientation alone, so each item must have at least one.
    auto longest = [](const ItemModel& i) {
        const Orientation& o = i.orientations.front();
        return std::max(o.width, o.height);
    };
    // Takes the shorter side of each orientation's box and keeps the largest. A 30 by 40 rectangle
    // gives 30 upright, but about 49.5 when turned by 45 degrees, so 49.5 is its key if that turn
    // is among its orientations.
    auto tallest = [](const ItemModel& i) {
        double h = 0.0;
        for (const Orientation& o : i.orientations) h = std::max(h, std::min(o.height, o.width));
        return h;
    };
    return {orderBy(model, [](const ItemModel& i) { return i.area; }), orderBy(model, longest),
            orderBy(model, tallest)};
}

void compact(Layout& layout, const SearchConfig& config, std::uint32_t fromCol) {
    const Model& model = layout.model();
    const std::uint32_t window = windowCols(model, config);
    std::vector<std::size_t> order;
    for (int pass = 0; pass < config.compactPasses; ++pass) {
        // The order is rebuilt in each pass, since the moves of the pass before have changed the
        // right edges and perhaps which pieces start at fromCol or later.
        order.clear();
        for (std::size_t p = 0; p < model.pieces.size(); ++p)
            if (layout.spot(p).present && layout.spot(p).col >= fromCol) order.push_back(p);
        auto edge = [&](std::size_t p) { return model.rightEdge(layout.orientationOf(p), layout.spot(p).col); };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return edge(a) > edge(b); });
        bool gained = false;
        for (std::size_t p : order) {
            // A copy of the spot, taken before the removal, so that the piece can go back exactly
            // where it was.
            const Spot old = layout.spot(p);
            const double before = edge(p);
            layout.remove(p);
            // With the piece at column 300, a window of 120 and 20 columns of its own, starts from
            // 180 to 320 are tried. Starts right of the old one count because a narrower
            // orientation may still end further left. The test against the window keeps the
            // unsigned difference from wrapping below 0.
            const Choice c = firstFitChoiceIn(layout, model.items[model.pieces[p]], Score::RightEdge,
                                              old.col > window ? old.col - window : 0,
                                              old.col + layout.orientationOf(p).cols);
            // The gain must be strict: a move to an equal edge would count as progress and keep
            // the passes going for nothing.
            if (c.found && c.score < before) {
                layout.add(p, c.orientation, c.row, c.col);
                gained = true;
            } else {
                layout.add(p, old);
            }
        }
        if (!gained) break;
    }
}

// Both models must list the same pieces and orientations in the same order, since indices are
// carried over unchanged, and every piece must be placed in the coarse result. A spot at row 3,
// column 7 goes to row 6, column 14.
Result refined(const Result& coarse, const Model& fine, const SearchConfig& config) {
    Layout layout(fine, 2 * coarse.cols);
    for (std::size_t p = 0; p < coarse.spots.size(); ++p)
        layout.add(p, coarse.spots[p].orientation, 2 * coarse.spots[p].row, 2 * coarse.spots[p].col);
    // Checked before compacting, which moves one piece at a time and relies on the others being
    // free of overlap.
    if (layout.totalOverlap() != 0) throw std::logic_error("refined layout overlaps");
    compact(layout, config);
    Result r = snapshot(layout);
    // The snapshot knows only the layout, so the search's history is carried over by hand.
    r.iterations = coarse.iterations;
    r.origin = coarse.origin;
    return r;
}

}  // namespace ZEL::nesting
