// Building the shared model: lattice choice, rotated and rasterised
// orientations, the spacing margin and the sheet template.
#include "nest/Model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nest/Rotations.h"

namespace ZEL::nesting {
namespace {

const std::bitset<64> kAnyBit{~0ULL};

// A cell size whose quotient H / v stays below the row count, so an outline
// exactly as tall as the strip still rasterises into that many rows.
double latticeValue(double across, std::uint32_t rows) {
    double v = across / rows;
    while (across / v > static_cast<double>(rows)) v = std::nextafter(v, std::numeric_limits<double>::infinity());
    return v;
}

Polygon rectanglePolygon(double x0, double y0, double x1, double y1) {
    return Polygon{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {}};
}

Orientation orient(const Resolution& res, const Polygon& shape, double degrees, bool mirror, double halfGap) {
    Orientation o;
    o.degrees = degrees;
    o.mirror = mirror;
    const Polygon turned = rotated(shape, degrees);
    const Area box = bounds(turned);
    o.shiftX = box[0].first;
    o.shiftY = box[0].second;
    o.width = box[1].first - box[0].first;
    o.height = box[1].second - box[0].second;
    const CellmapPtr raster = rasterisePolygon(res, translated(turned, -o.shiftX, -o.shiftY), 1);
    if (!raster || raster->rows() == 0) throw NestInputError("an outline gives no cells at this cell size");
    // The box corner sits on a lattice line, so the raster starts at cell
    // (0, 0); anything else would shift every placement.
    if (raster->minXLoc() != 0 || raster->minYLoc() != 0)
        throw std::logic_error("outline raster does not start at its box corner");
    // Every piece grows by half the gap: two grown masks that do not
    // overlap keep the outlines the whole gap apart (the grown cells are
    // those whose squares come closer than half the gap to the outline's).
    const PartMask exact(*raster, kAnyBit);
    o.mask = std::make_shared<PartMask>(halfGap > 0.0 ? dilated(exact, halfGap, res) : exact);
    o.rows = o.mask->rows();
    o.cols = o.mask->cols();
    for (std::uint32_t r = 0; r < o.rows; ++r)
        for (std::uint32_t c = 0; c < o.cols; ++c) {
            if (!o.mask->test(r, c)) continue;
            if (!o.runs.empty() && o.runs.back().row == r && o.runs.back().col + o.runs.back().length == c)
                ++o.runs.back().length;
            else
                o.runs.push_back(CellRun{r, c, 1});
            ++o.cellCount;
        }
    return o;
}

// The least height each item can take, greatest over the items: what the
// strip must hold.
double tallestPiece(const NestProblem& problem) {
    double tallest = 0.0;
    for (const NestItem& item : problem.items) {
        double least = std::numeric_limits<double>::infinity();
        for (double degrees : rotationsOf(item)) {
            const Area box = bounds(rotated(item.shape, degrees));
            least = std::min(least, box[1].second - box[0].second);
        }
        tallest = std::max(tallest, least);
    }
    return tallest;
}

double minimumSide(const NestItem& item) {
    const Area box = bounds(item.shape);
    return std::min(box[1].first - box[0].first, box[1].second - box[0].second);
}

// The height the lattice's rows span: the strip less its margins, or the
// tallest sheet's box.
double acrossOf(const NestProblem& problem) {
    if (problem.sheets.empty()) return problem.stripHeight - 2.0 * problem.margin;
    double tallest = 0.0;
    for (const NestSheet& sheet : problem.sheets) {
        const Area box = sheet.outline.outer.empty() ? Area{Point2{0.0, 0.0}, Point2{0.0, sheet.height - 2.0 * problem.margin}}
                                                     : bounds(sheet.outline);
        tallest = std::max(tallest, box[1].second - box[0].second);
    }
    return tallest;
}

// Whole cells of size v in length (at least 0), never reaching past it.
std::uint32_t wholeCells(double length, double v) {
    if (!(length > 0.0)) return 0;
    std::uint32_t n = static_cast<std::uint32_t>(std::floor(length / v));
    while (n > 0 && n * v > length) --n;
    return n;
}

// Sets the frame's cells the polygon meets (conservatively), grown by
// `grow` when positive; frame cell (r, c) is lattice cell (c - pad, r - pad).
void stampPolygon(Cellmap& frame, const Polygon& shape, const Resolution& res, double grow, std::uint32_t pad) {
    const CellmapPtr raster = rasterisePolygon(res, shape, 1);
    if (!raster || raster->rows() == 0) return;
    const PartMask exact(*raster, kAnyBit);
    const PartMask mask = grow > 0.0 ? dilated(exact, grow, res) : exact;
    for (std::uint32_t r = 0; r < mask.rows(); ++r)
        for (std::uint32_t c = 0; c < mask.cols(); ++c) {
            if (!mask.test(r, c)) continue;
            const std::int64_t y = std::int64_t{mask.minYLoc()} + r + pad, x = std::int64_t{mask.minXLoc()} + c + pad;
            if (y < 0 || x < 0 || y >= frame.rows() || x >= frame.cols()) continue;
            frame.getCell(static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x)) = Cell(1);
        }
}

constexpr std::uint64_t kAvoidsEveryZone = std::uint64_t{1} << 32;

std::uint64_t qualityThreshold(const NestItem& item) {
    return item.minQuality ? std::uint64_t{*item.minQuality} : kAvoidsEveryZone;
}

}  // namespace

double defaultCellSize(const NestProblem& problem, const SearchConfig& config) {
    // About config.cellsAcrossPiece cells across the median piece's narrow
    // side, within the configured rows across.
    std::vector<double> sides;
    for (const NestItem& item : problem.items) sides.push_back(minimumSide(item));
    std::nth_element(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2), sides.end());
    const double across = acrossOf(problem);
    const double perPiece = problem.sheets.empty() ? config.cellsAcrossPiece : config.stockCellsAcrossPiece;
    const double target = std::clamp(sides[sides.size() / 2] / perPiece,
                                     across / static_cast<double>(config.maxRowsAcross),
                                     across / static_cast<double>(config.minRowsAcross));
    // A round cell size (1, 2, 2.5 or 5 times a power of ten, or a power of
    // two) at most the target: outlines drawn on round coordinates then
    // rasterise without the cells they would only graze.
    double best = 0.0;
    const double decade = std::pow(10.0, std::floor(std::log10(target)));
    for (double m : {1.0, 2.0, 2.5, 5.0})
        for (double scale : {decade / 10.0, decade})
            if (m * scale <= target) best = std::max(best, m * scale);
    best = std::max(best, std::exp2(std::floor(std::log2(target))));
    return best;
}

Model::Model(const NestProblem& p, const SearchConfig& config, std::uint32_t rows, unsigned halvings)
    : problem(&p), sheetForm(!p.sheets.empty()) {
    const double across = acrossOf(p);
    const double split = std::ldexp(1.0, -static_cast<int>(halvings));
    if (rows) {
        cellSize = latticeValue(across, rows) * split;
        rowsAcross = rows << halvings;
    } else {
        // The strip holds the whole rows of the round cell size; what is
        // left at the top (less than a cell) stays unused.
        const double round = defaultCellSize(p, config);
        std::uint32_t roundRows = static_cast<std::uint32_t>(std::floor(across / round));
        while (roundRows * round > across) --roundRows;
        // A piece (nearly) as tall as the strip would not fit the whole
        // rows; then the cells are stretched to fill the strip exactly.
        if (tallestPiece(p) > roundRows * round * (1.0 - 1e-12)) {
            roundRows = static_cast<std::uint32_t>(std::ceil(across / round));
            cellSize = latticeValue(across, roundRows) * split;
        } else {
            cellSize = round * split;
        }
        rowsAcross = roundRows << halvings;
    }
    const Resolution res(cellSize, MapStrategy::Floor, BBoxStrategy::Default);
    const double halfGap = p.spacing / 2.0;
    margin = halfGap > 0.0 ? dilationMargin(halfGap, res) : 0;
    if (!sheetForm) originX = originY = p.margin;
    buildItems(res, halfGap);
    if (sheetForm) buildStock(res, halfGap);
}

void Model::buildItems(const Resolution& res, double halfGap) {
    const NestProblem& p = *problem;
    std::uint64_t capacity = 0;
    double rasterCells = 0.0;
    std::vector<std::uint64_t> thresholds;
    for (const NestItem& item : p.items) thresholds.push_back(qualityThreshold(item));
    std::sort(thresholds.begin(), thresholds.end());
    thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
    zoneThresholds = thresholds;
    // Ranks: higher priority first, fillers after every other piece.
    std::vector<std::pair<bool, std::int64_t>> rankKeys;
    for (const NestItem& item : p.items) rankKeys.emplace_back(item.filler, -std::int64_t{item.priority});
    std::sort(rankKeys.begin(), rankKeys.end());
    rankKeys.erase(std::unique(rankKeys.begin(), rankKeys.end()), rankKeys.end());
    ranks = static_cast<std::uint32_t>(rankKeys.size());
    for (std::size_t i = 0; i < p.items.size(); ++i) {
        const NestItem& item = p.items[i];
        ItemModel m;
        m.id = item.id;
        m.area = area(item.shape);
        m.filler = item.filler;
        m.zoneClass = static_cast<std::uint32_t>(
            std::lower_bound(thresholds.begin(), thresholds.end(), qualityThreshold(item)) - thresholds.begin());
        m.rank = static_cast<std::uint32_t>(
            std::lower_bound(rankKeys.begin(), rankKeys.end(), std::make_pair(item.filler, -std::int64_t{item.priority})) -
            rankKeys.begin());
        // Without part-in-part a piece's holes are its own cells.
        const Polygon shape = p.partInPart ? item.shape : Polygon{item.shape.outer, {}};
        const Polygon flipped = mirroredX(shape);
        std::uint32_t widest = 0;
        for (double degrees : rotationsOf(item))
            for (bool mirror : {false, true}) {
                if (mirror && !item.allowMirror) continue;
                Orientation o = orient(res, mirror ? flipped : shape, degrees, mirror, halfGap);
                const std::uint32_t rawRows = o.rows - 2 * margin, rawCols = o.cols - 2 * margin;
                if (!fitsSomewhere(rawRows, rawCols)) continue;
                widest = std::max(widest, rawCols);
                m.orientations.push_back(std::move(o));
            }
        if (m.orientations.empty() && !sheetForm)
            throw NestInputError("item id " + std::to_string(item.id) + ": fits across in no orientation at " +
                                 std::to_string(rowsAcross) + " cells");
        // The widest orientation, not the narrowest: a construction may turn
        // a piece wide where that starts further left, and the strip must
        // still hold every later piece.
        capacity += static_cast<std::uint64_t>(widest + 2 * margin) * item.demand;
        for (std::uint32_t d = 0; d < item.demand; ++d) pieces.push_back(static_cast<std::uint32_t>(i));
        pieceArea += m.area * item.demand;
        if (!m.orientations.empty()) rasterCells += static_cast<double>(m.orientations.front().cellCount) * item.demand;
        items.push_back(std::move(m));
    }
    if (!sheetForm && capacity > std::numeric_limits<std::int32_t>::max() / 2)
        throw NestInputError("the strip would need more than 2^30 cells at this cell size");
    capacityCols = sheetForm ? 0 : static_cast<std::uint32_t>(capacity);
    rasterShare = rasterCells > 0.0 ? pieceArea / (rasterCells * cellSize * cellSize) : 1.0;
}

bool Model::fitsSomewhere(std::uint32_t rawRows, std::uint32_t rawCols) const {
    if (!sheetForm) return rawRows <= rowsAcross;
    for (const NestSheet& sheet : problem->sheets) {
        const BinModel box = binBox(sheet);
        if (rawRows <= box.rows && rawCols <= box.cols) return true;
    }
    return false;
}

BinModel Model::binBox(const NestSheet& sheet) const {
    BinModel b;
    const double m = problem->margin;
    if (sheet.outline.outer.empty()) {
        // The margin from a rectangle's edges: a box that much smaller.
        b.originX = b.originY = m;
        b.rows = wholeCells(sheet.height - 2.0 * m, cellSize);
        b.cols = wholeCells(sheet.width - 2.0 * m, cellSize);
        b.left = 0.0;
        b.width = sheet.width;
        b.area = sheet.width * sheet.height;
    } else {
        const Area box = bounds(sheet.outline);
        b.originX = box[0].first;
        b.originY = box[0].second;
        b.rows = static_cast<std::uint32_t>(std::ceil((box[1].second - box[0].second) / cellSize));
        b.cols = static_cast<std::uint32_t>(std::ceil((box[1].first - box[0].first) / cellSize));
        b.left = box[0].first;
        b.width = box[1].first - box[0].first;
        b.area = area(sheet.outline);
    }
    return b;
}

void Model::buildStock(const Resolution& res, double halfGap) {
    const NestProblem& p = *problem;
    // Obstacles grow by what the margin asks beyond the half spacing every
    // piece's cells already grew by: two grown sets that do not meet keep
    // their shapes the sum of the growths apart.
    const double grow = p.margin > halfGap ? p.margin - halfGap : 0.0;
    for (std::size_t t = 0; t < p.sheets.size(); ++t) {
        const NestSheet& sheet = p.sheets[t];
        BinModel b = binBox(sheet);
        b.type = static_cast<std::uint32_t>(t);
        b.cost = sheet.cost.value_or(b.area);
        b.stock = sheet.count;
        auto local = [&](const Polygon& shape) { return translated(shape, -b.originX, -b.originY); };
        Cellmap base(res, b.rows + 2 * margin, b.cols + 2 * margin, 0);
        if (!sheet.outline.outer.empty()) {
            // Everything outside the outline, the frame's margin included,
            // and the outline's holes.
            const double reach = (margin + 2) * cellSize;
            Polygon outside = rectanglePolygon(-reach, -reach, b.cols * cellSize + reach, b.rows * cellSize + reach);
            outside.holes.push_back(local(Polygon{sheet.outline.outer, {}}).outer);
            stampPolygon(base, outside, res, grow, margin);
            for (const auto& hole : sheet.outline.holes) stampPolygon(base, local(Polygon{hole, {}}), res, grow, margin);
        }
        for (const Polygon& defect : sheet.defects) stampPolygon(base, local(defect), res, grow, margin);
        for (std::uint64_t threshold : zoneThresholds) {
            Cellmap frame(base);
            for (const NestZone& zone : sheet.zones)
                if (zone.quality < threshold) stampPolygon(frame, local(zone.shape), res, 0.0, margin);
            b.blanks.emplace_back(frame, kAnyBit);
        }
        bins.push_back(std::move(b));
    }
    binOrder.resize(bins.size());
    for (std::uint32_t t = 0; t < bins.size(); ++t) binOrder[t] = t;
    std::stable_sort(binOrder.begin(), binOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
        const double ca = bins[a].cost / bins[a].area, cb = bins[b].cost / bins[b].area;
        if (ca != cb) return ca < cb;
        return bins[a].area > bins[b].area;
    });
    fitsEmpty.assign(items.size(), std::vector<bool>(bins.size(), false));
    for (std::size_t t = 0; t < bins.size(); ++t)
        for (std::uint32_t c = 0; c < zoneThresholds.size(); ++c) {
            const Occupancy& empty = bins[t].blanks[c];
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (items[i].zoneClass != c) continue;
                for (const Orientation& o : items[i].orientations) {
                    std::uint32_t row = 0, col = 0;
                    if (o.rows <= empty.rows() && o.cols <= empty.cols() &&
                        empty.firstFitInColumns(*o.mask, 0, empty.cols() - o.cols, row, col)) {
                        fitsEmpty[i][t] = true;
                        break;
                    }
                }
            }
        }
}

NestPlacement Model::placement(std::uint32_t item, const Orientation& o, std::uint32_t row, std::uint32_t col,
                               std::uint32_t sheet, const BinModel* bin) const {
    NestPlacement out;
    out.item = items[item].id;
    out.rotation = o.degrees;
    out.mirror = o.mirror;
    out.x = (bin ? bin->originX : originX) + col * cellSize - o.shiftX;
    out.y = (bin ? bin->originY : originY) + row * cellSize - o.shiftY;
    out.sheet = sheet;
    if (bin) out.bin = problem->sheets[bin->type].id;
    return out;
}

Cellmap Model::blankFrame(std::uint32_t cols) const {
    const Resolution res(cellSize, MapStrategy::Floor, BBoxStrategy::Default);
    return Cellmap(res, rowsAcross + 2 * margin, cols + 2 * margin, 0);
}

}  // namespace ZEL::nesting
