// A layout under search: where each piece sits on the strip, the
// packed occupancy the fit queries run on, and per-cell piece counts that
// say exactly how much the pieces overlap. The collision state only: what a
// search learns about it (cell weights) lives with that search.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "nest/Model.h"

namespace ZEL::nesting {

/// Where one piece sits: orientation index and the strip cell of its raster's
/// cell (0, 0) (the grown raster's cell (0, 0) in the occupancy frame).
struct Spot {
    std::uint32_t orientation = 0;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    bool present = false;

    bool operator==(const Spot& o) const {
        return present == o.present && (!present || (orientation == o.orientation && row == o.row && col == o.col));
    }
    bool operator!=(const Spot& o) const { return !(*this == o); }
};

/// A piece's cells' box in the occupancy frame, one past the last row and
/// column.
struct Box {
    std::uint32_t row0 = 0, col0 = 0, row1 = 0, col1 = 0;
    bool meets(const Box& o) const { return row0 < o.row1 && o.row0 < row1 && col0 < o.col1 && o.col0 < col1; }
};

class Layout {
public:
    /// An empty strip whose frame holds `frameCols` strip cells, of which the
    /// first `cols` are in use (setCols changes that without a rebuild). The
    /// stock form's sheets are filled by constructStock instead.
    Layout(const Model& model, std::uint32_t frameCols);

    const Model& model() const { return *m_model; }
    /// Strip cells the pieces may use (the strip being squeezed).
    std::uint32_t cols() const { return m_cols; }
    /// Strip cells the frame holds: the most setCols accepts.
    std::uint32_t frameCapacity() const { return m_frameCols - 2 * m_model->margin; }
    /// Narrows or widens the strip in use; pieces already placed stay where
    /// they are (the caller moves those beyond it). At most frameCapacity().
    void setCols(std::uint32_t cols);
    const Occupancy& occupancy() const { return *m_occupancy; }
    const Spot& spot(std::size_t piece) const { return m_spots[piece]; }
    const std::vector<Spot>& spots() const { return m_spots; }
    const Orientation& orientationOf(std::size_t piece) const;
    Box boxOf(std::size_t piece) const;

    /// Largest row and column a piece of orientation o may take.
    std::uint32_t maxRow(const Orientation& o) const { return m_rows - o.rows; }
    std::uint32_t maxCol(const Orientation& o) const { return m_cols + 2 * m_model->margin - o.cols; }

    /// Puts the piece there (it must be absent and the spot within maxRow /
    /// maxCol); overlap with others is allowed and counted.
    void add(std::size_t piece, std::uint32_t orientation, std::uint32_t row, std::uint32_t col);
    void add(std::size_t piece, const Spot& spot) { add(piece, spot.orientation, spot.row, spot.col); }
    /// Takes the piece out; the occupancy keeps every other piece's cells.
    void remove(std::size_t piece);
    /// Puts every piece where `spots` says (clamped to maxCol), moving only
    /// those that differ: a search's failed attempt is undone at the cost
    /// of the pieces it moved.
    void restore(const std::vector<Spot>& spots);

    /// The leftmost exact fit of orientation o within the strip in use, at
    /// a column in [fromCol, toCol] (column by column, bottom row first);
    /// false when none.
    bool firstFit(const Orientation& o, std::uint32_t fromCol, std::uint32_t toCol, std::uint32_t& row,
                  std::uint32_t& col) const;

    /// Sum over cells of (pieces on the cell - 1): 0 exactly when no two
    /// present pieces overlap.
    std::uint64_t totalOverlap() const { return m_overlap; }
    /// Cells of a present piece that another piece also covers.
    std::uint64_t overlapOf(std::size_t piece) const;
    /// Pieces on frame cell `at` (an index as forEachCell gives).
    std::uint16_t piecesOn(std::size_t at) const { return m_count[at]; }
    /// Frame cells in all: the size of a per-cell array over the frame.
    std::size_t frameCells() const { return m_count.size(); }

    /// Calls visit(index into the per-cell arrays) for every cell of
    /// orientation o at (row, col), row by row.
    template <class Visit>
    void forEachCell(const Orientation& o, std::uint32_t row, std::uint32_t col, Visit&& visit) const {
        for (const CellRun& run : o.runs) {
            const std::size_t first = static_cast<std::size_t>(row + run.row) * m_frameCols + col + run.col;
            for (std::size_t at = first; at < first + run.length; ++at) visit(at);
        }
    }

    /// Calls visit(piece) for every present piece whose box meets `box`, in
    /// no set order: the pieces near a place, found through column buckets
    /// so the cost grows with them, not with all pieces.
    template <class Visit>
    void forEachMeeting(const Box& box, Visit&& visit) const {
        if (box.col1 == 0) return;
        // A box starting at s meets it when s > col0 - m_bucketCols.
        const std::uint32_t first = box.col0 + 1 > m_bucketCols ? (box.col0 + 1 - m_bucketCols) / m_bucketCols : 0;
        const std::uint32_t last = std::min<std::uint32_t>((box.col1 - 1) / m_bucketCols,
                                                            static_cast<std::uint32_t>(m_buckets.size()) - 1);
        for (std::uint32_t b = first; b <= last; ++b)
            for (std::uint32_t piece : m_buckets[b])
                if (boxOf(piece).meets(box)) visit(static_cast<std::size_t>(piece));
    }

    /// Strip columns in use: the greatest col + raster width.
    std::uint32_t usedCols() const;
    /// Exact strip length: the greatest right edge of a present outline.
    double length() const;

private:
    void stampNeighbours(std::size_t piece);
    /// Debug builds: the counts and the occupancy agree on the box.
    void checkBox(const Box& box) const;

    const Model* m_model;
    std::uint32_t m_cols, m_rows, m_frameCols;
    std::unique_ptr<Occupancy> m_occupancy;
    std::vector<std::uint16_t> m_count;
    std::uint64_t m_overlap = 0;
    std::vector<Spot> m_spots;
    /// Present pieces by the column bucket their box starts in; a bucket is
    /// as wide as the widest raster, so a box reaches at most into the next.
    std::uint32_t m_bucketCols = 1;
    std::vector<std::vector<std::uint32_t>> m_buckets;
    std::vector<std::uint32_t> m_slot;  ///< each present piece's index in its bucket
};

/// splitmix64: a fixed, portable sequence for a seed (the standard
/// distributions differ between libraries).
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    /// Uniform in [0, n) for n > 0 (the modulo bias is below 2^-32 for the
    /// sizes used here).
    std::uint32_t below(std::uint64_t n) { return static_cast<std::uint32_t>(next() % n); }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t m_state;
};

}  // namespace ZEL::nesting
