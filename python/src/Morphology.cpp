// Bindings of StructuringElement and StructuringElementOperation, whose two
// callables may be Python functions.
#include "Bindings.h"
#include "GridState.h"
#include "Runner.h"

namespace zelpy {
namespace {

using ZEL::Cellmap;
using ZEL::CellmapPtr;
using ZEL::StructuringElement;
using ZEL::StructuringElementOperation;

using SEPtr = std::shared_ptr<StructuringElement>;
using OpPtr = std::shared_ptr<StructuringElementOperation>;
using Slide = ZEL::ErrorStatus (StructuringElementOperation::*)(const CellmapPtr&, ZEL::MaskStrategy, CellmapPtr&) const;

using SlideWithRunner = ZEL::ErrorStatus (StructuringElementOperation::*)(const CellmapPtr&, ZEL::MaskStrategy,
                                                                          CellmapPtr&, const ZEL::TaskRunner&) const;

/// diff or reduce as (input, strategy, out, runner) -> (status, out), without
/// the GIL (Python callables take it back for each call); while it runs the
/// element and the input cannot be reallocated.
template <SlideWithRunner F>
py::tuple slide(const OpPtr& op, const CellmapPtr& input, ZEL::MaskStrategy strategy, CellmapPtr out,
                const py::object& runner) {
    // Converting the argument touches Python objects and may raise, so it happens while the GIL is
    // still held and before a grid is marked. A runner of 0 ends here in a ValueError.
    const ZEL::TaskRunner tasks = runnerFrom(runner);
    // Both grids are marked under their Cellmap address, the key prepareReallocation looks up; a
    // null input is skipped. The lambda captures out by reference, so F can replace the handle
    // held in this function. The marks are dropped even when F throws.
    const ZEL::ErrorStatus status =
        withoutGil({op.get(), input.get()}, [&] { return ((*op).*F)(input, strategy, out, tasks); });
    return py::make_tuple(status, out);
}

/// A callable of the operation: one of the named cell operations as itself
/// (so that diff and reduce recognise it and run word-parallel), any other
/// Python callable through pairFunction.
ZEL::CellPairFunction pairFrom(const py::object& f, const char* what) {
    // The named types have to be tested first: they define __call__ too, so the general check
    // below would accept them and pairFunction would hide their type. The Python object only
    // selects the type; a fresh value goes into the operation.
    if (py::isinstance<ZEL::CellAnd>(f)) return ZEL::CellAnd{};
    if (py::isinstance<ZEL::CellOr>(f)) return ZEL::CellOr{};
    if (py::isinstance<ZEL::CellXor>(f)) return ZEL::CellXor{};
    if (py::isinstance<ZEL::CellAndNot>(f)) return ZEL::CellAndNot{};
    // Checked while the operation is built, so a wrong argument fails there and not in a later
    // diff or reduce.
    if (!PyCallable_Check(f.ptr())) throw py::type_error(std::string(what) + " must be callable");
    return pairFunction(f, what);
}

// Exposes one cell operation as a small Python class. The repr lambda keeps the bare pointer name,
// not a copy, so callers have to pass text that lives as long as the class, as the literals below
// do.
template <typename Op>
void namedOperation(py::module_& m, const char* name, const char* doc) {
    py::class_<Op>(m, name, doc)
        .def(py::init<>())
        .def("__call__", [](const Op& op, const ZEL::Cell& a, const ZEL::Cell& b) { return op(a, b); }, py::arg("a"),
             py::arg("b"))
        .def("__repr__", [name](const Op&) { return "zel." + std::string(name) + "()"; });
}

}  // namespace

// Must run after bindCellmap, as the module does: pybind11 refuses to register a class whose base,
// here Cellmap, it does not know yet.
void bindMorphology(py::module_& m) {
    namedOperation<ZEL::CellAnd>(m, "CellAnd", "a AND b. Named cell operations passed as both callables of a "
                                               "StructuringElementOperation run word-parallel in diff and reduce.");
    namedOperation<ZEL::CellOr>(m, "CellOr", "a OR b (see CellAnd).");
    namedOperation<ZEL::CellXor>(m, "CellXor", "a XOR b (see CellAnd).");
    namedOperation<ZEL::CellAndNot>(m, "CellAndNot", "a AND NOT b (see CellAnd).");

    // With Cellmap as base, an element can be passed wherever Python code passes a grid. The deep
    // copy ignores the memo dict Python hands it; both copy hooks run the same C++ copy
    // constructor.
    py::class_<StructuringElement, Cellmap, SEPtr>(
        m, "StructuringElement", "A Cellmap that records a centre cell (which may lie outside the grid).")
        .def(py::init<const Cellmap&, std::uint32_t, std::uint32_t>(), py::arg("grid"), py::arg("cenRow"),
             py::arg("cenCol"), "A copy of grid with centre (cenRow, cenCol).")
        .def(py::init<ZEL::Resolution, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint64_t,
                      std::uint32_t, std::uint32_t>(),
             py::arg("res"), py::arg("rows"), py::arg("cols"), py::arg("minXLoc"), py::arg("minYLoc"),
             py::arg("fill"), py::arg("cenRow"), py::arg("cenCol"),
             "rows x cols cells of fill at the given offsets with centre (cenRow, cenCol).")
        .def(py::init<const StructuringElement&>(), py::arg("other"), "Copy of every field, the cells and the centre.")
        .def("__copy__", [](const StructuringElement& e) { return std::make_shared<StructuringElement>(e); })
        .def("__deepcopy__",
             [](const StructuringElement& e, py::dict) { return std::make_shared<StructuringElement>(e); })
        .def("getSECen_Row", &StructuringElement::getSECen_Row)
        .def("getSECen_Col", &StructuringElement::getSECen_Col)
        .def("setSECen", &StructuringElement::setSECen, py::arg("row"), py::arg("col"), "Sets both; row first.")
        .def("setSECen_Row", &StructuringElement::setSECen_Row, py::arg("row"))
        .def("setSECen_Col", &StructuringElement::setSECen_Col, py::arg("col"));

    // In Python this is a Cellmap but not a StructuringElement, so isinstance against the latter
    // is false and the two centre getters are bound again here.
    py::class_<StructuringElementOperation, Cellmap, OpPtr>(
        m, "StructuringElementOperation",
        "Applies a structuring element to other grids: apply(grid cell, element cell) -> Cell gives partial "
        "results, accumulate(running, partial) -> Cell folds them. Both may be any Python callables returning a "
        "Cell or an int; an exception raised in one reaches the caller and leaves the outputs as they were. "
        "While they run, the grids involved cannot be padded, trimmed, resized or rotated (RuntimeError).")
        .def(py::init([](const StructuringElement& element, const py::object& apply, const py::object& accumulate) {
                 // Each callable is translated on its own, so a named operation may be combined
                 // with a Python function. Both translations finish before the object is made; a
                 // TypeError from either leaves no operation behind.
                 return std::make_shared<StructuringElementOperation>(element, pairFrom(apply, "apply"),
                                                                      pairFrom(accumulate, "accumulate"));
             }),
             py::arg("element"), py::arg("apply"), py::arg("accumulate"),
             "Copies the element's grid and centre and stores the two callables.")
        .def(py::init<const StructuringElementOperation&>(), py::arg("other"))
        .def("__copy__",
             [](const StructuringElementOperation& o) { return std::make_shared<StructuringElementOperation>(o); })
        .def(
            "applyStructuringElement",
            [](const OpPtr& op, const std::vector<CellRef>& window, const ZEL::Cell& result) {
                // The GIL stays held here, yet marks are still needed: apply or accumulate may be
                // Python code that tries to pad or trim one of these grids halfway through the
                // fold. Such an attempt raises RuntimeError.
                GridUse use{op.get()};
                ZEL::CellRefList cells;
                cells.reserve(window.size());
                for (const CellRef& ref : window) {
                    // A grid is marked before its cell joins the list. The count rises once per
                    // reference: nine references into one grid add 9 to its uses, and the
                    // destructor of use takes 9 off again.
                    use.add(ref.grid.get());
                    cells.emplace_back(ref.cell());
                }
                // The fold works on a copy, so the Cell passed as result is not changed; the new
                // value comes back only in the tuple.
                ZEL::Cell out = result;
                const ZEL::ErrorStatus status = op->applyStructuringElement(cells, out);
                return py::make_tuple(status, out);
            },
            py::arg("window"), py::arg("result"),
            "Folds apply(window[k], element cell k) over a list of CellRef; returns (status, result), result as "
            "passed when nothing was folded or on Failure.")
        .def("diff", &slide<&StructuringElementOperation::diff>, py::arg("input"), py::arg("strategy"),
             py::arg("out") = py::none(), py::arg("runner") = py::none(),
             "Slides the element over input; returns (status, out), out the grid of window results placed at the "
             "element's centre (as passed on Failure or UnsupportedStrategy). runner (None, a number of threads "
             "or runner(count, task)) spreads the word-parallel evaluation of named cell operations; the result "
             "is the same. Releases the GIL (Python callables take it for each call).")
        .def("reduce", &slide<&StructuringElementOperation::reduce>, py::arg("input"), py::arg("strategy"),
             py::arg("out") = py::none(), py::arg("runner") = py::none(),
             "As diff with the results at each window's first cell; returns (status, out).")
        .def("isAlmostSame", &StructuringElementOperation::isAlmostSame, py::arg("other"),
             "Whether other matches the element within one cell at every element position.")
        .def("overlaping", &StructuringElementOperation::overlaping, py::arg("other"),
             "Whether other has the element's size and a filled cell where the element has one.")
        .def("getSECen_Row", &StructuringElementOperation::getSECen_Row)
        .def("getSECen_Col", &StructuringElementOperation::getSECen_Col);
}

}  // namespace zelpy
