// Layout bookkeeping: occupancy bits for the fit queries, piece counts per
// cell for the exact overlap.
#include "nest/Layout.h"

#include <algorithm>
#include <stdexcept>

namespace ZEL::nesting {
namespace {
const std::bitset<64> kAnyBit{~0ULL};
}

Layout::Layout(const Model& model, std::uint32_t frameCols)
    : m_model(&model),
      m_cols(frameCols),
      m_rows(model.rowsAcross + 2 * model.margin),
      m_frameCols(frameCols + 2 * model.margin),
      m_spots(model.pieces.size()) {
    m_occupancy = std::make_unique<Occupancy>(model.blankFrame(frameCols), kAnyBit);
    m_count.assign(static_cast<std::size_t>(m_rows) * m_frameCols, 0);
}

void Layout::setCols(std::uint32_t cols) {
    if (cols > frameCapacity()) throw std::logic_error("strip wider than the layout's frame");
    m_cols = cols;
}

const Orientation& Layout::orientationOf(std::size_t piece) const {
    return m_model->items[m_model->pieces[piece]].orientations[m_spots[piece].orientation];
}

Box Layout::boxOf(std::size_t piece) const {
    const Spot& s = m_spots[piece];
    const Orientation& o = orientationOf(piece);
    return Box{s.row, s.col, s.row + o.rows, s.col + o.cols};
}

void Layout::add(std::size_t piece, std::uint32_t orientation, std::uint32_t row, std::uint32_t col) {
    Spot& s = m_spots[piece];
    s = Spot{orientation, row, col, true};
    const Orientation& o = orientationOf(piece);
    m_occupancy->stamp(*o.mask, row, col);
    forEachCell(o, row, col, [&](std::size_t at) {
        if (m_count[at]++ > 0) ++m_overlap;
    });
    checkBox(boxOf(piece));
}

void Layout::remove(std::size_t piece) {
    Spot& s = m_spots[piece];
    if (!s.present) return;
    const Orientation& o = orientationOf(piece);
    forEachCell(o, s.row, s.col, [&](std::size_t at) {
        if (--m_count[at] > 0) --m_overlap;
    });
    m_occupancy->unstamp(*o.mask, s.row, s.col);
    s.present = false;
    stampNeighbours(piece);
    checkBox(boxOf(piece));
}

void Layout::restore(const std::vector<Spot>& spots) {
    for (std::size_t p = 0; p < spots.size(); ++p) {
        Spot want = spots[p];
        if (want.present) {
            const Orientation& o = m_model->items[m_model->pieces[p]].orientations[want.orientation];
            want.col = std::min(want.col, maxCol(o));
        }
        if (m_spots[p] == want) continue;
        remove(p);
        if (want.present) add(p, want);
    }
}

bool Layout::firstFit(const Orientation& o, std::uint32_t fromCol, std::uint32_t& row, std::uint32_t& col) const {
    if (o.rows > m_rows || o.cols > m_cols + 2 * m_model->margin) return false;
    return m_occupancy->firstFitInColumns(*o.mask, fromCol, maxCol(o), row, col);
}

// unstamp cleared cells that other pieces (or defects) may share with the
// removed one; they are set again from everything still covering them.
void Layout::stampNeighbours(std::size_t piece) {
    const Spot& s = m_spots[piece];
    const Orientation& o = orientationOf(piece);
    const std::uint32_t r0 = s.row, r1 = s.row + o.rows, c0 = s.col, c1 = s.col + o.cols;
    bool shared = false;
    forEachCell(o, r0, c0, [&](std::size_t at) { shared = shared || m_count[at] > 0; });
    if (!shared) return;
    for (std::size_t q = 0; q < m_spots.size(); ++q) {
        const Spot& t = m_spots[q];
        if (!t.present) continue;
        const Orientation& p = orientationOf(q);
        if (t.row >= r1 || t.row + p.rows <= r0 || t.col >= c1 || t.col + p.cols <= c0) continue;
        m_occupancy->stamp(*p.mask, t.row, t.col);
    }
}

void Layout::checkBox([[maybe_unused]] const Box& box) const {
#ifndef NDEBUG
    for (std::uint32_t r = box.row0; r < std::min(box.row1, m_rows); ++r)
        for (std::uint32_t c = box.col0; c < std::min(box.col1, m_frameCols); ++c)
            if ((m_count[static_cast<std::size_t>(r) * m_frameCols + c] > 0) != m_occupancy->test(r, c))
                throw std::logic_error("layout counts and occupancy disagree at a cell");
#endif
}

std::uint64_t Layout::overlapOf(std::size_t piece) const {
    const Spot& s = m_spots[piece];
    if (!s.present) return 0;
    const Orientation& o = orientationOf(piece);
    std::uint64_t n = 0;
    forEachCell(o, s.row, s.col, [&](std::size_t at) { n += m_count[at] > 1; });
    return n;
}

std::uint32_t Layout::usedCols() const {
    std::uint32_t used = 0;
    const std::uint32_t twoMargins = 2 * m_model->margin;
    for (std::size_t p = 0; p < m_spots.size(); ++p)
        if (m_spots[p].present) used = std::max(used, m_spots[p].col + orientationOf(p).cols - twoMargins);
    return used;
}

double Layout::length() const {
    double length = 0.0;
    for (std::size_t p = 0; p < m_spots.size(); ++p)
        if (m_spots[p].present) length = std::max(length, m_model->rightEdge(orientationOf(p), m_spots[p].col));
    return length;
}

}  // namespace ZEL::nesting
