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

// The raster grown by k cells on every side (a square dilation): every point
// within k cells of a filled cell lies in a filled cell of the result.
Cellmap grown(const Cellmap& raster, std::uint32_t k) {
    const std::uint32_t rows = raster.rows() + 2 * k, cols = raster.cols() + 2 * k;
    Cellmap out(raster.res(), rows, cols, raster.minXLoc() - static_cast<std::int32_t>(k),
                raster.minYLoc() - static_cast<std::int32_t>(k), 0);
    if (k == 0) {
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t c = 0; c < cols; ++c) out.getCell(r, c) = Cell(raster.getCell(r, c).any() ? 1 : 0);
        return out;
    }
    // Rows first: each filled run widens by k; then columns the same way.
    std::vector<std::uint8_t> wide(static_cast<std::size_t>(raster.rows()) * cols, 0);
    for (std::uint32_t r = 0; r < raster.rows(); ++r)
        for (std::uint32_t c = 0; c < raster.cols(); ++c)
            if (raster.getCell(r, c).any())
                for (std::uint32_t d = 0; d <= 2 * k; ++d) wide[static_cast<std::size_t>(r) * cols + c + d] = 1;
    for (std::uint32_t r = 0; r < raster.rows(); ++r)
        for (std::uint32_t c = 0; c < cols; ++c)
            if (wide[static_cast<std::size_t>(r) * cols + c])
                for (std::uint32_t d = 0; d <= 2 * k; ++d) out.getCell(r + d, c) = Cell(1);
    return out;
}

Orientation orient(const Resolution& res, const Polygon& shape, double degrees, std::uint32_t margin) {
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
    const Cellmap full = grown(*raster, margin);
    o.rows = full.rows();
    o.cols = full.cols();
    for (std::uint32_t r = 0; r < o.rows; ++r)
        for (std::uint32_t c = 0; c < o.cols; ++c)
            if (full.getCell(r, c).any()) o.cells.push_back(r * o.cols + c);
    o.mask = std::make_shared<PartMask>(full, kAnyBit);
    return o;
}

double minimumSide(const NestItem& item) {
    const Area box = bounds(item.shape);
    return std::min(box[1].first - box[0].first, box[1].second - box[0].second);
}

}  // namespace

std::uint32_t defaultRowsAcross(const NestProblem& problem) {
    // About 12 cells across the median piece's narrow side: finer lattices
    // waste less area on the cells the outlines only graze but cost search
    // time in proportion.
    std::vector<double> sides;
    for (const NestItem& item : problem.items) sides.push_back(minimumSide(item));
    std::nth_element(sides.begin(), sides.begin() + static_cast<std::ptrdiff_t>(sides.size() / 2), sides.end());
    const double median = sides[sides.size() / 2];
    const double across = problem.sheet ? problem.sheet->height : problem.stripHeight;
    const double rows = std::ceil(across / (median / 12.0));
    return static_cast<std::uint32_t>(std::clamp(rows, 96.0, 512.0));
}

Model::Model(const NestProblem& p, std::uint32_t rows) : problem(&p), sheetForm(p.sheet.has_value()) {
    const double across = sheetForm ? p.sheet->height : p.stripHeight;
    rowsAcross = rows ? rows : defaultRowsAcross(p);
    cellSize = latticeValue(across, rowsAcross);
    const Resolution res(cellSize, MapStrategy::Floor, BBoxStrategy::Default);
    // Each outline grows by half the spacing (rounded up to whole cells), so
    // two grown rasters that do not overlap keep the outlines D apart.
    margin = static_cast<std::uint32_t>(std::ceil(p.spacing / 2.0 / cellSize));
    if (sheetForm) sheetCols = static_cast<std::uint32_t>(std::floor(p.sheet->width / cellSize));

    std::uint64_t capacity = 0;
    for (std::size_t i = 0; i < p.items.size(); ++i) {
        const NestItem& item = p.items[i];
        ItemModel m;
        m.id = item.id;
        m.area = area(item.shape);
        std::uint32_t narrowest = std::numeric_limits<std::uint32_t>::max();
        for (double degrees : item.rotations) {
            Orientation o = orient(res, item.shape, degrees, margin);
            const std::uint32_t rawRows = o.rows - 2 * margin, rawCols = o.cols - 2 * margin;
            if (rawRows > rowsAcross || (sheetForm && rawCols > sheetCols)) continue;
            narrowest = std::min(narrowest, rawCols);
            m.orientations.push_back(std::move(o));
        }
        if (m.orientations.empty())
            throw NestInputError("item id " + std::to_string(item.id) + ": fits across in no orientation at " +
                                 std::to_string(rowsAcross) + " cells");
        capacity += static_cast<std::uint64_t>(narrowest + 2 * margin) * item.demand;
        for (std::uint32_t d = 0; d < item.demand; ++d) pieces.push_back(static_cast<std::uint32_t>(i));
        pieceArea += m.area * item.demand;
        items.push_back(std::move(m));
    }
    if (capacity > std::numeric_limits<std::int32_t>::max() / 2)
        throw NestInputError("the strip would need more than 2^30 cells at this cell size");
    capacityCols = static_cast<std::uint32_t>(capacity);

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
