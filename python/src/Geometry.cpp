// Bindings of the exact placement extension: polygons and their exact
// rasterising, packed part masks and sheet occupancy with exact fit queries,
// and the spacing dilation.
#include "Bindings.h"
#include "GridState.h"

#include <pybind11/numpy.h>

#include <zel/Occupancy.h>
#include <zel/Polygon.h>

namespace zelpy {
namespace {

using ZEL::Occupancy;
using ZEL::PartMask;
using ZEL::Polygon;

// Counts the points as stored, so a square whose ring repeats its first point shows 5 points and
// an open one 4.
std::string polygonRepr(const Polygon& p) {
    return "<zel.Polygon of " + std::to_string(p.outer.size()) + " points, " + std::to_string(p.holes.size()) +
           " holes>";
}

}  // namespace

// Binds Polygon first, then the functions on it, then PartMask and Occupancy, whose queries take a
// PartMask. Calls that may run long release the GIL only around the C++ work; arguments are
// converted before that and results after it.
void bindGeometry(py::module_& m) {
    py::class_<Polygon>(m, "Polygon",
                        "A polygon in model units: an outer ring and holes, each a list of (x, y) tuples, closed "
                        "or not, either winding. `outer` and `holes` read and assign as whole lists (a copy: "
                        "appending to the list read changes nothing).")
        .def(py::init([](std::vector<ZEL::Point2> outer, std::vector<std::vector<ZEL::Point2>> holes) {
                 // The parameters are already copies of the Python lists, so moving them avoids
                 // copying the rings a second time. With both defaults the polygon has no points
                 // at all.
                 return Polygon{std::move(outer), std::move(holes)};
             }),
             py::arg("outer") = std::vector<ZEL::Point2>{}, py::arg("holes") = std::vector<std::vector<ZEL::Point2>>{})
        .def_readwrite("outer", &Polygon::outer)
        .def_readwrite("holes", &Polygon::holes)
        .def("__repr__", &polygonRepr);

    // These are bound directly and keep the GIL while they run, unlike rasterisePolygon below.
    m.def("rotated", &ZEL::rotated, py::arg("polygon"), py::arg("degrees"),
          "The polygon turned counter-clockwise about (0, 0).")
        .def("translated", &ZEL::translated, py::arg("polygon"), py::arg("dx"), py::arg("dy"))
        .def("area", &ZEL::area, py::arg("polygon"), "Outer area minus the holes' areas.")
        .def("bounds", &ZEL::bounds, py::arg("polygon"), "((xmin, ymin), (xmax, ymax)).")
        .def(
            "rasterisePolygon",
            // The polygon by value: a copy made with the GIL, so that another
            // thread assigning its rings cannot free what the rasteriser reads.
            [](const ZEL::Resolution& res, Polygon polygon, std::uint64_t value) {
                // Ends when the lambda returns, before pybind11 turns the grid into a Python
                // object, which needs the GIL again.
                py::gil_scoped_release nogil;
                return ZEL::rasterisePolygon(res, polygon, value);
            },
            py::arg("res"), py::arg("polygon"), py::arg("value"),
            "The smallest grid on res's lattice holding value in every cell whose square meets the polygon's "
            "interior (so raster non-overlap implies exact non-overlap), 0 elsewhere; None for bad input. "
            "Releases the GIL.");

    // Because rows start on fresh words, a part 70 columns wide needs two words per row, and
    // bits() has that word count as its second dimension.
    py::class_<PartMask>(m, "PartMask", "One orientation of a part as packed bits (64 cells a word, rows on fresh words).")
        .def(py::init<const ZEL::Cellmap&, const std::bitset<64>&>(), py::arg("part"), py::arg("mask"),
             "A cell belongs to the part when cell & mask is non-zero.")
        .def("rows", &PartMask::rows)
        .def("cols", &PartMask::cols)
        .def("minXLoc", &PartMask::minXLoc)
        .def("minYLoc", &PartMask::minYLoc)
        .def("test", &PartMask::test, py::arg("row"), py::arg("col"))
        .def("count", &PartMask::count, "Number of cells of the part.")
        .def("words", &PartMask::words, "Words per row.")
        .def(
            "bits",
            [](const py::object& self) {
                // self arrives as a Python object, not as a PartMask reference, because the array
                // below needs the object as its base.
                const PartMask& mask = self.cast<const PartMask&>();
                // Passing self as base makes numpy view the mask's memory and keep the mask alive
                // as long as the array exists; without a base pybind11 would copy the data. No
                // strides are given, so rows must lie words() entries apart with no gap between
                // them.
                py::array out(py::dtype::of<std::uint64_t>(),
                              {static_cast<py::ssize_t>(mask.rows()), static_cast<py::ssize_t>(mask.words())},
                              mask.bits().data(), self);
                // An array over a foreign base starts out writable, and a write from Python would
                // change a mask that is only read through a const reference here.
                out.attr("setflags")(py::arg("write") = false);
                return out;
            },
            "The packed rows as a read-only uint64 array (rows, words) over the mask's memory.");

    // A gap of 5 with a resolution value of 2 gives 5 / 2 = 2.5, so 3 cells on each side. A mask
    // grown this way is larger than the part, which matters for fits near the sheet's edge.
    m.def("dilationMargin", &ZEL::dilationMargin, py::arg("gap"), py::arg("res"),
          "Whole cells dilated() grows a mask by on every side: ceil(gap / value). ValueError for a negative or "
          "NaN gap or a bad resolution.")
        .def("dilated", &ZEL::dilated, py::arg("part"), py::arg("gap"), py::arg("res"),
             "The mask grown so that parts placed with it stay at least gap apart in exact geometry.");

    // A usual round is firstFit to find a place, stamp to occupy it and placementShift to move the
    // geometry there. unstamp undoes a stamp exactly only if overlap was 0 before it: with 10
    // occupied cells, stamping a 4-cell part that covers one of them gives 13, and unstamping
    // leaves 9. A caller that stamps while other threads query must do its own locking.
    py::class_<Occupancy>(m, "Occupancy",
                          "A sheet's occupied cells as packed bits, with exact whole-part fit queries. Not "
                          "thread-safe for stamp / unstamp; the queries may run on several threads.")
        .def(py::init<const ZEL::Cellmap&, const std::bitset<64>&>(), py::arg("sheet"), py::arg("mask"),
             "A cell is occupied when cell & mask is non-zero.")
        .def("rows", &Occupancy::rows)
        .def("cols", &Occupancy::cols)
        .def("test", &Occupancy::test, py::arg("row"), py::arg("col"))
        .def("count", &Occupancy::count)
        .def("fitsAt", &Occupancy::fitsAt, py::arg("part"), py::arg("row"), py::arg("col"),
             "The whole part inside the sheet at (row, col) and on free cells only. Exact.")
        .def("overlap", &Occupancy::overlap, py::arg("part"), py::arg("row"), py::arg("col"),
             "How many of the part's cells land on occupied cells (or outside the sheet).")
        .def("fitMap", &Occupancy::fitMap, py::arg("part"), py::call_guard<py::gil_scoped_release>(),
             "0 where the part fits, 1 where not, one cell per place inside the sheet; None when the part is "
             "larger than the sheet. Releases the GIL.")
        .def(
            "firstFit",
            [](const Occupancy& o, const PartMask& part, ZEL::NestCorner corner, ZEL::NestDirection direction,
               std::uint32_t row, std::uint32_t col) {
                // Declared outside the inner block so that the result outlives the stretch without
                // the GIL.
                bool found = false;
                {
                    // A block of its own, not a call guard as on fitMap, because this lambda
                    // itself builds a Python tuple afterwards and must hold the GIL for it.
                    py::gil_scoped_release nogil;
                    found = o.firstFit(part, corner, direction, row, col);
                }
                // row and col are the lambda's own copies, which firstFit overwrites on success.
                // Test found first: a failed search started with row=5, col=7 returns (False, 5,
                // 7), which looks like a place but is none.
                return py::make_tuple(found, row, col);
            },
            py::arg("part"), py::arg("corner"), py::arg("direction"), py::arg("row") = 0, py::arg("col") = 0,
            "The first place that fits in getFirstCellLocation's order: (found, row, col), row and col as "
            "passed when none does. Exact. Releases the GIL.")
        .def("stamp", &Occupancy::stamp, py::arg("part"), py::arg("row"), py::arg("col"),
             "Marks the part's cells at (row, col) occupied.")
        .def("unstamp", &Occupancy::unstamp, py::arg("part"), py::arg("row"), py::arg("col"),
             "Clears the part's cells at (row, col), also where they had been occupied before the stamp.")
        .def("writeTo", &Occupancy::writeTo, py::arg("sheet"), py::arg("value"),
             "Every cell of a grid of the same size becomes value where occupied, 0 where free (in place). "
             "ValueError for another size.")
        .def("placementShift", &Occupancy::placementShift, py::arg("part"), py::arg("row"), py::arg("col"),
             "The model translation (dx, dy) that moves the part's geometry to the place (row, col).");
}

}  // namespace zelpy
