// Writing solutions: the benchmark's solution JSON and an SVG of the exact
// outlines as placed.
#include <zel/Nest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/XmlText.h"
#include "nest/Rotations.h"

namespace ZEL {
namespace {

// The first item with the id wins when ids repeat. The pointer refers into problem.items, so it is
// valid only while that list stays unchanged; null means no item matches, and solutionSvg then
// leaves the placement out.
const NestItem* findItem(const NestProblem& problem, std::uint32_t id) {
    for (const NestItem& item : problem.items)
        if (item.id == id) return &item;
    return nullptr;
}

// Position in the list rather than the id, because colour() spreads hues by position and ids may
// have gaps. The 0 for an unknown id is not reached from solutionSvg, which calls findItem first.
std::size_t itemIndex(const NestProblem& problem, std::uint32_t id) {
    for (std::size_t i = 0; i < problem.items.size(); ++i)
        if (problem.items[i].id == id) return i;
    return 0;
}

// Evenly spread hues, light enough for black outlines to read.
std::string colour(std::size_t index, std::size_t count) {
    // Item 1 of 4 gets 360 * 1 / 4 = 90 degrees. The lower bound of 1 on the count keeps an empty
    // list from dividing by zero.
    const double hue = 360.0 * static_cast<double>(index) / static_cast<double>(std::max<std::size_t>(count, 1));
    char text[48];
    std::snprintf(text, sizeof text, "hsl(%.0f,65%%,62%%)", hue);
    return text;
}

// Six significant digits keep the SVG short: 1234.5678 becomes 1234.57. The JSON does not go
// through here and keeps its doubles unrounded.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

using core::xmlEscaped;

// Maps a model point to SVG as (x + dx, flipY - y): with flipY 100 and dx 5, the point (10, 30)
// becomes 15,70. The closing Z draws the last edge, so the ring need not repeat its first point.
void ringPath(std::ostringstream& out, const std::vector<Point2>& ring, double flipY, double dx) {
    bool first = true;
    for (const Point2& p : ring) {
        out << (first ? "M" : "L") << number(p.first + dx) << ',' << number(flipY - p.second) << ' ';
        first = false;
    }
    out << "Z ";
}

// Outline and holes share one path string, so that a path filled with the evenodd rule leaves the
// holes open whichever way the rings wind.
std::string polygonPath(const Polygon& shape, double flipY, double dx) {
    std::ostringstream d;
    ringPath(d, shape.outer, flipY, dx);
    for (const auto& hole : shape.holes) ringPath(d, hole, flipY, dx);
    return d.str();
}

// Returns raw text: the problem's name may hold characters XML reserves, so the caller has to
// escape it. Density is a fraction, so 0.8532 prints as 85.32 %.
std::string captionOf(const NestProblem& problem, const NestSolution& solution) {
    std::ostringstream caption;
    caption << (problem.name.empty() ? std::string("nest") : problem.name) << ": " << solution.placements.size()
            << " of " << solution.piecesWanted << " pieces, ";
    char figures[128];
    if (!problem.sheets.empty())
        std::snprintf(figures, sizeof figures, "%u sheet(s), cost %.6g, utilisation %.2f %%", solution.sheetsUsed,
                      solution.cost, 100.0 * solution.density);
    else
        std::snprintf(figures, sizeof figures, "length %.6g, density %.2f %%", solution.length,
                      100.0 * solution.density);
    caption << figures;
    return caption.str();
}

// A frame of the picture: a sheet's (or the strip's) box in its own
// coordinates.
struct Frame {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    // Points into problem.sheets; null marks the strip, which has no outline, defects or zones to
    // draw.
    const NestSheet* sheet = nullptr;
};

// A sheet without an outline is a plain rectangle from the origin. An outlined one takes its
// bounding box, whose lower corner may lie away from the origin, hence x0 and y0 in Frame.
Frame frameOf(const NestSheet& sheet) {
    if (sheet.outline.outer.empty()) return Frame{0.0, 0.0, sheet.width, sheet.height, &sheet};
    const Area box = bounds(sheet.outline);
    return Frame{box[0].first, box[0].second, box[1].first, box[1].second, &sheet};
}

std::vector<Frame> framesOf(const NestProblem& problem, const NestSolution& solution) {
    // A strip of zero length still gets a thousandth of its height as width, so the picture's
    // sizes never rest on an empty box.
    if (problem.sheets.empty())
        return {Frame{0.0, 0.0, std::max(solution.length, problem.stripHeight * 1e-3), problem.stripHeight, nullptr}};
    std::vector<Frame> frames;
    // One frame per used sheet in the solution's order, which is what lets a placement's sheet
    // number index the frames. An unknown type makes at() throw.
    for (const NestSheetUse& use : solution.sheets) frames.push_back(frameOf(problem.sheets.at(use.type)));
    // With no sheet used, the first one is drawn empty; solutionSvg relies on at least one frame
    // for frames.size() - 1 and bottoms.back().
    if (frames.empty()) frames.push_back(frameOf(problem.sheets.front()));
    return frames;
}

}  // namespace

// Mirror, then rotate, then move. The order matters: mirroring after a turn by r equals mirroring
// first and turning by -r, so a swap would draw a mirrored piece at 90 degrees upside down.
Polygon placedOutline(const NestItem& item, const NestPlacement& placement) {
    const Polygon shape = placement.mirror ? nesting::mirroredX(item.shape) : item.shape;
    return translated(rotated(shape, placement.rotation), placement.x, placement.y);
}

// Keys come out in the order they are assigned here, since ordered_json keeps insertion order.
// dump() throws if a string, such as the problem's name, is not valid UTF-8.
std::string solutionJson(const NestProblem& problem, const NestSolution& solution) {
    nlohmann::ordered_json doc;
    doc["instance"] = problem.name;
    const bool stockForm = !problem.sheets.empty();
    if (stockForm) {
        // A single rectangular sheet also gets its size at the top level, besides the general
        // fields below.
        const bool oneSheet = problem.sheets.size() == 1 && problem.sheets.front().outline.outer.empty();
        if (oneSheet) {
            doc["sheet_width"] = problem.sheets.front().width;
            doc["sheet_height"] = problem.sheets.front().height;
            doc["sheets_used"] = solution.sheetsUsed;
        }
        doc["bins_used"] = solution.sheetsUsed;
        doc["cost"] = solution.cost;
        doc["utilisation"] = solution.density;
        nlohmann::ordered_json stock = nlohmann::ordered_json::array();
        for (const NestSheet& sheet : problem.sheets)
            if (sheet.outline.outer.empty())
                stock.push_back({{"bin", sheet.id}, {"width", sheet.width}, {"height", sheet.height}});
        // Outlined sheets are not listed, as width and height would not describe them; with no
        // rectangular sheet the key is absent altogether.
        if (!stock.empty()) doc["stock"] = std::move(stock);
        nlohmann::ordered_json sheets = nlohmann::ordered_json::array();
        for (std::size_t s = 0; s < solution.sheets.size(); ++s) {
            const NestSheetUse& use = solution.sheets[s];
            sheets.push_back({{"sheet", s}, {"bin", use.bin}, {"copy", use.copy}, {"utilisation", use.utilisation},
                              {"used_length", use.usedLength}, {"free_length", use.freeLength}});
        }
        doc["sheets"] = std::move(sheets);
    } else {
        doc["strip_height"] = problem.stripHeight;
        doc["strip_length"] = solution.length;
        doc["density"] = solution.density;
    }
    nlohmann::ordered_json placements = nlohmann::ordered_json::array();
    for (const NestPlacement& p : solution.placements) {
        nlohmann::ordered_json entry;
        entry["item"] = p.item;
        entry["rotation"] = p.rotation;
        // Written only when set, so a missing key means not mirrored.
        if (p.mirror) entry["mirror"] = true;
        entry["x"] = p.x;
        entry["y"] = p.y;
        if (stockForm) {
            entry["sheet"] = p.sheet;
            entry["bin"] = p.bin;
            entry["copy"] = p.copy;
        }
        placements.push_back(std::move(entry));
    }
    doc["placements"] = std::move(placements);
    if (stockForm) {
        // Unlike the stock list, this one is written even when empty.
        nlohmann::ordered_json unplaced = nlohmann::ordered_json::array();
        for (const NestUnplaced& u : solution.unplaced)
            unplaced.push_back({{"item", u.item}, {"count", u.count}, {"reason", u.reason}});
        doc["unplaced"] = std::move(unplaced);
    }
    // How the search went, for people comparing runs (readers of the
    // benchmark form ignore it). No wall times: with a move bound the file
    // is the same on every run.
    doc["search"] = {{"moves", solution.iterations},
                     {"cell_size", solution.cellSize},
                     {"constructions_cut", solution.constructionsCut}};
    return doc.dump(1) + "\n";
}

std::string solutionSvg(const NestProblem& problem, const NestSolution& solution) {
    const std::vector<Frame> frames = framesOf(problem, solution);
    double width = 0.0, height = 0.0;
    for (const Frame& f : frames) {
        width = std::max(width, f.x1 - f.x0);
        height = std::max(height, f.y1 - f.y0);
    }
    const double gap = height * 0.1;
    const double margin = height * 0.03;
    const double frameWidth = width + 2 * margin;
    // The caption fits the frame's width: about 0.6 em a character.
    const std::string caption = xmlEscaped(captionOf(problem, solution));
    // The 2 added to the length leaves some slack and rules out a zero divisor. For height 1000,
    // width 2000 and 48 characters, the frame width is 2060 and 2060 / 30 = 68.7, so the cap of 60
    // applies. Escapes such as &amp; count in full, which can only make the text smaller.
    const double textSize = std::min(height * 0.06, frameWidth / (0.6 * static_cast<double>(caption.size() + 2)));
    // Model y grows upwards; SVG y downwards. Frame f's model y0 sits at
    // svg y = bottoms[f], its x0 at svg x = 0.
    std::vector<double> bottoms;
    // Stacks the frames downwards: two of height 100 have margin 3 and gap 10, so their bottoms
    // lie at 103 and 213.
    double top = margin;
    for (const Frame& f : frames) {
        top += f.y1 - f.y0;
        bottoms.push_back(top);
        top += gap;
    }
    // The loop also added a gap after the last frame; it is taken off before the caption's room is
    // added.
    const double totalHeight = top - gap + textSize * 2.0 + margin;
    const double stroke = std::min(width, height) * 0.003;
    // The longer side of the picture gets 1200 pixels.
    const double scale = 1200.0 / std::max(frameWidth, totalHeight);

    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << number(-margin) << " 0 " << number(frameWidth)
        << ' ' << number(totalHeight) << "\" width=\"" << number(std::ceil(frameWidth * scale)) << "\" height=\""
        << number(std::ceil(totalHeight * scale)) << "\">\n";
    out << "<rect x=\"" << number(-margin) << "\" y=\"0\" width=\"" << number(frameWidth) << "\" height=\""
        << number(totalHeight) << "\" fill=\"white\"/>\n";
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const Frame& frame = frames[f];
        // Sends y0 to the frame's bottom and y1 to its top: with y0 = 10, y1 = 110 and bottom 103,
        // flip is 113 and the two land at 103 and 3.
        const double flip = bottoms[f] + frame.y0, dx = -frame.x0;
        if (frame.sheet && !frame.sheet->outline.outer.empty())
            out << "<path d=\"" << polygonPath(frame.sheet->outline, flip, dx)
                << "\" fill=\"#f4f4f4\" fill-rule=\"evenodd\" stroke=\"black\" stroke-width=\"" << number(stroke * 2)
                << "\"/>\n";
        else
            out << "<rect x=\"0\" y=\"" << number(bottoms[f] - (frame.y1 - frame.y0)) << "\" width=\""
                << number(frame.x1 - frame.x0) << "\" height=\"" << number(frame.y1 - frame.y0)
                << "\" fill=\"#f4f4f4\" stroke=\"black\" stroke-width=\"" << number(stroke * 2) << "\"/>\n";
        if (!frame.sheet) continue;
        for (const Polygon& defect : frame.sheet->defects)
            out << "<path d=\"" << polygonPath(defect, flip, dx) << "\" fill=\"#555\"/>\n";
        // Higher quality draws fainter: quality 0 gives opacity 0.6, 1 gives 0.3 and 2 gives 0.2.
        for (const NestZone& zone : frame.sheet->zones)
            out << "<path d=\"" << polygonPath(zone.shape, flip, dx) << "\" fill=\"#c80\" fill-opacity=\""
                << number(0.6 / (1.0 + zone.quality)) << "\"/>\n";
    }
    // Pieces come after all frames because later SVG elements paint over earlier ones.
    for (const NestPlacement& p : solution.placements) {
        const NestItem* item = findItem(problem, p.item);
        if (!item) continue;
        // The strip has just frame 0; a sheet number past the end falls to the last frame instead
        // of reading out of range.
        const std::size_t f = problem.sheets.empty() ? 0 : std::min<std::size_t>(p.sheet, frames.size() - 1);
        const std::string d = polygonPath(placedOutline(*item, p), bottoms[f] + frames[f].y0, -frames[f].x0);
        out << "<path d=\"" << d << "\" fill=\"" << colour(itemIndex(problem, p.item), problem.items.size())
            << "\" fill-rule=\"evenodd\" stroke=\"black\" stroke-width=\"" << number(stroke) << "\"/>\n";
    }
    // The baseline stays inside the picture: 0.2 gap is 0.02 of the height, less than the 0.03
    // margin, and 1.2 of the 2 text sizes reserved are used above it.
    out << "<text x=\"0\" y=\"" << number(bottoms.back() + gap * 0.2 + textSize * 1.2)
        << "\" font-family=\"sans-serif\" font-size=\"" << number(textSize) << "\">" << caption
        << "</text>\n</svg>\n";
    return out.str();
}

}  // namespace ZEL
