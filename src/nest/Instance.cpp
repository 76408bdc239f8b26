// Reading instances in the benchmark JSON form; every fault becomes one
// NestInputError line naming the field.
#include <zel/Nest.h>

#include <cmath>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace ZEL {
namespace {

using nlohmann::json;

// Being noreturn, it serves as a guard: the code after a call can rely on the tested condition,
// and no dummy return value is needed.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw NestInputError(where + ": " + what);
}

// Returns a reference into the parsed document, so it is valid only while that document lives. The
// object test comes first so that a value of the wrong kind is not reported as a missing field.
const json& field(const json& object, const char* key, const std::string& where) {
    if (!object.is_object()) fail(where, "not a JSON object");
    const auto it = object.find(key);
    if (it == object.end()) fail(where, std::string("missing field \"") + key + "\"");
    return *it;
}

// Accepts integers as well as fractions, and checks the type only; ranges are not its concern.
double number(const json& value, const std::string& where) {
    if (!value.is_number()) fail(where, "not a number");
    return value.get<double>();
}

// The type decides, not the value: 2.0 is stored as a floating-point number and is refused, while
// 2 is accepted.
std::uint32_t count(const json& value, const std::string& where) {
    if (!value.is_number_integer()) fail(where, "not a whole number");
    // The library keeps non-negative integers from parsed text as unsigned and negative ones as
    // signed. Each is read in its own type before the range test, so 4294967296 is reported as too
    // large instead of being cut down to 0.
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

// An empty array gives an empty ring; no minimum number of points is asked for here.
std::vector<Point2> ring(const json& value, const std::string& where) {
    if (!value.is_array()) fail(where, "not an array of [x, y] points");
    std::vector<Point2> points;
    points.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const json& p = value[i];
        // The path grows with each level, so a bad coordinate is reported as, for example, "item 2
        // shape data point 5 x: not a number".
        const std::string at = where + " point " + std::to_string(i);
        if (!p.is_array() || p.size() != 2) fail(at, "not an [x, y] pair");
        points.emplace_back(number(p[0], at + " x"), number(p[1], at + " y"));
    }
    return points;
}

bool flag(const json& value, const std::string& where) {
    if (!value.is_boolean()) fail(where, "not true or false");
    return value.get<bool>();
}

std::int32_t whole(const json& value, const std::string& where) {
    if (!value.is_number_integer()) fail(where, "not a whole number");
    // The range is tested in the type the value is stored in. An unsigned value above the signed
    // 64-bit maximum would turn negative if read as signed, and could then pass for a small
    // number.
    const bool inRange = value.is_number_unsigned()
                             ? value.get<std::uint64_t>() <= std::uint64_t{kNestMaxPriority}
                             : value.get<std::int64_t>() >= -std::int64_t{kNestMaxPriority} &&
                                   value.get<std::int64_t>() <= std::int64_t{kNestMaxPriority};
    if (!inRange) fail(where, "beyond +-" + std::to_string(kNestMaxPriority));
    return static_cast<std::int32_t>(value.get<std::int64_t>());
}

// The data of a simple_polygon is the ring itself; that of a polygon is an object with an outer
// ring and, optionally, an array of inner rings that become holes.
Polygon shape(const json& value, const std::string& where) {
    const json& type = field(value, "type", where);
    if (!type.is_string()) fail(where + " type", "not a string");
    const json& data = field(value, "data", where);
    Polygon polygon;
    if (type == "simple_polygon") {
        polygon.outer = ring(data, where + " data");
    } else if (type == "polygon") {
        polygon.outer = ring(field(data, "outer", where + " data"), where + " outer");
        // The contains test must come before the lookup, because operator[] on a const JSON object
        // is undefined for a missing key. The read of "outer" has already made sure that data is
        // an object.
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

// A missing cost stays distinct from a cost of 0.
std::optional<double> costOf(const json& object, const std::string& where) {
    if (!object.contains("cost")) return std::nullopt;
    return number(object["cost"], where + " cost");
}

// {"sheet": {"width", "height", "count", "cost", "defects": [rings]}}.
NestSheet readSheet(const json& sheet) {
    // The outline is never set here, and applyOverrides recognises a rectangular sheet by that.
    NestSheet form;
    form.width = number(field(sheet, "width", "sheet"), "sheet width");
    form.height = number(field(sheet, "height", "sheet"), "sheet height");
    if (sheet.contains("count")) form.count = count(sheet["count"], "sheet count");
    form.cost = costOf(sheet, "sheet");
    if (sheet.contains("defects")) {
        const json& defects = sheet["defects"];
        if (!defects.is_array()) fail("sheet defects", "not an array of rings");
        for (std::size_t d = 0; d < defects.size(); ++d)
            form.defects.push_back(Polygon{ring(defects[d], "sheet defect " + std::to_string(d)), {}});
    }
    return form;
}

// {"id", "stock", "cost", "shape", "zones": [{"quality", "shape"}]}: stock
// left out means as many as needed, a stock given must be at least 1.
NestSheet readBin(const json& entry, std::size_t index) {
    const std::string where = "bin " + std::to_string(index);
    NestSheet bin;
    // contains is false for anything but an object, so a malformed entry passes this line with its
    // position as id and is then reported by the lookup of "shape" below.
    bin.id = entry.contains("id") ? count(entry["id"], where + " id") : static_cast<std::uint32_t>(index);
    if (entry.contains("stock")) {
        bin.count = count(entry["stock"], where + " stock");
        // A stock of 0 is refused, as constructSheets takes a count of 0 as no limit, the opposite
        // of an empty stock.
        if (bin.count == 0) fail(where + " stock", "is 0");
    }
    bin.cost = costOf(entry, where);
    bin.outline = shape(field(entry, "shape", where), where + " shape");
    if (entry.contains("zones")) {
        const json& zones = entry["zones"];
        if (!zones.is_array()) fail(where + " zones", "not an array");
        for (std::size_t z = 0; z < zones.size(); ++z) {
            const std::string at = where + " zone " + std::to_string(z);
            NestZone zone;
            zone.quality = count(field(zones[z], "quality", at), at + " quality");
            zone.shape = shape(field(zones[z], "shape", at), at + " shape");
            bin.zones.push_back(std::move(zone));
        }
    }
    return bin;
}

// The instance as written, not yet validated: the front ends' overrides
// come first, so that one validation sees the problem that is nested. With
// sheets from the overrides, no strip height is needed.
NestProblem readInstance(const std::string& text, bool sheetsGiven) {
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
    // Stock form: {"sheet": {...}} or {"bins": [...]}; the strip height is
    // then not needed.
    if (doc.contains("sheet")) problem.sheets.push_back(readSheet(doc["sheet"]));
    // A document may have both forms; the single sheet then comes first and the bins follow it.
    if (doc.contains("bins")) {
        const json& bins = doc["bins"];
        if (!bins.is_array()) fail("bins", "not an array");
        // The limit is tested before any bin is read, so an oversized list costs no further work.
        if (bins.size() > kNestMaxSheetTypes) fail("bins", "more than " + std::to_string(kNestMaxSheetTypes) + " bin types");
        for (std::size_t b = 0; b < bins.size(); ++b) problem.sheets.push_back(readBin(bins[b], b));
    }
    // Once present, the strip height must be a number even if sheets make it unnecessary. When it
    // is needed but absent, field() reports it as missing.
    if ((problem.sheets.empty() && !sheetsGiven) || doc.contains("strip_height"))
        problem.stripHeight = number(field(doc, "strip_height", "instance"), "strip_height");
    if (doc.contains("spacing")) problem.spacing = number(doc["spacing"], "spacing");
    if (doc.contains("margin")) problem.margin = number(doc["margin"], "margin");
    if (doc.contains("part_in_part")) problem.partInPart = flag(doc["part_in_part"], "part_in_part");
    const json& items = field(doc, "items", "instance");
    if (!items.is_array()) fail("items", "not an array");
    // Limits the entries in the list; the demands are not added up here.
    if (items.size() > kNestMaxPieces) fail("items", "more than " + std::to_string(kNestMaxPieces) + " items");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const json& entry = items[i];
        const std::string where = "item " + std::to_string(i);
        NestItem item;
        item.id = entry.contains("id") ? count(entry["id"], where + " id") : static_cast<std::uint32_t>(i);
        item.demand = count(field(entry, "demand", where), where + " demand");
        // Clears whatever the item starts with, so that its rotations are exactly those listed.
        item.rotations.clear();
        // An empty list is not the same as a missing one: it leaves no rotations and does not turn
        // on free rotation, which only a missing list does.
        if (entry.contains("allowed_orientations")) {
            const json& rotations = entry["allowed_orientations"];
            if (!rotations.is_array()) fail(where + " allowed_orientations", "not an array of degrees");
            for (const json& r : rotations) item.rotations.push_back(number(r, where + " allowed_orientations"));
        } else {
            item.freeRotation = true;
        }
        if (entry.contains("allowed_mirror")) item.allowMirror = flag(entry["allowed_mirror"], where + " allowed_mirror");
        if (entry.contains("min_quality")) item.minQuality = count(entry["min_quality"], where + " min_quality");
        if (entry.contains("priority")) item.priority = whole(entry["priority"], where + " priority");
        if (entry.contains("filler")) item.filler = flag(entry["filler"], where + " filler");
        item.shape = shape(field(entry, "shape", where), where + " shape");
        problem.items.push_back(std::move(item));
    }
    return problem;
}

// Only overrides that were given change anything. The sheets are handled before the sheet count,
// so that the count applies to the sheet that is finally used.
void applyOverrides(NestProblem& problem, const NestOverrides& overrides) {
    if (overrides.spacing) problem.spacing = *overrides.spacing;
    if (overrides.margin) problem.margin = *overrides.margin;
    if (overrides.partInPart) problem.partInPart = *overrides.partInPart;
    if (!overrides.sheets.empty()) {
        // The instance's rectangular sheet lends its defects (and, to one
        // size alone, its count); bins are replaced outright.
        const bool hadSheet = problem.sheets.size() == 1 && problem.sheets.front().outline.outer.empty();
        // Has to be a copy, as the list it comes from is cleared on the next line.
        const NestSheet base = hadSheet ? problem.sheets.front() : NestSheet{};
        problem.sheets.clear();
        for (std::size_t i = 0; i < overrides.sheets.size(); ++i) {
            NestSheet sheet;
            sheet.id = static_cast<std::uint32_t>(i);
            sheet.width = overrides.sheets[i].width;
            sheet.height = overrides.sheets[i].height;
            sheet.defects = base.defects;
            // An override's own count wins. Without one, a single size inherits the instance's
            // count, say 5, while each of several sizes gets 0, because a count meant for one size
            // cannot be divided among them.
            sheet.count = overrides.sheets[i].count.value_or(overrides.sheets.size() == 1 ? base.count : 0);
            problem.sheets.push_back(std::move(sheet));
        }
    }
    // This count is applied last and so replaces any set above. It also works on a single bin, but
    // with several types it would be unclear which one is meant.
    if (overrides.sheetCount) {
        if (problem.sheets.empty()) fail("sheet count", "given without a sheet");
        if (problem.sheets.size() > 1) fail("sheet count", "given for more than one sheet type");
        problem.sheets.front().count = *overrides.sheetCount;
    }
}

}  // namespace

NestProblem parseInstance(const std::string& text) { return parseInstance(text, NestOverrides{}); }

// Whether sheets are overridden must be known before reading, since it decides if a missing strip
// height is an error. Faults in the text are thrown while reading, before any override is applied.
NestProblem parseInstance(const std::string& text, const NestOverrides& overrides) {
    NestProblem problem = readInstance(text, !overrides.sheets.empty());
    applyOverrides(problem, overrides);
    validateProblem(problem);
    return problem;
}

}  // namespace ZEL
