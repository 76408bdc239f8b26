// Peak memory of findUniqueSectionHZ with its default shift limit on a
// 1024 x 4096 repeating strip.
#include <zel/CellmapUtils.h>

#include "Inputs.h"
#include "MemoryProbe.h"

int main() {
    const auto grid = std::make_shared<ZEL::Cellmap>(zelbench::makeRepeatingStrip(1024, 4096));
    const long before = zelbench::peakResidentKiB();
    ZEL::SectionResult result;
    ZEL::CellmapUtils::findUniqueSectionHZ(grid, result, -1, 1);
    const long after = zelbench::peakResidentKiB();
    std::printf("shift=%u\n", std::get<0>(result));
    zelbench::reportPeak("findUniqueSectionHZ", 1024ull * 4096 * sizeof(ZEL::Cell), before, after);
    return 0;
}
