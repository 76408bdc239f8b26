// Connected-piece labelling, convex fills between the outermost filled cells,
// and reduction of a shape to its edge cells.
#include <zel/CellmapUtils.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/ShapeSupport.h"
#include "core/Frame.h"
#include "core/FreshCells.h"
#include "core/Marks.h"
#include "core/PackedRows.h"
#include "core/Tasks.h"

namespace ZEL {

using analysis::ArrayOccupancy;
using analysis::cellsOf;
using analysis::filled;
using analysis::Spans;
using analysis::usable;

namespace {

// ---- labelling ---------------------------------------------------------------
//
// The label of a piece is the label the first pass of the two-pass labelling
// gives its first cell in row-major order. That pass opens a new label
// exactly at the filled cells whose left, back-left, back and back-right
// neighbours are all empty (the openers), so a piece's label is the rank of
// its first cell among all openers: a local property, countable 64 cells at
// a time. Which cells are connected is found separately, by any means: here
// by scanning 2 x 2 blocks of the grid's filled bits (all filled cells of a
// block touch one another, so a block is one node), which takes a quarter of
// the decisions of a scan per cell. The labels are then the opener ranks of
// each set's first opener, met in row-major order.

using core::kWordBits;

// Disjoint sets over block labels in which every parent is smaller than its
// child: linking hangs the larger root under the smaller one and path
// halving only points a label further down, so one ascending sweep flattens
// every label to its root. The parents live in one array for the whole
// grid; each band of block rows hands out labels from a range of its own
// (a band cannot open more labels than it has blocks), so bands scanned
// apart need no renumbering before they are joined.
class BlockSets {
public:
    BlockSets(std::uint32_t* parent, std::uint32_t first) noexcept : m_parent(parent), m_first(first), m_next(first) {}

    std::uint32_t add() noexcept {
        const std::uint32_t label = m_next++;
        m_parent[label] = label;
        return label;
    }

    std::uint32_t find(std::uint32_t x) noexcept {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }

    // Joins the sets of a and b and returns the root of the union.
    std::uint32_t unite(std::uint32_t a, std::uint32_t b) noexcept {
        a = find(a);
        b = find(b);
        if (a < b) {
            m_parent[b] = a;
            return a;
        }
        m_parent[a] = b;
        return b;
    }

    // Points the labels of this range at their roots; ranges below it must
    // be flattened already.
    void flatten() noexcept {
        for (std::uint32_t l = m_first; l < m_next; ++l) m_parent[l] = m_parent[m_parent[l]];
    }

    std::uint32_t first() const noexcept { return m_first; }
    std::uint32_t end() const noexcept { return m_next; }
    std::uint32_t rootOfFlattened(std::uint32_t label) const noexcept { return m_parent[label]; }

private:
    std::uint32_t* m_parent;
    std::uint32_t m_first;
    std::uint32_t m_next;
};

// The grid's filled bits, one row of `words` words after the other with one
// zero word more per row (a block reads one bit past its own columns) and one
// zero row before row 0 and after the last row, so that no neighbour test
// needs a bounds check.
class FilledBits {
public:
    FilledBits(const Cell* cells, std::size_t rows, std::size_t cols, const TaskRunner& runner)
        : m_stride(core::wordsFor(cols) + 1), m_bits((rows + 2) * m_stride, 0) {
        const std::size_t bands = core::bandCount(runner, rows, 64);
        core::runTasks(runner, bands, [&](std::size_t k) {
            const core::Band band = core::bandOf(k, bands, rows);
            for (std::size_t r = band.begin; r < band.end; ++r) core::packRow<false>(cells + r * cols, cols, row(r));
        });
    }
    // Row r for -1 <= r <= rows (the outer ones are 0).
    const std::uint64_t* row(std::ptrdiff_t r) const noexcept {
        return m_bits.data() + static_cast<std::size_t>(r + 1) * m_stride;
    }
    std::size_t stride() const noexcept { return m_stride; }

private:
    std::uint64_t* row(std::size_t r) noexcept { return m_bits.data() + (r + 1) * m_stride; }

    std::size_t m_stride;
    std::vector<std::uint64_t> m_bits;
};

inline unsigned bitAt(const std::uint64_t* row, std::size_t c) noexcept {
    return static_cast<unsigned>((row[c / kWordBits] >> (c % kWordBits)) & 1u);
}

// The decision of one block, from the ten pixels that can matter: its own
// a b / c d, the left block's right column (lt, lb), the back-left block's
// bottom-right pixel (ul), the back block's bottom row (u0, u1) and the
// back-right block's bottom-left pixel (ur); index bit order a b c d lt lb ul
// u0 u1 ur. The answer is kEmptyBlock or a mask of the earlier blocks to join
// (1 back, 2 left, 4 back-left, 8 back-right), without those already known to
// share a set with a kept one: two touching pixels of two earlier blocks were
// joined when the later of those blocks was scanned (ul u0: back-left and
// back; u1 ur: back and back-right; lt u0: left and back; lt ul: left and
// back-left).
constexpr unsigned kEmptyBlock = 16;

constexpr std::array<unsigned char, 1024> blockDecisions() {
    std::array<unsigned char, 1024> table{};
    for (unsigned i = 0; i < 1024; ++i) {
        const unsigned a = i & 1, b = i >> 1 & 1, c = i >> 2 & 1, d = i >> 3 & 1;
        const unsigned lt = i >> 4 & 1, lb = i >> 5 & 1, ul = i >> 6 & 1, u0 = i >> 7 & 1, u1 = i >> 8 & 1;
        const unsigned ur = i >> 9 & 1;
        if ((a | b | c | d) == 0) {
            table[i] = kEmptyBlock;
            continue;
        }
        const bool back = (u0 | u1) & (a | b);
        const bool left = (lt | lb) & (a | c);
        const bool backLeft = ul & a;
        const bool backRight = ur & b;
        const bool keepBackLeft = backLeft && !(back && ul && u0);
        const bool keepBackRight = backRight && !(back && u1 && ur);
        const bool keepLeft = left && !(back && lt && u0) && !(backLeft && lt && ul);
        table[i] = static_cast<unsigned char>((back ? 1u : 0u) | (keepLeft ? 2u : 0u) | (keepBackLeft ? 4u : 0u) |
                                              (keepBackRight ? 8u : 0u));
    }
    return table;
}

constexpr std::array<unsigned char, 1024> kBlockDecision = blockDecisions();

constexpr std::size_t kBlocksPerWord = kWordBits / 2;

// First pass over the blocks of block rows [firstBlockRow, endBlockRow): each
// non-empty block takes the label of a touching earlier block (left, back-left,
// back, back-right, the touching pixels tested per pair) or opens one, and
// joins the sets of all it touches. The block row before firstBlockRow is
// not consulted, so bands of block rows can be scanned apart and joined later.
void scanBlocks(const FilledBits& bits, std::size_t blockCols, std::size_t firstBlockRow, std::size_t endBlockRow,
                std::uint32_t* blockLabels, BlockSets& sets) {
    for (std::size_t br = firstBlockRow; br < endBlockRow; ++br) {
        const auto r = static_cast<std::ptrdiff_t>(2 * br);
        const std::uint64_t* const top = bits.row(r);
        const std::uint64_t* const bottom = bits.row(r + 1);
        const std::uint64_t* const up = br > firstBlockRow ? bits.row(r - 1) : bits.row(-1);
        std::uint32_t* const lab = blockLabels + br * blockCols;
        const std::uint32_t* const prev = br > firstBlockRow ? lab - blockCols : nullptr;
        unsigned leftColumn = 0;  // the left block's right pixels lt, lb as bits 4 and 5
        unsigned upLeft = 0;      // the back-left block's bottom-right pixel as bit 6
        for (std::size_t bc = 0; bc < blockCols; ++bc) {
            const std::size_t c = 2 * bc;
            const auto shift = static_cast<unsigned>(c % kWordBits);
            // A word of both rows without a filled cell: its 32 blocks are
            // empty, and the next block sees only the up row's last bit.
            if (shift == 0 && bc + kBlocksPerWord <= blockCols && (top[c / kWordBits] | bottom[c / kWordBits]) == 0) {
                std::fill(lab + bc, lab + bc + kBlocksPerWord, 0u);
                leftColumn = 0;
                upLeft = static_cast<unsigned>(up[c / kWordBits] >> (kWordBits - 1)) << 6;
                bc += kBlocksPerWord - 1;
                continue;
            }
            const auto t = static_cast<unsigned>((top[c / kWordBits] >> shift) & 3u);
            const auto b = static_cast<unsigned>((bottom[c / kWordBits] >> shift) & 3u);
            const auto u = static_cast<unsigned>((up[c / kWordBits] >> shift) & 3u);
            const unsigned index = t | b << 2 | leftColumn | upLeft | u << 7 | bitAt(up, c + 2) << 9;
            leftColumn = (t >> 1) << 4 | (b >> 1) << 5;
            upLeft = (u >> 1) << 6;
            // One table read and one switch per block: on noise every
            // separate test would mispredict about half the time.
            const unsigned decision = kBlockDecision[index];
            std::uint32_t label = 0;
            auto join = [&label, &sets](std::uint32_t other) {
                label = other == label ? label : sets.unite(label, other);
            };
            switch (decision) {
                case kEmptyBlock: lab[bc] = 0; continue;
                case 0: break;
                case 1: label = prev[bc]; break;
                case 2: label = lab[bc - 1]; break;
                case 3: label = prev[bc]; join(lab[bc - 1]); break;
                case 4: label = prev[bc - 1]; break;
                case 5: label = prev[bc]; join(prev[bc - 1]); break;
                case 6: label = lab[bc - 1]; join(prev[bc - 1]); break;
                case 7: label = prev[bc]; join(lab[bc - 1]); join(prev[bc - 1]); break;
                case 8: label = prev[bc + 1]; break;
                case 9: label = prev[bc]; join(prev[bc + 1]); break;
                case 10: label = lab[bc - 1]; join(prev[bc + 1]); break;
                case 11: label = prev[bc]; join(lab[bc - 1]); join(prev[bc + 1]); break;
                case 12: label = prev[bc - 1]; join(prev[bc + 1]); break;
                case 13: label = prev[bc]; join(prev[bc - 1]); join(prev[bc + 1]); break;
                case 14: label = lab[bc - 1]; join(prev[bc - 1]); join(prev[bc + 1]); break;
                default: label = prev[bc]; join(lab[bc - 1]); join(prev[bc - 1]); join(prev[bc + 1]); break;
            }
            lab[bc] = label != 0 ? label : sets.add();
        }
    }
}

// Joins the sets of the first block row of a band with the last one of the
// band above, with the same pixel tests as the scan.
void joinBands(const FilledBits& bits, std::size_t blockCols, std::size_t blockRow, const std::uint32_t* blockLabels,
               BlockSets& sets) {
    const auto r = static_cast<std::ptrdiff_t>(2 * blockRow);
    const std::uint64_t* const top = bits.row(r);
    const std::uint64_t* const up = bits.row(r - 1);
    const std::uint32_t* const lab = blockLabels + blockRow * blockCols;
    const std::uint32_t* const prev = lab - blockCols;
    for (std::size_t bc = 0; bc < blockCols; ++bc) {
        const std::size_t c = 2 * bc;
        const unsigned a = bitAt(top, c), b = bitAt(top, c + 1);
        if ((a | b) == 0) continue;
        if ((bitAt(up, c) | bitAt(up, c + 1)) != 0) sets.unite(lab[bc], prev[bc]);
        if (a && c > 0 && bitAt(up, c - 1)) sets.unite(lab[bc], prev[bc - 1]);
        if (b && bc + 1 < blockCols && bitAt(up, c + 2)) sets.unite(lab[bc], prev[bc + 1]);
    }
}

// The openers of row r as bits: filled, with left, back-left, back and
// back-right empty.
inline std::uint64_t openerWord(const std::uint64_t* row, const std::uint64_t* up, std::size_t w) noexcept {
    const std::uint64_t f = row[w];
    const std::uint64_t fromLeft = w > 0 ? row[w - 1] >> 63 : 0;
    const std::uint64_t upFromLeft = w > 0 ? up[w - 1] >> 63 : 0;
    const std::uint64_t left = (f << 1) | fromLeft;
    const std::uint64_t backLeft = (up[w] << 1) | upFromLeft;
    const std::uint64_t backRight = (up[w] >> 1) | (up[w + 1] << 63);
    return f & ~left & ~up[w] & ~backLeft & ~backRight;
}

// final[root] = rank of the first opener of the root's set, visiting the
// openers in row-major order.
void rankSets(const FilledBits& bits, std::size_t rows, std::size_t words, std::size_t blockCols,
              const std::uint32_t* blockLabels, const BlockSets& sets, std::uint32_t* final) {
    std::uint32_t rank = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint64_t* const row = bits.row(static_cast<std::ptrdiff_t>(r));
        const std::uint64_t* const up = bits.row(static_cast<std::ptrdiff_t>(r) - 1);
        const std::uint32_t* const lab = blockLabels + (r / 2) * blockCols;
        for (std::size_t w = 0; w < words; ++w) {
            for (std::uint64_t o = openerWord(row, up, w); o != 0; o &= o - 1) {
                ++rank;
                const std::size_t c = w * kWordBits + static_cast<std::size_t>(__builtin_ctzll(o));
                std::uint32_t& f = final[sets.rootOfFlattened(lab[c / 2])];
                if (f == 0) f = rank;
            }
        }
    }
}

// Row r of the result, whose cells arrive as 0: each filled cell the final
// label of its block. A word of 64 empty cells is skipped and a word of 64
// filled ones copies labels without testing bits, which is most of a sheet
// of large parts.
void labelRow(const FilledBits& bits, std::size_t r, std::size_t cols, std::size_t blockCols,
              const std::uint32_t* blockFinal, Cell* line) noexcept {
    const std::uint64_t* const row = bits.row(static_cast<std::ptrdiff_t>(r));
    const std::uint32_t* const lab = blockFinal + (r / 2) * blockCols;
    for (std::size_t c0 = 0; c0 < cols; c0 += kWordBits) {
        const std::uint64_t word = row[c0 / kWordBits];
        if (word == 0) continue;
        const std::size_t end = std::min(cols, c0 + kWordBits);
        if (word == ~std::uint64_t{0}) {
            for (std::size_t c = c0; c < end; ++c) line[c] = Cell(lab[c / 2]);
            continue;
        }
        for (std::size_t c = c0; c < end; ++c) {
            const std::uint64_t on = (word >> (c - c0)) & 1u;
            line[c] = Cell(lab[c / 2] & (std::uint64_t{0} - on));
        }
    }
}

// The result's cells: every row is appended to a fresh array as zeros,
// which a fresh page takes a line at a time, and labelled while it is in
// cache. (Bands writing in place would need the whole array filled with
// zeros first, on one thread, and measured slower than this; a runner's
// threads fault the array's pages in ahead.)
std::vector<Cell> labelCells(const FilledBits& bits, std::size_t rows, std::size_t cols, std::size_t blockCols,
                             const std::uint32_t* blockFinal, const TaskRunner& runner) {
    std::vector<Cell> cells = core::freshCells(rows * cols, runner);
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t at = cells.size();
        core::appendFilled(cells, cols, Cell{});
        labelRow(bits, r, cols, blockCols, blockFinal, cells.data() + at);
    }
    return cells;
}

}  // namespace

ErrorStatus CellmapUtils::explodeCellmapIntoConnectedLoops(const CellmapPtr& source, CellmapPtr& labels) {
    return explodeCellmapIntoConnectedLoops(source, labels, TaskRunner());
}

ErrorStatus CellmapUtils::explodeCellmapIntoConnectedLoops(const CellmapPtr& source, CellmapPtr& labels,
                                                           const TaskRunner& runner) {
    if (!usable(source)) return ErrorStatus::Failure;
    const Cellmap& src = *source;
    const std::size_t rows = src.rows();
    const std::size_t cols = src.cols();
    const std::size_t words = core::wordsFor(cols);
    const std::size_t blockRows = (rows + 1) / 2;
    const std::size_t blockCols = (cols + 1) / 2;
    const FilledBits bits(cellsOf(src), rows, cols, runner);

    // Bands of block rows are scanned apart and joined along their borders.
    // Every array below is written before it is read, so none is filled
    // first: the block labels by the scan, the parents by add(), the ranks
    // of the labels handed out before the numbering.
    const std::size_t blocks = blockRows * blockCols;
    const std::size_t bands = core::bandCount(runner, blockRows, 64);
    std::unique_ptr<std::uint32_t[]> blockLabels(new std::uint32_t[blocks]);
    std::unique_ptr<std::uint32_t[]> parent(new std::uint32_t[blocks + 1]);
    parent[0] = 0;  // label 0, an empty block, is its own root
    std::vector<BlockSets> bandSets;
    bandSets.reserve(bands);
    for (std::size_t k = 0; k < bands; ++k)
        bandSets.emplace_back(parent.get(), static_cast<std::uint32_t>(1 + core::bandOf(k, bands, blockRows).begin * blockCols));
    core::runTasks(runner, bands, [&](std::size_t k) {
        const core::Band band = core::bandOf(k, bands, blockRows);
        scanBlocks(bits, blockCols, band.begin, band.end, blockLabels.get(), bandSets[k]);
    });
    BlockSets& sets = bandSets.front();  // any range's view reaches every parent
    for (std::size_t k = 1; k < bands; ++k)
        joinBands(bits, blockCols, core::bandOf(k, bands, blockRows).begin, blockLabels.get(), sets);
    for (BlockSets& b : bandSets) b.flatten();

    std::unique_ptr<std::uint32_t[]> final(new std::uint32_t[blocks + 1]);
    final[0] = 0;
    for (const BlockSets& b : bandSets) std::fill(final.get() + b.first(), final.get() + b.end(), 0u);
    rankSets(bits, rows, words, blockCols, blockLabels.get(), sets, final.get());
    core::runTasks(runner, bands, [&](std::size_t k) {
        const core::Band band = core::bandOf(k, bands, blockRows);
        for (std::size_t i = band.begin * blockCols; i < band.end * blockCols; ++i)
            blockLabels[i] = final[sets.rootOfFlattened(blockLabels[i])];
    });
    CellmapPtr result = core::Adopt::handle(src.res(), core::Frame::of(src),
                                            labelCells(bits, rows, cols, blockCols, blockLabels.get(), runner));
    labels = std::move(result);
    return ErrorStatus::Success;
}

namespace {

// Which line spans an in-place fill or isolation reads.
enum class SpanNeed { Rows, Columns, Both };

// The shared frame of the fills and isolations: refuse an unusable grid, take
// the spans the operation needs from the grid as it came in, then hand every
// row to visit(row, r, rowSpan, colSpan). Spans not asked for stay empty.
template <class Visit>
ErrorStatus editRowsBySpans(CellmapPtr& grid, SpanNeed need, Visit visit) {
    if (!usable(grid)) return ErrorStatus::Failure;
    const std::uint32_t rows = grid->rows();
    const std::uint32_t cols = grid->cols();
    Cell* cells = cellsOf(*grid);
    Spans rowSpan;
    Spans colSpan;
    if (need != SpanNeed::Columns) analysis::rowSpans(rows, cols, ArrayOccupancy{cells, cols}, rowSpan);
    if (need != SpanNeed::Rows) analysis::colSpans(rows, cols, ArrayOccupancy{cells, cols}, colSpan);
    for (std::uint32_t r = 0; r < rows; ++r)
        visit(cells + static_cast<std::size_t>(r) * cols, r, cols, rowSpan, colSpan);
    return ErrorStatus::Success;
}

}  // namespace

ErrorStatus CellmapUtils::fillConvexCellmapRow(CellmapPtr& grid, Cell fill) {
    return editRowsBySpans(grid, SpanNeed::Rows,
                           [fill](Cell* row, std::uint32_t r, std::uint32_t, const Spans& rowSpan, const Spans&) {
                               for (std::uint32_t c = rowSpan.first[r]; c <= rowSpan.last[r]; ++c) row[c] |= fill;
                           });
}

ErrorStatus CellmapUtils::fillConvexCellmapColumn(CellmapPtr& grid, Cell fill) {
    return editRowsBySpans(grid, SpanNeed::Columns,
                           [fill](Cell* row, std::uint32_t r, std::uint32_t cols, const Spans&, const Spans& colSpan) {
                               for (std::uint32_t c = 0; c < cols; ++c)
                                   if (analysis::inSpan(colSpan, c, r)) row[c] |= fill;
                           });
}

// Both spans are taken from the grid as it came in, so marking one direction
// cannot widen the other: the result is the intersection of the row and
// column spans. Bits 62 and 63 a cell already carried cannot change it
// either, because such a cell is filled and lies in both of its spans anyway.
// That is why the two marked working copies are not needed.
ErrorStatus CellmapUtils::fillConvexCellmap(CellmapPtr& grid) {
    const Cell mark(core::kConvexFillMark);
    return editRowsBySpans(grid, SpanNeed::Both,
                           [mark](Cell* row, std::uint32_t r, std::uint32_t, const Spans& rowSpan, const Spans& colSpan) {
                               for (std::uint32_t c = rowSpan.first[r]; c <= rowSpan.last[r]; ++c)
                                   if (analysis::inSpan(colSpan, c, r)) row[c] |= mark;
                           });
}

ErrorStatus CellmapUtils::isolateEdgeCellsInRow(CellmapPtr& grid) {
    return editRowsBySpans(grid, SpanNeed::Rows,
                           [](Cell* row, std::uint32_t r, std::uint32_t, const Spans& rowSpan, const Spans&) {
                               for (std::uint32_t c = rowSpan.first[r] + 1; c < rowSpan.last[r]; ++c) row[c] = Cell();
                           });
}

ErrorStatus CellmapUtils::isolateEdgeCellsInColumn(CellmapPtr& grid) {
    return editRowsBySpans(grid, SpanNeed::Columns,
                           [](Cell* row, std::uint32_t r, std::uint32_t cols, const Spans&, const Spans& colSpan) {
                               for (std::uint32_t c = 0; c < cols; ++c)
                                   if (analysis::strictlyInSpan(colSpan, c, r)) row[c] = Cell();
                           });
}

// A cell ends up empty exactly when the row isolation and the column isolation
// would both have emptied it (or it was empty), i.e. when it lies strictly
// inside its row span and strictly inside its column span. Both spans come from
// the unchanged grid, which is what the two isolated working copies would have
// used, so no copy is made.
ErrorStatus CellmapUtils::isolateEdgeCellsOfConvexCellmap(CellmapPtr& grid) {
    return editRowsBySpans(grid, SpanNeed::Both,
                           [](Cell* row, std::uint32_t r, std::uint32_t, const Spans& rowSpan, const Spans& colSpan) {
                               for (std::uint32_t c = rowSpan.first[r] + 1; c < rowSpan.last[r]; ++c)
                                   if (analysis::strictlyInSpan(colSpan, c, r)) row[c] = Cell();
                           });
}

}  // namespace ZEL
