// Cell arrays for new grids: room reserved at the final size, large arrays
// asked for huge pages before their first touch, and every cell written to
// memory once: appended whole lines at a time, or a row appended as zeros
// and filled while it is still in cache (never the whole array zero-filled
// first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zel/Cell.h>
#include <zel/Types.h>

namespace ZEL::core {

/// An empty array with capacity for n cells. From 4 MiB on, the whole 2 MiB
/// pages inside it are marked for transparent huge pages (Linux
/// madvise(MADV_HUGEPAGE); honoured where the system's setting is `madvise`
/// or `always`, ignored elsewhere), so that a fresh 128 MiB grid costs 64
/// page faults instead of 32768. Callers then append every cell once
/// (appendFilled, appendCells).
/// One cost shows in virtual machines whose kernel hands free memory back to
/// the hypervisor (free page reporting, e.g. page_reporting_order=11): a huge
/// page taken from such memory waits for the host to back it again, so the
/// first large grid after the memory lay idle costs several times more than
/// with small pages (measured: 130 MiB in 460-660 ms against 100-140 ms),
/// and every later one several times less (17 ms against 97 ms).
/// Throws std::bad_alloc (or std::length_error) like reserve.
std::vector<Cell> freshCells(std::size_t n);

/// freshCells whose pages the runner's tasks fault in ahead, each a share of
/// the array (Linux madvise(MADV_POPULATE_WRITE); where the kernel lacks it
/// the pages fault on first touch as usual). A fresh grid's page faults and
/// the kernel's clearing of its pages are then spread over the host's
/// threads instead of landing on the one that fills the cells. Without a
/// runner it is freshCells(n).
std::vector<Cell> freshCells(std::size_t n, const TaskRunner& runner);

/// Appends n cells of fill to cells (which should have the room reserved).
/// Written in blocks the C library copies a cache line at a time, or as one
/// zero fill: a loop of single-cell stores into fresh pages runs several
/// times slower, because every line is first read in (measured 160 ms for
/// 250 MiB against 11-15 ms).
void appendFilled(std::vector<Cell>& cells, std::size_t n, Cell fill);

/// Appends the cells [first, last) to cells (which should have the room
/// reserved) with memcpy, in steps of 32 KiB that are first zeroed while
/// they are in cache: std::vector copies cells one at a time (a Cell is
/// trivially copyable but not trivial), which into fresh pages reads every
/// line in first. first..last must not lie in cells' own storage.
void appendCells(std::vector<Cell>& cells, const Cell* first, const Cell* last);

/// n cells of fill in a fresh array, written once.
std::vector<Cell> filledCells(std::size_t n, Cell fill);
/// The same on pages the runner faulted in ahead (see freshCells).
std::vector<Cell> filledCells(std::size_t n, Cell fill, const TaskRunner& runner);

/// A fresh copy of [first, last), written once.
std::vector<Cell> copiedCells(const Cell* first, const Cell* last);

}  // namespace ZEL::core
