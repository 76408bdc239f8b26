// Filling sheets of several types: one packed occupancy per zone class of the
// items on each open sheet, every piece stamped into all of them.
#include "nest/Stock.h"

#include <algorithm>
#include <stdexcept>

#include "nest/Construct.h"

namespace ZEL::nesting {
namespace {

// Shares storage with real column numbers in OpenSheet::from, so an entry has to be tested against
// it before it is used as a start column.
constexpr std::uint32_t kNoFit = ~0u;

// A sheet being filled. Its occupancies, piece list, spots, reach and free area describe the same
// set of pieces, so they must change together; after opening, only tryPlace changes them.
// pieces[k] lies at spots[k].
struct OpenSheet {
    std::uint32_t type = 0;
    std::vector<Occupancy> classes;  ///< per zone class: obstacles, its zones and the pieces
    std::vector<std::uint32_t> pieces;
    std::vector<Spot> spots;  ///< of pieces, in order
    double reach = 0.0;       ///< exact x reach of the pieces from the sheet's left edge
    double freeArea = 0.0;    ///< the sheet's area less the pieces'
    /// Per item and orientation, the column its first fit cannot come
    /// before (kNoFit: none left): the sheet only fills, so a first fit
    /// never moves left.
    std::vector<std::vector<std::uint32_t>> from;
};

// The blanks are copied, so stamping pieces leaves the model's own intact for the next sheet of
// this type. Each item's entry in `from` starts as an empty list, which leftmostFit sizes on the
// first try.
OpenSheet openSheet(const Model& model, std::uint32_t type) {
    OpenSheet s;
    s.type = type;
    s.classes = model.bins[type].blanks;
    s.freeArea = model.bins[type].area;
    s.from.resize(model.items.size());
    return s;
}

// The leftmost exact fit of the item on the sheet, lowest row first.
Choice leftmostFit(const Occupancy& occupancy, const ItemModel& item, std::vector<std::uint32_t>& from) {
    Choice best;
    if (from.empty()) from.assign(item.orientations.size(), 0);
    for (std::uint32_t o = 0; o < item.orientations.size(); ++o) {
        const Orientation& orient = item.orientations[o];
        if (from[o] == kNoFit) continue;
        std::uint32_t row = 0, col = 0;
        // The size tests must come first: the column subtraction is unsigned and would wrap to a
        // huge limit for an orientation wider than the sheet.
        if (orient.rows > occupancy.rows() || orient.cols > occupancy.cols() ||
            !occupancy.firstFitInColumns(*orient.mask, from[o], occupancy.cols() - orient.cols, row, col)) {
            // Final for this sheet: pieces are only ever added, so an orientation without room
            // never gets any back.
            from[o] = kNoFit;
            continue;
        }
        // Remembered even when another orientation wins below, so the next piece of this item
        // skips the columns already ruled out.
        from[o] = col;
        // The column decides and the width only breaks ties. At column 7, widths 300 and 200 score
        // 7.0000003 and 7.0000002, so the narrower one wins, while column 8 loses to both.
        const double s = static_cast<double>(col) + orient.width * 1e-9;
        // Equal scores go to the lower row; on a full tie the strict comparisons keep the earlier
        // orientation.
        if (!best.found || s < best.score || (s == best.score && row < best.row)) best = Choice{true, o, row, col, s};
    }
    return best;
}

// Places piece p on the sheet where it fits; false when it does not.
bool tryPlace(const Model& model, OpenSheet& sheet, std::uint32_t p) {
    const std::uint32_t index = model.pieces[p];
    const ItemModel& item = model.items[index];
    // A cheap rejection before the column scan: a piece larger than the area left cannot fit.
    if (item.area > sheet.freeArea) return false;
    const Choice c = leftmostFit(sheet.classes[item.zoneClass], item, sheet.from[index]);
    // Up to here only the search memory in `from` may have changed, so a failed try leaves the
    // sheet's contents as they were.
    if (!c.found) return false;
    sheet.freeArea -= item.area;
    const Orientation& o = item.orientations[c.orientation];
    // The fit was searched in the item's own zone class, but the piece takes up room for all of
    // them. Skipping a class would let a later item of that class overlap it.
    for (Occupancy& occupancy : sheet.classes) occupancy.stamp(*o.mask, c.row, c.col);
    sheet.pieces.push_back(p);
    sheet.spots.push_back(Spot{c.orientation, c.row, c.col, true});
    const BinModel& bin = model.bins[sheet.type];
    sheet.reach = std::max(sheet.reach, bin.originX - bin.left + c.col * model.cellSize + o.width);
    return true;
}

// A stock of 0 means no limit. With a stock of 2, a type can be opened while its used count is 0
// or 1.
bool stockLeft(const Model& model, const std::vector<std::uint32_t>& used, std::uint32_t type) {
    return model.bins[type].stock == 0 || used[type] < model.bins[type].stock;
}

// The last sheet's pieces on the cheapest (then smallest) other type that
// holds them all and costs or covers less.
void downsizeLast(const Model& model, std::vector<OpenSheet>& sheets, const std::vector<std::uint32_t>& used) {
    if (sheets.empty()) return;
    const BinModel& now = model.bins[sheets.back().type];
    std::vector<std::uint32_t> cheaper;
    for (std::uint32_t t = 0; t < model.bins.size(); ++t) {
        const BinModel& b = model.bins[t];
        if (t == now.type || !stockLeft(model, used, t)) continue;
        // If the present type costs 50 and has area 6, a type costing 40 with area 9 qualifies,
        // while one costing 50 does so only with an area below 6.
        if (b.cost < now.cost || (b.cost == now.cost && b.area < now.area)) cheaper.push_back(t);
    }
    // Being stable, the sort leaves types equal in cost and area in index order, so the choice is
    // repeatable.
    std::stable_sort(cheaper.begin(), cheaper.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (model.bins[a].cost != model.bins[b].cost) return model.bins[a].cost < model.bins[b].cost;
        return model.bins[a].area < model.bins[b].area;
    });
    for (std::uint32_t t : cheaper) {
        OpenSheet trial = openSheet(model, t);
        bool all = true;
        // The pieces are placed afresh in their old order, so their spots may differ from those on
        // the present sheet. After the first failure the short circuit skips the rest.
        for (std::uint32_t p : sheets.back().pieces) all = all && tryPlace(model, trial, p);
        if (all) {
            sheets.back() = std::move(trial);
            return;
        }
    }
}

}  // namespace

Result constructStock(const Model& model, const std::vector<std::uint32_t>& order,
                      const std::vector<std::uint32_t>& typeOrder) {
    std::vector<OpenSheet> sheets;
    std::vector<std::uint32_t> used(model.bins.size(), 0);
    for (std::uint32_t p : order) {
        const std::uint32_t item = model.pieces[p];
        bool placed = false;
        for (OpenSheet& sheet : sheets)
            if ((placed = tryPlace(model, sheet, p))) break;
        // A filler only uses room on sheets already open and never opens one itself.
        if (placed || model.items[item].filler) continue;
        for (std::uint32_t t : typeOrder) {
            // Checking the fit on an empty sheet first avoids spending stock on a sheet the piece
            // cannot use; the throw below catches a disagreement between that table and the actual
            // placement.
            if (!model.fitsEmpty[item][t] || !stockLeft(model, used, t)) continue;
            sheets.push_back(openSheet(model, t));
            ++used[t];
            if (!tryPlace(model, sheets.back(), p)) throw std::logic_error("a piece does not fit the empty sheet it fits");
            break;
        }
    }
    // Runs once no more sheets will be opened, because `used` is not adjusted for the swap, and
    // before the result is gathered, because the last sheet's type and spots may change.
    downsizeLast(model, sheets, used);

    Result r;
    r.model = &model;
    // Indexed by piece number, not by order of placement; pieces never reached below keep sheet
    // -1.
    r.spots.assign(model.pieces.size(), Spot{});
    r.sheetOf.assign(model.pieces.size(), -1);
    r.placedByRank.assign(model.ranks, 0);
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const BinModel& bin = model.bins[sheets[s].type];
        r.sheetType.push_back(sheets[s].type);
        r.cost += bin.cost;
        r.usedArea += bin.area;
        for (std::size_t k = 0; k < sheets[s].pieces.size(); ++k) {
            const std::uint32_t p = sheets[s].pieces[k];
            r.spots[p] = sheets[s].spots[k];
            r.sheetOf[p] = static_cast<std::int32_t>(s);
            const ItemModel& item = model.items[model.pieces[p]];
            ++r.placedByRank[item.rank];
            r.placedArea += item.area;
            if (s + 1 == sheets.size()) r.lastSheetArea += item.area;
            ++r.placed;
        }
    }
    r.sheets = static_cast<std::uint32_t>(sheets.size());
    r.lastSheetUse = sheets.empty() ? 0.0 : sheets.back().reach;
    return r;
}

// A piece that does not fit is passed over and later ones are still tried, so a small piece can
// follow a large one that failed.
Fill fillSheet(const Model& model, std::uint32_t type, const std::vector<std::uint32_t>& order) {
    OpenSheet sheet = openSheet(model, type);
    Fill fill;
    for (std::uint32_t p : order)
        if (tryPlace(model, sheet, p)) {
            fill.placed.push_back(p);
            fill.area += model.items[model.pieces[p]].area;
        }
    return fill;
}

namespace {

// The order of the tests matters: a filler that fits no type gets the first reason, not the filler
// one. The last reason is reached by elimination, without looking at the stock.
const char* unplacedReason(const Model& model, std::uint32_t item) {
    const std::vector<bool>& fits = model.fitsEmpty[item];
    if (std::find(fits.begin(), fits.end(), true) == fits.end()) return "fits no sheet of the stock";
    if (model.items[item].filler) return "filler: no room left on the sheets used";
    return "the stock ran out";
}

}  // namespace

void describeStock(const Result& r, NestSolution& out) {
    const Model& model = *r.model;
    std::vector<std::uint32_t> copies(model.bins.size(), 0);
    std::vector<double> placedArea(r.sheets, 0.0);
    for (std::uint32_t s = 0; s < r.sheets; ++s) {
        NestSheetUse use;
        use.type = r.sheetType[s];
        use.bin = model.problem->sheets[use.type].id;
        // Copies count from 0 within each type: sheets of types 0, 1, 0 get copies 0, 0, 1.
        use.copy = copies[use.type]++;
        out.sheets.push_back(use);
    }
    std::vector<std::uint32_t> missing(model.items.size(), 0);
    for (std::size_t p = 0; p < r.spots.size(); ++p) {
        const std::uint32_t item = model.pieces[p];
        if (r.sheetOf[p] < 0) {
            ++missing[item];
            continue;
        }
        const std::uint32_t s = static_cast<std::uint32_t>(r.sheetOf[p]);
        const BinModel& bin = model.bins[r.sheetType[s]];
        const Orientation& o = model.items[item].orientations[r.spots[p].orientation];
        NestPlacement placed = model.placement(item, o, r.spots[p].row, r.spots[p].col, s, &bin);
        placed.copy = out.sheets[s].copy;
        out.placements.push_back(placed);
        placedArea[s] += model.items[item].area;
        NestSheetUse& use = out.sheets[s];
        // The same reach formula as in tryPlace, worked out again from the stored spots.
        use.usedLength = std::max(use.usedLength, bin.originX - bin.left + r.spots[p].col * model.cellSize + o.width);
    }
    for (std::uint32_t s = 0; s < r.sheets; ++s) {
        const BinModel& bin = model.bins[r.sheetType[s]];
        out.sheets[s].utilisation = placedArea[s] / bin.area;
        // Clamped so that a used length above the sheet's width gives 0 rather than a negative
        // length.
        out.sheets[s].freeLength = std::max(0.0, bin.width - out.sheets[s].usedLength);
    }
    // Pieces of the same item are reported as one entry with their count.
    for (std::uint32_t i = 0; i < model.items.size(); ++i)
        if (missing[i]) out.unplaced.push_back(NestUnplaced{model.items[i].id, missing[i], unplacedReason(model, i)});
    out.sheetsUsed = r.sheets;
    out.cost = r.cost;
    // With no sheet opened the used area is 0, and the test avoids dividing by it.
    out.density = r.usedArea > 0.0 ? r.placedArea / r.usedArea : 0.0;
    out.length = out.sheets.empty() ? 0.0 : out.sheets.back().usedLength;
}

}  // namespace ZEL::nesting
