// Binding of the nesting engine: zel.nest(instance, time=, seed=, threads=)
// with instances and solutions in the benchmark JSON form, as dicts.
#include "Bindings.h"

#include <zel/Nest.h>

#include "io/Shop.h"

namespace zelpy {
namespace {

/// The problem of an instance given as a dict (serialised for the engine's
/// reader) or as a path (str, bytes or os.PathLike) to its JSON file, with
/// the call's overrides applied before the one validation; a file whose
/// instance has no name is named after the file, as zel-nest does.
ZEL::NestProblem problemFrom(const py::object& instance, const ZEL::NestOverrides& overrides) {
    // A shop job or drawings (python/src/io/Shop.cpp).
    if (std::optional<ZEL::NestProblem> shop = shopProblem(instance, overrides)) return std::move(*shop);
    if (py::isinstance<py::dict>(instance))
        return ZEL::parseInstance(py::module_::import("json").attr("dumps")(instance).cast<std::string>(), overrides);
    py::object os = py::module_::import("os");
    py::object path = py::module_::import("pathlib").attr("Path")(os.attr("fsdecode")(os.attr("fspath")(instance)));
    ZEL::NestProblem problem =
        ZEL::parseInstance(path.attr("read_text")(py::arg("encoding") = "utf-8").cast<std::string>(), overrides);
    if (problem.name.empty()) problem.name = path.attr("stem").cast<std::string>();
    return problem;
}

/// sheet=(width, height) or (width, height, count): the fixed-sheet form.
/// A sheet the instance has keeps its defects, and its count unless one is
/// given.
void sheetInto(const py::object& sheet, ZEL::NestOverrides& overrides) {
    const auto dims = sheet.cast<py::sequence>();
    if (dims.size() != 2 && dims.size() != 3)
        throw py::value_error("sheet must be (width, height) or (width, height, count)");
    overrides.sheetSize = std::make_pair(dims[0].cast<double>(), dims[1].cast<double>());
    if (dims.size() == 3) overrides.sheetCount = dims[2].cast<std::uint32_t>();
}

}  // namespace

void bindNest(py::module_& m) {
    py::register_exception<ZEL::NestInputError>(m, "NestInputError", PyExc_ValueError);
    m.def(
         "nest",
         [](const py::object& instance, double time, std::uint64_t seed, unsigned threads, std::uint64_t iterations,
            double spacing, std::uint32_t rowsAcross, bool improve, const py::object& sheet) {
             ZEL::NestOverrides overrides;
             overrides.spacing = spacing;
             if (!sheet.is_none()) sheetInto(sheet, overrides);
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
         py::arg("sheet") = py::none(),
         "Nests a strip-packing instance (a path to its JSON file, or the parsed dict) and returns the solution "
         "as a dict {'instance', 'strip_height', 'strip_length', 'density', 'placements': [{'item', "
         "'rotation', 'x', 'y'}]}: each piece's outline rotated by `rotation` degrees about (0, 0), then moved "
         "by (x, y), overlaps no other and lies in the strip. time bounds the improvement in seconds, "
         "iterations (when > 0) bounds it in moves so that a seed gives the same result on every run; threads "
         "run searches that share their best layout every few hundred moves; spacing is the least gap between "
         "pieces; rowsAcross the cells across the strip (0: chosen from the pieces); improve=False keeps the "
         "constructive placement; sheet=(width, height[, count]) nests onto fixed sheets instead (the "
         "solution then has 'sheet_width', 'sheet_height', 'sheets_used' and 'utilisation', and each "
         "placement its 'sheet'). Bad input raises "
         "NestInputError (a ValueError) naming the fault. Releases the GIL for the whole search (it cannot be "
         "interrupted; time bounds it).")
        .def(
            "defaultInstance",
            [] { return py::module_::import("json").attr("loads")(ZEL::defaultInstanceJson()); },
            "The built-in instance of zel-nest (jakobs1) as a dict.");
}

}  // namespace zelpy
