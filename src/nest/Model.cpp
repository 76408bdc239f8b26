// Building the shared model: lattice choice, rotated and rasterised
// orientations, the spacing margin and the sheet template.
#include "nest/Model.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

Orientation orient(const Resolution& res, const Polygon& shape, double degrees, double halfGap) {
    Orientation o;
    o.degrees = degrees;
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
        for (double degrees : item.rotations) {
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

}  // namespace

double defaultCellSize(const NestProblem& problem, const SearchConfig& config) {
    // About config.cellsAcrossPiece cells across the median piece's narrow
    // side, within the configured rows across.
    std::vector<double> sides;
    for (const NestItem& item : problem.items) sides.push_back(minimumSide(item));
    std::nth_element(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2), sides.end());
    const double across = problem.sheet ? problem.sheet->height : problem.stripHeight;
    const double target = std::clamp(sides[sides.size() / 2] / config.cellsAcrossPiece,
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
    : problem(&p), sheetForm(p.sheet.has_value()) {
    const double across = sheetForm ? p.sheet->height : p.stripHeight;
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
    if (sheetForm) sheetCols = static_cast<std::uint32_t>(std::floor(p.sheet->width / cellSize));

    std::uint64_t capacity = 0;
    double rasterCells = 0.0;
    for (std::size_t i = 0; i < p.items.size(); ++i) {
        const NestItem& item = p.items[i];
        ItemModel m;
        m.id = item.id;
        m.area = area(item.shape);
        std::uint32_t widest = 0;
        for (double degrees : item.rotations) {
            Orientation o = orient(res, item.shape, degrees, halfGap);
            const std::uint32_t rawRows = o.rows - 2 * margin, rawCols = o.cols - 2 * margin;
            if (rawRows > rowsAcross || (sheetForm && rawCols > sheetCols)) continue;
            widest = std::max(widest, rawCols);
            m.orientations.push_back(std::move(o));
        }
        if (m.orientations.empty())
            throw NestInputError("item id " + std::to_string(item.id) + ": fits across in no orientation at " +
                                 std::to_string(rowsAcross) + " cells");
        // The widest orientation, not the narrowest: a construction may turn
        // a piece wide where that starts further left, and the strip must
        // still hold every later piece.
        capacity += static_cast<std::uint64_t>(widest + 2 * margin) * item.demand;
        for (std::uint32_t d = 0; d < item.demand; ++d) pieces.push_back(static_cast<std::uint32_t>(i));
        pieceArea += m.area * item.demand;
        rasterCells += static_cast<double>(m.orientations.front().cellCount) * item.demand;
        items.push_back(std::move(m));
    }
    if (capacity > std::numeric_limits<std::int32_t>::max() / 2)
        throw NestInputError("the strip would need more than 2^30 cells at this cell size");
    capacityCols = static_cast<std::uint32_t>(capacity);
    rasterShare = pieceArea / (rasterCells * cellSize * cellSize);

    if (sheetForm) {
        sheetTemplate = std::make_shared<Cellmap>(blankFrame(sheetCols));
        for (const Polygon& defect : p.sheet->defects) {
            const CellmapPtr raster = rasterisePolygon(res, defect, 1);
            if (!raster) continue;
            for (std::uint32_t r = 0; r < raster->rows(); ++r)
                for (std::uint32_t c = 0; c < raster->cols(); ++c) {
                    const std::int64_t y = std::int64_t{raster->minYLoc()} + r, x = std::int64_t{raster->minXLoc()} + c;
                    if (!raster->getCell(r, c).any() || y < 0 || x < 0 || y >= rowsAcross || x >= sheetCols) continue;
                    sheetTemplate->getCell(static_cast<std::uint32_t>(y) + margin, static_cast<std::uint32_t>(x) + margin) =
                        Cell(1);
                }
        }
        if (!p.sheet->defects.empty()) defectMask = std::make_shared<PartMask>(*sheetTemplate, kAnyBit);
    }
}

NestPlacement Model::placement(std::uint32_t item, const Orientation& o, std::uint32_t row, std::uint32_t col,
                               std::uint32_t sheet) const {
    NestPlacement out;
    out.item = items[item].id;
    out.rotation = o.degrees;
    out.x = col * cellSize - o.shiftX;
    out.y = row * cellSize - o.shiftY;
    out.sheet = sheet;
    return out;
}

Cellmap Model::blankFrame(std::uint32_t cols) const {
    const Resolution res(cellSize, MapStrategy::Floor, BBoxStrategy::Default);
    return Cellmap(res, rowsAcross + 2 * margin, cols + 2 * margin, 0);
}

}  // namespace ZEL::nesting
