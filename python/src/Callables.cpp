// Adaptors between Python objects and the library's cells, callables and paths.
#include "Bindings.h"

#include <utility>

namespace zelpy {

// The index is the distance in cells from the start of the grid's current array, so a cell of
// another grid or of an array since replaced would give a meaningless number.
CellRef refTo(const std::shared_ptr<ZEL::Cellmap>& grid, const ZEL::Cell& cell) {
    const ZEL::Cell* first = &*grid->cellBegin();
    return CellRef{grid, static_cast<std::uint32_t>(&cell - first)};
}

ZEL::Cell cellFrom(const py::handle& value, const char* what) {
    std::uint64_t number = 0;
    if (loadUnsigned(value, ~std::uint64_t{0}, number)) return ZEL::Cell(number);
    if (py::isinstance<ZEL::Cell>(value)) return value.cast<ZEL::Cell>();
    // Reads through the checked getCell at this moment, so a reference whose index lies beyond a
    // shrunken array raises here.
    if (py::isinstance<CellRef>(value)) return value.cast<const CellRef&>().cell();
    throw py::type_error(std::string(what) + " must return a Cell or an int in [0, 2**64), not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
}

std::shared_ptr<py::object> holdWithGil(py::object object) {
    return std::shared_ptr<py::object>(new py::object(std::move(object)), [](py::object* p) {
        // The last copy may die on a thread without the GIL, where dropping a Python reference
        // would corrupt its count.
        py::gil_scoped_acquire gil;
        delete p;
    });
}

ZEL::CellPairFunction pairFunction(py::object f, const char* what) {
    // The name is captured as a bare pointer, so it must outlive the callable; a string literal
    // does.
    return [fn = holdWithGil(std::move(f)), what](ZEL::Cell a, ZEL::Cell b) -> ZEL::Cell {
        py::gil_scoped_acquire gil;
        // Declared after the GIL guard, so the result is released while the GIL is still held.
        py::object r = (*fn)(a, b);
        return cellFrom(r, what);
    };
}

ZEL::CellValueFunction valueFunction(py::object f, const char* what) {
    return [fn = holdWithGil(std::move(f)), what](const ZEL::Cell& cell) -> std::uint64_t {
        py::gil_scoped_acquire gil;
        py::object r = (*fn)(ZEL::Cell(cell));
        std::uint64_t number = 0;
        if (!loadUnsigned(r, ~std::uint64_t{0}, number))
            throw py::type_error(std::string(what) + " must return an int in [0, 2**64)");
        return number;
    };
}

std::string pathFrom(const py::handle& path) {
    // os.fspath raises TypeError for other kinds of object.
    py::object p = py::module_::import("os").attr("fspath")(path);
    return p.cast<std::string>();  // str as UTF-8, bytes as they are
}

}  // namespace zelpy
