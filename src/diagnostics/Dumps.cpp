// Debug images of grids: the cellmap image (a colour per distinct value) and
// the heat map (a grey level per caller-computed value).
#include <zel/Diagnostics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exception>
#include <functional>
#include <random>
#include <vector>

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

// The colour table of one cellmap image: the distinct values in ascending
// order with a colour each. A sorted array rather than a tree, so that the
// lookup per pixel is a binary search over contiguous memory.
class ColourTable {
public:
    explicit ColourTable(const diagnostics::DrawableCells& cells) {
        const std::size_t n = static_cast<std::size_t>(cells.rows) * cells.cols;
        m_values.reserve(n);
        for (std::size_t i = 0; i < n; ++i) m_values.push_back(cells.first[i].val());
        std::sort(m_values.begin(), m_values.end());
        m_values.erase(std::unique(m_values.begin(), m_values.end()), m_values.end());
        m_values.shrink_to_fit();
        m_colours.resize(m_values.size());
    }

    std::size_t size() const noexcept { return m_values.size(); }
    // Colour of the k-th smallest value.
    RGB& entry(std::size_t k) noexcept { return m_colours[k]; }
    // Colour of a value of the grid the table was built from.
    const RGB& colourOf(std::uint64_t v) const noexcept {
        const auto at = std::lower_bound(m_values.begin(), m_values.end(), v);
        return m_colours[static_cast<std::size_t>(at - m_values.begin())];
    }

private:
    std::vector<std::uint64_t> m_values;
    std::vector<RGB> m_colours;
};

// A dump name is a file name inside the dump folder: a separator would reach
// another folder (".." leaves the folder altogether) and a NUL would cut the
// path short, so such names are refused.
bool isPlainName(const std::string& name) noexcept {
    static constexpr char kRefused[] = {'/', '\\', '\0'};
    return name.find_first_of(kRefused, 0, sizeof kRefused) == std::string::npos;
}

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
    if (!diagnostics::BmpImage::fits(cells.cols, cells.rows)) return false;

    ColourTable table(cells);
    std::mt19937 generator(freshSeed());
    std::uniform_int_distribution<int> entry(1, 49);
    for (std::size_t k = 0; k < table.size(); ++k)
        table.entry(k) = kPalette[static_cast<std::size_t>(entry(generator))];
    if (table.size() != 0) table.entry(0) = kPalette[0];

    diagnostics::BmpImage image(cells.cols, cells.rows);
    for (std::uint32_t r = 0; r < cells.rows; ++r) {
        const Cell* row = cells.first + static_cast<std::size_t>(r) * cells.cols;
        std::uint8_t* out = image.rowFromBottom(r);
        for (std::uint32_t c = 0; c < cells.cols; ++c, out += 3)
            diagnostics::BmpImage::setPixel(out, table.colourOf(row[c].val()));
    }
    return image.save(path);
}

bool dumpHeatmapBMP(const Cellmap& cellmap, const std::string& path, const CellValueFunction& heat) {
    const diagnostics::DrawableCells cells = diagnostics::drawableCells(cellmap);
    const std::size_t n = static_cast<std::size_t>(cells.rows) * cells.cols;
    // Checked before anything is written; a grid without cells never calls
    // the function, so an empty one does no harm there.
    if (n != 0 && !heat) throw std::bad_function_call();
    if (!diagnostics::BmpImage::fits(cells.cols, cells.rows)) return false;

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
    return image.save(path);
}

bool dumpCellmap(const Cellmap& cellmap, const std::string& name, bool exactName) {
    if (!isPlainName(name)) return false;
    return dumpCellmapBMP(cellmap, DebugSettings::getFileName(name, exactName));
}

bool dumpCellmap(const CellmapPtr& cellmap, const std::string& name, bool exactName) {
    if (!cellmap) return false;
    return dumpCellmap(*cellmap, name, exactName);
}

bool dumpHeatmap(const Cellmap& cellmap, const std::string& name, const CellValueFunction& heat,
                 bool exactName) {
    if (!isPlainName(name)) return false;
    return dumpHeatmapBMP(cellmap, DebugSettings::getFileName(name, exactName), heat);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the function by value is the interface
bool dumpHeatmap(const CellmapPtr& cellmap, const std::string& name, CellValueFunction heat, bool exactName) {
    if (!cellmap) return false;
    return dumpHeatmap(*cellmap, name, heat, exactName);
}

}  // namespace ZEL
