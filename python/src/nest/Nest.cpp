// Binding of the nesting engine: zel.nest(instance, ...) with instances and
// solutions in the benchmark JSON form, as dicts; the search runs on a thread
// of its own while the calling thread delivers progress reports and Ctrl-C.
#include "Bindings.h"

#include <zel/Nest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "io/Shop.h"

namespace zelpy {
namespace {

/// How long the calling thread waits without the GIL between two looks at
/// Python's signals and the progress reports: Ctrl-C stops a run within it.
constexpr std::chrono::milliseconds kWaitSlice{100};

py::object jsonModule() { return py::module_::import("json"); }

/// json.dumps' fallback for values of numpy (scalars and arrays): their
/// Python equivalents.
py::object plainValue(const py::handle& value) {
    if (py::hasattr(value, "tolist")) return value.attr("tolist")();
    throw py::type_error(std::string("a ") + py::str(value.get_type().attr("__name__")).cast<std::string>() +
                         " cannot be part of an instance");
}

/// An item's shape in the benchmark form: the JSON dict as it is, any other
/// shape (a zel.Polygon, a shapely Polygon, an (n, 2) array of points) as a
/// "polygon" with its outer ring and holes.
py::object shapeJson(const py::handle& shape) {
    if (py::isinstance<py::dict>(shape)) return py::reinterpret_borrow<py::object>(shape);
    const ZEL::Polygon polygon = polygonFrom(shape);
    py::dict data;
    data["outer"] = polygon.outer;
    data["inner"] = polygon.holes;
    py::dict out;
    out["type"] = "polygon";
    out["data"] = data;
    return out;
}

/// The JSON text of an instance given as a dict, its items' shapes in any
/// form shapeJson takes (the dict itself is not changed).
std::string instanceText(const py::dict& instance) {
    py::dict copy(instance);
    if (copy.contains("items") && py::isinstance<py::list>(copy["items"])) {
        py::list items;
        for (const py::handle entry : copy["items"]) {
            if (py::isinstance<py::dict>(entry) && entry.contains("shape")) {
                py::dict item(py::reinterpret_borrow<py::dict>(entry));
                item["shape"] = shapeJson(item["shape"]);
                items.append(item);
            } else {
                items.append(entry);
            }
        }
        copy["items"] = items;
    }
    return jsonModule().attr("dumps")(copy, py::arg("default") = py::cpp_function(&plainValue)).cast<std::string>();
}

/// The problem of the instance argument, the one place that decides what
/// it is: a dict in the benchmark form (items' shapes as JSON, zel.Polygon,
/// shapely polygons or arrays of points), or a path (str, bytes or
/// os.PathLike) to its JSON file. The call's overrides are applied before the
/// one validation; a file whose instance has no name is named after the file,
/// as zel-nest does.
ZEL::NestProblem problemFrom(const py::object& instance, const ZEL::NestOverrides& overrides) {
    // A shop job or drawings (python/src/io/Shop.cpp).
    if (std::optional<ZEL::NestProblem> shop = shopProblem(instance, overrides)) return std::move(*shop);
    if (py::isinstance<py::dict>(instance))
        return ZEL::parseInstance(instanceText(instance.cast<py::dict>()), overrides);
    py::object os = py::module_::import("os");
    py::object path = py::module_::import("pathlib").attr("Path")(os.attr("fsdecode")(os.attr("fspath")(instance)));
    ZEL::NestProblem problem =
        ZEL::parseInstance(path.attr("read_text")(py::arg("encoding") = "utf-8").cast<std::string>(), overrides);
    if (problem.name.empty()) problem.name = path.attr("stem").cast<std::string>();
    return problem;
}

/// zel.nest's keyword arguments as given; checked and turned into the
/// engine's overrides and options by the two functions below, the one place
/// each new argument goes.
struct NestArguments {
    double time = 10.0;
    std::uint64_t seed = 1;
    long long threads = 1;
    std::uint64_t iterations = 0;
    std::optional<double> spacing;
    long long rowsAcross = 0;
    bool improve = true;
    py::object sheet = py::none();
    py::object progress = py::none();
    py::object margin = py::none();
    py::object partInPart = py::none();
};

/// A number from a Python int or float (or anything with __float__ other
/// than text); TypeError naming what for anything else.
double numberFrom(const py::handle& value, const std::string& what) {
    if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) ||
        !(PyFloat_Check(value.ptr()) || PyIndex_Check(value.ptr()) || py::hasattr(value, "__float__")))
        throw py::type_error(what + " must be a number, not " +
                             py::str(value.get_type().attr("__name__")).cast<std::string>());
    const double v = PyFloat_AsDouble(value.ptr());
    if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return v;
}

/// A whole number from a Python int (or an integer of numpy); TypeError
/// naming what for anything else.
long long wholeFrom(const py::handle& value, const std::string& what) {
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(what + " must be a whole number, not " +
                             py::str(value.get_type().attr("__name__")).cast<std::string>());
    const auto index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    const long long v = PyLong_AsLongLong(index.ptr());
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    return v;
}

/// A whole number in [0, 2^32) (an item id, a sheet index); ValueError out
/// of that range.
std::uint32_t indexFrom(const py::handle& value, const std::string& what) {
    const long long v = wholeFrom(value, what);
    if (v < 0 || v > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
        throw py::value_error(what + " must be from 0 to 2**32 - 1, not " + std::to_string(v));
    return static_cast<std::uint32_t>(v);
}

/// One sheet size, (width, height) or (width, height, count).
ZEL::NestOverrides::Sheet sheetOf(const py::handle& sheet) {
    if (!py::isinstance<py::sequence>(sheet) || py::isinstance<py::str>(sheet))
        throw py::type_error("sheet must be (width, height) or (width, height, count), or a list of them");
    const auto dims = sheet.cast<py::sequence>();
    if (dims.size() != 2 && dims.size() != 3)
        throw py::value_error("sheet must be (width, height) or (width, height, count)");
    ZEL::NestOverrides::Sheet size{numberFrom(dims[0], "the sheet width"), numberFrom(dims[1], "the sheet height"),
                                   std::nullopt};
    if (dims.size() == 3) {
        const long long count = wholeFrom(dims[2], "the sheet count");
        if (count < 0 || count > static_cast<long long>(ZEL::kNestMaxPieces))
            throw py::value_error("the sheet count must be from 0 (as many as needed) to " +
                                  std::to_string(ZEL::kNestMaxPieces));
        size.count = static_cast<std::uint32_t>(count);
    }
    return size;
}

/// sheet=(width, height[, count]) or a list of such sizes: the stock form on
/// rectangular sheets. A sheet the instance has keeps its defects, and, as
/// the one size given, its count unless one is given.
void sheetsInto(const py::object& sheet, ZEL::NestOverrides& overrides) {
    if (!py::isinstance<py::sequence>(sheet) || py::isinstance<py::str>(sheet))
        throw py::type_error("sheet must be (width, height) or (width, height, count), or a list of them");
    const auto list = sheet.cast<py::sequence>();
    if (list.size() > 0 && py::isinstance<py::sequence>(list[0]) && !py::isinstance<py::str>(list[0])) {
        for (const py::handle& size : list) overrides.sheets.push_back(sheetOf(size));
    } else {
        overrides.sheets.push_back(sheetOf(sheet));
    }
}

ZEL::NestOverrides overridesFrom(const NestArguments& args) {
    ZEL::NestOverrides overrides;
    overrides.spacing = args.spacing;
    if (!args.margin.is_none()) overrides.margin = numberFrom(args.margin, "margin");
    if (!args.partInPart.is_none()) {
        if (!PyBool_Check(args.partInPart.ptr())) throw py::type_error("part_in_part must be True, False or None");
        overrides.partInPart = args.partInPart.cast<bool>();
    }
    if (!args.sheet.is_none()) sheetsInto(args.sheet, overrides);
    return overrides;
}

/// The options, each bound as zel-nest bounds its option.
ZEL::NestOptions optionsFrom(const NestArguments& args) {
    if (!std::isfinite(args.time) || args.time < 0.0)
        throw py::value_error("time must be a finite number of seconds >= 0, not " +
                              py::repr(py::float_(args.time)).cast<std::string>());
    if (args.threads < 1 || args.threads > static_cast<long long>(ZEL::kNestMaxThreads))
        throw py::value_error("threads must be from 1 to " + std::to_string(ZEL::kNestMaxThreads) + ", not " +
                              std::to_string(args.threads));
    if (args.rowsAcross != 0 && (args.rowsAcross < static_cast<long long>(ZEL::kNestMinRows) ||
                                 args.rowsAcross > static_cast<long long>(ZEL::kNestMaxRows)))
        throw py::value_error("rowsAcross must be 0 (chosen from the pieces) or from " +
                              std::to_string(ZEL::kNestMinRows) + " to " + std::to_string(ZEL::kNestMaxRows) +
                              ", not " + std::to_string(args.rowsAcross));
    if (!args.progress.is_none() && !PyCallable_Check(args.progress.ptr()))
        throw py::type_error("progress must be a callable taking a NestProgress, or None");
    ZEL::NestOptions options;
    options.timeLimit = args.time;
    options.seed = args.seed;
    options.threads = static_cast<unsigned>(args.threads);
    options.maxIterations = args.iterations;
    options.rowsAcross = static_cast<std::uint32_t>(args.rowsAcross);
    options.improve = args.improve;
    return options;
}

/// One run of the engine on a thread of its own. With reports, the engine's
/// progress reports wait here for the calling thread (only the latest is
/// kept), which hands them to Python; stop() ends the search at its next
/// move.
class Run {
public:
    Run(ZEL::NestProblem problem, ZEL::NestOptions options, bool reports)
        : m_problem(std::move(problem)), m_options(std::move(options)) {
        m_options.cancel = &m_cancel;
        if (reports) m_options.progress = [this](const ZEL::NestProgress& p) {
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_report = p;
            }
            m_wake.notify_all();
        };
        m_worker = std::thread([this] {
            try {
                m_solution = ZEL::nest(m_problem, m_options);
            } catch (...) {
                m_error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> hold(m_lock);
                m_done = true;
            }
            m_wake.notify_all();
        });
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() {
        if (!m_worker.joinable()) return;
        m_cancel = true;
        py::gil_scoped_release nogil;
        m_worker.join();
    }

    /// Waits (without the GIL) up to one slice for the end of the run or a
    /// report; true when the run has ended. A report is moved into report.
    bool wait(std::optional<ZEL::NestProgress>& report) {
        py::gil_scoped_release nogil;
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait_for(hold, kWaitSlice, [this] { return m_done || m_report; });
        report = std::exchange(m_report, std::nullopt);
        return m_done;
    }

    /// Ends the search (at its next move) and waits for it.
    void stop() {
        m_cancel = true;
        py::gil_scoped_release nogil;
        if (m_worker.joinable()) m_worker.join();
    }

    /// After the run: its solution, or the engine's error rethrown.
    const ZEL::NestSolution& solution() {
        stop();
        if (m_error) std::rethrow_exception(m_error);
        return m_solution;
    }

    /// After a stop: the solution as a dict, or None when the engine ended
    /// with an error (it had no layout to give).
    py::object solutionOrNone() {
        stop();
        if (m_error) return py::none();
        return jsonModule().attr("loads")(ZEL::solutionJson(m_problem, m_solution));
    }

    const ZEL::NestProblem& problem() const { return m_problem; }

private:
    ZEL::NestProblem m_problem;
    ZEL::NestOptions m_options;
    std::atomic<bool> m_cancel{false};
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<ZEL::NestProgress> m_report;
    bool m_done = false;
    ZEL::NestSolution m_solution;
    std::exception_ptr m_error;
    std::thread m_worker;
};

/// Runs the engine while this thread, with the GIL between waits, calls
/// progress with each report and lets Python handle its signals. An
/// exception from either (KeyboardInterrupt on Ctrl-C, or whatever the
/// callback raised) stops the search and is raised again with the best
/// layout so far as its `solution` attribute.
py::object nestWith(ZEL::NestProblem problem, ZEL::NestOptions options, const py::object& progress) {
    Run run(std::move(problem), std::move(options), !progress.is_none());
    try {
        for (;;) {
            std::optional<ZEL::NestProgress> report;
            const bool done = run.wait(report);
            if (report && !progress.is_none()) progress(*report);
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (done) break;
        }
    } catch (py::error_already_set& e) {
        py::object solution = run.solutionOrNone();
        if (PyObject_SetAttrString(e.value().ptr(), "solution", solution.ptr()) != 0) PyErr_Clear();
        throw;
    }
    return jsonModule().attr("loads")(ZEL::solutionJson(run.problem(), run.solution()));
}

/// The problem a solution of zel.nest was made for: the instance, resized to
/// the solution's sheet when it has one (as a sheet= override does).
ZEL::NestProblem problemOf(const py::object& instance, const py::dict& solution) {
    ZEL::NestOverrides overrides;
    if (solution.contains("stock")) {
        for (const py::handle entry : solution["stock"]) {
            const auto sheet = py::reinterpret_borrow<py::dict>(entry);
            overrides.sheets.push_back({numberFrom(sheet["width"], "stock width"),
                                        numberFrom(sheet["height"], "stock height"), std::nullopt});
        }
    } else if (solution.contains("sheet_width") && solution.contains("sheet_height")) {
        overrides.sheets.push_back({numberFrom(solution["sheet_width"], "sheet_width"),
                                    numberFrom(solution["sheet_height"], "sheet_height"), std::nullopt});
    }
    if (!solution.contains("placements")) throw py::value_error("the solution has no 'placements'");
    return problemFrom(instance, overrides);
}

/// A solution dict back in the engine's form, with each placement's item
/// checked against the problem.
ZEL::NestSolution solutionFrom(const ZEL::NestProblem& problem, const py::dict& solution) {
    ZEL::NestSolution out;
    for (const ZEL::NestItem& item : problem.items) out.piecesWanted += item.demand;
    for (const py::handle entry : solution["placements"]) {
        if (!py::isinstance<py::dict>(entry)) throw py::type_error("a placement is a dict {'item', 'rotation', 'x', 'y'}");
        const auto p = py::reinterpret_borrow<py::dict>(entry);
        const std::string where = "placement " + std::to_string(out.placements.size());
        ZEL::NestPlacement placement;
        placement.item = indexFrom(p["item"], where + " item");
        placement.rotation = numberFrom(p["rotation"], where + " rotation");
        placement.x = numberFrom(p["x"], where + " x");
        placement.y = numberFrom(p["y"], where + " y");
        if (p.contains("sheet")) placement.sheet = indexFrom(p["sheet"], where + " sheet");
        if (p.contains("mirror")) placement.mirror = py::bool_(p["mirror"]);
        bool known = false;
        for (const ZEL::NestItem& item : problem.items) known = known || item.id == placement.item;
        if (!known)
            throw py::value_error("placement " + std::to_string(out.placements.size()) + " names item " +
                                  std::to_string(placement.item) + ", which the instance does not have");
        out.placements.push_back(placement);
    }
    const bool sheets = solution.contains("sheets_used");
    out.sheetsUsed = sheets ? indexFrom(solution["sheets_used"], "sheets_used") : 1;
    const char* density = sheets ? "utilisation" : "density";
    if (solution.contains(density)) out.density = numberFrom(solution[density], density);
    if (solution.contains("strip_length")) out.length = numberFrom(solution["strip_length"], "strip_length");
    return out;
}

/// The outlines of a solution's placements, in its order: each item's shape
/// rotated, then moved, as the solution says.
py::list placedOutlines(const py::object& instance, const py::dict& solution) {
    const ZEL::NestProblem problem = problemOf(instance, solution);
    py::list out;
    for (const ZEL::NestPlacement& p : solutionFrom(problem, solution).placements) {
        for (const ZEL::NestItem& item : problem.items)
            if (item.id == p.item) {
                out.append(toShapely(ZEL::placedOutline(item, p)));
                break;
            }
    }
    return out;
}

void bindProgress(py::module_& m) {
    py::class_<ZEL::NestProgress>(m, "NestProgress", "A progress report of zel.nest: the best result so far.")
        .def_readonly("seconds", &ZEL::NestProgress::seconds, "Seconds since the run began.")
        .def_readonly("length", &ZEL::NestProgress::length,
                      "The best strip length (in the sheet form: how far the last used sheet is filled).")
        .def_readonly("density", &ZEL::NestProgress::density, "Its density (in the sheet form: utilisation).")
        .def_readonly("iterations", &ZEL::NestProgress::iterations, "The move that found it.")
        .def("__repr__", [](const ZEL::NestProgress& p) {
            return "zel.NestProgress(seconds=" + std::string(py::repr(py::float_(p.seconds))) +
                   ", length=" + std::string(py::repr(py::float_(p.length))) +
                   ", density=" + std::string(py::repr(py::float_(p.density))) +
                   ", iterations=" + std::to_string(p.iterations) + ")";
        });
}

}  // namespace

void bindNest(py::module_& m) {
    py::register_exception<ZEL::NestInputError>(m, "NestInputError", PyExc_ValueError).attr("__module__") = "zel";
    bindProgress(m);
    m.def(
         "nest",
         [](const py::object& instance, double time, std::uint64_t seed, long long threads, std::uint64_t iterations,
            std::optional<double> spacing, long long rowsAcross, bool improve, const py::object& sheet,
            const py::object& progress, const py::object& margin, const py::object& partInPart) {
             const NestArguments args{time,    seed,  threads,  iterations, spacing,   rowsAcross,
                                      improve, sheet, progress, margin,     partInPart};
             ZEL::NestOptions options = optionsFrom(args);
             return nestWith(problemFrom(instance, overridesFrom(args)), std::move(options), args.progress);
         },
         py::arg("instance"), py::kw_only(), py::arg("time") = 10.0, py::arg("seed") = 1, py::arg("threads") = 1,
         py::arg("iterations") = 0, py::arg("spacing") = py::none(), py::arg("rowsAcross") = 0,
         py::arg("improve") = true, py::arg("sheet") = py::none(), py::arg("progress") = py::none(),
         py::arg("margin") = py::none(), py::arg("part_in_part") = py::none(),
         "Nests a strip-packing instance and returns the solution as a dict {'instance', 'strip_height', "
         "'strip_length', 'density', 'placements': [{'item', 'rotation', 'x', 'y'}]}: each piece's outline "
         "rotated by `rotation` degrees about (0, 0), then moved by (x, y), overlaps no other and lies in the "
         "strip (zel.placed gives the outlines as shapely polygons). The instance is a path to its JSON file "
         "or a dict of the same form, whose items' 'shape' may also be a shapely Polygon, a zel.Polygon or an "
         "(n, 2) array of points. time (seconds, finite, >= 0) bounds the improvement, iterations (when > 0) "
         "bounds it in moves so that a seed gives the same result on every run; threads (1 to 256) run "
         "searches that share their best layout every few hundred moves; spacing is the least gap between "
         "pieces (None: the instance's); rowsAcross the cells across the strip (0: chosen from the pieces, "
         "else 8 to 4096); improve=False keeps the constructive placement; sheet=(width, height[, count]), "
         "or a list of such sizes, nests onto sheets instead (as an instance with 'sheet' or 'bins' does: the "
         "solution then has 'bins_used', 'cost', 'utilisation', 'sheets' and 'unplaced', and each placement "
         "its 'sheet', 'bin' and 'copy'); margin is the least gap to the edges, holes and defects (None: the "
         "instance's); part_in_part=False keeps the holes of placed pieces free (None: the instance's). "
         "Mirrored placements carry 'mirror': True (the outline mirrored x to -x before the rotation). "
         "progress, when given, is called "
         "about once a second with a NestProgress on the calling thread. The search runs without the GIL; "
         "Ctrl-C (KeyboardInterrupt) or an exception raised by progress stops it within a tenth of a second "
         "and is raised with the best layout so far as its `solution` attribute (a solution dict, or None "
         "when there was none yet). Bad input raises NestInputError (a ValueError) naming the fault, bad "
         "arguments ValueError or TypeError.")
        .def("placed", &placedOutlines, py::arg("instance"), py::arg("solution"),
             "Each placed piece of solution (a zel.nest result for instance, in the form zel.nest takes) as a "
             "shapely Polygon in strip or sheet coordinates, in the order of solution['placements'] (whose "
             "'sheet' says the sheet in the sheet form). ValueError for a placement of an item the instance "
             "does not have.")
        .def(
            "_solution_svg",
            [](const py::object& instance, const py::dict& solution) {
                const ZEL::NestProblem problem = problemOf(instance, solution);
                return ZEL::solutionSvg(problem, solutionFrom(problem, solution));
            },
            py::arg("instance"), py::arg("solution"),
            "The SVG picture of a solution, as zel-nest draws it (used by zel.batch).")
        .def(
            "defaultInstance", [] { return jsonModule().attr("loads")(ZEL::defaultInstanceJson()); },
            "The built-in instance of zel-nest (jakobs1) as a dict.");
}

}  // namespace zelpy
