// Bindings of the exact placement extension: polygons and their exact
// rasterising, packed part masks and sheet occupancy with exact fit queries,
// and the spacing dilation.
#include "Bindings.h"
#include "GridState.h"

#include <pybind11/numpy.h>

#include <optional>

#include <zel/Occupancy.h>
#include <zel/Polygon.h>

namespace zelpy {
namespace {

using ZEL::Occupancy;
using ZEL::PartMask;
using ZEL::Polygon;

// Counts the points as stored, so a square whose ring repeats its first point at the end shows 5
// points, an open one 4.
std::string polygonRepr(const Polygon& p) {
    return "<zel.Polygon of " + std::to_string(p.outer.size()) + " points, " + std::to_string(p.holes.size()) +
           " holes>";
}

/// A ring from anything numpy reads as an (n, 2) array of numbers (shapely's
/// coordinate sequences are (n, 2) or (n, 3); the third column is dropped).
std::vector<ZEL::Point2> ringFrom(const py::handle& points) {
    // numpy does the conversion, so lists, tuples and arrays of other number types all arrive as
    // float64; what it cannot convert raises numpy's own exception.
    const auto array = py::module_::import("numpy").attr("asarray")(points, py::arg("dtype") = "float64");
    const auto shape = array.attr("shape").cast<std::vector<py::ssize_t>>();
    // An empty list becomes an array of shape (0,), which has one dimension. It is caught before
    // the next test, which would report it as a TypeError about the shape.
    if (shape.size() == 1 && shape[0] == 0) throw py::value_error("a ring has no points");
    if (shape.size() != 2 || shape[1] < 2 || shape[1] > 3)
        throw py::type_error("a ring is an (n, 2) array or sequence of (x, y) points");
    const auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(array);
    // unchecked drops the bounds test on each access, so the shape test above must already have
    // shown that columns 0 and 1 exist.
    const auto view = values.unchecked<2>();
    std::vector<ZEL::Point2> ring;
    ring.reserve(static_cast<std::size_t>(shape[0]));
    // The points are copied, so the ring does not depend on the array's lifetime or on later
    // changes to it.
    for (py::ssize_t i = 0; i < shape[0]; ++i) ring.emplace_back(view(i, 0), view(i, 1));
    return ring;
}

/// A grid or None, so that the signature Python shows says Optional.
std::optional<ZEL::CellmapPtr> optionalGrid(ZEL::CellmapPtr grid) {
    if (!grid) return std::nullopt;
    return grid;
}

/// A change of the occupancy (stamp, unstamp), refused while a call without
/// the GIL reads it.
template <void (Occupancy::*change)(const PartMask&, std::uint32_t, std::uint32_t)>
auto whenIdle() {
    // The lambda keeps the GIL from the check to the end of the change. That has to stay so: if it
    // were released in between, another Python thread could start a fitMap or firstFit that reads
    // the words being changed.
    return [](Occupancy& o, const PartMask& part, std::uint32_t row, std::uint32_t col) {
        requireUnused(&o, "the Occupancy", "it cannot be stamped or unstamped now");
        (o.*change)(part, row, col);
    };
}

}  // namespace

// Tries the accepted forms from the most specific to the most general, and the order decides which
// error a wrong shape gets. Anything without geometry attributes ends up in ringFrom as a bare
// outline with no holes.
Polygon polygonFrom(const py::handle& shape) {
    if (py::isinstance<Polygon>(shape)) return shape.cast<Polygon>();
    // Comes before the type tests, so an empty geometry of any type raises ValueError, even an
    // empty MultiPolygon, which would otherwise be refused below with a TypeError.
    if (py::hasattr(shape, "is_empty") && shape.attr("is_empty").cast<bool>())
        throw py::value_error("an empty geometry is no polygon");
    if (py::hasattr(shape, "exterior") && py::hasattr(shape, "interiors")) {
        if (shape.attr("geom_type").cast<std::string>() != "Polygon")
            throw py::type_error("a " + shape.attr("geom_type").cast<std::string>() +
                                 " is not one polygon (take its parts one by one)");
        Polygon polygon{ringFrom(shape.attr("exterior").attr("coords")), {}};
        // Each hole goes through ringFrom like the outer ring, so a z coordinate is dropped there
        // too and a malformed hole refuses the whole polygon.
        for (const py::handle hole : shape.attr("interiors")) polygon.holes.push_back(ringFrom(hole.attr("coords")));
        return polygon;
    }
    // Must stay ahead of the array fallback: a LineString or MultiPolygon then gets an error
    // naming its type instead of whatever numpy makes of the object.
    if (py::hasattr(shape, "geom_type"))
        throw py::type_error("a shapely " + shape.attr("geom_type").cast<std::string>() + " is not a polygon");
    return Polygon{ringFrom(shape), {}};
}

// shapely is imported at the call, not when the module loads, so an installation without it can
// use everything else and gets the ImportError only here.
py::object toShapely(const Polygon& polygon) {
    return py::module_::import("shapely.geometry").attr("Polygon")(polygon.outer, polygon.holes);
}

// Classes are registered before the functions that mention them, Polygon before rotated and
// PartMask before dilated and Occupancy. pybind11 writes a function's signature text when it is
// defined, and a type not yet registered would appear there under its C++ name.
void bindGeometry(py::module_& m) {
    py::class_<Polygon>(m, "Polygon",
                        "A polygon in model units: an outer ring and holes, each a list of (x, y) tuples, closed "
                        "or not, either winding. `outer` and `holes` read and assign as whole lists (a copy: "
                        "appending to the list read changes nothing).")
        .def(py::init([](std::vector<ZEL::Point2> outer, std::vector<std::vector<ZEL::Point2>> holes) {
                 return Polygon{std::move(outer), std::move(holes)};
             }),
             py::arg("outer") = std::vector<ZEL::Point2>{}, py::arg("holes") = std::vector<std::vector<ZEL::Point2>>{})
        .def_readwrite("outer", &Polygon::outer)
        .def_readwrite("holes", &Polygon::holes)
        .def_static("from_shapely", &polygonFrom, py::arg("shape"),
                    "The polygon of a shapely Polygon (its exterior and interiors; a z coordinate is dropped), "
                    "a zel.Polygon (copied) or an (n, 2) array or sequence of (x, y) points (an outline without "
                    "holes). TypeError for other geometries (a MultiPolygon: take its parts one by one), "
                    "ValueError for an empty ring.")
        .def("to_shapely", &toShapely, "The polygon as a shapely Polygon (needs shapely).")
        .def("__repr__", &polygonRepr);

    // The calls bound directly here keep the GIL for their whole run; only rasterisePolygon gives
    // it up. The box that bounds returns becomes two nested tuples through the Area caster of
    // Casters.h.
    m.def("rotated", &ZEL::rotated, py::arg("polygon"), py::arg("degrees"),
          "The polygon turned counter-clockwise about (0, 0).")
        .def("translated", &ZEL::translated, py::arg("polygon"), py::arg("dx"), py::arg("dy"))
        .def("area", &ZEL::area, py::arg("polygon"), "Outer area minus the holes' areas.")
        .def("bounds", &ZEL::bounds, py::arg("polygon"), "((xmin, ymin), (xmax, ymax)).")
        .def(
            "rasterisePolygon",
            // The polygon by value: a copy made with the GIL, so that another
            // thread assigning its rings cannot free what the rasteriser reads.
            [](const ZEL::Resolution& res, Polygon polygon, std::uint64_t value) -> std::optional<ZEL::CellmapPtr> {
                // Released until the lambda returns. The result is still a C++ handle at that
                // point, and pybind11 turns it into a Python object afterwards with the GIL held
                // again, so nothing in this scope may touch a Python object.
                py::gil_scoped_release nogil;
                return optionalGrid(ZEL::rasterisePolygon(res, polygon, value));
            },
            py::arg("res"), py::arg("polygon"), py::arg("value"),
            "The smallest grid on res's lattice holding value in every cell whose square meets the polygon's "
            "interior (so raster non-overlap implies exact non-overlap), 0 elsewhere. A cell's square is that "
            "of res's MapStrategy (Round [X-1/2, X+1/2), Floor [X, X+1), Ceil (X-1, X], in cells of res's "
            "value). None for bad input: a ring of fewer than 3 points, non-finite coordinates, a bad "
            "resolution, a grid beyond 32-bit cell counts. Releases the GIL.");

    // The mask arrives as a Python int through the bitset caster: 5 selects cells that have bit 0
    // or bit 2 set, while a negative number or a bool is refused. Packing starts each row on a new
    // word, so a part 70 columns wide takes 2 words a row.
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
                // The lambda takes the Python object rather than a PartMask reference because the
                // array needs it as its base. With a base, numpy uses the mask's memory without
                // copying and keeps the mask alive as long as the array exists; without one,
                // pybind11 would copy the words.
                const PartMask& mask = self.cast<const PartMask&>();
                // No strides are given, so numpy assumes rows that follow each other without gaps:
                // with 2 words a row, row r starts at word 2r. The vector behind bits() must keep
                // that layout.
                py::array out(py::dtype::of<std::uint64_t>(),
                              {static_cast<py::ssize_t>(mask.rows()), static_cast<py::ssize_t>(mask.words())},
                              mask.bits().data(), self);
                // An array over a foreign base starts out writable, which would let Python change
                // the cells of a mask that is only held by const reference here.
                out.attr("setflags")(py::arg("write") = false);
                return out;
            },
            "The packed rows as a read-only uint64 array (rows, words) over the mask's memory.");

    // The margin is rounded up to whole cells, so it never covers less than the gap: a gap of 5 at
    // a resolution value of 2 gives ceil(2.5) = 3 cells.
    m.def("dilationMargin", &ZEL::dilationMargin, py::arg("gap"), py::arg("res"),
          "Whole cells dilated() grows a mask by on every side: ceil(gap / value). ValueError for a negative or "
          "NaN gap or a bad resolution.")
        .def("dilated", &ZEL::dilated, py::arg("part"), py::arg("gap"), py::arg("res"),
             "The mask grown so that parts placed with it stay at least gap apart in exact geometry.");

    // Only fitMap and firstFit run without the GIL, and both name the occupancy to withoutGil;
    // stamp and unstamp go through whenIdle, which checks the same address. A new method that
    // changes the occupancy needs whenIdle too, and a new query that releases the GIL needs
    // withoutGil.
    py::class_<Occupancy>(m, "Occupancy",
                          "A sheet's occupied cells as packed bits, with exact whole-part fit queries. The queries "
                          "may run on several threads at once; stamp and unstamp raise RuntimeError while "
                          "another thread's fitMap or firstFit reads the occupancy.")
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
        .def(
            "fitMap",
            [](const Occupancy& o, const PartMask& part) {
                // Only o is listed, since no method bound here changes a PartMask once it is
                // built. A part of 3 x 2 cells on a sheet of 10 x 8 has 8 x 7 places, so the map
                // has that size.
                return optionalGrid(withoutGil({&o}, [&] { return o.fitMap(part); }));
            },
            py::arg("part"),
             "0 where the part fits, 1 where not, one cell per place inside the sheet; None when the part is "
             "larger than the sheet. Releases the GIL.")
        .def(
            "firstFit",
            [](const Occupancy& o, const PartMask& part, ZEL::NestCorner corner, ZEL::NestDirection direction,
               std::uint32_t row, std::uint32_t col) {
                // Python ints cannot be changed in place, so row and col are the lambda's own
                // copies, which firstFit overwrites through the capture and the tuple hands back.
                // With the defaults a failed search returns (False, 0, 0), and (0, 0) is also a
                // real place, so callers must test found first.
                const bool found = withoutGil({&o}, [&] { return o.firstFit(part, corner, direction, row, col); });
                return py::make_tuple(found, row, col);
            },
            py::arg("part"), py::arg("corner"), py::arg("direction"), py::arg("row") = 0, py::arg("col") = 0,
            "The first place that fits in getFirstCellLocation's order: (found, row, col), row and col as "
            "passed when none does. Exact. Releases the GIL.")
        .def("stamp", whenIdle<&Occupancy::stamp>(), py::arg("part"), py::arg("row"), py::arg("col"),
            "Marks the part's cells at (row, col) occupied. RuntimeError while another thread's fitMap or "
            "firstFit reads the occupancy.")
        .def("unstamp", whenIdle<&Occupancy::unstamp>(), py::arg("part"), py::arg("row"), py::arg("col"),
            "Clears the part's cells at (row, col), also where they had been occupied before the stamp. "
            "RuntimeError while another thread's fitMap or firstFit reads the occupancy.")
        .def("writeTo", &Occupancy::writeTo, py::arg("sheet"), py::arg("value"),
             "Every cell of a grid of the same size becomes value where occupied, 0 where free (in place). "
             "ValueError for another size.")
        .def("placementShift", &Occupancy::placementShift, py::arg("part"), py::arg("row"), py::arg("col"),
             "The model translation (dx, dy) that moves the part's geometry to the place (row, col).");
}

}  // namespace zelpy
