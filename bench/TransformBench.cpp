// Padding, trimming, resizing, mirroring, rotating, transposing and slicing sheets.
#include <zel/CellmapUtils.h>

#include "BenchCommon.h"

namespace zelbench {
namespace {

// Row sides change the number of rows, column sides the length of each row, so the two directions
// are timed separately.
constexpr unsigned char kRowSides = ZEL::kSideBeforeFirstRow | ZEL::kSideAfterLastRow;
constexpr unsigned char kColSides = ZEL::kSideBeforeFirstColumn | ZEL::kSideAfterLastColumn;

// Runs during static initialisation; the bool exists only so that the registrations happen.
const bool registered = [] {
    for (std::uint32_t side : kSides) {
        // A spacing margin of side / 64 cells on both sides of an axis.
        const std::uint32_t count = side / 64;
        // At resolution 1 a distance equals a cell count, so the count and distance rows ask for
        // the same margin, 64 cells at side 4096; the argument's type tells the calls apart.
        const double distance = static_cast<double>(count);
        // Matches the factor 0.75 used below, so both resize rows aim at the same size: 4096
        // becomes 3072.
        const std::uint32_t smaller = side * 3 / 4;

        for (Sheet s : kSheets) {
            // Locals are captured by value because the callable can outlive this loop pass.
            paused("padd_rows_count", s, side, [count](ZEL::Cellmap& g) { g.padd(count, kRowSides, 0); });
            paused("padd_cols_count", s, side, [count](ZEL::Cellmap& g) { g.padd(count, kColSides, 0); });
            paused("padd_rows_distance", s, side, [distance](ZEL::Cellmap& g) { g.padd(distance, kRowSides, 0); });
            paused("padd_cols_distance", s, side, [distance](ZEL::Cellmap& g) { g.padd(distance, kColSides, 0); });
            paused("trim", s, side, [](ZEL::Cellmap& g) { g.trim(ZEL::kAllSides); });
            paused("reSize_counts", s, side, [smaller](ZEL::Cellmap& g) { g.reSize(smaller, smaller); });
            paused("reSize_factor", s, side, [](ZEL::Cellmap& g) { g.reSize(0.75); });
            // Mirroring and quarter turns keep a square sheet at side x side, so they can be
            // applied again to their own result.
            repeated("mirror_rows", s, side, [](ZEL::Cellmap& g) { g.mirror(true); });
            repeated("mirror_cols", s, side, [](ZEL::Cellmap& g) { g.mirror(false); });
            repeated("rotate90", s, side, [](ZEL::Cellmap& g) { g.rotate90(); });
            query("transpose", s, side, [](const ZEL::CellmapPtr& g) {
                ZEL::CellmapPtr out;
                ZEL::CellmapUtils::transpose(g, out);
                benchmark::DoNotOptimize(out);
            });
            query("slice", s, side, [side](const ZEL::CellmapPtr& g) {
                ZEL::CellmapPtr out = g->slice(1, side - 1, 1, side - 1);
                benchmark::DoNotOptimize(out);
            });
            // The angle is in radians, about 28.6 degrees, so cells do not map straight onto rows
            // and columns.
            paused("rotate_0.5", s, side, [](ZEL::Cellmap& g) { g.rotate(0.5); });
        }
    }
    return true;
}();

}  // namespace
}  // namespace zelbench
