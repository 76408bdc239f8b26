// Writing a sheet as a BMP image, into a temporary directory removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <zel/Diagnostics.h>

#include "BenchCommon.h"

namespace zelbench {
namespace {

// Registers one timed BMP write per grid side. Each run makes its own temporary directory, writes
// the same file again in each iteration and removes the directory at the end.
const bool registered = [] {
    for (std::uint32_t side : kSides)
        add(benchName("dumpCellmapBMP", sheetName(Sheet::Random30), side), std::uint64_t{side} * side, false,
            [side](benchmark::State& st) {
                const ZEL::Cellmap& g = sheet(Sheet::Random30, side);
                std::string dir = (std::filesystem::temp_directory_path() / "zel_bench_XXXXXX").string();
                // mkdtemp replaces the six X characters in place, so dir holds the real name
                // afterwards.
                if (!mkdtemp(dir.data())) {
                    st.SkipWithError("cannot create a temporary directory");
                    return;
                }
                const std::string path = dir + "/sheet.bmp";
                for (auto _ : st) {
                    if (!ZEL::dumpCellmapBMP(g, path)) {
                        st.SkipWithError("dumpCellmapBMP failed");
                        // Leaves the loop instead of returning, so the directory is still removed.
                        break;
                    }
                }
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            });
    return true;
}();

}  // namespace
}  // namespace zelbench
