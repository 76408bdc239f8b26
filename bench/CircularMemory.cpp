// Peak memory of isCircular on a 4096 x 4096 disc.
#include <zel/Cell.h>
#include <zel/CellmapUtils.h>

#include "Inputs.h"
#include "MemoryProbe.h"

// Measures how far one circularity check raises the process's peak resident memory, by reading the
// peak before and after the call.
int main() {
    const auto grid = std::make_shared<ZEL::Cellmap>(zelbench::makeDisc(4096));
    // Read once the disc exists, so the grid's own memory is already in the first figure.
    const long before = zelbench::peakResidentKiB();
    bool circle = false;
    double score = 0;
    ZEL::CircularCheckTolarance tolerance = ZEL::CircularCheckTolarance::None;
    ZEL::CellmapUtils::isCircular(grid, circle, score, tolerance, ZEL::CircularCheckLogic::WeightedSteepPenalty,
                                  ZEL::Cell::one(), ZEL::Cell::one());
    const long after = zelbench::peakResidentKiB();
    std::printf("circle=%d score=%.3f\n", circle ? 1 : 0, score);
    zelbench::reportPeak("isCircular", 4096ull * 4096 * sizeof(ZEL::Cell), before, after);
    return 0;
}
