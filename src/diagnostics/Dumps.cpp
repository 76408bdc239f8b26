// Debug images of grids: the cellmap image (a colour per distinct value) and
// the heat map (a grey level per caller-computed value).
#include <zel/Diagnostics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <map>
#include <random>

#include "diagnostics/BmpWriter.h"

namespace ZEL {

namespace {

// Entry 0 white, 49 black, 1 to 48 once around the colour wheel.
constexpr std::array<RGB, 50> kPalette = {{
    {255, 255, 255}, {255, 0, 0},     {255, 31, 0},    {255, 63, 0},    {255, 95, 0},
    {255, 127, 0},   {255, 159, 0},   {255, 191, 0},   {255, 223, 0},   {255, 255, 0},
    {223, 255, 0},   {191, 255, 0},   {159, 255, 0},   {127, 255, 0},   {95, 255, 0},
    {63, 255, 0},    {31, 255, 0},    {0, 255, 0},     {0, 255, 31},    {0, 255, 63},
    {0, 255, 95},    {0, 255, 127},   {0, 255, 159},   {0, 255, 191},   {0, 255, 223},
    {0, 255, 255},   {0, 223, 255},   {0, 191, 255},   {0, 159, 255},   {0, 127, 255},
    {0, 95, 255},    {0, 63, 255},    {0, 31, 255},    {0, 0, 255},     {31, 0, 255},
    {63, 0, 255},    {95, 0, 255},    {127, 0, 255},   {159, 0, 255},   {191, 0, 255},
    {223, 0, 255},   {255, 0, 255},   {255, 0, 223},   {255, 0, 191},   {255, 0, 159},
    {255, 0, 127},   {255, 0, 95},    {255, 0, 63},    {255, 0, 31},    {0, 0, 0},
}};

using ColourTable = std::map<std::uint64_t, RGB>;

// A small direct-mapped cache in front of the colour table. Grids hold few
// distinct values, usually in runs or simple patterns, so most cells are
// answered here instead of by a tree search; the table stays the one source
// of the colours, so the picture is the same as with a lookup per cell.
class TableCache {
public:
    explicit TableCache(ColourTable& table) : m_table(table) {}

    // Enters v into the table with a default colour unless it is known.
    void note(std::uint64_t v) {
        Slot& s = slot(v);
        if (s.valid && s.key == v) return;
        auto it = m_table.emplace(v, RGB{0, 0, 0}).first;
        s = {true, v, it->second};
    }

    // The colour of v, which must be in the table.
    const RGB& colour(std::uint64_t v) {
        Slot& s = slot(v);
        if (!(s.valid && s.key == v)) s = {true, v, m_table.find(v)->second};
        return s.colour;
    }

    // Colours change after the values are collected: start over.
    void forget() noexcept { m_slots.fill(Slot{}); }

private:
    struct Slot {
        bool valid = false;
        std::uint64_t key = 0;
        RGB colour{0, 0, 0};
    };
    static constexpr int kBits = 6;

    Slot& slot(std::uint64_t v) noexcept {
        return m_slots[static_cast<std::size_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - kBits))];
    }

    ColourTable& m_table;
    std::array<Slot, std::size_t{1} << kBits> m_slots{};
};

// One fresh seed per picture. Should the system source be unavailable
// (std::random_device throws), the clock stands in rather than letting an
// undeclared exception out of a debug aid.
std::uint32_t freshSeed() {
    try {
        std::random_device source;
        return static_cast<std::uint32_t>(source());
    } catch (const std::exception&) {
        return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

}  // namespace

bool dumpCellmapBMP(const Cellmap& cellmap, const std::string& path) {
    const diagnostics::DrawableCells cells = diagnostics::drawableCells(cellmap);
    const std::size_t n = static_cast<std::size_t>(cells.rows) * cells.cols;

    ColourTable table;
    TableCache cache(table);
    for (std::size_t i = 0; i < n; ++i) cache.note(cells.first[i].val());

    std::mt19937 generator(freshSeed());
    std::uniform_int_distribution<int> entry(1, 49);
    for (auto& [value, colour] : table) colour = kPalette[static_cast<std::size_t>(entry(generator))];
    if (!table.empty()) table.begin()->second = kPalette[0];
    cache.forget();

    diagnostics::BmpImage image(cells.cols, cells.rows);
    for (std::uint32_t r = 0; r < cells.rows; ++r) {
        const Cell* row = cells.first + static_cast<std::size_t>(r) * cells.cols;
        std::uint8_t* out = image.rowFromBottom(r);
        for (std::uint32_t c = 0; c < cells.cols; ++c, out += 3)
            diagnostics::BmpImage::setPixel(out, cache.colour(row[c].val()));
    }
    image.save(path);
    return true;
}

bool dumpHeatmapBMP(const Cellmap& cellmap, const std::string& path, const CellValueFunction& heat) {
    // Checked up front so that an empty function fails the same way for
    // every grid, including one without cells where it would never be called.
    if (!heat) throw std::bad_function_call();
    const diagnostics::DrawableCells cells = diagnostics::drawableCells(cellmap);
    const std::size_t n = static_cast<std::size_t>(cells.rows) * cells.cols;

    std::uint64_t max = 0;
    for (std::size_t i = 0; i < n; ++i) max = std::max(max, heat(cells.first[i]));
    if (max == 0) max = 1;
    const double scale = 255.0 / static_cast<double>(max);
    const RGB empty = DebugSettings::getEmptyCellColour();

    // The grey of a key depends on nothing but the key and max, so it is
    // computed per cell rather than kept in a table; key 0 always has the
    // empty-cell colour. The clamp only matters for a heat function that
    // returns more than max on the second call: such a cell is drawn black
    // instead of wrapping.
    diagnostics::BmpImage image(cells.cols, cells.rows);
    for (std::uint32_t r = 0; r < cells.rows; ++r) {
        const Cell* row = cells.first + static_cast<std::size_t>(r) * cells.cols;
        std::uint8_t* out = image.rowFromBottom(r);
        for (std::uint32_t c = 0; c < cells.cols; ++c, out += 3) {
            const std::uint64_t v = heat(row[c]);
            if (v == 0) {
                diagnostics::BmpImage::setPixel(out, empty);
                continue;
            }
            const double x = std::min(std::trunc(static_cast<double>(v) * scale), 255.0);
            const auto grey = static_cast<std::uint8_t>(255 - static_cast<int>(x));
            diagnostics::BmpImage::setPixel(out, RGB{grey, grey, grey});
        }
    }
    image.save(path);
    return true;
}

bool dumpCellmap(const Cellmap& cellmap, const std::string& name, bool exactName) {
    return dumpCellmapBMP(cellmap, DebugSettings::getFileName(name, exactName));
}

bool dumpCellmap(const CellmapPtr& cellmap, const std::string& name, bool exactName) {
    if (!cellmap) return false;
    return dumpCellmap(*cellmap, name, exactName);
}

bool dumpHeatmap(const Cellmap& cellmap, const std::string& name, const CellValueFunction& heat,
                 bool exactName) {
    return dumpHeatmapBMP(cellmap, DebugSettings::getFileName(name, exactName), heat);
}

bool dumpHeatmap(const CellmapPtr& cellmap, const std::string& name, CellValueFunction heat, bool exactName) {
    if (!cellmap) return false;
    return dumpHeatmap(*cellmap, name, heat, exactName);
}

}  // namespace ZEL
