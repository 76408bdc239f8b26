// Fuzz target: the nesting engine's outside input. An input that starts like
// JSON text is an instance file for parseInstance, followed by the checks
// zel-nest adds (spacing, margin, part-in-part, sheets of several sizes); any
// other input is decoded into a NestProblem (items that mirror, rotate
// freely, carry a quality, priority or filler mark; rectangular sheets or
// irregular bins with holes and zones) for validateProblem. Every refusal must be a NestInputError
// with one line of text; accepted problems must pass validation again, and
// small ones are nested (construction only) with their solution checked and
// written as JSON and SVG. Any other exception, a crash, a hang or memory
// beyond the fuzzer's cap is a finding.
#include <zel/Nest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "FuzzInput.h"

using namespace zelfuzz;

namespace {

void checkRefusal(const NestInputError& e) {
    const std::string what = e.what();
    ZELFUZZ_CHECK(!what.empty() && what.find('\n') == std::string::npos);
}

std::uint64_t pieces(const NestProblem& p) {
    std::uint64_t n = 0;
    for (const NestItem& item : p.items) n += item.demand;
    return n;
}

std::uint64_t points(const NestProblem& p) {
    std::uint64_t n = 0;
    for (const NestItem& item : p.items) {
        n += item.shape.outer.size() * item.rotations.size();
        for (const auto& h : item.shape.holes) n += h.size() * item.rotations.size();
    }
    return n;
}

// Construction only on a coarse lattice: every placement belongs to an item,
// the figures are sane, and both writers produce their documents.
void nestSmall(FuzzedDataProvider& in, const NestProblem& problem) {
    if (pieces(problem) > 12 || points(problem) > 400) return;
    NestOptions options;
    options.rowsAcross = in.ConsumeBool() ? 8 : 16;
    options.improve = false;
    options.timeLimit = 0.0;
    options.threads = 1;
    options.seed = in.ConsumeIntegral<std::uint64_t>();
    NestSolution s;
    try {
        s = nest(problem, options);
    } catch (const NestInputError& e) {
        checkRefusal(e);
        return;
    }
    ZELFUZZ_CHECK(s.piecesWanted == pieces(problem));
    ZELFUZZ_CHECK(s.placements.size() <= s.piecesWanted);
    if (problem.sheets.empty()) ZELFUZZ_CHECK(s.placements.size() == s.piecesWanted);
    // Placed and unplaced pieces add up to the demand.
    std::uint64_t unplaced = 0;
    for (const NestUnplaced& u : s.unplaced) unplaced += u.count;
    ZELFUZZ_CHECK(s.placements.size() + unplaced == s.piecesWanted);
    // Each placement names an item by its id, takes one of its rotations (or
    // of the free-rotation rule's) and mirrors only where allowed.
    for (const NestPlacement& pl : s.placements) {
        const auto item = std::find_if(problem.items.begin(), problem.items.end(),
                                       [&pl](const NestItem& it) { return it.id == pl.item; });
        ZELFUZZ_CHECK(item != problem.items.end());
        const std::vector<double> rotations = item->freeRotation ? freeRotations(item->shape) : item->rotations;
        ZELFUZZ_CHECK(std::find(rotations.begin(), rotations.end(), pl.rotation) != rotations.end());
        ZELFUZZ_CHECK(!pl.mirror || item->allowMirror);
        ZELFUZZ_CHECK(std::isfinite(pl.x) && std::isfinite(pl.y));
        if (!problem.sheets.empty()) ZELFUZZ_CHECK(pl.sheet < s.sheets.size() && s.sheets[pl.sheet].bin == pl.bin);
    }
    ZELFUZZ_CHECK(std::isfinite(s.length) && s.length >= 0.0);
    ZELFUZZ_CHECK(std::isfinite(s.density) && s.density >= 0.0 && s.density <= 1.0 + 1e-9);
    const nlohmann::json doc = nlohmann::json::parse(solutionJson(problem, s));
    ZELFUZZ_CHECK(doc.at("placements").size() == s.placements.size());
    ZELFUZZ_CHECK(!solutionSvg(problem, s).empty());
}

// A refusal is one line; an accepted problem is nested when small.
void validateThenNest(FuzzedDataProvider& in, const NestProblem& problem) {
    try {
        validateProblem(problem);
    } catch (const NestInputError& e) {
        checkRefusal(e);
        return;
    }
    nestSmall(in, problem);
}

// What zel-nest adds to a read instance: --spacing, --margin,
// --no-part-in-part, and --sheet W H [--sheets N], one or more sizes.
void commandChecks(FuzzedDataProvider& in, NestProblem problem) {
    if (in.ConsumeBool()) problem.spacing = in.ConsumeBool() ? pickDouble(in) : in.ConsumeFloatingPointInRange<double>(0.0, 2.0);
    if (in.ConsumeBool()) problem.margin = in.ConsumeBool() ? pickDouble(in) : in.ConsumeFloatingPointInRange<double>(0.0, 2.0);
    if (in.ConsumeBool()) problem.partInPart = false;
    if (in.ConsumeBool()) {  // --sheet W H overrides the instance's sizes, keeping its defects
        const NestSheet base = problem.sheets.empty() ? NestSheet{} : problem.sheets.front();
        problem.sheets.clear();
        const auto sizes = in.ConsumeIntegralInRange<std::uint32_t>(1, 3);
        for (std::uint32_t i = 0; i < sizes; ++i) {
            NestSheet sheet;
            sheet.id = i;
            sheet.defects = base.defects;
            sheet.width = pickDouble(in);
            sheet.height = pickDouble(in);
            sheet.count = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
            problem.sheets.push_back(sheet);
        }
    }
    validateThenNest(in, problem);
}

void runText(const std::uint8_t* data, std::size_t size) {
    // The instance is the text up to a NUL; what follows steers the checks.
    const auto* end = std::find(data, data + size, std::uint8_t{0});
    const std::string text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(end - data));
    FuzzedDataProvider in(end == data + size ? end : end + 1, static_cast<std::size_t>(data + size - end) - (end == data + size ? 0 : 1));
    NestProblem problem;
    try {
        problem = parseInstance(text);
    } catch (const NestInputError& e) {
        checkRefusal(e);
        return;
    }
    // What the reader accepts is valid.
    ZELFUZZ_CHECK(!problem.items.empty());
    validateProblem(problem);
    commandChecks(in, problem);
}

std::vector<Point2> pickRing(FuzzedDataProvider& in, bool wild) {
    std::vector<Point2> ring;
    const auto n = in.ConsumeIntegralInRange<int>(0, 10);
    for (int i = 0; i < n; ++i) {
        if (wild)
            ring.emplace_back(pickDouble(in), pickDouble(in));
        else
            ring.emplace_back(in.ConsumeIntegralInRange<int>(-20, 20) * 0.5, in.ConsumeIntegralInRange<int>(-20, 20) * 0.5);
    }
    if (in.ConsumeBool() && !ring.empty()) ring.push_back(ring.front());
    return ring;
}

void runStructured(FuzzedDataProvider& in) {
    NestProblem problem;
    const bool wild = in.ConsumeIntegralInRange<int>(0, 3) == 0;
    problem.stripHeight = wild ? pickDouble(in) : in.ConsumeIntegralInRange<int>(1, 40) * 0.5;
    const auto nItems = in.ConsumeIntegralInRange<int>(0, 4);
    for (int i = 0; i < nItems; ++i) {
        NestItem item;
        item.id = in.ConsumeBool() ? static_cast<std::uint32_t>(i) : in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
        item.demand = in.ConsumeBool() ? in.ConsumeIntegralInRange<std::uint32_t>(0, 4) : in.ConsumeIntegral<std::uint32_t>();
        item.shape.outer = pickRing(in, wild);
        const auto nHoles = in.ConsumeIntegralInRange<int>(0, 2);
        for (int h = 0; h < nHoles; ++h) item.shape.holes.push_back(pickRing(in, wild));
        item.rotations.clear();
        const auto nRot = in.ConsumeIntegralInRange<int>(0, 4);
        for (int r = 0; r < nRot; ++r)
            item.rotations.push_back(in.ConsumeBool() ? 90.0 * in.ConsumeIntegralInRange<int>(-4, 4) : pickDouble(in));
        item.freeRotation = in.ConsumeIntegralInRange<int>(0, 3) == 0;
        item.allowMirror = in.ConsumeBool();
        if (in.ConsumeBool()) item.minQuality = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
        item.priority = in.ConsumeBool() ? 0 : in.ConsumeIntegral<std::int32_t>();
        item.filler = in.ConsumeIntegralInRange<int>(0, 3) == 0;
        problem.items.push_back(std::move(item));
    }
    problem.margin = in.ConsumeBool() ? 0.0 : in.ConsumeBool() ? in.ConsumeFloatingPointInRange<double>(0.0, 2.0) : pickDouble(in);
    problem.partInPart = in.ConsumeBool();
    problem.spacing = in.ConsumeBool() ? 0.0 : in.ConsumeBool() ? in.ConsumeFloatingPointInRange<double>(0.0, 2.0) : pickDouble(in);
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        NestSheet sheet{wild ? pickDouble(in) : in.ConsumeIntegralInRange<int>(1, 60) * 0.5,
                        wild ? pickDouble(in) : in.ConsumeIntegralInRange<int>(1, 60) * 0.5, {}, in.ConsumeIntegralInRange<std::uint32_t>(0, 3)};
        if (in.ConsumeBool()) sheet.defects.push_back(Polygon{pickRing(in, wild), {}});
        problem.sheets = {sheet};
    }
    // An irregular bin with a hole and zones.
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        NestSheet bin;
        bin.id = in.ConsumeIntegralInRange<std::uint32_t>(0, 2);
        bin.count = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
        bin.outline.outer = pickRing(in, wild);
        if (in.ConsumeBool()) bin.outline.holes.push_back(pickRing(in, wild));
        const auto nZones = in.ConsumeIntegralInRange<int>(0, 2);
        for (int z = 0; z < nZones; ++z)
            bin.zones.push_back(NestZone{Polygon{pickRing(in, wild), {}}, in.ConsumeIntegralInRange<std::uint32_t>(0, 3)});
        if (in.ConsumeBool()) bin.cost = in.ConsumeBool() ? pickDouble(in) : 1.0;
        problem.sheets.push_back(std::move(bin));
    }
    validateThenNest(in, problem);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool text = size > 0 && (data[0] == '{' || data[0] == '[' || data[0] == ' ' || data[0] == '\n' || data[0] == '"');
    if (text) {
        runText(data, size);
    } else {
        FuzzedDataProvider in(data, size);
        runStructured(in);
    }
    return 0;
}
