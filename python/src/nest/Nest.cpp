// Binding of the nesting engine: zel.nest(instance, time=, seed=, threads=)
// with instances and solutions in the benchmark JSON form, as dicts.
#include "Bindings.h"

#include <zel/Nest.h>

namespace zelpy {
namespace {

/// The instance's JSON text: a dict (or list) is serialised, anything else
/// is read as a path (str, bytes or os.PathLike).
std::string instanceText(const py::object& instance) {
    if (py::isinstance<py::dict>(instance)) return py::module_::import("json").attr("dumps")(instance).cast<std::string>();
    py::object path = py::module_::import("pathlib").attr("Path")(py::module_::import("os").attr("fsdecode")(
        py::module_::import("os").attr("fspath")(instance)));
    return path.attr("read_text")(py::arg("encoding") = "utf-8").cast<std::string>();
}

}  // namespace

void bindNest(py::module_& m) {
    py::register_exception<ZEL::NestInputError>(m, "NestInputError", PyExc_ValueError);
    m.def(
         "nest",
         [](const py::object& instance, double time, std::uint64_t seed, unsigned threads, std::uint64_t iterations,
            double spacing, std::uint32_t rowsAcross, bool improve) {
             ZEL::NestProblem problem = ZEL::parseInstance(instanceText(instance));
             problem.spacing = spacing;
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
         "Nests a strip-packing instance (a path to its JSON file, or the parsed dict) and returns the solution "
         "as a dict {'instance', 'strip_height', 'strip_length', 'density', 'placements': [{'item', "
         "'rotation', 'x', 'y'}]}: each piece's outline rotated by `rotation` degrees about (0, 0), then moved "
         "by (x, y), overlaps no other and lies in the strip. time bounds the improvement in seconds, "
         "iterations (when > 0) bounds it in moves so that a seed gives the same result on every run; threads "
         "run independent searches; spacing is the least gap between pieces; rowsAcross the cells across the "
         "strip (0: chosen from the pieces); improve=False keeps the constructive placement. Bad input raises "
         "NestInputError (a ValueError) naming the fault. Releases the GIL for the whole search (it cannot be "
         "interrupted; time bounds it).")
        .def(
            "defaultInstance",
            [] { return py::module_::import("json").attr("loads")(ZEL::defaultInstanceJson()); },
            "The built-in instance of zel-nest (jakobs1) as a dict.");
}

}  // namespace zelpy
