// Layout bookkeeping: occupancy bits for the fit queries, piece counts per
// cell for the exact overlap.
#include "nest/Layout.h"

#include <algorithm>
#include <stdexcept>

namespace ZEL::nesting {
namespace {
// Keeps each piece's spot in step with three records derived from it: a piece count per frame cell
// with the running overlap total, the occupancy bits, and column buckets listing the pieces near a
// place. Once built, these change only through add and remove, which restore also uses. firstFit
// reads the bits alone, overlapOf the counts. Debug builds compare bits and counts after each
// change.
const std::bitset<64> kAnyBit{~0ULL};
}

Layout::Layout(const Model& model, std::uint32_t frameCols)
    : m_model(&model),
      m_cols(frameCols),
      m_rows(model.rowsAcross + 2 * model.margin),
      m_frameCols(frameCols + 2 * model.margin),
      m_spots(model.pieces.size()),
      m_slot(model.pieces.size(), 0) {
    for (const ItemModel& item : model.items)
        for (const Orientation& o : item.orientations) m_bucketCols = std::max(m_bucketCols, o.cols);
    // The extra bucket takes the remainder of the division: 100 frame columns at width 30 give 4
    // buckets, and column 99 falls in bucket 3.
    m_buckets.resize(m_frameCols / m_bucketCols + 1);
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
    // Written first because orientationOf and boxOf look the spot up.
    s = Spot{orientation, row, col, true};
    const Orientation& o = orientationOf(piece);
    m_occupancy->stamp(*o.mask, row, col);
    forEachCell(o, row, col, [&](std::size_t at) {
        // Only pieces beyond the first add overlap, so a cell going from 0 to 3 pieces adds 2.
        if (m_count[at]++ > 0) ++m_overlap;
    });
    std::vector<std::uint32_t>& bucket = m_buckets[col / m_bucketCols];
    m_slot[piece] = static_cast<std::uint32_t>(bucket.size());
    bucket.push_back(static_cast<std::uint32_t>(piece));
    checkBox(boxOf(piece));
}

void Layout::remove(std::size_t piece) {
    Spot& s = m_spots[piece];
    if (!s.present) return;
    const Orientation& o = orientationOf(piece);
    forEachCell(o, s.row, s.col, [&](std::size_t at) {
        if (--m_count[at] > 0) --m_overlap;
    });
    // This clears the mask's cells even where other pieces lie, so stampNeighbours has to follow.
    // That call comes after the counts are lowered and the piece has left its bucket, so it sees
    // only the others.
    m_occupancy->unstamp(*o.mask, s.row, s.col);
    std::vector<std::uint32_t>& bucket = m_buckets[s.col / m_bucketCols];
    const std::uint32_t last = bucket.back();
    // The last entry fills the gap and its slot follows: taking 4 out of {4, 7, 9} leaves {9, 7}.
    // A piece that is itself last is just popped.
    bucket[m_slot[piece]] = last;
    m_slot[last] = m_slot[piece];
    bucket.pop_back();
    // Orientation, row and column stay in the spot, since the two calls below still read them.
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
        // Compared after the clamp, so a piece already at its clamped column is not moved.
        if (m_spots[p] == want) continue;
        remove(p);
        if (want.present) add(p, want);
    }
}

bool Layout::firstFit(const Orientation& o, std::uint32_t fromCol, std::uint32_t toCol, std::uint32_t& row,
                      std::uint32_t& col) const {
    // maxCol subtracts unsigned numbers, so an orientation wider than the strip would wrap to a
    // huge column without this test.
    if (o.rows > m_rows || o.cols > m_cols + 2 * m_model->margin) return false;
    return m_occupancy->firstFitInColumns(*o.mask, fromCol, std::min(toCol, maxCol(o)), row, col);
}

// unstamp cleared cells that other pieces may share with the
// removed one; they are set again from everything still covering them.
void Layout::stampNeighbours(std::size_t piece) {
    const Spot& s = m_spots[piece];
    const Orientation& o = orientationOf(piece);
    const std::uint32_t r0 = s.row, r1 = s.row + o.rows, c0 = s.col, c1 = s.col + o.cols;
    bool shared = false;
    forEachCell(o, r0, c0, [&](std::size_t at) { shared = shared || m_count[at] > 0; });
    if (!shared) return;
    forEachMeeting(Box{r0, c0, r1, c1}, [&](std::size_t q) {
        m_occupancy->stamp(*orientationOf(q).mask, m_spots[q].row, m_spots[q].col);
    });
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
    // The count includes the piece itself, hence more than 1.
    forEachCell(o, s.row, s.col, [&](std::size_t at) { n += m_count[at] > 1; });
    return n;
}

std::uint32_t Layout::usedCols() const {
    std::uint32_t used = 0;
    const std::uint32_t twoMargins = 2 * m_model->margin;
    // Both margins come off the grown raster: 12 columns at column 5 with margin 1 end at strip
    // column 15.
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
