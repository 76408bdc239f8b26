// Bindings of Cellmap: construction (also from 2-D integer arrays), geometry,
// cell access, the numpy view of the cells, and the transform, selection and
// fit-search members.
#include "Bindings.h"
#include "GridState.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include <pybind11/numpy.h>

namespace zelpy {
namespace {

using ZEL::Cell;
using ZEL::Cellmap;
using ZEL::CellmapPtr;
using ZEL::ErrorStatus;

// Docstring of the cells property. Its list of replacing operations has to agree with the members
// bound through reallocating() further down: one that replaces the array but is missing from
// either place would leave callers with a view they wrongly take for current.
constexpr const char* kCellsDoc = R"doc(The cells as a writable numpy.ndarray of uint64, shape (rows, cols),
row 0 first: a view of the grid's own memory (no copy). The array keeps the
grid alive; writing it changes what every operation reads.

These operations replace the cell array: padd, negativePadd, trim, reSize,
rotate90, rotate, CellmapUtils.makeOriginSame and the two-grid mergeCellmaps
(on their first grid). An array taken before one of them is detached: it keeps
the old cells (still valid memory, owned by the array now), no longer belongs to
the grid, and writing it changes nothing the grid reads; take .cells again.
Every other operation works in place and the view follows it (mirror, the mask
and fill operations, getEmptySpaces, forEachCell, getCell writes).

While a Python callable of the grid's operation runs, or a call that releases
the GIL reads it, the operations above raise RuntimeError instead. Writing the
array from one thread while another thread's call reads the grid gives
unspecified values (as with any numpy array), never a crash.)doc";

/// A grid from a 2-D array of non-negative integers (any integer or bool
/// dtype, or anything numpy.asarray turns into one), with the geometry of the
/// offsets constructor. The values are copied into the grid's own array.
CellmapPtr fromArray(const ZEL::Resolution& res, const py::object& cells, std::int32_t minXLoc, std::int32_t minYLoc) {
    // Scalars land here only when no other constructor took the arguments
    // (a negative count, say): say so instead of complaining about dimensions.
    if (!py::isinstance<py::array>(cells) && !py::isinstance<py::list>(cells) && !py::isinstance<py::tuple>(cells) &&
        !py::hasattr(cells, "__array__") && !py::hasattr(cells, "__array_interface__"))
        throw py::type_error("Cellmap(): no constructor takes these arguments (counts are ints in [0, 2**32), "
                             "cells a 2-D array of integers); got " +
                             std::string(py::str(py::type::handle_of(cells).attr("__name__"))) + " after res");
    // Returns an existing array as it is and builds a new one from lists or tuples, so the
    // caller's own memory may be what is inspected here; nothing below writes to it.
    const auto input = py::reinterpret_borrow<py::array>(py::module_::import("numpy").attr("asarray")(cells));
    if (input.ndim() != 2)
        throw py::value_error("cells must be a 2-D array, not " + std::to_string(input.ndim()) + "-D");
    // numpy's one-letter dtype class: u for unsigned, i for signed, b for bool. Floats (f) and
    // Python objects (O) are refused rather than truncated. An empty nested list such as [[]]
    // becomes a float array in numpy and is refused as well; numpy.zeros((1, 0), dtype=int)
    // passes.
    const char kind = input.dtype().kind();
    if (kind != 'u' && kind != 'i' && kind != 'b')
        throw py::type_error("cells must be an array of integers, not of dtype " +
                             std::string(py::str(input.dtype())));
    // Has to come before the conversion to uint64, which casts by force and would turn -1 into
    // 18446744073709551615 without complaint. Unsigned and bool arrays cannot hold a negative
    // value and skip the scan.
    if (kind == 'i' && py::module_::import("numpy").attr("any")(input.attr("__lt__")(0)).cast<bool>())
        throw py::value_error("cell values must not be negative");
    const auto rows = input.shape(0), cols = input.shape(1);
    constexpr auto kMax = static_cast<py::ssize_t>(std::numeric_limits<std::uint32_t>::max());
    // Tests each side by itself, so that the casts to 32 bits below keep the full count;
    // 4294967296 rows would otherwise narrow to 0. The product of both sides is not looked at
    // here. pybind11 hands std::length_error to Python as ValueError.
    if (rows > kMax || cols > kMax) throw std::length_error("rows x cols exceeds 32-bit cell counts");
    using Words = py::array_t<std::uint64_t, py::array::c_style | py::array::forcecast>;
    // Gives the input the layout that memcpy needs: 64-bit words, row by row without gaps. A
    // transposed, strided or narrower array is converted into a temporary; one that already has
    // this form is used without a copy. True becomes 1.
    Words words = Words::ensure(input);
    if (!words) throw py::error_already_set();
    auto grid = std::make_shared<Cellmap>(res, static_cast<std::uint32_t>(rows), static_cast<std::uint32_t>(cols),
                                          minXLoc, minYLoc, 0);
    // A shape such as 0 x 5 has no cells and possibly no array address, so the copy is skipped.
    // Otherwise the whole block is copied at once, which relies on a cell being exactly one 64-bit
    // word: a 3 x 4 array copies 12 x 8 = 96 bytes.
    if (grid->numCells() != 0)
        std::memcpy(cellWords(*grid), words.data(), static_cast<std::size_t>(grid->numCells()) * sizeof(std::uint64_t));
    return grid;
}

// Turns C++ references into Python ones that hold the grid and an index instead of an address. The
// C++ list is valid just while the array stays in place, so it has to be converted at once; the
// Python list may outlive a later replacement and also keeps the grid alive.
py::list refs(const CellmapPtr& grid, const ZEL::CellRefList& cells) {
    py::list out(cells.size());
    // The list was created at its full length with empty slots, so each slot has to be assigned
    // before the list is handed out. The order of the selection is kept, and an empty selection
    // gives an empty list without looking at the grid's array.
    for (std::size_t k = 0; k < cells.size(); ++k) out[k] = py::cast(refTo(grid, cells[k].get()));
    return out;
}

/// A member that may replace the cell array, bound so that views of the
/// cells are handed the old array first (prepareReallocation).
template <typename R, typename... Args>
auto reallocating(R (Cellmap::*method)(Args...)) {
    // The argument types come from the member pointer, so the lambda has the same signature as the
    // member and pybind11 converts and selects overloads as it would for the member itself. An
    // overloaded member has to be picked with overload_cast first, because R and Args could not be
    // deduced otherwise.
    return [method](Cellmap& g, Args... args) {
        // Must run before the member, while the old array still exists. If it throws, the member
        // is not called and the grid stays as it was. It also runs ahead of calls that end up
        // changing nothing, such as padd with a negative count.
        prepareReallocation(g);
        return (g.*method)(args...);
    };
}

std::string repr(const Cellmap& g) {
    return "<zel.Cellmap " + std::to_string(g.rows()) + " x " + std::to_string(g.cols()) + " at (" +
           std::to_string(g.minXLoc()) + ", " + std::to_string(g.minYLoc()) + "), cell " +
           std::string(py::repr(py::float_(g.res().value()))) + ">";
}

}  // namespace

// Registration order is part of the behaviour: pybind11 tries overloads in the order they are
// defined, first without and then with conversions. Cellmap(res, 0, 0, 10, 10, 0) therefore makes
// 0 x 0 cells at offsets (10, 10), while Cellmap(res, 0.0, 0.0, 10.0, 10.0, 0) describes a model
// extent. The array constructor accepts an arbitrary object as cells and must stay last;
// Cellmap(res, -1, 4, 0) falls through to it and gets its TypeError.
void bindCellmap(py::module_& m) {
    py::class_<ZEL::DoNotCopyCellValues_t>(m, "DoNotCopyCellValues_t",
                                           "Tag of the Cellmap constructor that copies geometry but not cells.");
    // Converting the tag to a Python object needs its class to be registered already, so this has
    // to follow the class_ statement above; in the other order importing the module would fail.
    m.attr("DoNotCopyCellValues") = ZEL::DoNotCopyCellValues;
    m.attr("kSideBeforeFirstRow") = ZEL::kSideBeforeFirstRow;
    m.attr("kSideAfterLastRow") = ZEL::kSideAfterLastRow;
    m.attr("kSideBeforeFirstColumn") = ZEL::kSideBeforeFirstColumn;
    m.attr("kSideAfterLastColumn") = ZEL::kSideAfterLastColumn;
    m.attr("kAllSides") = ZEL::kAllSides;

    // Held by shared_ptr, so a lambda that takes a CellmapPtr shares ownership with the Python
    // object. The cell references depend on this: they keep the grid alive after the caller has
    // dropped its own variable.
    py::class_<Cellmap, CellmapPtr> c(m, "Cellmap",
                                      "A rectangle of rows() x cols() cells, row-major in one array, standing for "
                                      "a window of the global square lattice at one Resolution. Row 0 holds the "
                                      "smallest y, column 0 the smallest x. `cells` is the numpy view.");
    // ---- construction ---------------------------------------------------
    c.def(py::init<const ZEL::Resolution&, std::uint32_t, std::uint32_t, std::uint64_t>(), py::arg("res"),
          py::arg("rows"), py::arg("cols"), py::arg("fill"), "rows x cols cells of fill at offsets (0, 0).")
        .def(py::init<const ZEL::Resolution&, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t,
                      std::uint64_t>(),
             py::arg("res"), py::arg("rows"), py::arg("cols"), py::arg("minXLoc"), py::arg("minYLoc"), py::arg("fill"),
             "rows x cols cells of fill at the given offsets; origin = offsets x value, lengths = (count - 1) x "
             "value.")
        .def(py::init<const ZEL::Resolution&, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, double,
                      double, double, double, std::uint64_t>(),
             py::arg("res"), py::arg("rows"), py::arg("cols"), py::arg("minXLoc"), py::arg("minYLoc"),
             py::arg("xOrigin"), py::arg("yOrigin"), py::arg("xLength"), py::arg("yLength"), py::arg("fill"),
             "Every field exactly as passed; rows x cols cells of fill.")
        .def(py::init<const ZEL::Resolution&, double, double, double, double, std::uint64_t>(), py::arg("res"),
             py::arg("xOrigin"), py::arg("yOrigin"), py::arg("xLength"), py::arg("yLength"), py::arg("fill"),
             "From a model extent: offsets = apply(origin), counts = apply(|length|) + 1.")
        .def(py::init<const ZEL::Resolution&, const ZEL::AliveCellList&, bool>(), py::arg("res"), py::arg("points"),
             py::arg("countPoints"),
             "Rasterised from points: covers their bounding box; each point's value is ORed into its cell.")
        .def(py::init<const Cellmap&>(), py::arg("other"), "Copy of every field and of the cells.")
        .def(py::init<const Cellmap&, ZEL::DoNotCopyCellValues_t, std::uint64_t>(), py::arg("other"),
             py::arg("tag"), py::arg("fill"), "Copy of every field with every cell set to fill.")
        // Last: it takes any object numpy.asarray accepts.
        .def(py::init(&fromArray), py::arg("res"), py::arg("cells"), py::arg("minXLoc") = 0, py::arg("minYLoc") = 0,
             "A grid holding a copy of a 2-D array of non-negative integers (row 0 first), at the given offsets, "
             "with the geometry of the offsets constructor. ValueError for another shape or a negative value, "
             "TypeError for a non-integer dtype.")
        .def("__copy__", [](const Cellmap& g) { return std::make_shared<Cellmap>(g); })
        .def("__deepcopy__", [](const Cellmap& g, py::dict) { return std::make_shared<Cellmap>(g); })
        .def("__repr__", &repr);

    // ---- geometry -------------------------------------------------------
    c.def("res", &Cellmap::res, "The resolution the grid was built with (a copy).")
        .def("rows", &Cellmap::rows)
        .def("cols", &Cellmap::cols)
        .def("minXLoc", py::overload_cast<>(&Cellmap::minXLoc, py::const_), "Global lattice column of cell (0, 0).")
        .def("minYLoc", py::overload_cast<>(&Cellmap::minYLoc, py::const_), "Global lattice row of cell (0, 0).")
        .def("minXLoc", py::overload_cast<std::int32_t>(&Cellmap::minXLoc), py::arg("v"),
             "Moves the grid to column offset v; the x origin moves by (v - old) x value.")
        .def("minYLoc", py::overload_cast<std::int32_t>(&Cellmap::minYLoc), py::arg("v"),
             "Moves the grid to row offset v; the y origin moves by (v - old) x value.")
        .def("maxXLoc", &Cellmap::maxXLoc, "minXLoc + cols.")
        .def("maxYLoc", &Cellmap::maxYLoc, "minYLoc + rows.")
        .def("cenXLoc", &Cellmap::cenXLoc, "minXLoc + cols // 2.")
        .def("cenYLoc", &Cellmap::cenYLoc, "minYLoc + rows // 2.")
        .def("xOrigin", &Cellmap::xOrigin)
        .def("yOrigin", &Cellmap::yOrigin)
        .def("dMinXLoc", &Cellmap::dMinXLoc)
        .def("dMinYLoc", &Cellmap::dMinYLoc)
        .def("xLength", &Cellmap::xLength)
        .def("yLength", &Cellmap::yLength)
        .def("dMaxXLoc", &Cellmap::dMaxXLoc)
        .def("dMaxYLoc", &Cellmap::dMaxYLoc)
        .def("cellLoc", &Cellmap::cellLoc, py::arg("row"), py::arg("col"),
             "Model (x, y) of a cell by linear interpolation of the extent.");

    // ---- index helpers --------------------------------------------------
    c.def("index", &Cellmap::index, py::arg("row"), py::arg("col"), "row x cols + col, unsigned 32-bit.")
        .def("loc", &Cellmap::loc, py::arg("i"), "(i // cols, i % cols); IndexError for a grid with 0 columns.")
        .def("firstRowIndex", &Cellmap::firstRowIndex)
        .def("firstColIndex", &Cellmap::firstColIndex)
        .def("lastRowIndex", &Cellmap::lastRowIndex, "rows - 1 as unsigned 32-bit (4294967295 for 0 rows).")
        .def("lastColIndex", &Cellmap::lastColIndex, "cols - 1 as unsigned 32-bit.")
        .def("numCells", &Cellmap::numCells, "Length of the cell array.");

    // ---- cell access ----------------------------------------------------
    c.def_property_readonly("cells", &cellsView, kCellsDoc)
        .def_property_readonly(
            "cellsAddress", [](Cellmap& g) { return reinterpret_cast<std::uintptr_t>(cellWords(g)); },
            "Address of the grid's first cell in its own array (0 without cells): where a fresh view of the cells "
            "starts, for zero-copy checks and ctypes.")
        .def(
            "__array__",
            [](const CellmapPtr& g, const py::object& dtype) -> py::object {
                py::array view = cellsView(g);
                // Without a dtype the caller gets the grid's own memory, so writes through
                // numpy.asarray(grid) reach the grid.
                if (dtype.is_none()) return std::move(view);
                // With copy=False numpy hands back the same view when the dtype is already uint64
                // and a converted, independent array otherwise. Writes reach the grid in the first
                // case but not in the second.
                return view.attr("astype")(dtype, py::arg("copy") = false);
            },
            py::arg("dtype") = py::none(),
             "The cells view, for numpy.asarray(grid).")
        .def(
            "getCell",
            [](const CellmapPtr& g, std::uint32_t i) {
                // The result is dropped because the call serves for its exception alone. Without
                // it a bad index would produce a reference that raises later, at its first use,
                // far from the mistake.
                g->getCell(i);  // checks i
                return CellRef{g, i};
            },
            py::arg("i"), "A reference to element i of the cell array; IndexError when i >= numCells().")
        .def(
            "getCell", [](const CellmapPtr& g, std::uint32_t row, std::uint32_t col) { return refTo(g, g->getCell(row, col)); },
            py::arg("row"), py::arg("col"), "A reference to cell (row, col); IndexError outside the grid.")
        .def(
            "forEachCell",
            [](const CellmapPtr& g, const py::function& visitor) {
                // Marks the grid as in use until the lambda is left, whether normally or by an
                // exception. A visitor that calls trim or padd on this same grid gets a
                // RuntimeError instead of replacing the array under the running walk.
                GridUse use{g.get()};
                // The GIL stays held for the whole walk, so the visitor is called directly,
                // without the adaptors used for stored callables. It receives a reference, so its
                // writes land in the grid, and its return value is ignored.
                g->forEachCell([&](Cell& cell) { visitor(refTo(g, cell)); });
            },
            py::arg("visitor"),
            "Calls visitor(CellRef) once per cell in array order. An exception it raises stops the walk and "
            "reaches the caller; cells visited before keep what the visitor wrote.");

    // ---- whole-grid values ----------------------------------------------
    c.def("blackAndWhite", &Cellmap::blackAndWhite, "Filled cells become 1, empty cells 0.")
        .def("invert", &Cellmap::invert, "Empty cells become 1, filled cells 0.")
        .def("runMask", &Cellmap::runMask, py::arg("mask"), "v = v AND mask.")
        .def("selectMask", &Cellmap::selectMask, py::arg("mask"), "v = 0 where v AND mask is 0.")
        .def("selectOnlyIfMask", &Cellmap::selectOnlyIfMask, py::arg("mask"),
             "v = 0 unless v holds every bit of mask.");

    // ---- counts and tests -----------------------------------------------
    c.def("numNonEmptyCells", &Cellmap::numNonEmptyCells, py::arg("mask"), "Cells sharing a bit with mask.")
        .def("isBlank", &Cellmap::isBlank)
        .def("isEntirelyFilled", &Cellmap::isEntirelyFilled)
        .def("isEmpty", &Cellmap::isEmpty, "No cell array, or 0 rows or columns.")
        .def(
            "__and__", [](const Cellmap& a, const Cellmap& b) { return a && b; }, py::is_operator(),
            "C++ operator&&: whether both grids have a filled cell at a common position; RuntimeError 'Cellmaps "
            "Dont match!' for different sizes.")
        .def(
            "__or__", [](const Cellmap& a, const Cellmap& b) { return a || b; }, py::is_operator(),
            "C++ operator||: whether either grid has a filled cell; RuntimeError \"Cellmaps Don't match!\" for "
            "different sizes.")
        .def(
            "getAliveCells",
            [](const Cellmap& g, const py::object& out) {
                py::list list;
                if (!out.is_none()) {
                    // Checked before the grid is read, so a wrong argument costs no scan. A tuple
                    // is refused too, since it could not be appended to.
                    if (!py::isinstance<py::list>(out)) throw py::type_error("out must be a list or None");
                    // Borrows the caller's own list rather than copying it: entries already in it
                    // stay in front, and the list in the returned tuple is the same object.
                    list = py::reinterpret_borrow<py::list>(out);
                }
                // The cells are collected in a separate C++ vector first, so the caller's list is
                // not touched until the scan has finished.
                ZEL::AliveCellList cells;
                const ErrorStatus status = g.getAliveCells(cells);
                // Runs whatever the status is, so points gathered before a Failure would be
                // appended as well; callers judge the list by the status returned with it.
                for (const auto& p : cells) list.append(p);
                return py::make_tuple(status, list);
            },
            py::arg("out") = py::none(),
            "Appends one AliveCell per filled cell, row by row, to out (a list, or a new one); returns (status, "
            "out).");

    // ---- padding, trimming, resizing (replace the cell array) ----------
    using Sides = unsigned char;
    // The three padd overloads are told apart by argument type, in this order: padd(3, ...) takes
    // the unsigned form, padd(-3, ...) does not fit it and goes on to the signed one, and
    // padd(2.5, ...) is refused by both integer forms and counts as a model distance. A whole
    // number meant as a distance has to be written 3.0. The sides argument is one byte, so a value
    // above 255 matches none of them.
    c.def("padd", reallocating(py::overload_cast<std::uint32_t, Sides, std::uint64_t>(&Cellmap::padd)),
          py::arg("count"), py::arg("sides"), py::arg("fill"),
          "Adds count rows or columns of fill on each chosen side (k* side flags). ValueError when the grid "
          "would exceed 32-bit counts, nothing changed.")
        .def("padd", reallocating(py::overload_cast<std::int32_t, Sides, std::uint64_t>(&Cellmap::padd)),
             py::arg("count"), py::arg("sides"), py::arg("fill"), "A negative count returns Failure, nothing changed.")
        .def("padd", reallocating(py::overload_cast<double, Sides, std::uint64_t>(&Cellmap::padd)),
             py::arg("distance"), py::arg("sides"), py::arg("fill"),
             "Extends each chosen side by the model distance |distance| (a float).")
        .def("negativePadd", reallocating(py::overload_cast<std::uint32_t, Sides>(&Cellmap::negativePadd)),
             py::arg("count"), py::arg("sides"), "Removes count lines from each chosen side.")
        .def("negativePadd", reallocating(py::overload_cast<double, Sides>(&Cellmap::negativePadd)),
             py::arg("distance"), py::arg("sides"), "Pulls each chosen side in by |distance| (a float).")
        .def("trim", reallocating(&Cellmap::trim), py::arg("sides"), "Removes the empty lines at each chosen side.")
        .def("reSize", reallocating(py::overload_cast<std::uint32_t, std::uint32_t>(&Cellmap::reSize)),
             py::arg("rows"), py::arg("cols"), "Resamples to rows x cols by nearest lower sampling.")
        .def("reSize", reallocating(py::overload_cast<double>(&Cellmap::reSize)), py::arg("factor"),
             "reSize(factor, factor).")
        .def("reSize", reallocating(py::overload_cast<double, double>(&Cellmap::reSize)), py::arg("xFactor"),
             py::arg("yFactor"), "Scales the grid about its origin by |xFactor|, |yFactor|.");

    // ---- orientation and windows ----------------------------------------
    c.def("mirror", &Cellmap::mirror, py::arg("reverseRows"),
          "Reverses the row order (True) or every row (False), in place.")
        .def("rotate90", reallocating(&Cellmap::rotate90),
             "Exchanges rows and columns (reflection about the main diagonal).")
        .def("rotate", reallocating(&Cellmap::rotate), py::arg("angle"),
             "Turns the shape about the centre by angle + pi (radians).")
        .def("slice", &Cellmap::slice, py::arg("rowBegin"), py::arg("rowEnd"), py::arg("colBegin"),
             py::arg("colEnd"), "A new grid of the window, or None for bounds out of order or beyond the grid.");

    // ---- selections and neighbourhoods ----------------------------------
    c.def(
         "getRow", [](const CellmapPtr& g, std::uint32_t row) { return refs(g, g->getRow(row)); }, py::arg("row"),
         "References to the cells of one row; empty when row >= rows().")
        .def(
            "getCol", [](const CellmapPtr& g, std::uint32_t col) { return refs(g, g->getCol(col)); },
            py::arg("col"), "References to the cells of one column.")
        .def(
            "getCells",
            [](const CellmapPtr& g, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0, std::uint32_t c1) {
                // The selection is converted within the same expression, with the GIL held, so no
                // other Python code can replace the array between the two calls.
                return refs(g, g->getCells(r0, r1, c0, c1));
            },
            py::arg("rowBegin"), py::arg("rowEnd"), py::arg("colBegin"), py::arg("colEnd"),
            "References to the window, row-major; empty when it reaches outside the grid.")
        .def(
            "getAdjecentCells",
            [](const CellmapPtr& g, std::uint32_t row, std::uint32_t col, int distance) {
                // The order of the selection is kept, so element 0 of the list is the cell that
                // was asked about and the neighbours start at element 1.
                return refs(g, g->getAdjecentCells(row, col, distance));
            },
            py::arg("row"), py::arg("col"), py::arg("distance"),
            "The cell followed by its neighbours inside the grid (3 x 3 for distance 1, 5 x 5 beyond).")
        .def("getCentroid", &Cellmap::getCentroid, py::arg("mask"),
             "(mean column, mean row), truncated, of the cells sharing a bit with mask (an int).")
        .def("getAdjustedCentroid", &Cellmap::getAdjustedCentroid, py::arg("mask"),
             "getCentroid plus (minXLoc, minYLoc).")
        .def("numNonEmptyColumns", &Cellmap::numNonEmptyColumns, py::arg("mask"))
        .def("numNonEmptyRows", &Cellmap::numNonEmptyRows, py::arg("mask"));

    // ---- free space and fit search --------------------------------------
    c.def(
         "getEmptySpaces",
         [](const CellmapPtr& g, std::uint32_t partRows, std::uint32_t partCols) {
             // The inner lambda runs without the GIL and so must not touch a Python object; it
             // uses the C++ grid and two plain counts. The grid is named in the first argument
             // because other threads can run meanwhile, and replacing its array has to be refused
             // until the call is over. As the marks are written in place, a thread reading the
             // cells view at that time may see some of them and not others.
             return withoutGil({g.get()}, [&] { return g->getEmptySpaces(partRows, partCols); });
         },
         py::arg("partRows"), py::arg("partCols"),
         "Marks, in place, the empty cells of gaps too small for the part (1 across, then 2 down). Releases the "
         "GIL.")
        .def(
            "getFitCells",
            [](const CellmapPtr& g, std::uint32_t partRows, std::uint32_t partCols) {
                // The new grid comes back as a C++ shared pointer and is wrapped for Python after
                // withoutGil has returned, when the GIL is held again. The source grid is listed
                // as in use for the length of the search.
                return withoutGil({g.get()}, [&] { return g->getFitCells(partRows, partCols); });
            },
            py::arg("partRows"), py::arg("partCols"),
            "A new fit map with this grid's geometry; a cell of 0 is a candidate position for the part's first "
            "cell (a coarse filter: it vouches for the first row, first column and far corner only). Releases "
            "the GIL.")
        .def(
            "getFirstCellLocation",
            [](const Cellmap& g, const Cell& value, ZEL::NestCorner corner, ZEL::NestDirection direction,
               std::uint32_t row, std::uint32_t col) {
                // The row and col parameters are the lambda's own copies, which the search
                // overwrites with the position it finds. Python ints cannot be changed in place,
                // so the position has to travel back in the returned tuple.
                const bool found = g.getFirstCellLocation(value, corner, direction, row, col);
                // Kept apart from the search on purpose: C++ leaves the evaluation order of
                // function arguments open, so with the call written inside make_tuple, row and col
                // could be read before the search had set them.
                return py::make_tuple(found, row, col);
            },
            py::arg("value"), py::arg("corner"), py::arg("direction"), py::arg("row") = 0, py::arg("col") = 0,
            "Scans from corner for the first cell equal to value; returns (found, row, col), row and col as "
            "passed when nothing matches.");
}

}  // namespace zelpy
