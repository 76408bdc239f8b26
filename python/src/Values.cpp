// Bindings of the value types: Cell (and the cell references), AliveCell,
// Resolution, ResolutionUtil, GlobalInterface, RGB and DebugSettings.
#include "Bindings.h"

#include <cstdio>
#include <stdexcept>

#include <pybind11/operators.h>

namespace zelpy {
namespace {

/// A bit position from any Python int; out of [0, 64) raises IndexError
/// with the library's own message, as Cell::set and Cell::test do.
unsigned char bitIndex(const py::int_& bit) {
    // PyLong_AsLongLongAndOverflow reports a number too big for long long through the flag and
    // sets no Python exception. For 2**70 it returns -1 with overflow 1. A genuine -1 comes back
    // with overflow 0 and is caught by the v < 0 test.
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(bit.ptr(), &overflow);
    // pybind11 translates std::out_of_range into IndexError. The check has to come before the cast
    // below, which would otherwise wrap 256 to bit 0.
    if (overflow != 0 || v < 0 || v >= 64) throw std::out_of_range("invalid bitset position");
    return static_cast<unsigned char>(v);
}

std::string hexRepr(const char* type, std::uint64_t v) {
    // The fixed text, 16 hex digits and the terminator take 25 characters, which leaves 23 for the
    // type name. A longer name would be cut off by snprintf, not written past the buffer.
    char text[48];
    // The cast makes the argument match %llx on platforms where std::uint64_t is unsigned long. No
    // zero padding is applied, so 255 gives zel.Cell(0xff).
    std::snprintf(text, sizeof text, "zel.%s(0x%llx)", type, static_cast<unsigned long long>(v));
    return text;
}

/// zel.MapStrategy.Round for a member, the number for an unnamed value.
std::string enumRepr(const py::object& value) {
    // A plain int has no name attribute, so it leaves here with its own repr; reading the
    // attribute below would raise for it.
    if (!py::hasattr(value, "name")) return std::string(py::repr(value));
    return "zel." + std::string(py::str(value.attr("__class__").attr("__qualname__"))) + "." +
           std::string(py::str(value.attr("name")));
}

/// The members Cell and CellRef share; `get` gives the cell a Python object
/// stands for.
template <typename Class, typename Get>
void cellMembers(Class& cls, Get get) {
    using Self = typename Class::type;
    // Each member calls `get` again and keeps no reference between calls, so a CellRef is resolved
    // afresh every time. The comparisons take a ZEL::Cell on the right, so an int or a CellRef
    // gets there through the implicit conversions registered in bindValues. With py::is_operator
    // an operand that cannot be converted yields NotImplemented instead of an immediate TypeError.
    cls.def(
           "val", [get](const Self& self) { return get(self).val(); }, "The bits as an unsigned 64-bit number.")
        .def(
            "val", [get](Self& self, std::uint64_t v) { get(self).val(v); }, py::arg("value"),
            "Replaces all 64 bits.")
        .def(
            "bitset", [get](const Self& self) { return get(self).bitset(); }, "The bits as an int.")
        .def(
            "set", [get](Self& self, const py::int_& bit, bool value) { get(self).set(bitIndex(bit), value); },
            py::arg("bit"), py::arg("value"),
            "Sets (value True) or clears one bit; IndexError 'invalid bitset position' for bit 64 or higher.")
        .def(
            "test", [get](const Self& self, const py::int_& bit) { return get(self).test(bitIndex(bit)); },
            py::arg("bit"), "Whether one bit is set; raises as set() does.")
        .def(
            "reset", [get](Self& self) { get(self).reset(); }, "Clears all bits.")
        .def(
            "all", [get](const Self& self) { return get(self).all(); }, "All 64 bits set.")
        .def(
            "any", [get](const Self& self) { return get(self).any(); }, "At least one bit set (the cell is filled).")
        .def(
            "none", [get](const Self& self) { return get(self).none(); }, "No bit set.")
        .def(
            "isEmpty", [get](const Self& self) { return get(self).isEmpty(); }, "No bit set.")
        .def(
            "__eq__", [get](const Self& self, const ZEL::Cell& other) { return get(self) == other; },
            py::is_operator())
        .def(
            "__ne__", [get](const Self& self, const ZEL::Cell& other) { return get(self) != other; },
            py::is_operator())
        .def(
            "__lt__", [get](const Self& self, const ZEL::Cell& other) { return get(self) < other; },
            py::is_operator(), "Unsigned comparison of the 64-bit values.")
        .def(
            "__iand__",
            [get](py::object self, const ZEL::Cell& other) {
                get(self.cast<Self&>()) &= other;
                // Python rebinds the left-hand name to whatever an in-place operator returns.
                // Handing back the same object keeps a CellRef variable attached to its grid cell;
                // returning a Cell would leave the name on a detached copy.
                return self;
            },
            py::is_operator(), "Bitwise AND into this cell.")
        .def(
            "__ior__",
            [get](py::object self, const ZEL::Cell& other) {
                get(self.cast<Self&>()) |= other;
                // The same object is returned for the same reason as in __iand__. A cell holding
                // 0b0101 holds 0b0111 after |= 0b0010.
                return self;
            },
            py::is_operator(), "Bitwise OR into this cell.")
        .def("__int__", [get](const Self& self) { return get(self).val(); })
        .def("__index__", [get](const Self& self) { return get(self).val(); });
    // With __hash__ set to None, hash() raises TypeError, so neither type can be a dict key or a
    // set member. Equality follows the bits, and a later write would leave a stored hash stale.
    cls.attr("__hash__") = py::none();  // mutable
}

}  // namespace

// Runs once on the module being built. pybind11 looks up argument types when a function is called,
// so Cell may have a constructor from CellRef before that class is registered.
void bindValues(py::module_& m) {
    py::class_<ZEL::Cell> cell(m, "Cell",
                               "The content of one grid cell: 64 independent layer flags in one word. A cell "
                               "with no bit set is empty, any other cell is filled. Wherever a Cell is expected "
                               "an int in [0, 2**64) or a CellRef is accepted too.");
    // The CellRef overload copies the bits, so later writes to the new Cell do not reach the grid.
    // The deep copy ignores the memo dict because a cell holds no nested objects.
    cell.def(py::init<>(), "All bits clear.")
        .def(py::init<std::uint64_t>(), py::arg("value"), "Bits taken from the value (bit n has weight 2**n).")
        .def(py::init([](const CellRef& ref) { return ZEL::Cell(ref.cell()); }), py::arg("ref"),
             "A copy of the referenced cell.")
        .def_static("zero", &ZEL::Cell::zero, "Value 0.")
        .def_static("one", &ZEL::Cell::one, "All 64 bits set (0xFFFFFFFFFFFFFFFF), not the value 1.")
        .def("__copy__", [](const ZEL::Cell& c) { return c; })
        .def("__deepcopy__", [](const ZEL::Cell& c, py::dict) { return c; })
        .def("__repr__", [](const ZEL::Cell& c) { return hexRepr("Cell", c.val()); });
    // One accessor serves both readers and writers, hence the const_cast. The wrapped objects are
    // not themselves const, and only members that take a mutable Self write through the result.
    cellMembers(cell, [](const ZEL::Cell& c) -> ZEL::Cell& { return const_cast<ZEL::Cell&>(c); });

    // No constructor is bound, so Python code cannot create a CellRef itself and receives one only
    // from the bindings.
    py::class_<CellRef> ref(m, "CellRef",
                            "A cell inside a Cellmap (what getCell, getRow, getCells and forEachCell give): "
                            "writing through it changes the grid. It keeps the grid alive and names element "
                            "`index` of the cell array: after padding, trimming, resizing or rotation it names "
                            "whatever cell now has that index, and raises IndexError past the end, so it never "
                            "reads freed memory. Has every member of Cell.");
    // index and grid read the stored fields and work even when the index is past the end. cell()
    // and __repr__ go through r.cell(), so after a grid shrinks from 100 to 60 cells, printing a
    // reference to index 80 raises IndexError.
    ref.def_property_readonly(
           "index", [](const CellRef& r) { return r.index; }, "Position in the grid's cell array.")
        .def_property_readonly(
            "grid", [](const CellRef& r) { return r.grid; }, "The Cellmap the cell lies in.")
        .def(
            "cell", [](const CellRef& r) { return ZEL::Cell(r.cell()); }, "A copy of the cell as a Cell value.")
        .def("__repr__", [](const CellRef& r) { return hexRepr("CellRef", r.cell().val()); });
    cellMembers(ref, [](const CellRef& r) -> ZEL::Cell& { return r.cell(); });
    // The conversion calls the Cell constructor, so its 64-bit unsigned range applies. For -1 or
    // 2**64 it fails, and cell == -1 then evaluates to False while cell < -1 raises TypeError.
    py::implicitly_convertible<py::int_, ZEL::Cell>();
    // The callee receives a temporary copy, so a function taking a Cell sees the bits as they were
    // at the call and holds no link to the grid.
    py::implicitly_convertible<CellRef, ZEL::Cell>();

    // Equality within a tolerance is not transitive: x values 0, 0.8e-6 and 1.6e-6 match pairwise
    // in neighbours but not end to end. No hash can agree with that, so the chain ends by setting
    // __hash__ to None.
    py::class_<ZEL::AliveCell>(m, "AliveCell",
                               "A point (x, y) in model units with the cell value it contributes when a grid is "
                               "rasterised from points.")
        .def(py::init<double, double, std::uint64_t>(), py::arg("x"), py::arg("y"), py::arg("value"),
             "Note the order: coordinates first, value last.")
        .def("xLoc", &ZEL::AliveCell::xLoc)
        .def("yLoc", &ZEL::AliveCell::yLoc)
        .def(
            "value", [](const ZEL::AliveCell& p) { return ZEL::Cell(p.value()); },
            "The value deposited into the cell the point falls in (a copy).")
        .def("dist", &ZEL::AliveCell::dist, py::arg("other"), "Euclidean distance to another point.")
        .def(py::self == py::self, "Equal values and both coordinates within 1e-06.")
        .def(py::self != py::self)
        .def(py::self < py::self, "Lexicographic order on (x, y, value).")
        .def("__repr__",
             [](const ZEL::AliveCell& p) {
                 // Python's float repr gives the shortest text that reads back to the same double,
                 // whereas std::to_string would turn 1e-9 into 0.000000. The order matches the
                 // constructor.
                 return "zel.AliveCell(" + std::string(py::repr(py::float_(p.xLoc()))) + ", " +
                        std::string(py::repr(py::float_(p.yLoc()))) + ", " + std::to_string(p.value().val()) + ")";
             })
        .attr("__hash__") = py::none();

    // Only getters are bound, so the fields stay as constructed. With value 0.5, apply(10.4) forms
    // the quotient 20.8 and hands it to the rounding rule, which decides between 20 and 21.
    py::class_<ZEL::Resolution>(m, "Resolution",
                                "Side length of one square cell in model units, with the rounding rule and a "
                                "stored bounding-box choice.")
        .def(py::init<double, ZEL::MapStrategy, ZEL::BBoxStrategy>(), py::arg("value"), py::arg("mapStrategy"),
             py::arg("bboxStrategy"), "Stores the three fields; nothing is validated.")
        .def("value", &ZEL::Resolution::value, "Model length of one cell side.")
        .def("mapStrategy", &ZEL::Resolution::mapStrategy)
        .def("bboxStrategy", &ZEL::Resolution::bboxStrategy)
        .def("apply", &ZEL::Resolution::apply, py::arg("length"),
             "Cells a model length maps to: length / value rounded by the map strategy, saturated to the int "
             "range (NaN gives 0).")
        .def("roundQuotient", &ZEL::Resolution::roundQuotient, py::arg("quotient"),
             "The rounding step of apply() on a quotient, as a float.")
        .def("__repr__", [](const ZEL::Resolution& r) {
            // py::cast turns each C++ enum into its Python object so that enumRepr can read the
            // name, which needs both enums to be registered by the time this runs.
            return "zel.Resolution(" + std::string(py::repr(py::float_(r.value()))) + ", " +
                   enumRepr(py::cast(r.mapStrategy())) + ", " + enumRepr(py::cast(r.bboxStrategy())) + ")";
        });

    // overload_cast selects one C++ overload by its parameter list; Python tells them apart by two
    // or three arguments. If the size selects a count of 100, a 200 by 50 area gives 2.0. Callers
    // must handle a result of 0 before using it as a cell size, since Resolution accepts it
    // unchecked.
    py::class_<ZEL::ResolutionUtil>(m, "ResolutionUtil", "Static helpers that pick a cell size for an area.")
        .def_readonly_static("kMaximumRowsOrColumnsInFineCellmap",
                             &ZEL::ResolutionUtil::kMaximumRowsOrColumnsInFineCellmap)
        .def_readonly_static("kMaximumRowsOrColumnsInOptimalCellmap",
                             &ZEL::ResolutionUtil::kMaximumRowsOrColumnsInOptimalCellmap)
        .def_readonly_static("kMaximumRowsOrColumnsInCoarseCellmap",
                             &ZEL::ResolutionUtil::kMaximumRowsOrColumnsInCoarseCellmap)
        .def_static("calculateResolution",
                    py::overload_cast<const ZEL::Area&, ZEL::CellSize>(&ZEL::ResolutionUtil::calculateResolution),
                    py::arg("area"), py::arg("size"),
                    "The area's longer side divided by the count the size selects; 0 for an area of zero size.")
        .def_static(
            "calculateResolution",
            py::overload_cast<const ZEL::AreaList&, bool, ZEL::CellSize>(&ZEL::ResolutionUtil::calculateResolution),
            py::arg("areas"), py::arg("largestOnly"), py::arg("size"),
            "For several areas: 0 for an empty list; the largest one or the union box, then as the single-area "
            "form.");

    // get() uses the reference policy so that Python does not take ownership of the returned
    // instance. The default policy for a returned pointer would delete the object along with its
    // wrapper. A host has to hold on to the object it created for as long as it uses the library.
    py::class_<ZEL::GlobalInterface>(m, "GlobalInterface",
                                     "The single process-wide object a host creates while it uses the library.")
        .def(py::init<>(), "Registers this object; RuntimeError 'Multiple GlobalInterface being created' when one "
                           "is already registered.")
        .def_static("get", &ZEL::GlobalInterface::get, py::return_value_policy::reference,
                    "The registered instance, or None.");

    // pybind11 range-checks the 8-bit channels, so 256 or -1 raises TypeError in the constructor
    // and on assignment instead of wrapping.
    py::class_<ZEL::RGB>(m, "RGB", "One colour, three 8-bit channels.")
        .def(py::init([](std::uint8_t r, std::uint8_t g, std::uint8_t b) { return ZEL::RGB{r, g, b}; }),
             py::arg("red"), py::arg("green"), py::arg("blue"))
        .def_readwrite("red", &ZEL::RGB::red)
        .def_readwrite("green", &ZEL::RGB::green)
        .def_readwrite("blue", &ZEL::RGB::blue)
        .def(
            "__eq__",
            [](const ZEL::RGB& a, const ZEL::RGB& b) {
                // Only another RGB can match; comparing with the tuple (255, 255, 255) gives
                // False. Python derives != from this result.
                return a.red == b.red && a.green == b.green && a.blue == b.blue;
            },
            py::is_operator())
        .def("__repr__", [](const ZEL::RGB& c) {
            // std::to_string promotes each channel to int, so 65 prints as 65 and not as the
            // letter A.
            return "zel.RGB(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
                   std::to_string(c.blue) + ")";
        });

    // Nothing here can be instantiated from Python. For getFileName, exactName has no effect on an
    // empty name: the underscore and random characters are still added, so two such calls normally
    // give different names.
    py::class_<ZEL::DebugSettings>(m, "DebugSettings", "Process-wide, constant debug settings.")
        .def_static("getEmptyCellColour", &ZEL::DebugSettings::getEmptyCellColour,
                    "White (255, 255, 255): the colour of heat value 0 in heat maps.")
        .def_static("getFileName", &ZEL::DebugSettings::getFileName, py::arg("name"), py::arg("exactName"),
                    "The dump file name: 'D:\\\\Cellmaps\\\\' + name, '_' and five random characters unless "
                    "exactName (and name non-empty), then '.bmp'.");
}

}  // namespace zelpy
