// Free-space marking, fit maps and the corner scans a nesting loop runs on a sheet.
#include <zel/Cell.h>

#include "BenchCommon.h"

namespace zelbench {
namespace {

struct Part {
    const char* name;
    std::uint32_t rows, cols;
};
// Parts of 1, 16 and 256 cells.
constexpr Part kParts[] = {{"1", 1, 1}, {"16", 4, 4}, {"256", 16, 16}};

struct Corner {
    const char* name;
    ZEL::NestCorner corner;
};
constexpr Corner kCorners[] = {{"lastRowFirstCol", ZEL::NestCorner::LastRowFirstColumn},
                               {"lastRowLastCol", ZEL::NestCorner::LastRowLastColumn},
                               {"firstRowFirstCol", ZEL::NestCorner::FirstRowFirstColumn},
                               {"firstRowLastCol", ZEL::NestCorner::FirstRowLastColumn}};

const bool registered = [] {
    for (std::uint32_t side : kSides) {
        for (Sheet s : kSheets) {
            restored("getEmptySpaces_256", s, side, [](ZEL::CellmapPtr& g) {
                bool room = g->getEmptySpaces(16, 16);
                benchmark::DoNotOptimize(room);
            });
            for (const Part& p : kParts)
                query(std::string("getFitCells_") + p.name, s, side, [p](const ZEL::CellmapPtr& g) {
                    ZEL::CellmapPtr fit = g->getFitCells(p.rows, p.cols);
                    benchmark::DoNotOptimize(fit);
                });
        }
        // The worst case of the corner scan: the value is absent, so every
        // cell is visited, in row order or in column order.
        for (const Corner& c : kCorners)
            for (ZEL::NestDirection d : {ZEL::NestDirection::RowByRow, ZEL::NestDirection::ColumnByColumn}) {
                const std::string op = std::string("getFirstCellLocation_") + c.name +
                                       (d == ZEL::NestDirection::RowByRow ? "_rows" : "_cols");
                query(op, Sheet::Random30, side, [c, d](const ZEL::CellmapPtr& g) {
                    std::uint32_t row = 0, col = 0;
                    bool found = g->getFirstCellLocation(ZEL::Cell(0xDEADBEEFDEADBEEFu), c.corner, d, row, col);
                    benchmark::DoNotOptimize(found);
                });
            }
    }
    return true;
}();

}  // namespace
}  // namespace zelbench
