// Fresh cell arrays: reservation, the huge-page hint before the first touch,
// and the fills that write every cell once.
#include "core/FreshCells.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace ZEL::core {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kHintFrom = std::size_t{4} << 20;

// The hint is advice only: a kernel without transparent huge pages, or one
// where they are switched off, answers with an error or ignores it, and the
// array works the same either way.
void adviseHugePages(const void* begin, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (bytes < kHintFrom) return;
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + kHugePage - 1) & ~(kHugePage - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + bytes) & ~(kHugePage - 1);
    if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)begin;
    (void)bytes;
#endif
}

}  // namespace

std::vector<Cell> freshCells(std::size_t n) {
    std::vector<Cell> cells;
    cells.reserve(n);
    adviseHugePages(cells.data(), n * sizeof(Cell));
    return cells;
}

std::vector<Cell> filledCells(std::size_t n, Cell fill) {
    std::vector<Cell> cells = freshCells(n);
    cells.insert(cells.end(), n, fill);
    return cells;
}

std::vector<Cell> copiedCells(const Cell* first, const Cell* last) {
    std::vector<Cell> cells = freshCells(static_cast<std::size_t>(last - first));
    cells.insert(cells.end(), first, last);
    return cells;
}

}  // namespace ZEL::core
