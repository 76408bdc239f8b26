// Reading instances in the benchmark JSON form; every fault becomes one
// NestInputError line naming the field.
#include <zel/Nest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace ZEL {
namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw NestInputError(where + ": " + what);
}

const json& field(const json& object, const char* key, const std::string& where) {
    if (!object.is_object()) fail(where, "not a JSON object");
    const auto it = object.find(key);
    if (it == object.end()) fail(where, std::string("missing field \"") + key + "\"");
    return *it;
}

double number(const json& value, const std::string& where) {
    if (!value.is_number()) fail(where, "not a number");
    return value.get<double>();
}

std::uint32_t count(const json& value, const std::string& where) {
    if (!value.is_number_integer()) fail(where, "not a whole number");
    if (value.is_number_unsigned()) {
        const std::uint64_t v = value.get<std::uint64_t>();
        if (v > std::numeric_limits<std::uint32_t>::max()) fail(where, "too large");
        return static_cast<std::uint32_t>(v);
    }
    const std::int64_t v = value.get<std::int64_t>();
    if (v < 0) fail(where, "negative");
    if (v > std::numeric_limits<std::uint32_t>::max()) fail(where, "too large");
    return static_cast<std::uint32_t>(v);
}

std::vector<Point2> ring(const json& value, const std::string& where) {
    if (!value.is_array()) fail(where, "not an array of [x, y] points");
    std::vector<Point2> points;
    points.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& p = value[i];
        const std::string at = where + " point " + std::to_string(i);
        if (!p.is_array() || p.size() != 2) fail(at, "not an [x, y] pair");
        points.emplace_back(number(p[0], at + " x"), number(p[1], at + " y"));
    }
    return points;
}

Polygon shape(const json& value, const std::string& where) {
    const json& type = field(value, "type", where);
    if (!type.is_string()) fail(where + " type", "not a string");
    const json& data = field(value, "data", where);
    Polygon polygon;
    if (type == "simple_polygon") {
        polygon.outer = ring(data, where + " data");
    } else if (type == "polygon") {
        polygon.outer = ring(field(data, "outer", where + " data"), where + " outer");
        if (data.contains("inner")) {
            const json& inner = data["inner"];
            if (!inner.is_array()) fail(where + " inner", "not an array of rings");
            for (std::size_t h = 0; h < inner.size(); ++h)
                polygon.holes.push_back(ring(inner[h], where + " inner " + std::to_string(h)));
        }
    } else {
        fail(where + " type", "\"" + type.get<std::string>() + "\" is not simple_polygon or polygon");
    }
    return polygon;
}

// The instance as written, not yet validated: the front ends' overrides
// come first, so that one validation sees the problem that is nested.
NestProblem readInstance(const std::string& text) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        // Syntax errors and numbers beyond a double; the library's message
        // says where, after its "[json.exception...] " tag.
        const std::string what = e.what();
        const auto tag = what.find("] ");
        throw NestInputError("malformed JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
    }
    NestProblem problem;
    if (!doc.is_object()) fail("instance", "not a JSON object");
    if (doc.contains("name")) {
        if (!doc["name"].is_string()) fail("name", "not a string");
        problem.name = doc["name"].get<std::string>();
    }
    // Sheet form: {"sheet": {"width", "height", "count", "defects": [rings]}};
    // the strip height is then not needed.
    if (doc.contains("sheet")) {
        const json& sheet = doc["sheet"];
        NestSheet form;
        form.width = number(field(sheet, "width", "sheet"), "sheet width");
        form.height = number(field(sheet, "height", "sheet"), "sheet height");
        if (sheet.contains("count")) form.count = count(sheet["count"], "sheet count");
        if (sheet.contains("defects")) {
            const json& defects = sheet["defects"];
            if (!defects.is_array()) fail("sheet defects", "not an array of rings");
            for (std::size_t d = 0; d < defects.size(); ++d)
                form.defects.push_back(Polygon{ring(defects[d], "sheet defect " + std::to_string(d)), {}});
        }
        problem.sheet = std::move(form);
    }
    if (!problem.sheet || doc.contains("strip_height"))
        problem.stripHeight = number(field(doc, "strip_height", "instance"), "strip_height");
    const json& items = field(doc, "items", "instance");
    if (!items.is_array()) fail("items", "not an array");
    if (items.size() > kNestMaxPieces) fail("items", "more than " + std::to_string(kNestMaxPieces) + " items");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const json& entry = items[i];
        const std::string where = "item " + std::to_string(i);
        NestItem item;
        item.id = entry.contains("id") ? count(entry["id"], where + " id") : static_cast<std::uint32_t>(i);
        item.demand = count(field(entry, "demand", where), where + " demand");
        const json& rotations = field(entry, "allowed_orientations", where);
        if (!rotations.is_array()) fail(where + " allowed_orientations", "not an array of degrees");
        item.rotations.clear();
        for (const json& r : rotations) item.rotations.push_back(number(r, where + " allowed_orientations"));
        item.shape = shape(field(entry, "shape", where), where + " shape");
        problem.items.push_back(std::move(item));
    }
    return problem;
}

void applyOverrides(NestProblem& problem, const NestOverrides& overrides) {
    if (overrides.spacing) problem.spacing = *overrides.spacing;
    if (overrides.sheetSize) {
        if (!problem.sheet) problem.sheet = NestSheet{};
        problem.sheet->width = overrides.sheetSize->first;
        problem.sheet->height = overrides.sheetSize->second;
    }
    if (overrides.sheetCount) {
        if (!problem.sheet) fail("sheet count", "given without a sheet");
        problem.sheet->count = *overrides.sheetCount;
    }
}

}  // namespace

NestProblem parseInstance(const std::string& text) { return parseInstance(text, NestOverrides{}); }

NestProblem parseInstance(const std::string& text, const NestOverrides& overrides) {
    NestProblem problem = readInstance(text);
    applyOverrides(problem, overrides);
    validateProblem(problem);
    return problem;
}

}  // namespace ZEL
