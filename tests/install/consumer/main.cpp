// A tiny host: rasterises two points and reports the grid it got.
#include <cstdio>

#include <zel/zel.h>

int main() {
    using namespace ZEL;
    Resolution res(1.0, MapStrategy::Round, BBoxStrategy::Default);
    AliveCellList points;
    CellmapUtils::addAliveCell(points, 0.0, 0.0, 1);
    CellmapUtils::addAliveCell(points, 5.0, 3.0, 2);
    Cellmap grid(res, points, false);
    std::printf("grid %u x %u with %d filled\n", grid.rows(), grid.cols(), grid.numNonEmptyCells(Cell::one()));
    return grid.rows() == 4 && grid.cols() == 6 ? 0 : 1;
}
