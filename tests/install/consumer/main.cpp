// A tiny host: rasterises two points and reports the grid it got, the zel
// version it was compiled against and its own language standard.
#include <cstdio>

#include <zel/zel.h>

int main() {
    using namespace ZEL;
    Resolution res(1.0, MapStrategy::Round, BBoxStrategy::Default);
    AliveCellList points;
    CellmapUtils::addAliveCell(points, 0.0, 0.0, 1);
    CellmapUtils::addAliveCell(points, 5.0, 3.0, 2);
    Cellmap grid(res, points, false);
    std::printf("grid %u x %u with %d filled, zel %s (%d.%d.%d), C++ %ld\n", grid.rows(), grid.cols(),
                grid.numNonEmptyCells(Cell::one()), ZEL_VERSION, ZEL_VERSION_MAJOR, ZEL_VERSION_MINOR,
                ZEL_VERSION_PATCH, static_cast<long>(__cplusplus));
    return grid.rows() == 4 && grid.cols() == 6 ? 0 : 1;
}
