// Bindings of CellmapUtils. Output arguments stay where C++ has them: pass
// their starting value (None for a handle; lists are appended to), and the
// function returns (status, outputs in argument order), each output as the
// C++ function left it.
#include "Bindings.h"
#include "GridState.h"
#include "Runner.h"

#include <utility>

namespace zelpy {
namespace {

using ZEL::Cell;
using ZEL::CellmapPtr;
using ZEL::CellmapUtils;
using ZEL::ErrorStatus;

/// The list to append to: `out` itself, or a new list for None.
py::list listFor(const py::object& out, const char* name) {
    // A fresh list per call; the bindings default to None for this reason, since a list used as
    // default value would be shared between calls and keep growing.
    if (out.is_none()) return py::list();
    if (!py::isinstance<py::list>(out)) throw py::type_error(std::string(name) + " must be a list or None");
    // Borrowing takes another reference to the same object, so appended items land in the caller's
    // own list and the returned list is that very list.
    return py::reinterpret_borrow<py::list>(out);
}

// Moves results gathered in a C++ vector to the end of a Python list, keeping what the list
// already holds: [a] with items b and c becomes [a, b, c]. The list is checked before the first
// append, so a tuple passed by mistake raises TypeError with nothing added.
template <typename T>
py::list appendAll(const py::object& out, const char* name, const std::vector<T>& items) {
    py::list list = listFor(out, name);
    // py::cast copies a plain value and shares ownership of a grid handle, so the list entries
    // stay valid after the local vector is gone.
    for (const T& item : items) list.append(py::cast(item));
    return list;
}

/// f(source, out) bound as (source, out=None) -> (status, out).
template <ErrorStatus (*F)(const CellmapPtr&, CellmapPtr&)>
py::tuple toOutput(const CellmapPtr& source, CellmapPtr out) {
    // out is this function's own copy of the handle. F may point it at a new grid, which the
    // caller's Python variable would not show, so the handle travels back in the tuple. The GIL
    // stays held throughout, hence no GridUse mark.
    const ErrorStatus s = F(source, out);
    // A handle that is still null turns into None, so a call that starts with None and produces no
    // grid gives (status, None).
    return py::make_tuple(s, out);
}

/// isHZSymmetric or isVLSymmetric as (grid, symmetric, difference, stop) -> (status, symmetric, difference).
template <ErrorStatus (*F)(CellmapPtr, bool&, CellmapPtr&, bool)>
py::tuple symmetry(const CellmapPtr& grid, bool symmetric, CellmapPtr difference, bool stop) {
    // symmetric and difference are both input and output: the values passed in are what F starts
    // from, and whatever F does not overwrite is returned as it came.
    const ErrorStatus s = F(grid, symmetric, difference, stop);
    return py::make_tuple(s, symmetric, difference);
}

/// contains or isFungible as (first, second, flag, flag) -> (status, flag, flag), without the GIL.
template <ErrorStatus (*F)(const CellmapPtr&, const CellmapPtr&, bool&, bool&)>
py::tuple twoFlags(const CellmapPtr& first, const CellmapPtr& second, bool a, bool b) {
    // The lambda writes the two local flags by reference while the GIL is released, which is fine
    // for plain bools; Python objects are made only after it is held again. Passing one grid as
    // both arguments raises its use count to 2 and brings it back to 0. The flags have neutral
    // names because the first one means containment for contains and interchangeability for
    // isFungible.
    const ErrorStatus s = withoutGil({first.get(), second.get()}, [&] { return F(first, second, a, b); });
    return py::make_tuple(s, a, b);
}

// To be called before an operation that replaces the cell arrays of both grids. Null handles are
// let through, so the library function itself decides what status they give.
void prepareBoth(const CellmapPtr& first, const CellmapPtr& second) {
    if (first) prepareReallocation(*first);
    // When both handles name one grid, the first call has already detached its views and a second
    // would find nothing left to do.
    if (second && second != first) prepareReallocation(*second);
}

}  // namespace

// The wrappers below follow three patterns. Short calls keep the GIL. Longer ones go through
// withoutGil, which marks the input grids so that no other thread can reallocate them. Those that
// replace a cell array in place call prepareReallocation first. A new binding has to pick the
// pattern that fits what its C++ function does to the grids.
void bindUtils(py::module_& m) {
    // The class serves as a namespace: no constructor is bound, so Python cannot create an
    // instance, and every function is static.
    py::class_<CellmapUtils> u(m, "CellmapUtils",
                               "Static operations on grids. A grid is usable when it is not None and has cells, "
                               "rows and columns; an unusable grid gives ErrorStatus.Failure before anything "
                               "changes. Output arguments keep their C++ place: pass their starting value (None "
                               "for a grid, a list to append to), and the result is (status, outputs...).");
    // A second reference to the same class object, so what is attached to cls appears under
    // CellmapUtils.
    py::object cls = u;
    registerNestedEnums(cls);

    // ---- points and areas ------------------------------------------------
    u.def_static(
         "addAliveCell",
         [](py::list list, double x, double y, std::uint64_t value) { list.append(ZEL::AliveCell(x, y, value)); },
         py::arg("list"), py::arg("x"), py::arg("y"), py::arg("value"), "Appends AliveCell(x, y, value) to list.")
        .def_static("getCellmapForArea", &CellmapUtils::getCellmapForArea, py::arg("grid"), py::arg("area"),
                    "A new grid covering area at grid's resolution with grid's cells copied where they overlap; "
                    "None for an unusable grid.");

    // ---- transpose, wrap, unwrap -----------------------------------------
    u.def_static("transpose", &toOutput<&CellmapUtils::transpose>, py::arg("source"), py::arg("result") = py::none(),
                 "result = the C x R grid with cell (j, i) = source (i, j); returns (status, result).")
        .def_static("wrap", &toOutput<&CellmapUtils::wrap>, py::arg("source"), py::arg("result") = py::none(),
                    "Bends the strip into a 2R x 2R disc; returns (status, result).")
        .def_static(
            "unwrap",
            [](const CellmapPtr& source, CellmapPtr result, bool useLongerSide) {
                // toOutput cannot be used here because of the third argument. In Python result has
                // no default, since it stands before the required useLongerSide.
                const ErrorStatus s = CellmapUtils::unwrap(source, result, useLongerSide);
                return py::make_tuple(s, result);
            },
            py::arg("source"), py::arg("result"), py::arg("useLongerSide"),
            "Unrolls the disc around the centre cell into a strip; returns (status, result).");

    // ---- structuring elements --------------------------------------------
    using Type = CellmapUtils::CircularStructuralElementType;
    // Both forms share one name and pybind11 tries them in the order they are registered. A call
    // (res, 20, 30, value, type) fits the first; (res, 20, value, type) has too few arguments for
    // it and reaches the second.
    u.def_static(
         "makeCircularStructuralElement",
         [](const ZEL::Resolution& res, std::uint32_t rows, std::uint32_t cols, std::uint64_t value, Type type,
            ZEL::StructuringElementPtr out) {
             const ErrorStatus s = CellmapUtils::makeCircularStructuralElement(res, rows, cols, value, type, out);
             return py::make_tuple(s, out);
         },
         py::arg("res"), py::arg("rows"), py::arg("cols"), py::arg("value"), py::arg("type"),
         py::arg("out") = py::none(),
         "A rows x cols elliptical element with centre (rows // 2, cols // 2); Failure, out as passed, below 4 "
         "rows or columns. Returns (status, out).")
        .def_static(
            "makeCircularStructuralElement",
            [](const ZEL::Resolution& res, std::uint32_t size, std::uint64_t value, Type type,
               ZEL::StructuringElementPtr out) {
                const ErrorStatus s = CellmapUtils::makeCircularStructuralElement(res, size, value, type, out);
                return py::make_tuple(s, out);
            },
            py::arg("res"), py::arg("size"), py::arg("value"), py::arg("type"), py::arg("out") = py::none(),
            "The same with rows = cols = size.");

    // ---- alignment and comparison ----------------------------------------
    u.def_static(
         "makeCenterSame",
         [](const CellmapPtr& reference, CellmapPtr moved) { return CellmapUtils::makeCenterSame(reference, moved); },
         py::arg("reference"), py::arg("moved"), "Moves `moved` so that its lattice centre equals reference's.")
        .def_static(
            "makeOriginSame",
            [](CellmapPtr first, CellmapPtr second) {
                // Has to come before the padding: it hands the present arrays to any numpy views,
                // which would otherwise point at freed memory. If either grid is in use by a
                // running operation, this raises RuntimeError and no padding starts.
                prepareBoth(first, second);
                return CellmapUtils::makeOriginSame(first, second);
            },
            py::arg("first"), py::arg("second"),
            "Pads both grids in place to the union of their extents (their cell arrays are replaced).")
        .def_static(
            "isSame",
            [](const CellmapPtr& first, const CellmapPtr& second, CellmapPtr difference, bool same, bool stop) {
                // Only the two inputs are marked; a None among them is skipped here and reaches
                // isSame as a null handle. Another Python thread that tries to pad or trim a
                // marked grid meanwhile gets a RuntimeError instead of pulling the array away from
                // the comparison.
                const ErrorStatus s = withoutGil({first.get(), second.get()}, [&] {
                    return CellmapUtils::isSame(first, second, difference, same, stop);
                });
                // The grid comes before the flag, following the argument order; the symmetry
                // functions return them the other way round.
                return py::make_tuple(s, difference, same);
            },
            py::arg("first"), py::arg("second"), py::arg("difference"), py::arg("same"),
            py::arg("stopAtFirstDifference"),
            "Whether the shapes match within one cell after alignment; returns (status, difference, same). "
            "Releases the GIL.")
        .def_static(
            "isSame",
            [](const CellmapPtr& first, const CellmapPtr& second, bool same, bool stop) {
                // This form is chosen by its four arguments, as the one above requires five. The
                // flag is captured by reference and read back once the GIL is held.
                const ErrorStatus s = withoutGil({first.get(), second.get()},
                                                 [&] { return CellmapUtils::isSame(first, second, same, stop); });
                return py::make_tuple(s, same);
            },
            py::arg("first"), py::arg("second"), py::arg("same"), py::arg("stopAtFirstDifference"),
            "As above without the difference grid; returns (status, same).")
        .def_static("contains", &twoFlags<&CellmapUtils::contains>, py::arg("first"), py::arg("second"),
                    py::arg("oneContainsOther") = false, py::arg("secondContainsFirst") = false,
                    "Whether one shape contains the other; returns (status, oneContainsOther, "
                    "secondContainsFirst). Releases the GIL.")
        .def_static("isFungible", &twoFlags<&CellmapUtils::isFungible>, py::arg("first"), py::arg("second"),
                    py::arg("fungible") = false, py::arg("secondContainsFirst") = false,
                    "Whether the shapes are interchangeable as they are or mirrored; returns (status, fungible, "
                    "secondContainsFirst). Releases the GIL.")
        .def_static(
            "isOverlapping",
            [](CellmapPtr first, CellmapPtr second, bool overlapping) {
                const ErrorStatus s = CellmapUtils::isOverlapping(first, second, overlapping);
                return py::make_tuple(s, overlapping);
            },
            py::arg("first"), py::arg("second"), py::arg("overlapping") = false,
            "Whether two aligned grids share a filled position; returns (status, overlapping).");

    // ---- symmetry ---------------------------------------------------------
    u.def_static("isHZSymmetric", &symmetry<&CellmapUtils::isHZSymmetric>, py::arg("grid"), py::arg("symmetric"),
                 py::arg("difference"), py::arg("stopAtFirstDifference"),
                 "Mirror symmetry across the horizontal middle line; returns (status, symmetric, difference).")
        .def_static("isVLSymmetric", &symmetry<&CellmapUtils::isVLSymmetric>, py::arg("grid"), py::arg("symmetric"),
                    py::arg("difference"), py::arg("stopAtFirstDifference"),
                    "Mirror symmetry across the vertical middle line; returns (status, symmetric, difference).")
        .def_static(
            "isSymmetric",
            [](const CellmapPtr& grid, unsigned char symmetry, CellmapPtr difference, bool stop) {
                // symmetry goes in as a request and comes out as the library left it. The values
                // are bits, so 3 = 1 | 2 asks about both directions; a number that does not fit an
                // unsigned char, such as 256, is rejected by pybind11 with a TypeError.
                const ErrorStatus s = CellmapUtils::isSymmetric(grid, symmetry, difference, stop);
                return py::make_tuple(s, symmetry, difference);
            },
            py::arg("grid"), py::arg("symmetry"), py::arg("difference"), py::arg("stopAtFirstDifference"),
            "symmetry = 1 (horizontal) | 2 (vertical); returns (status, symmetry, difference).");

    // ---- sections ---------------------------------------------------------
    u.def_static(
         "getConsecutiveCountValuesInCellmap",
         [](const CellmapPtr& source, const py::object& runs) {
             // The library fills a separate vector and never sees the caller's list. Cells 0 0 5 5
             // 5 0 add the three runs (2, 0), (3, 5) and (1, 0); the two stretches of 0 are not
             // joined, because only neighbouring equal cells form a run.
             ZEL::RunList found;
             const ErrorStatus s = CellmapUtils::getConsecutiveCountValuesInCellmap(source, found);
             return py::make_tuple(s, appendAll(runs, "runs", found));
         },
         py::arg("source"), py::arg("runs") = py::none(),
         "Appends one (count, Cell) run per stretch of equal values in row-major order; returns (status, runs).")
        .def_static("getHZReducedCellmap", &toOutput<&CellmapUtils::getHZReducedCellmap>, py::arg("source"),
                    py::arg("out") = py::none(),
                    "out = a one-row column summary (bit 63 where a column holds a filled cell); returns (status, "
                    "out).")
        .def_static(
            "findUniqueSectionHZ",
            [](const CellmapPtr& source, const py::object& result, int shiftLimit, int neighbourhoodDistance) {
                ZEL::SectionResult section;
                // Reading the tuple needs the GIL, so it is done before the search starts. The
                // cast makes a C++ copy, which leaves the caller's tuple untouched, and a value of
                // the wrong shape raises here with no search run.
                if (!result.is_none()) section = result.cast<ZEL::SectionResult>();
                // section is filled by reference without the GIL and is turned back into a Python
                // tuple only after this call has returned.
                const ErrorStatus s = withoutGil({source.get()}, [&] {
                    return CellmapUtils::findUniqueSectionHZ(source, section, shiftLimit, neighbourhoodDistance);
                });
                return py::make_tuple(s, section);
            },
            py::arg("source"), py::arg("result"), py::arg("shiftLimit"), py::arg("neighbourhoodDistance"),
            "Looks for the shift under which the grid repeats along x; returns (status, result), result a tuple "
            "(shift, section, summary, runs) or as passed (None gives (0, None, None, [])). Releases the GIL.")
        .def_static("getUniqueSectionFilledCellmap", &toOutput<&CellmapUtils::getUniqueSectionFilledCellmap>,
                    py::arg("source"), py::arg("out") = py::none(),
                    "out = a grid of the source's geometry with every cell 0x8000000000000000; returns (status, "
                    "out).")
        .def_static(
            "splitIntoUniqueCellmaps",
            [](const CellmapPtr& source, const py::object& grids) {
                // Starts empty, so only grids found by this call are appended. Filled values 7, 3,
                // 7 add two grids, the one for 3 first, then the one for 7.
                std::vector<CellmapPtr> found;
                const ErrorStatus s = CellmapUtils::splitIntoUniqueCellmaps(source, found);
                return py::make_tuple(s, appendAll(grids, "grids", found));
            },
            py::arg("source"), py::arg("grids") = py::none(),
            "Appends one grid per distinct filled value, ascending; returns (status, grids).");

    // ---- connectivity, convex fill, edges ----------------------------------
    u.def_static(
         "explodeCellmapIntoConnectedLoops",
         [](const CellmapPtr& source, CellmapPtr labels, const py::object& runner) {
             // The runner is built under the GIL but called without it. That works for both kinds:
             // the thread runner touches no Python objects, and the Python runner takes the GIL
             // itself. With runner=4 and two tasks only one extra thread starts, because the
             // number of workers is min(4, 2) and the calling thread is one of them.
             const ZEL::TaskRunner tasks = runnerFrom(runner);
             // source is marked for the whole scan, including the time a Python runner spends in
             // its own code, so that code cannot reallocate the grid the tasks are reading. An
             // exception from the runner passes through and the mark is removed on the way out.
             const ErrorStatus s = withoutGil(
                 {source.get()}, [&] { return CellmapUtils::explodeCellmapIntoConnectedLoops(source, labels, tasks); });
             return py::make_tuple(s, labels);
         },
         py::arg("source"), py::arg("labels") = py::none(), py::arg("runner") = py::none(),
         "labels = the number of each filled cell's 8-connected piece; returns (status, labels). runner (None, a "
         "number of threads or runner(count, task)) scans bands of rows as tasks; the result is the same. "
         "Releases the GIL.")
        .def_static(
            "fillConvexCellmapRow", [](CellmapPtr grid, Cell fill) { return CellmapUtils::fillConvexCellmapRow(grid, fill); },
            py::arg("grid"), py::arg("fill"), "ORs fill from the first to the last filled column of each row.")
        .def_static(
            "fillConvexCellmapColumn",
            [](CellmapPtr grid, Cell fill) { return CellmapUtils::fillConvexCellmapColumn(grid, fill); },
            py::arg("grid"), py::arg("fill"), "ORs fill from the first to the last filled row of each column.")
        .def_static(
            "fillConvexCellmap", [](CellmapPtr grid) { return CellmapUtils::fillConvexCellmap(grid); },
            py::arg("grid"), "ORs 0xC000000000000000 into every cell inside both its row and column span.")
        .def_static(
            "isolateEdgeCellsInRow", [](CellmapPtr grid) { return CellmapUtils::isolateEdgeCellsInRow(grid); },
            py::arg("grid"), "Empties the cells strictly between the first and last filled cell of each row.")
        .def_static(
            "isolateEdgeCellsInColumn", [](CellmapPtr grid) { return CellmapUtils::isolateEdgeCellsInColumn(grid); },
            py::arg("grid"), "Empties the cells strictly between the first and last filled cell of each column.")
        .def_static(
            "isolateEdgeCellsOfConvexCellmap",
            [](CellmapPtr grid) { return CellmapUtils::isolateEdgeCellsOfConvexCellmap(grid); }, py::arg("grid"),
            "Keeps a filled cell only when it is first or last in its row or column.");

    // ---- circularity -------------------------------------------------------
    u.def_static(
        "isCircular",
        [](const CellmapPtr& grid, bool isCircle, double score, ZEL::CircularCheckTolarance tolerance,
           ZEL::CircularCheckLogic logic, const Cell& everyCellMask, const Cell& singleCellMask) {
            // isCircle, score and tolerance are local copies that the library may overwrite, so
            // all three are returned; the two masks are input only. In Python the first argument
            // is named cellmap, which matters for keyword calls.
            const ErrorStatus s =
                CellmapUtils::isCircular(grid, isCircle, score, tolerance, logic, everyCellMask, singleCellMask);
            return py::make_tuple(s, isCircle, score, tolerance);
        },
        py::arg("cellmap"), py::arg("isCircle"), py::arg("score"), py::arg("tolerance"), py::arg("logic"),
        py::arg("everyCellMask"), py::arg("singleCellMask"),
        "Scores the shape against the inscribed ellipse (100 = perfect); returns (status, isCircle, score, "
        "tolerance).");

    // ---- merging -----------------------------------------------------------
    u.def_static("mergeCellmaps", py::overload_cast<const std::vector<CellmapPtr>&>(&CellmapUtils::mergeCellmaps),
                 py::arg("grids"),
                 "A new grid over the union of the model extents with every cell ORed in; None for an empty list.")
        .def_static(
            "mergeCellmaps",
            [](CellmapPtr target, const CellmapPtr& source) {
                // Only target is prepared, since source is read and keeps its array. A
                // RuntimeError here comes before the merge, so target's cells are as they were.
                // Views taken earlier stay with the old array and do not show the merged cells;
                // Cellmap.cells has to be read again for those.
                if (target) prepareReallocation(*target);
                // The handle is a copy but the grid behind it is the caller's, so the change is
                // visible in Python and the status alone is returned.
                return CellmapUtils::mergeCellmaps(target, source);
            },
            py::arg("target"), py::arg("source"),
            "Pads target to the common extent and ORs source's cells in (target's cell array is replaced).");
}

}  // namespace zelpy
