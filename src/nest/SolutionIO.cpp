// Writing solutions: the benchmark's solution JSON and an SVG of the exact
// outlines as placed.
#include <zel/Nest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/XmlText.h"

namespace ZEL {
namespace {

const NestItem* findItem(const NestProblem& problem, std::uint32_t id) {
    for (const NestItem& item : problem.items)
        if (item.id == id) return &item;
    return nullptr;
}

std::size_t itemIndex(const NestProblem& problem, std::uint32_t id) {
    for (std::size_t i = 0; i < problem.items.size(); ++i)
        if (problem.items[i].id == id) return i;
    return 0;
}

// Evenly spread hues, light enough for black outlines to read.
std::string colour(std::size_t index, std::size_t count) {
    const double hue = 360.0 * static_cast<double>(index) / static_cast<double>(std::max<std::size_t>(count, 1));
    char text[48];
    std::snprintf(text, sizeof text, "hsl(%.0f,65%%,62%%)", hue);
    return text;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

using core::xmlEscaped;

void ringPath(std::ostringstream& out, const std::vector<Point2>& ring, double flipY) {
    bool first = true;
    for (const Point2& p : ring) {
        out << (first ? "M" : "L") << number(p.first) << ',' << number(flipY - p.second) << ' ';
        first = false;
    }
    out << "Z ";
}

std::string captionOf(const NestProblem& problem, const NestSolution& solution) {
    std::ostringstream caption;
    caption << (problem.name.empty() ? std::string("nest") : problem.name) << ": " << solution.placements.size()
            << " of " << solution.piecesWanted << " pieces, ";
    char figures[128];
    if (problem.sheet)
        std::snprintf(figures, sizeof figures, "%u sheet(s), utilisation %.2f %%", solution.sheetsUsed,
                      100.0 * solution.density);
    else
        std::snprintf(figures, sizeof figures, "length %.6g, density %.2f %%", solution.length,
                      100.0 * solution.density);
    caption << figures;
    return caption.str();
}

}  // namespace

std::string solutionJson(const NestProblem& problem, const NestSolution& solution) {
    nlohmann::ordered_json doc;
    doc["instance"] = problem.name;
    const bool sheetForm = problem.sheet.has_value();
    if (sheetForm) {
        doc["sheet_width"] = problem.sheet->width;
        doc["sheet_height"] = problem.sheet->height;
        doc["sheets_used"] = solution.sheetsUsed;
        doc["utilisation"] = solution.density;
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
        entry["x"] = p.x;
        entry["y"] = p.y;
        if (sheetForm) entry["sheet"] = p.sheet;
        placements.push_back(std::move(entry));
    }
    doc["placements"] = std::move(placements);
    // How the search went, for people comparing runs (readers of the
    // benchmark form ignore it). No wall times: with a move bound the file
    // is the same on every run.
    doc["search"] = {{"moves", solution.iterations},
                     {"cell_size", solution.cellSize},
                     {"constructions_cut", solution.constructionsCut}};
    return doc.dump(1) + "\n";
}

std::string solutionSvg(const NestProblem& problem, const NestSolution& solution) {
    const bool sheetForm = problem.sheet.has_value();
    const double height = sheetForm ? problem.sheet->height : problem.stripHeight;
    const double width = sheetForm ? problem.sheet->width : std::max(solution.length, height * 1e-3);
    const std::uint32_t frames = sheetForm ? std::max<std::uint32_t>(solution.sheetsUsed, 1) : 1;
    const double gap = height * 0.1;
    const double margin = height * 0.03;
    const double frameWidth = width + 2 * margin;
    // The caption fits the frame's width: about 0.6 em a character.
    const std::string caption = xmlEscaped(captionOf(problem, solution));
    const double textSize = std::min(height * 0.06, frameWidth / (0.6 * static_cast<double>(caption.size() + 2)));
    const double totalHeight = frames * (height + gap) + textSize * 2.0 + margin;
    // Model y grows upwards; SVG y downwards. Frame f's model y = 0 sits at
    // svg y = bottomOf(f).
    auto bottomOf = [&](std::uint32_t f) { return margin + f * (height + gap) + height; };
    const double stroke = std::min(width, height) * 0.003;
    // The longer side of the picture gets 1200 pixels.
    const double scale = 1200.0 / std::max(frameWidth, totalHeight);

    std::ostringstream out;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << number(-margin) << " 0 " << number(frameWidth)
        << ' ' << number(totalHeight) << "\" width=\"" << number(std::ceil(frameWidth * scale)) << "\" height=\""
        << number(std::ceil(totalHeight * scale)) << "\">\n";
    out << "<rect x=\"" << number(-margin) << "\" y=\"0\" width=\"" << number(frameWidth) << "\" height=\""
        << number(totalHeight) << "\" fill=\"white\"/>\n";
    for (std::uint32_t f = 0; f < frames; ++f) {
        out << "<rect x=\"0\" y=\"" << number(bottomOf(f) - height) << "\" width=\"" << number(width)
            << "\" height=\"" << number(height) << "\" fill=\"#f4f4f4\" stroke=\"black\" stroke-width=\""
            << number(stroke * 2) << "\"/>\n";
        if (sheetForm)
            for (const Polygon& defect : problem.sheet->defects) {
                std::ostringstream d;
                ringPath(d, defect.outer, bottomOf(f));
                out << "<path d=\"" << d.str() << "\" fill=\"#555\"/>\n";
            }
    }
    for (const NestPlacement& p : solution.placements) {
        const NestItem* item = findItem(problem, p.item);
        if (!item) continue;
        const Polygon placed = translated(rotated(item->shape, p.rotation), p.x, p.y);
        std::ostringstream d;
        const double base = bottomOf(sheetForm ? p.sheet : 0);
        ringPath(d, placed.outer, base);
        for (const auto& hole : placed.holes) ringPath(d, hole, base);
        out << "<path d=\"" << d.str() << "\" fill=\"" << colour(itemIndex(problem, p.item), problem.items.size())
            << "\" fill-rule=\"evenodd\" stroke=\"black\" stroke-width=\"" << number(stroke) << "\"/>\n";
    }
    out << "<text x=\"0\" y=\"" << number(bottomOf(frames - 1) + gap * 0.2 + textSize * 1.2)
        << "\" font-family=\"sans-serif\" font-size=\"" << number(textSize) << "\">" << caption
        << "</text>\n</svg>\n";
    return out.str();
}

}  // namespace ZEL
