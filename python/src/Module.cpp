// The zel extension module: the library's classes and functions under their
// C++ names, cells as numpy arrays.
#include "Bindings.h"

#include <cstring>

namespace zelpy {
namespace {

/// The cells view reads Cell as a plain uint64; refuse to load where the
/// standard library lays std::bitset<64> out otherwise.
void checkCellLayout() {
    const ZEL::Cell cell(0x0123456789ABCDEFull);
    std::uint64_t word = 0;
    static_assert(sizeof cell == sizeof word, "a cell is one 64-bit word");
    std::memcpy(&word, &cell, sizeof word);
    if (word != 0x0123456789ABCDEFull)
        throw std::runtime_error("zel: this build's Cell is not stored as a plain 64-bit word");
}

}  // namespace
}  // namespace zelpy

// The compiled half of the package zel (python/zel/__init__.py imports it
// whole); its classes and functions say they belong to zel, where users
// find them.
PYBIND11_MODULE(_zel, m) {
    zelpy::checkCellLayout();
    m.attr("__module__") = "zel";  // read by pybind11 as each class and function is made
    m.doc() =
        "Raster geometry for nesting: grids of 64-bit cells (Cellmap) over a model plane, with the operations a "
        "nesting application runs on them. Names and argument orders are those of the C++ library (namespace "
        "ZEL); Cellmap.cells is a numpy view of a grid's cells.";
    m.attr("__version__") = ZEL_VERSION;
    zelpy::registerEnums(m);
    zelpy::bindValues(m);
    zelpy::bindCellmap(m);
    zelpy::bindMorphology(m);
    zelpy::bindUtils(m);
    zelpy::bindDiagnostics(m);
    zelpy::bindGeometry(m);
#ifdef ZELPY_WITH_NEST
    zelpy::bindNest(m);
    zelpy::bindShop(m);
#endif
    pybind11::delattr(m, "__module__");
}
