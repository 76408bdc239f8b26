// Construction, copying, cell access and whole-grid value operations of Cellmap.
#include <zel/Cellmap.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "core/Counts.h"
#include "core/Frame.h"
#include "core/FreshCells.h"
#include "core/GridAccess.h"

namespace ZEL {

using core::checkedCellCount;

// Offsets of 0 also put the model origin at 0, because the delegated constructor derives the
// origin from the offsets.
Cellmap::Cellmap(const Resolution& res, std::uint32_t rows, std::uint32_t cols, std::uint64_t fill)
    : Cellmap(res, rows, cols, 0, 0, fill) {}

// Origin and lengths follow from the lattice: with a resolution value of 0.5, 3 rows, 5 columns
// and minXLoc 2, xOrigin is 1.0, xLength 4 * 0.5 = 2.0 and yLength 1.0. An oversized count throws
// before any cell is allocated.
Cellmap::Cellmap(const Resolution& res, std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc,
                 std::int32_t minYLoc, std::uint64_t fill)
    : Cellmap(res, core::Frame::lattice(res, rows, cols, minXLoc, minYLoc),
              core::filledCells(checkedCellCount(rows, cols), Cell(fill))) {}

// The frame is stored as given and is not checked against the counts or the resolution; only the
// cell count is checked.
Cellmap::Cellmap(const Resolution& res, std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc,
                 std::int32_t minYLoc, double xOrigin, double yOrigin, double xLength, double yLength,
                 std::uint64_t fill)
    : m_resolution(res),
      m_rows(rows),
      m_cols(cols),
      m_minXLoc(minXLoc),
      m_minYLoc(minYLoc),
      m_xOrigin(xOrigin),
      m_yOrigin(yOrigin),
      m_xLength(xLength),
      m_yLength(yLength),
      m_cells(core::filledCells(checkedCellCount(rows, cols), Cell(fill))) {}

Cellmap::Cellmap(const Resolution& res, double xOrigin, double yOrigin, double xLength, double yLength,
                 std::uint64_t fill)
    : m_resolution(res),
      m_rows(0),
      m_cols(0),
      m_minXLoc(0),
      m_minYLoc(0),
      m_xOrigin(xOrigin),
      m_yOrigin(yOrigin),
      m_xLength(xLength),
      m_yLength(yLength) {
    if (!std::isfinite(xOrigin) || !std::isfinite(yOrigin) || !std::isfinite(xLength) || !std::isfinite(yLength))
        return;  // no lattice window for a non-finite extent: 0 x 0
    // The offsets come from the origin alone, so a negative length does not move them.
    m_minXLoc = res.apply(xOrigin);
    m_minYLoc = res.apply(yOrigin);
    // A length keeps its sign in the field but counts by magnitude, so -2.0 asks for as many
    // columns as 2.0.
    m_cols = core::checkedLineCount(res, std::fabs(xLength));
    m_rows = core::checkedLineCount(res, std::fabs(yLength));
    m_cells = core::filledCells(checkedCellCount(m_rows, m_cols), Cell(fill));
}

Cellmap::Cellmap(const Resolution& res, const AliveCellList& points, bool countPoints)
    : m_resolution(res),
      m_rows(0),
      m_cols(0),
      m_minXLoc(0),
      m_minYLoc(0),
      m_xOrigin(0.0),
      m_yOrigin(0.0),
      m_xLength(0.0),
      m_yLength(0.0) {
    createCellmapFromAliveCells(points, countPoints);
}

// Copies as many cells as the source holds, not rows x cols, so a copy of a grid whose cells were
// moved away keeps its counts and holds no cells either.
Cellmap::Cellmap(const Cellmap& other)
    : Cellmap(other.m_resolution, core::Frame::of(other),
              core::copiedCells(other.m_cells.data(), other.m_cells.data() + other.m_cells.size())) {}

Cellmap::Cellmap(const Resolution& res, const core::Frame& frame, std::vector<Cell>&& cells) noexcept
    : m_resolution(res),
      m_rows(frame.rows),
      m_cols(frame.cols),
      m_minXLoc(frame.minXLoc),
      m_minYLoc(frame.minYLoc),
      m_xOrigin(frame.xOrigin),
      m_yOrigin(frame.yOrigin),
      m_xLength(frame.xLength),
      m_yLength(frame.yLength),
      m_cells(std::move(cells)) {}

// The frame is read but not reset, so the source keeps its counts and position with an empty cell
// array. Code that walks rows x cols must allow for that state.
Cellmap::Cellmap(Cellmap&& other) noexcept : Cellmap(other.m_resolution, core::Frame::of(other), std::move(other.m_cells)) {
    other.m_cells.clear();
}

// Sized by the source's array, so the new cells line up index for index with the source and no
// count check is needed.
Cellmap::Cellmap(const Cellmap& other, DoNotCopyCellValues_t, std::uint64_t fill)
    : Cellmap(other.m_resolution, core::Frame::of(other), core::filledCells(other.m_cells.size(), Cell(fill))) {}

// Copy, then swap: the counts never go over before the cells have.
Cellmap& Cellmap::operator=(const Cellmap& other) {
    Cellmap copy(other);
    return *this = std::move(copy);
}

Cellmap& Cellmap::operator=(Cellmap&& other) noexcept {
    m_resolution = other.m_resolution;
    setFrame(core::Frame::of(other));
    // Self-assignment leaves the frame as it was, but moving the cells onto themselves and
    // clearing them would lose the grid, so only the cells need this guard.
    if (this != &other) {
        m_cells = std::move(other.m_cells);
        other.m_cells.clear();
    }
    return *this;
}

Cellmap::~Cellmap() = default;

// Lattice sums wrap in 32 bits (done unsigned to stay defined) rather than
// overflow a signed int.
std::int32_t Cellmap::maxXLoc() const noexcept {
    // One past the last column: offset 2 with 5 columns gives 7, while the columns lie at 2 to 6.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_minXLoc) + m_cols);
}
std::int32_t Cellmap::maxYLoc() const noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_minYLoc) + m_rows);
}
std::int32_t Cellmap::cenXLoc() const noexcept {
    // With an even count this is the upper of the two middle columns: offset 2 with 4 columns
    // gives 4.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_minXLoc) + m_cols / 2);
}
std::int32_t Cellmap::cenYLoc() const noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m_minYLoc) + m_rows / 2);
}

Point2 Cellmap::cellLoc(std::uint32_t row, std::uint32_t col) const noexcept {
    // The length is spread over the m_cols - 1 gaps between columns: origin 1.0, length 2.0 and 5
    // columns put column 3 at 1.0 + 0.5 * 3 = 2.5. One column would divide by zero, and with none
    // the unsigned subtraction would wrap, so both return the origin.
    const double x = m_cols < 2 ? m_xOrigin : m_xOrigin + m_xLength / static_cast<double>(m_cols - 1) * col;
    const double y = m_rows < 2 ? m_yOrigin : m_yOrigin + m_yLength / static_cast<double>(m_rows - 1) * row;
    return {x, y};
}

void Cellmap::minXLoc(std::int32_t v) noexcept {
    // Must run before m_minXLoc changes, since the shift is measured from the old offset. Moving
    // from 2 to 5 at a value of 0.5 adds 1.5, so an origin lying off the lattice keeps its
    // remainder.
    m_xOrigin = core::shiftedOrigin(m_xOrigin, m_minXLoc, v, m_resolution.value());
    m_minXLoc = v;
}

void Cellmap::minYLoc(std::int32_t v) noexcept {
    m_yOrigin = core::shiftedOrigin(m_yOrigin, m_minYLoc, v, m_resolution.value());
    m_minYLoc = v;
}

// Leaves the resolution and the cells alone; the caller has to bring the cell array in line with
// the new counts.
void Cellmap::setFrame(const core::Frame& frame) noexcept {
    m_rows = frame.rows;
    m_cols = frame.cols;
    m_minXLoc = frame.minXLoc;
    m_minYLoc = frame.minYLoc;
    m_xOrigin = frame.xOrigin;
    m_yOrigin = frame.yOrigin;
    m_xLength = frame.xLength;
    m_yLength = frame.yLength;
}

// Splits a row-major index: with 5 columns, 13 gives row 2, column 3. An index past the end is not
// refused and yields a row beyond the grid.
std::pair<std::uint32_t, std::uint32_t> Cellmap::loc(std::uint32_t i) const {
    if (m_cols == 0) throw std::out_of_range("Cellmap::loc on a grid with 0 columns");
    return {i / m_cols, i % m_cols};
}

Cell& Cellmap::getCell(std::uint32_t i) {
    return const_cast<Cell&>(static_cast<const Cellmap&>(*this).getCell(i));
}

const Cell& Cellmap::getCell(std::uint32_t i) const {
    // Tested against the array itself, so a grid that kept its counts but lost its cells throws
    // here too.
    if (i >= m_cells.size()) throw std::out_of_range("Cellmap::getCell: index outside the cell array");
    return m_cells[i];
}

Cell& Cellmap::getCell(std::uint32_t row, std::uint32_t col) {
    return const_cast<Cell&>(static_cast<const Cellmap&>(*this).getCell(row, col));
}

const Cell& Cellmap::getCell(std::uint32_t row, std::uint32_t col) const {
    // The column needs its own test: in a grid of 5 columns, row 0, column 5 would otherwise reach
    // the first cell of row 1.
    if (row >= m_rows || col >= m_cols) throw std::out_of_range("Cellmap::getCell: position outside the grid");
    return getCell(index(row, col));
}

void Cellmap::forEachCell(const CellVisitor& visitor) {
    // Comes before the visitor test, so an empty visitor is accepted when there is nothing to
    // visit.
    if (m_cells.empty()) return;
    if (!visitor) throw std::bad_function_call();
    for (Cell& c : m_cells) visitor(c);
}

void Cellmap::forEachCell(const ConstCellVisitor& visitor) const {
    if (m_cells.empty()) return;
    if (!visitor) throw std::bad_function_call();
    for (const Cell& c : m_cells) visitor(c);
}

ErrorStatus Cellmap::blackAndWhite() {
    // Any set bit counts, those above the shape bits included, and the old value is lost.
    for (Cell& c : m_cells) c = Cell(c.any() ? 1u : 0u);
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::invert() {
    // Every position of the grid is visited; a grid whose cells were moved
    // away has none to visit.
    if (!core::holdsItsCells(*this)) return ErrorStatus::Success;
    // Applying this twice gives the black-and-white grid, not the original values.
    for (Cell& c : m_cells) c = Cell(c.any() ? 0u : 1u);
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::runMask(const Cell& mask) {
    for (Cell& c : m_cells) c &= mask;
    return ErrorStatus::Success;
}

// The selections keep or clear each cell through an all-ones or all-zeros
// word instead of a branch: on noise a branch per cell mispredicts about
// every other cell, while the masked form streams at memory speed.
ErrorStatus Cellmap::selectMask(const Cell& mask) {
    const std::uint64_t m = mask.val();
    for (Cell& c : m_cells) {
        const std::uint64_t v = c.val();
        // Subtracting 1 from 0 wraps to all ones and subtracting 0 leaves zero. With mask 0110,
        // cell 1010 shares a bit and stays whole as 1010, while 1001 becomes 0. A zero mask clears
        // the grid.
        c = Cell(v & (std::uint64_t{0} - std::uint64_t{(v & m) != 0}));
    }
    return ErrorStatus::Success;
}

ErrorStatus Cellmap::selectOnlyIfMask(const Cell& mask) {
    const std::uint64_t m = mask.val();
    for (Cell& c : m_cells) {
        const std::uint64_t v = c.val();
        // Every mask bit must be present: with mask 0110, 1110 stays and 1010 becomes 0. A zero
        // mask therefore keeps all cells, the opposite of selectMask.
        c = Cell(v & (std::uint64_t{0} - std::uint64_t{(v & m) == m}));
    }
    return ErrorStatus::Success;
}

int Cellmap::numNonEmptyCells(const Cell& mask) const {
    const std::uint64_t m = mask.val();
    const auto n = std::count_if(m_cells.begin(), m_cells.end(), [m](const Cell& c) { return (c.val() & m) != 0; });
    // A grid may hold more cells than an int can count, so the result is capped instead of turning
    // negative.
    return n > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(n);
}

// True for a grid without cells, as is isEntirelyFilled, so the two do not exclude each other.
bool Cellmap::isBlank() const {
    return std::all_of(m_cells.begin(), m_cells.end(), [](const Cell& c) { return c.none(); });
}

bool Cellmap::isEntirelyFilled() const {
    return std::all_of(m_cells.begin(), m_cells.end(), [](const Cell& c) { return c.any(); });
}

bool Cellmap::operator&&(const Cellmap& other) const {
    if (m_rows != other.m_rows || m_cols != other.m_cols) throw std::runtime_error("Cellmaps Dont match!");
    // Equal counts do not ensure equal arrays: one grid may have had its cells moved away, and the
    // shorter array bounds the walk.
    const std::size_t n = std::min(m_cells.size(), other.m_cells.size());
    for (std::size_t k = 0; k < n; ++k)
        if (m_cells[k].any() && other.m_cells[k].any()) return true;
    return false;
}

// True when either grid has a filled cell anywhere, whereas && needs one position filled in both.
// Being overloaded, neither operator skips evaluating its right operand.
bool Cellmap::operator||(const Cellmap& other) const {
    if (m_rows != other.m_rows || m_cols != other.m_cols) throw std::runtime_error("Cellmaps Don't match!");
    return !isBlank() || !other.isBlank();
}

// The resolution survives, so the object becomes a 0 x 0 grid at the origin with the same cell
// size.
void Cellmap::reset() noexcept {
    setFrame(core::Frame{});
    m_cells.clear();
}

}  // namespace ZEL
