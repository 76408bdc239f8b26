// The per-grid registry behind Cellmap.cells and the reallocation guard.
#include "GridState.h"

#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace zelpy {
namespace {

struct CellsOwner;

/// What is known about one grid; an entry exists only while it holds
/// something, so the registry stays as small as the live views and calls.
struct Entry {
    CellsOwner* owner = nullptr;  // base object of the current views, if any
    PyObject* ownerObject = nullptr;  // its capsule (borrowed: the views own it)
    unsigned uses = 0;
};

// Guarded by the GIL, like every Python object.
std::unordered_map<const void*, Entry>& registry() {
    static auto* entries = new std::unordered_map<const void*, Entry>();  // outlives module teardown
    return *entries;
}

void dropIfUnused(std::unordered_map<const void*, Entry>::iterator it) {
    if (it->second.owner == nullptr && it->second.uses == 0) registry().erase(it);
}

/// The base of the exported arrays: keeps alive the grid whose array they
/// point into, or, once the grid moved on to a new array, the grid that
/// took over the old one.
struct CellsOwner {
    std::shared_ptr<ZEL::Cellmap> holder;
    const ZEL::Cellmap* registeredFor;

    explicit CellsOwner(std::shared_ptr<ZEL::Cellmap> grid) : holder(std::move(grid)), registeredFor(holder.get()) {}
    ~CellsOwner() {
        if (registeredFor == nullptr) return;
        auto it = registry().find(registeredFor);
        if (it == registry().end() || it->second.owner != this) return;
        it->second.owner = nullptr;
        it->second.ownerObject = nullptr;
        dropIfUnused(it);
    }
};

}  // namespace

std::uint64_t* cellWords(ZEL::Cellmap& grid) {
    static_assert(sizeof(ZEL::Cell) == sizeof(std::uint64_t), "a cell is one 64-bit word");
    if (grid.numCells() == 0) return nullptr;
    return reinterpret_cast<std::uint64_t*>(&*grid.cellBegin());
}

py::array cellsView(const std::shared_ptr<ZEL::Cellmap>& grid) {
    if (static_cast<std::uint64_t>(grid->rows()) * grid->cols() != grid->numCells())
        throw std::runtime_error("the grid holds no cell array of rows() x cols() cells");
    Entry& entry = registry()[grid.get()];
    py::object base;
    if (entry.owner != nullptr) {
        base = py::reinterpret_borrow<py::object>(entry.ownerObject);
    } else {
        auto* owner = new CellsOwner(grid);
        try {
            base = py::capsule(owner, [](void* p) { delete static_cast<CellsOwner*>(p); });
        } catch (...) {
            owner->registeredFor = nullptr;
            delete owner;
            throw;
        }
        entry.owner = owner;
        entry.ownerObject = base.ptr();
    }
    const auto cols = static_cast<py::ssize_t>(grid->cols());
    const py::ssize_t word = sizeof(std::uint64_t);
    return py::array(py::dtype::of<std::uint64_t>(), {static_cast<py::ssize_t>(grid->rows()), cols},
                     {cols * word, word}, cellWords(*grid), base);
}

void prepareReallocation(ZEL::Cellmap& grid) {
    auto it = registry().find(&grid);
    if (it == registry().end()) return;
    requireUnused(&grid, "the Cellmap", "its cells cannot be reallocated now");
    CellsOwner* owner = it->second.owner;
    if (owner == nullptr) return;
    // The copy is made first: if it fails, nothing has changed.
    ZEL::Cellmap copy(grid);
    auto old = std::make_shared<ZEL::Cellmap>(std::move(grid));
    grid = std::move(copy);
    owner->holder = std::move(old);
    owner->registeredFor = nullptr;
    it->second.owner = nullptr;
    it->second.ownerObject = nullptr;
    dropIfUnused(it);
}

void requireUnused(const void* object, const char* what, const char* consequence) {
    auto it = registry().find(object);
    if (it != registry().end() && it->second.uses != 0)
        throw std::runtime_error(std::string(what) +
                                 " is in use by a running operation (a callable or another thread); " + consequence);
}

GridUse::GridUse(std::initializer_list<const void*> grids) {
    m_grids.reserve(grids.size());
    for (const void* g : grids) add(g);
}

void GridUse::add(const void* grid) {
    if (grid == nullptr) return;
    m_grids.push_back(grid);  // first, so the destructor never undoes a count it did not make
    try {
        ++registry()[grid].uses;
    } catch (...) {
        m_grids.pop_back();
        throw;
    }
}

GridUse::~GridUse() {
    for (const void* g : m_grids) {
        auto it = registry().find(g);
        if (it == registry().end()) continue;
        --it->second.uses;
        dropIfUnused(it);
    }
}

}  // namespace zelpy
