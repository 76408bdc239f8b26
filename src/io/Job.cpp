// Job files and drawing files to a nesting problem: the parts' flattened
// outlines become the items of an instance document, every other key of the
// job goes into it as it is, and the engine's own instance reader reads it.
#include <zel/Shop.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "io/Curves.h"
#include "io/Drawing.h"

namespace ZEL {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Keys of a job that the job reader takes itself; the rest go to the instance.
const char* const kJobKeys[] = {"parts", "units"};

// The library starts its messages with a bracketed tag; the text after "] " is kept, so the user
// sees only the cause and its place. A message without the tag goes out whole.
json parseJson(const std::string& text, const std::string& where) {
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        const std::string what = e.what();
        const auto tag = what.find("] ");
        throw ShopInputError(where + ": malformed JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
    }
}

// Reads the whole file as bytes or throws; a returned string is complete and within the size
// limit.
std::string readFile(const std::string& path) {
    std::error_code ec;
    // Asked before opening, because on some platforms a directory opens as a stream and fails only
    // at the first read. If the query itself errs it gives false, and the open below reports the
    // trouble.
    if (fs::is_directory(path, ec)) io::fail(path, 0, "is a directory");
    std::ifstream in(path, std::ios::binary);
    if (!in) io::fail(path, 0, std::string("cannot be read: ") + std::strerror(errno));
    std::string text;
    char buffer[1 << 16];
    // A short last block makes read fail though bytes arrived, so gcount keeps the loop going for
    // them. A file of 70000 bytes comes as 65536, then 4464, then nothing, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an oversized file stops the reading within one block of the
        // limit instead of filling memory first.
        io::checkSize(text.size(), path);
    }
    // The loop ends the same way at the end of the file and on a device error; only the latter
    // sets bad.
    if (in.bad()) io::fail(path, 0, "cannot be read");
    return text;
}

// Each point becomes a two-number array [x, y], the order of the points kept. The ring is not
// closed by a repeated first point here.
json ringJson(const std::vector<Point2>& ring) {
    json points = json::array();
    for (const Point2& p : ring) points.push_back({p.first, p.second});
    return points;
}

// "item N (id M)" in the engine's messages becomes the part's name and place.
std::string withPartNames(const std::string& what, const std::vector<ShopPart>& parts) {
    // Relies on buildJob giving items and parts the same indices: "item 2 (id 2) ..." becomes the
    // name and source of parts[2], with the rest of the message behind it. A message of another
    // form comes back unchanged.
    const std::string tag = "item ";
    const std::size_t at = what.find(tag);
    if (at == std::string::npos) return what;
    std::size_t end = at + tag.size();
    std::size_t index = 0;
    // Stopping once index reaches the number of parts keeps a long run of digits from overflowing;
    // the check below then returns the message as it was.
    while (end < what.size() && std::isdigit(static_cast<unsigned char>(what[end])) && index < parts.size())
        index = index * 10 + static_cast<std::size_t>(what[end++] - '0');
    const std::size_t close = what.find(')', end);
    if (index >= parts.size() || what.compare(end, 5, " (id ") != 0 || close == std::string::npos) return what;
    return what.substr(0, at) + "part " + parts[index].name + " (" + parts[index].source + ")" + what.substr(close + 1);
}

// Checks the job, reads its drawings in the order listed, writes one item per part found, and has
// parseInstance read the result. The options come by value because the job's own units replace the
// caller's before a drawing is read.
ShopJob buildJob(const json& job, const std::string& where, const fs::path& baseDir, const NestOverrides& overrides,
                 ShopReadOptions options) {
    if (!job.is_object()) throw ShopInputError(where + ": a job is a JSON object");
    // "items" is written from the drawings further down, so one given by the user would be
    // silently lost; it is refused instead.
    if (job.contains("items")) throw ShopInputError(where + ": a job names its parts in \"parts\", not \"items\"");
    if (job.contains("units")) {
        if (!job["units"].is_string()) throw ShopInputError(where + ": \"units\" is not a string");
        options.units = job["units"].get<std::string>();
        // Called for its check alone: an unknown unit throws here, with the job named, before any
        // drawing is opened.
        shopUnitInMillimetres(options.units, where + ": units");
    }
    const auto parts = job.find("parts");
    if (parts == job.end() || !parts->is_array() || parts->empty())
        throw ShopInputError(where + ": \"parts\" must be a non-empty array of {\"file\": ...}");
    ShopJob result;
    result.units = options.units;
    result.chordTolerance = options.chordTolerance;
    result.joinTolerance = options.joinTolerance;
    json items = json::array();
    for (std::size_t i = 0; i < parts->size(); ++i) {
        const json& entry = (*parts)[i];
        const std::string at = where + ": parts[" + std::to_string(i) + "]";
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string())
            throw ShopInputError(at + ": an object with a \"file\" string");
        // An absolute file name replaces baseDir under the path operator, and an empty baseDir
        // leaves a relative name relative to the working directory.
        const fs::path file = baseDir / entry["file"].get<std::string>();
        ShopDrawing drawing = readDrawingFile(file.string(), options);
        // Counts add up over the files: 2 of a type in one drawing and 3 in the next give 5.
        for (const auto& [type, n] : drawing.ignored) result.ignored[type] += n;
        for (ShopPart& part : drawing.parts) {
            // A drawing may hold several parts, and each gets its own copy of the entry, so a
            // demand of 4 on a file with two parts asks for 4 of each.
            json item = entry;
            item.erase("file");
            // The id is the part's index in result.parts and overwrites one given in the entry; it
            // must be taken before the part is pushed below.
            item["id"] = result.parts.size();
            if (!item.contains("demand")) item["demand"] = 1;
            if (!item.contains("allowed_orientations")) item["allowed_orientations"] = {0};
            json inner = json::array();
            for (const auto& hole : part.outline.holes) inner.push_back(ringJson(hole));
            item["shape"] = {{"type", "polygon"}, {"data", {{"outer", ringJson(part.outline.outer)}, {"inner", inner}}}};
            // Item and part are pushed together, which keeps items[i] and parts[i] about the same
            // part. withPartNames and shopSummary depend on it.
            items.push_back(std::move(item));
            result.parts.push_back(std::move(part));
        }
    }
    // Starts from a copy of the job, so keys not known here still reach the instance reader.
    json instance = job;
    for (const char* key : kJobKeys) instance.erase(key);
    instance["items"] = std::move(items);
    if (!instance.contains("name")) instance["name"] = fs::path(where).stem().string();
    // Drawings nested onto the caller's sheet need no strip height.
    if (!overrides.sheets.empty() && !instance.contains("sheet") && !instance.contains("bins") &&
        !instance.contains("strip_height"))
        instance["sheet"] = {{"width", overrides.sheets.front().width}, {"height", overrides.sheets.front().height}};
    result.instance = instance.dump();
    // Only the engine's input errors are translated; they gain the job's name and the part's name
    // in place of an item number.
    try {
        result.problem = parseInstance(result.instance, overrides);
    } catch (const NestInputError& e) {
        throw ShopInputError(where + ": " + withPartNames(e.what(), result.parts));
    }
    return result;
}

}  // namespace

// Gives the factor from a unit to millimetres, so "in" gives 25.4. Names match exactly, lower
// case; anything else throws with where in front.
double shopUnitInMillimetres(const std::string& unit, const std::string& where) {
    static const std::map<std::string, double> kUnits = {{"mm", 1.0}, {"cm", 10.0}, {"m", 1000.0}, {"in", 25.4}, {"ft", 304.8}};
    const auto it = kUnits.find(unit);
    if (it == kUnits.end()) throw ShopInputError(where + ": \"" + unit + "\" is not a unit (mm, cm, m, in, ft)");
    return it->second;
}

ShopDrawing readDrawingFile(const std::string& path, const ShopReadOptions& options) {
    // Lower-cased first, so "PLATE.SVG" is read as SVG. An unknown extension is refused before the
    // file is opened.
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".svg") return readSvg(readFile(path), path, options);
    if (extension != ".dxf") io::fail(path, 0, "not a drawing zel reads (a .dxf or .svg file)");
    return readDxf(readFile(path), path, options);
}

// Parsing without exceptions gives a discarded value for malformed text, which is no object, so
// such text yields false rather than an error.
bool isJobText(const std::string& text) {
    const json doc = json::parse(text, nullptr, false);
    return doc.is_object() && doc.contains("parts");
}

ShopJob readJob(const std::string& text, const std::string& where, const std::string& baseDir,
                const NestOverrides& overrides, const ShopReadOptions& options) {
    return buildJob(parseJson(text, where), where, baseDir, overrides, options);
}

ShopJob jobFromDrawings(const std::vector<std::string>& paths, const std::string& instanceKeys,
                        const NestOverrides& overrides, const ShopReadOptions& options) {
    // With no keys given the job starts as an empty object; the drawings are then put into it as
    // if a job file had listed them, and buildJob does the rest.
    json job = parseJson(instanceKeys.empty() ? "{}" : instanceKeys, "instance keys");
    if (!job.is_object()) throw ShopInputError("instance keys: not a JSON object");
    // Any "parts" among the keys is replaced by the list of paths.
    job["parts"] = json::array();
    // The double braces make an object with the key "file"; single ones would make a two-element
    // array, which buildJob refuses.
    for (const std::string& p : paths) job["parts"].push_back({{"file", p}});
    // An empty list still needs a name for messages, since buildJob throws on empty parts.
    const std::string where = paths.empty() ? std::string("drawings") : paths.front();
    if (!job.contains("name") && !paths.empty()) job["name"] = fs::path(paths.front()).stem().string();
    return buildJob(job, where, fs::path(), overrides, options);
}

ShopTransform placementTransform(const NestPlacement& placement) {
    // The engine's mirror is the writers' too: x -> -x before the turn.
    ShopTransform t;
    t.rotation = placement.rotation;
    t.x = placement.x;
    t.y = placement.y;
    t.mirror = placement.mirror;
    return t;
}

ShopEntity transformed(const ShopEntity& entity, const ShopTransform& t) {
    // Works on a copy, so the drawn entity stays as it was and can be placed again for another
    // piece.
    ShopEntity e = entity;
    io::mapEntity(e, io::affineOf(t));
    return e;
}

std::string shopSummary(const ShopJob& job) {
    double drawn = 0, flat = 0;
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < job.parts.size(); ++i) {
        // Areas are weighted by demand: a part of area 50 wanted 4 times counts 200. Indexing the
        // items by i needs them in step with the parts.
        drawn += job.parts[i].drawnArea * job.problem.items[i].demand;
        flat += area(job.parts[i].outline) * job.problem.items[i].demand;
        pieces += job.problem.items[i].demand;
    }
    std::ostringstream out;
    char figures[200];
    // The added area is relative to the drawn one: 200 drawn and 201 flattened print 0.500 %. The
    // test on drawn avoids a division by zero, and snprintf cuts an overlong text instead of
    // writing past the buffer.
    std::snprintf(figures, sizeof figures,
                  "%zu part(s), %zu piece(s) in %s; joined within %g, curves flattened outside within %g (%.3f %% area added)",
                  job.parts.size(), pieces, job.units.c_str(), job.joinTolerance, job.chordTolerance,
                  drawn > 0 ? 100.0 * (flat - drawn) / drawn : 0.0);
    out << figures;
    if (!job.ignored.empty()) {
        out << "; ignored:";
        bool first = true;
        for (const auto& [type, n] : job.ignored) {
            out << (first ? " " : ", ") << n << " " << type;
            first = false;
        }
    }
    return out.str();
}

}  // namespace ZEL
