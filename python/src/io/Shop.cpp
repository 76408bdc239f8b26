// Binding of zel::io: zel.nest takes jobs and drawings (through
// shopProblem), zel.write_dxf and zel.write_svg write a nest for cutting.
#include "io/Shop.h"

#include <cstdio>
#include <fstream>

#include <zel/Shop.h>

namespace zelpy {
namespace {

// os.fspath raises TypeError for anything that is not a str, bytes or os.PathLike object;
// os.fsdecode then turns bytes into text, so both forms end up as one kind of string.
std::string pathText(const py::handle& p) {
    py::object os = py::module_::import("os");
    return os.attr("fsdecode")(os.attr("fspath")(p)).cast<std::string>();
}

// Only the text from the last dot on counts, in either case: "plate.v2.DXF" gives ".dxf" and is a
// drawing, while a name without a dot is not.
bool isDrawingPath(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot);
    // Through unsigned char, because std::tolower is undefined for the negative values a plain
    // char can have in non-ASCII names.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dxf" || ext == ".svg";
}

// json.dumps without a fallback: a value JSON has no form for, such as a numpy array, raises
// TypeError.
std::string jsonText(const py::handle& value) { return py::module_::import("json").attr("dumps")(value).cast<std::string>(); }

/// The job of a dict with "parts" (files relative to the working folder), a
/// job file, drawings, or nothing. instanceKeys go with drawings given
/// directly (a strip height from a solution).
std::optional<ZEL::ShopJob> shopJob(const py::object& input, const ZEL::NestOverrides& overrides,
                                    const std::string& instanceKeys = "{}") {
    // An empty result means "not a shop input" and leaves the choice to the caller; a faulty job
    // or drawing throws instead. A dict without "parts" is the first such case.
    if (py::isinstance<py::dict>(input)) {
        if (!input.contains("parts")) return std::nullopt;
        return ZEL::readJob(jsonText(input), "job", ".", overrides, {});
    }
    std::vector<std::string> drawings;
    if (py::isinstance<py::list>(input) || py::isinstance<py::tuple>(input)) {
        // Each entry of a list is taken as a drawing whatever its extension; isDrawingPath is
        // asked only about a single path.
        for (const py::handle& p : input) drawings.push_back(pathText(p));
    } else if (py::isinstance<py::str>(input) || py::hasattr(input, "__fspath__") || py::isinstance<py::bytes>(input)) {
        const std::string path = pathText(input);
        // The extension decides before the file is opened, so only other files are read as UTF-8
        // text and tested for being a job.
        if (isDrawingPath(path)) {
            drawings.push_back(path);
        } else {
            py::object file = py::module_::import("pathlib").attr("Path")(path);
            const std::string text = file.attr("read_text")(py::arg("encoding") = "utf-8").cast<std::string>();
            if (!ZEL::isJobText(text)) return std::nullopt;
            // The job's own folder goes along as the base for its files: "jobs/a.json" gives
            // "jobs", a bare "a.json" gives ".".
            return ZEL::readJob(text, path, file.attr("parent").attr("__str__")().cast<std::string>(), overrides, {});
        }
    } else {
        return std::nullopt;
    }
    // The one branch that uses instanceKeys; a job dict or job file gets none of them.
    return ZEL::jobFromDrawings(drawings, instanceKeys, overrides, {});
}

/// The solution dict zel.nest returns, as the engine's answer.
ZEL::NestSolution solutionFrom(const py::dict& solution) {
    ZEL::NestSolution s;
    // A missing "placements", or a missing item, rotation, x or y below, surfaces as Python's
    // KeyError.
    for (const py::handle& p : solution["placements"].cast<py::list>()) {
        const py::dict d = p.cast<py::dict>();
        ZEL::NestPlacement placement;
        placement.item = d["item"].cast<std::uint32_t>();
        placement.rotation = d["rotation"].cast<double>();
        placement.x = d["x"].cast<double>();
        placement.y = d["y"].cast<double>();
        // Keys that may be absent: without them the placement keeps the engine's defaults.
        if (d.contains("sheet")) placement.sheet = d["sheet"].cast<std::uint32_t>();
        if (d.contains("mirror")) placement.mirror = d["mirror"].cast<bool>();
        s.placements.push_back(placement);
    }
    if (solution.contains("strip_length")) s.length = solution["strip_length"].cast<double>();
    if (solution.contains("sheets_used")) s.sheetsUsed = solution["sheets_used"].cast<std::uint32_t>();
    // Read after "sheets_used", so this count wins when a solution has both.
    if (solution.contains("bins_used")) s.sheetsUsed = solution["bins_used"].cast<std::uint32_t>();
    return s;
}

/// The job a solution was nested from, with its sheet or strip as the
/// solution states it.
ZEL::ShopJob jobOf(const py::object& job, const py::dict& solution) {
    // The first of "stock", "sheet_width" and "strip_height" found in the solution decides. Sheet
    // sizes travel as overrides; a strip height becomes JSON text, for example {"strip_height":
    // 500.0}, which shopJob passes on for drawings only.
    ZEL::NestOverrides overrides;
    std::string keys = "{}";
    if (solution.contains("stock")) {
        for (const py::handle& entry : solution["stock"].cast<py::list>()) {
            const py::dict sheet = entry.cast<py::dict>();
            // One override per stock entry, in the solution's order and without a count.
            overrides.sheets.push_back({sheet["width"].cast<double>(), sheet["height"].cast<double>(), std::nullopt});
        }
    } else if (solution.contains("sheet_width"))
        overrides.sheets.push_back(
            {solution["sheet_width"].cast<double>(), solution["sheet_height"].cast<double>(), std::nullopt});
    else if (solution.contains("strip_height"))
        keys = "{\"strip_height\": " + jsonText(solution["strip_height"]) + "}";
    const std::optional<ZEL::ShopJob> found = shopJob(job, overrides, keys);
    // zel.nest goes on to the benchmark form when shopJob finds nothing; here there is no such
    // fallback, so it is an error.
    if (!found) throw py::value_error("job must be a job file or dict with \"parts\", or DXF or SVG drawings");
    return *found;
}

// Written next to the target and renamed into place: no half-written file.
void writeFile(const std::string& path, const std::string& text) {
    // In the target's own folder, so the rename stays within one file system.
    const std::string temp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, which Windows refuses for an open
        // file. Binary mode keeps the line ends as the text has them.
        std::ofstream out(temp, std::ios::binary);
        out << text;
        // This one test also catches a failed open or write, since the stream stays in its failed
        // state.
        if (!out.flush()) {
            std::remove(temp.c_str());
            throw py::value_error(path + ": cannot be written");
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw py::value_error(path + ": cannot be written");
    }
}

// The job is built again from the argument, so its files must still be readable. The whole text
// exists before writeFile starts: when write or solutionFrom throws, a file already at path is
// untouched.
template <class Write>
void writeNest(const py::object& path, const py::object& job, const py::dict& solution, double sheetGap, int sheet,
               Write write) {
    const ZEL::ShopJob j = jobOf(job, solution);
    ZEL::ShopLayoutOptions layout;
    layout.sheetGap = sheetGap;
    layout.onlySheet = sheet;
    writeFile(pathText(path), write(j, solutionFrom(solution), layout));
}

}  // namespace

// Called first by problemFrom in nest/Nest.cpp, which tries the benchmark form on an empty result.
// Only the problem is moved out; the rest of the job is dropped.
std::optional<ZEL::NestProblem> shopProblem(const py::object& input, const ZEL::NestOverrides& overrides) {
    std::optional<ZEL::ShopJob> job = shopJob(input, overrides);
    if (!job) return std::nullopt;
    return std::move(job->problem);
}

void bindShop(py::module_& m) {
    py::register_exception<ZEL::ShopInputError>(m, "ShopInputError", PyExc_ValueError);
    m.def(
        "job_instance",
        [](const py::object& job) {
            // No overrides, so the instance shows the job's own values; it is held as JSON text
            // and parsed into a dict here.
            const std::optional<ZEL::ShopJob> j = shopJob(job, {});
            if (!j) throw py::value_error("job must be a job file or dict with \"parts\", or DXF or SVG drawings");
            return py::module_::import("json").attr("loads")(j->instance);
        },
        py::arg("job"),
        "The instance dict (benchmark JSON form) that zel.nest makes of a job file, job dict or drawings: the "
        "parts' outlines flattened on the outside, the job's other keys as they are. Drawings given directly "
        "have no strip height in it. Raises ShopInputError (a ValueError) with FILE:LINE for bad drawings.");
    const char* const writeDoc =
        "(path, job, solution, *, sheet_gap=-1.0, sheet=-1): writes the nest `solution` (the dict zel.nest "
        "returned) of `job` (the job file, job dict or DXF/SVG drawings given to zel.nest) to path, through a "
        "temporary file renamed into place. sheet_gap < 0 sets used sheets a tenth of their width apart; "
        "sheet >= 0 writes that sheet alone. Bad drawings raise ShopInputError (a ValueError) with FILE:LINE.";
    using Writer = std::string (*)(const ZEL::ShopJob&, const ZEL::NestSolution&, const ZEL::ShopLayoutOptions&);
    // Both writers must keep the signature of Writer, as one loop binds them; a further format
    // with that signature needs only a row here.
    const struct {
        const char* name;
        Writer write;
        const char* what;
    } writers[] = {
        {"write_dxf", ZEL::nestDxf,
         "The nest as DXF for CAM: each placed part's drawn entities (arcs, circles, ellipses, splines, bulges "
         "kept) moved by its placement on layer PARTS, labels on LABELS, the strip or sheets on SHEETS, $INSUNITS "
         "set "},
        {"write_svg", ZEL::nestCutSvg,
         "The nest as an SVG for cutting: real units, y up, outlines only, a group with an id per part "},
    };
    // The lambda copies the function pointer because the table is gone once bindShop returns. The
    // joined help text is a temporary, which is enough since pybind11 copies it during def.
    for (const auto& w : writers)
        m.def(
            w.name,
            [write = w.write](const py::object& path, const py::object& job, const py::dict& solution, double sheetGap,
                              int sheet) { writeNest(path, job, solution, sheetGap, sheet, write); },
            py::arg("path"), py::arg("job"), py::arg("solution"), py::kw_only(), py::arg("sheet_gap") = -1.0,
            py::arg("sheet") = -1, (std::string(w.what) + writeDoc).c_str());
}

}  // namespace zelpy
