// Resolution values for one area or a list of areas.
#include <zel/ResolutionUtil.h>

#include <cmath>

namespace ZEL {

namespace {

// Returned as double so that the caller's division keeps its fraction; a size without its own case
// gets the Optimal count.
double cellsAlongLongerSide(CellSize size) {
    switch (size) {
        case CellSize::Fine: return static_cast<double>(ResolutionUtil::kMaximumRowsOrColumnsInFineCellmap);
        case CellSize::Coarse: return static_cast<double>(ResolutionUtil::kMaximumRowsOrColumnsInCoarseCellmap);
        default: return static_cast<double>(ResolutionUtil::kMaximumRowsOrColumnsInOptimalCellmap);
    }
}

// Dividing the longer side makes it span the chosen count, and the shorter side then needs no
// more: sides 200 and 50 give 200 / count. Two zero sides give 0.
double resolutionForSides(double width, double height, CellSize size) {
    const double longer = width > height ? width : height;
    return longer / cellsAlongLongerSide(size);
}

// Negative when the corners are reversed on exactly one axis: (0,0)-(4,3) gives 12, (4,0)-(0,3)
// gives -12.
double signedProduct(const Area& a) { return (a[1].second - a[0].second) * (a[1].first - a[0].first); }

}  // namespace

// Absolute differences make the result independent of corner order.
double ResolutionUtil::calculateResolution(const Area& area, CellSize size) {
    return resolutionForSides(std::fabs(area[1].first - area[0].first), std::fabs(area[1].second - area[0].second),
                              size);
}

double ResolutionUtil::calculateResolution(const AreaList& areas, bool largestOnly, CellSize size) {
    // Must precede the reads of areas[0] below.
    if (areas.empty()) return 0.0;
    if (largestOnly) {
        // Start from the first area so that all-negative products still pick
        // the greatest; a later area wins only when strictly greater.
        std::size_t best = 0;
        double bestProduct = signedProduct(areas[0]);
        for (std::size_t i = 1; i < areas.size(); ++i) {
            const double p = signedProduct(areas[i]);
            if (p > bestProduct) {
                bestProduct = p;
                best = i;
            }
        }
        return calculateResolution(areas[best], size);
    }
    // The box also spans gaps between areas: (0,0)-(2,1) with (5,3)-(6,4) becomes (0,0)-(6,4), so
    // the longer side is 6.
    Area box = areas[0];
    for (const Area& a : areas) {
        if (a[0].first < box[0].first) box[0].first = a[0].first;
        if (a[0].second < box[0].second) box[0].second = a[0].second;
        if (a[1].first > box[1].first) box[1].first = a[1].first;
        if (a[1].second > box[1].second) box[1].second = a[1].second;
    }
    return calculateResolution(box, size);
}

}  // namespace ZEL
