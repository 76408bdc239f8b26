// Binding of the nesting engine: zel.nest(instance, time=, seed=, threads=)
// with instances and solutions in the benchmark JSON form, as dicts.
#include "Bindings.h"

#include <zel/Nest.h>

namespace zelpy {
namespace {

/// The problem of an instance given as a dict (serialised for the engine's
/// reader) or as a path (str, bytes or os.PathLike) to its JSON file, with
/// the call's overrides applied before the one validation; a file whose
/// instance has no name is named after the file, as zel-nest does.
ZEL::NestProblem problemFrom(const py::object& instance, const ZEL::NestOverrides& overrides) {
    if (py::isinstance<py::dict>(instance))
        return ZEL::parseInstance(py::module_::import("json").attr("dumps")(instance).cast<std::string>(), overrides);
    py::object os = py::module_::import("os");
    py::object path = py::module_::import("pathlib").attr("Path")(os.attr("fsdecode")(os.attr("fspath")(instance)));
    ZEL::NestProblem problem =
        ZEL::parseInstance(path.attr("read_text")(py::arg("encoding") = "utf-8").cast<std::string>(), overrides);
    if (problem.name.empty()) problem.name = path.attr("stem").cast<std::string>();
    return problem;
}

/// One sheet size, (width, height) or (width, height, count).
ZEL::NestOverrides::Sheet sheetOf(const py::handle& sheet) {
    const auto dims = sheet.cast<py::sequence>();
    if (dims.size() != 2 && dims.size() != 3)
        throw py::value_error("sheet must be (width, height) or (width, height, count)");
    ZEL::NestOverrides::Sheet size{dims[0].cast<double>(), dims[1].cast<double>(), std::nullopt};
    if (dims.size() == 3) size.count = dims[2].cast<std::uint32_t>();
    return size;
}

/// sheet=(width, height[, count]) or a list of such sizes: the stock form on
/// rectangular sheets. A sheet the instance has keeps its defects, and, as
/// the one size given, its count unless one is given.
void sheetsInto(const py::object& sheet, ZEL::NestOverrides& overrides) {
    const auto list = sheet.cast<py::sequence>();
    if (list.size() > 0 && py::isinstance<py::sequence>(list[0]) && !py::isinstance<py::str>(list[0])) {
        for (const py::handle& size : list) overrides.sheets.push_back(sheetOf(size));
    } else {
        overrides.sheets.push_back(sheetOf(sheet));
    }
}

}  // namespace

void bindNest(py::module_& m) {
    py::register_exception<ZEL::NestInputError>(m, "NestInputError", PyExc_ValueError);
    m.def(
         "nest",
         [](const py::object& instance, double time, std::uint64_t seed, unsigned threads, std::uint64_t iterations,
            double spacing, std::uint32_t rowsAcross, bool improve, const py::object& sheet, const py::object& margin,
            const py::object& partInPart) {
             ZEL::NestOverrides overrides;
             overrides.spacing = spacing;
             if (!margin.is_none()) overrides.margin = margin.cast<double>();
             if (!partInPart.is_none()) overrides.partInPart = partInPart.cast<bool>();
             if (!sheet.is_none()) sheetsInto(sheet, overrides);
             const ZEL::NestProblem problem = problemFrom(instance, overrides);
             ZEL::NestOptions options;
             options.timeLimit = time;
             options.seed = seed;
             options.threads = threads;
             options.maxIterations = iterations;
             options.rowsAcross = rowsAcross;
             options.improve = improve;
             std::string solution;
             {
                 py::gil_scoped_release nogil;
                 solution = ZEL::solutionJson(problem, ZEL::nest(problem, options));
             }
             return py::module_::import("json").attr("loads")(solution);
         },
         py::arg("instance"), py::kw_only(), py::arg("time") = 10.0, py::arg("seed") = 1, py::arg("threads") = 1,
         py::arg("iterations") = 0, py::arg("spacing") = 0.0, py::arg("rowsAcross") = 0, py::arg("improve") = true,
         py::arg("sheet") = py::none(), py::arg("margin") = py::none(), py::arg("part_in_part") = py::none(),
         "Nests a strip-packing instance (a path to its JSON file, or the parsed dict) and returns the solution "
         "as a dict {'instance', 'strip_height', 'strip_length', 'density', 'placements': [{'item', "
         "'rotation', 'x', 'y'}]}: each piece's outline rotated by `rotation` degrees about (0, 0), then moved "
         "by (x, y), overlaps no other and lies in the strip. time bounds the improvement in seconds, "
         "iterations (when > 0) bounds it in moves so that a seed gives the same result on every run; threads "
         "run searches that share their best layout every few hundred moves; spacing is the least gap between "
         "pieces; rowsAcross the cells across the strip (0: chosen from the pieces); improve=False keeps the "
         "constructive placement; sheet=(width, height[, count]), or a list of such sizes, nests onto "
         "sheets instead (as an instance with 'sheet' or 'bins' does: the solution then has 'bins_used', "
         "'cost', 'utilisation', 'sheets' and 'unplaced', and each placement its 'sheet', 'bin' and 'copy'); "
         "margin is the least gap to the edges, holes and defects (None: the instance's); "
         "part_in_part=False keeps the holes of placed pieces free (None: the instance's). Mirrored "
         "placements carry 'mirror': True (the outline mirrored x to -x before the rotation). Bad input raises "
         "NestInputError (a ValueError) naming the fault. Releases the GIL for the whole search (it cannot be "
         "interrupted; time bounds it).")
        .def(
            "defaultInstance",
            [] { return py::module_::import("json").attr("loads")(ZEL::defaultInstanceJson()); },
            "The built-in instance of zel-nest (jakobs1) as a dict.");
}

}  // namespace zelpy
