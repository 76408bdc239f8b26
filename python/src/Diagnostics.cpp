// Bindings of the text renderings and the BMP dumps.
#include "Bindings.h"
#include "GridState.h"

namespace zelpy {

// Registers two groups in the module: text renderings, which are plain overload sets, and BMP
// writers, which are lambdas that turn Python arguments into C++ values before the library runs.
// pybind11 tries overloads in the order they are registered and takes the first that accepts the
// argument, so a new overload must be placed with care. The writers that call nothing in Python go
// through withoutGil; the two that take a heat function keep the GIL and hold a GridUse instead.
void bindDiagnostics(py::module_& m) {
    using ZEL::AliveCell;
    using ZEL::Cell;
    using ZEL::Cellmap;
    using ZEL::CellmapPtr;

    // Grids and points first: an int would otherwise never reach the Cell forms.
    m.def("to_Hex", py::overload_cast<const Cellmap&>(&ZEL::to_Hex), py::arg("grid"),
          "One line per row from the highest row down, each cell in hexadecimal followed by TAB.")
        .def("to_Hex", py::overload_cast<const AliveCell&>(&ZEL::to_Hex), py::arg("point"),
             "'x ' trunc(x) TAB 'y ' trunc(y) TAB to_Hex(value).")
        .def("to_Hex", py::overload_cast<const Cell&>(&ZEL::to_Hex), py::arg("cell"),
             "Upper-case hexadecimal without prefix or leading zeros.")
        .def("to_Int", py::overload_cast<const Cellmap&>(&ZEL::to_Int), py::arg("grid"),
             "As to_Hex(grid) with to_Int for the cells.")
        .def("to_Int", py::overload_cast<const Cell&>(&ZEL::to_Int), py::arg("cell"),
             "The value read as a signed 64-bit integer, in decimal.")
        .def("to_string", py::overload_cast<const AliveCell&>(&ZEL::to_string), py::arg("point"),
             "'x ' x TAB 'y ' y TAB to_string(value).")
        .def("to_string", py::overload_cast<const Cell&>(&ZEL::to_string), py::arg("cell"),
             "64 binary digits, bit 63 first.");

    // none(false) is needed here and on dumpHeatmapBMP because both lambdas dereference grid; None
    // is refused before they run.
    m.def(
         "dumpCellmapBMP",
         [](const CellmapPtr& grid, const py::object& path) {
             // Converted before withoutGil, since reading a Python object needs the GIL. The inner
             // lambda then touches only the C++ string and the grid.
             const std::string file = pathFrom(path);
             return withoutGil({grid.get()}, [&] { return ZEL::dumpCellmapBMP(*grid, file); });
         },
         py::arg("cellmap").none(false), py::arg("path"),
         "Writes a 24-bit BMP of the grid to path (str or os.PathLike); True when the whole file was written. "
         "Releases the GIL.")
        .def(
            "dumpHeatmapBMP",
            [](const CellmapPtr& grid, const py::object& path, py::function heat) {
                const std::string file = pathFrom(path);
                // A named local, so it lasts until the dump has returned, through every call of
                // heat.
                GridUse use{grid.get()};
                return ZEL::dumpHeatmapBMP(*grid, file, valueFunction(std::move(heat), "heat"));
            },
            py::arg("cellmap").none(false), py::arg("path"), py::arg("heat"),
            "Writes a grey-level BMP of heat(cell) -> int; an exception raised by heat reaches the caller.")
        .def(
            "dumpCellmap",
            [](const CellmapPtr& grid, const std::string& name, bool exactName) {
                // None is allowed for this argument, so grid.get() may be null; the pointer itself
                // is passed on, not dereferenced here.
                return withoutGil({grid.get()}, [&] { return ZEL::dumpCellmap(grid, name, exactName); });
            },
            py::arg("cellmap"), py::arg("name"), py::arg("exactName"),
            "dumpCellmapBMP to DebugSettings.getFileName(name, exactName); False for None or a name holding a "
            "path separator. Releases the GIL.")
        .def(
            "dumpHeatmap",
            [](const CellmapPtr& grid, const std::string& name, py::function heat, bool exactName) {
                // May be given null as well, for the same reason as in dumpCellmap.
                GridUse use{grid.get()};
                return ZEL::dumpHeatmap(grid, name, valueFunction(std::move(heat), "heat"), exactName);
            },
            py::arg("cellmap"), py::arg("name"), py::arg("heat"), py::arg("exactName"),
            "dumpHeatmapBMP to DebugSettings.getFileName(name, exactName); False for None.");
}

}  // namespace zelpy
