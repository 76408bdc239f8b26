// Fresh cell arrays: reservation, the huge-page hint before the first touch,
// and the fills that write every cell once.
#include "core/FreshCells.h"

#include "core/Tasks.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ZEL::core {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kHintFrom = std::size_t{4} << 20;

#if defined(__linux__)
// The whole huge pages inside [begin, begin + bytes), as [first, last).
struct PageSpan {
    std::uintptr_t first;
    std::uintptr_t last;
};

PageSpan hugePagesIn(const void* begin, std::size_t bytes) noexcept {
    const auto from = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (from + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (from + bytes) & ~(kHugePage - 1);
    return {first, last > first ? last : first};
}
#endif

// The hint is advice only: a kernel without transparent huge pages, or one
// where they are switched off, answers with an error or ignores it, and the
// array works the same either way.
void adviseHugePages(const void* begin, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kHintFrom) return;
    const PageSpan span = hugePagesIn(begin, bytes);
    if (span.last > span.first)
        (void)madvise(reinterpret_cast<void*>(span.first), span.last - span.first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

}  // namespace

std::vector<Cell> freshCells(std::size_t n, const TaskRunner& runner) {
    std::vector<Cell> cells = freshCells(n);
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const PageSpan span = hugePagesIn(cells.data(), n * sizeof(Cell));
    const std::size_t pages = (span.last - span.first) / kHugePage;
    const std::size_t tasks = bandCount(runner, pages, 8);
    if (tasks > 1) {
        runTasks(runner, tasks, [&](std::size_t k) {
            const Band band = bandOf(k, tasks, pages);
            if (band.end > band.begin)
                (void)madvise(reinterpret_cast<void*>(span.first + band.begin * kHugePage),
                              (band.end - band.begin) * kHugePage, MADV_POPULATE_WRITE);
        });
    }
#else
    (void)runner;
#endif
    return cells;
}

void appendFilled(std::vector<Cell>& cells, std::size_t n, Cell fill) {
    // Value-initialised cells are zero, and the compiler turns that loop
    // into memset; any other fill is copied from a block of 4 KiB.
    if (fill.none()) {
        cells.resize(cells.size() + n);
        return;
    }
    constexpr std::size_t kBlock = 512;
    Cell block[kBlock];
    std::fill(block, block + std::min(n, kBlock), fill);
    for (std::size_t left = n; left != 0;) {
        const std::size_t m = std::min(left, kBlock);
        cells.insert(cells.end(), block, block + m);
        left -= m;
    }
}

void appendCells(std::vector<Cell>& cells, const Cell* first, const Cell* last) {
    static_assert(std::is_trivially_copyable<Cell>::value, "cells are copied as bytes");
    constexpr std::ptrdiff_t kStep = 4096;
    while (first != last) {
        const std::ptrdiff_t m = std::min(kStep, last - first);
        const std::size_t at = cells.size();
        cells.resize(at + static_cast<std::size_t>(m));
        std::memcpy(static_cast<void*>(cells.data() + at), first, static_cast<std::size_t>(m) * sizeof(Cell));
        first += m;
    }
}

std::vector<Cell> filledCells(std::size_t n, Cell fill, const TaskRunner& runner) {
    std::vector<Cell> cells = freshCells(n, runner);
    appendFilled(cells, n, fill);
    return cells;
}

std::vector<Cell> freshCells(std::size_t n) {
    std::vector<Cell> cells;
    cells.reserve(n);
    adviseHugePages(cells.data(), n * sizeof(Cell));
    return cells;
}

std::vector<Cell> filledCells(std::size_t n, Cell fill) {
    std::vector<Cell> cells = freshCells(n);
    appendFilled(cells, n, fill);
    return cells;
}

std::vector<Cell> copiedCells(const Cell* first, const Cell* last) {
    std::vector<Cell> cells = freshCells(static_cast<std::size_t>(last - first));
    cells.insert(cells.end(), first, last);
    return cells;
}

}  // namespace ZEL::core
