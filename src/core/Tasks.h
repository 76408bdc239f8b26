// Splitting a pass into bands of rows for a host's TaskRunner; without a
// runner every band runs in order on the calling thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

#include <zel/Types.h>

namespace ZEL::core {

/// The half-open row range [begin, end) of one band.
struct Band {
    std::size_t begin;
    std::size_t end;
};

/// How many bands a pass over `rows` rows is cut into: one without a runner,
/// else enough for a host's threads to share (at most `limit`), none shorter
/// than `minRows` rows so that each band's own set-up stays small.
inline std::size_t bandCount(const TaskRunner& runner, std::size_t rows, std::size_t minRows,
                             std::size_t limit = 64) {
    if (!runner || rows == 0) return 1;
    return std::max<std::size_t>(1, std::min(limit, rows / std::max<std::size_t>(minRows, 1)));
}

/// Band k of `count` equal bands over `rows` rows.
inline Band bandOf(std::size_t k, std::size_t count, std::size_t rows) {
    return {rows * k / count, rows * (k + 1) / count};
}

/// Calls task(k) for k in [0, count): through the runner when there is one
/// and more than one task, else in order on this thread.
inline void runTasks(const TaskRunner& runner, std::size_t count, const std::function<void(std::size_t)>& task) {
    if (runner && count > 1) {
        runner(count, task);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) task(k);
}

}  // namespace ZEL::core
