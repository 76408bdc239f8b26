// Pieces shared by the binding sources: the cell reference type handed to
// Python, adaptors from Python callables to the library's callable types, and
// the entry point of each family's bindings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Casters.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <zel/zel.h>

namespace zelpy {

namespace py = pybind11;

/// Element `index` of a grid's cell array, as getCell, getRow, forEachCell
/// and the other reference-returning members hand it to Python. It keeps the
/// grid alive and reads through the checked getCell on every access, so it
/// can never reach freed memory: after the grid's array is replaced it names
/// whatever cell now has that index, and raises IndexError beyond the end.
struct CellRef {
    std::shared_ptr<ZEL::Cellmap> grid;
    std::uint32_t index;

    ZEL::Cell& cell() const { return grid->getCell(index); }
};

/// A reference to `cell`, which lies in grid's cell array.
CellRef refTo(const std::shared_ptr<ZEL::Cellmap>& grid, const ZEL::Cell& cell);

/// A Cell from a callable's return value: a Cell, a CellRef or an int in
/// [0, 2^64); anything else raises TypeError naming `what`.
ZEL::Cell cellFrom(const py::handle& value, const char* what);

/// A Python object for C++ callables that may be copied, called or destroyed
/// without the GIL: copies share it, and the last one drops it under the GIL.
std::shared_ptr<py::object> holdWithGil(py::object object);

/// Library callables that call a Python function with copies of the cells
/// (the function may keep them), taking the GIL for the call, so they may be
/// called from a call that released it. A Python exception raised inside
/// reaches the library as py::error_already_set and is restored when it leaves.
ZEL::CellPairFunction pairFunction(py::object f, const char* what);
ZEL::CellValueFunction valueFunction(py::object f, const char* what);

/// A polygon from a zel.Polygon, a shapely Polygon or an (n, 2) array or
/// sequence of points (TypeError for other shapes, ValueError for an empty
/// ring), and back to a shapely Polygon.
ZEL::Polygon polygonFrom(const py::handle& shape);
py::object toShapely(const ZEL::Polygon& polygon);

/// A file path from str, bytes or os.PathLike.
std::string pathFrom(const py::handle& path);

void bindValues(py::module_& m);
void bindCellmap(py::module_& m);
void bindMorphology(py::module_& m);
void bindUtils(py::module_& m);
void bindDiagnostics(py::module_& m);
void bindGeometry(py::module_& m);
#ifdef ZELPY_WITH_NEST
void bindNest(py::module_& m);
void bindShop(py::module_& m);
#endif

}  // namespace zelpy
