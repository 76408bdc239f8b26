// Bindings of StructuringElement and StructuringElementOperation, whose two
// callables may be Python functions.
#include "Bindings.h"
#include "GridState.h"

namespace zelpy {
namespace {

using ZEL::Cellmap;
using ZEL::CellmapPtr;
using ZEL::StructuringElement;
using ZEL::StructuringElementOperation;

using SEPtr = std::shared_ptr<StructuringElement>;
using OpPtr = std::shared_ptr<StructuringElementOperation>;
using Slide = ZEL::ErrorStatus (StructuringElementOperation::*)(const CellmapPtr&, ZEL::MaskStrategy, CellmapPtr&) const;

/// diff or reduce as (input, strategy, out) -> (status, out); the callables
/// may not reallocate the element or the input while they run.
template <Slide F>
py::tuple slide(const OpPtr& op, const CellmapPtr& input, ZEL::MaskStrategy strategy, CellmapPtr out) {
    GridUse use{op.get(), input.get()};
    const ZEL::ErrorStatus status = ((*op).*F)(input, strategy, out);
    return py::make_tuple(status, out);
}

}  // namespace

void bindMorphology(py::module_& m) {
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

    py::class_<StructuringElementOperation, Cellmap, OpPtr>(
        m, "StructuringElementOperation",
        "Applies a structuring element to other grids: apply(grid cell, element cell) -> Cell gives partial "
        "results, accumulate(running, partial) -> Cell folds them. Both may be any Python callables returning a "
        "Cell or an int; an exception raised in one reaches the caller and leaves the outputs as they were. "
        "While they run, the grids involved cannot be padded, trimmed, resized or rotated (RuntimeError).")
        .def(py::init([](const StructuringElement& element, py::function apply, py::function accumulate) {
                 return std::make_shared<StructuringElementOperation>(element, pairFunction(std::move(apply), "apply"),
                                                                      pairFunction(std::move(accumulate), "accumulate"));
             }),
             py::arg("element"), py::arg("apply"), py::arg("accumulate"),
             "Copies the element's grid and centre and stores the two callables.")
        .def(py::init<const StructuringElementOperation&>(), py::arg("other"))
        .def("__copy__",
             [](const StructuringElementOperation& o) { return std::make_shared<StructuringElementOperation>(o); })
        .def(
            "applyStructuringElement",
            [](const OpPtr& op, const std::vector<CellRef>& window, const ZEL::Cell& result) {
                GridUse use{op.get()};
                ZEL::CellRefList cells;
                cells.reserve(window.size());
                for (const CellRef& ref : window) {
                    use.add(ref.grid.get());
                    cells.emplace_back(ref.cell());
                }
                ZEL::Cell out = result;
                const ZEL::ErrorStatus status = op->applyStructuringElement(cells, out);
                return py::make_tuple(status, out);
            },
            py::arg("window"), py::arg("result"),
            "Folds apply(window[k], element cell k) over a list of CellRef; returns (status, result), result as "
            "passed when nothing was folded or on Failure.")
        .def("diff", &slide<&StructuringElementOperation::diff>, py::arg("input"), py::arg("strategy"),
             py::arg("out") = py::none(),
             "Slides the element over input; returns (status, out), out the grid of window results placed at the "
             "element's centre (as passed on Failure or UnsupportedStrategy).")
        .def("reduce", &slide<&StructuringElementOperation::reduce>, py::arg("input"), py::arg("strategy"),
             py::arg("out") = py::none(), "As diff with the results at each window's first cell; returns (status, out).")
        .def("isAlmostSame", &StructuringElementOperation::isAlmostSame, py::arg("other"),
             "Whether other matches the element within one cell at every element position.")
        .def("overlaping", &StructuringElementOperation::overlaping, py::arg("other"),
             "Whether other has the element's size and a filled cell where the element has one.")
        .def("getSECen_Row", &StructuringElementOperation::getSECen_Row)
        .def("getSECen_Col", &StructuringElementOperation::getSECen_Col);
}

}  // namespace zelpy
