// Peak-memory reading shared by the standalone probes that bench/run runs
// under /usr/bin/time -v.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>

namespace zelbench {

/// The process's peak resident set so far, in KiB (VmHWM), or -1 when
/// /proc/self/status cannot be read.
inline long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

/// One line bench/run parses: the grid's own size and the peaks before and
/// after the call, in KiB.
inline void reportPeak(const char* what, unsigned long long gridBytes, long before, long after) {
    std::printf("%s grid_kib=%llu peak_before_kib=%ld peak_after_kib=%ld\n", what, gridBytes / 1024, before, after);
}

}  // namespace zelbench
