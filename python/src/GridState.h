// What the module keeps per grid while Python holds views of its cells or runs
// operations on it: the owners of exported numpy arrays and the count of
// running operations (callables, calls without the GIL). Every function here
// runs with the GIL held.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <zel/Cellmap.h>

namespace zelpy {

namespace py = pybind11;

/// The writable uint64 array of shape (rows, cols) over grid's cell array,
/// sharing its memory. The array keeps grid alive; while one exists an
/// operation that replaces the cell array first hands the old array to the
/// existing views (see prepareReallocation), so a view never reads freed
/// memory. Throws std::runtime_error when the cell array does not hold
/// rows x cols cells (a grid whose cells were moved away).
py::array cellsView(const std::shared_ptr<ZEL::Cellmap>& grid);

/// Called by every binding of an operation that may replace grid's cell
/// array (padding, trimming, resizing, rotation, the in-place comparisons
/// and merges) before it runs. Throws std::runtime_error while an operation
/// that calls back into Python or runs without the GIL uses the grid. When
/// views of the cells exist, the current array is moved into them (they keep
/// it alive and go on reading and writing it) and the grid continues on a
/// copy, so the operation frees nothing a view points at. Costs one copy of
/// the cells when views exist, nothing otherwise.
void prepareReallocation(ZEL::Cellmap& grid);

/// Throws std::runtime_error saying that `what` is in use and `consequence`
/// while a GridUse names object (a grid, an Occupancy: any object a call
/// without the GIL reads).
void requireUnused(const void* object, const char* what, const char* consequence);

/// Marks grids (or other objects a call without the GIL reads, such as an
/// Occupancy) as used by a running operation for the lifetime of the
/// object; prepareReallocation and requireUnused refuse them meanwhile. Null
/// pointers are skipped, an object may be named twice. Create and destroy it
/// with the GIL held (release the GIL in an inner scope).
class GridUse {
public:
    GridUse(std::initializer_list<const void*> grids);
    ~GridUse();
    GridUse(const GridUse&) = delete;
    GridUse& operator=(const GridUse&) = delete;
    /// Adds one more grid (used for lists of cell references).
    void add(const void* grid);

private:
    std::vector<const void*> m_grids;
};

/// Runs f() without the GIL while the grids are marked in use (GridUse).
template <typename F>
auto withoutGil(std::initializer_list<const void*> grids, F&& f) {
    GridUse use(grids);
    py::gil_scoped_release nogil;
    return f();
}

/// First cell of the grid's array as a uint64 pointer (null without cells).
std::uint64_t* cellWords(ZEL::Cellmap& grid);

}  // namespace zelpy
