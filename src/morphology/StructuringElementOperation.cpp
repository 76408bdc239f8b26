// StructuringElementOperation: folding an element over windows, the sliding
// evaluations diff and reduce, and the element comparisons.
#include <zel/StructuringElementOperation.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "core/Frame.h"
#include "core/FreshCells.h"
#include "core/GridAccess.h"
#include "core/RasterFrame.h"
#include "core/RasterLine.h"
#include "core/Tasks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ZEL {

StructuringElementOperation::StructuringElementOperation(const StructuringElement& element, CellPairFunction apply,
                                                         CellPairFunction accumulate)
    : Cellmap(element),
      m_seCenCol(element.getSECen_Col()),
      m_seCenRow(element.getSECen_Row()),
      m_applyFunction(std::move(apply)),
      m_accumulateFunction(std::move(accumulate)) {}

StructuringElementOperation::StructuringElementOperation(const StructuringElementOperation& other) = default;

// std::function::swap is noexcept; swapping with an empty callable both moves
// the callable in and leaves the source empty, which a plain move does not promise.
// The grid's move takes only the cells, so the centre and callables are still
// the source's to read after it.
// NOLINTBEGIN(bugprone-use-after-move)
StructuringElementOperation::StructuringElementOperation(StructuringElementOperation&& other) noexcept
    : Cellmap(std::move(other)), m_seCenCol(other.m_seCenCol), m_seCenRow(other.m_seCenRow) {
    m_applyFunction.swap(other.m_applyFunction);
    m_accumulateFunction.swap(other.m_accumulateFunction);
}

// Built in a copy first so that a failing copy (cells or callables) leaves
// *this whole.
StructuringElementOperation& StructuringElementOperation::operator=(const StructuringElementOperation& other) {
    StructuringElementOperation copy(other);
    return *this = std::move(copy);
}

StructuringElementOperation& StructuringElementOperation::operator=(StructuringElementOperation&& other) noexcept {
    Cellmap::operator=(std::move(other));
    m_seCenCol = other.m_seCenCol;
    m_seCenRow = other.m_seCenRow;
    if (this != &other) {
        m_applyFunction = nullptr;
        m_accumulateFunction = nullptr;
        m_applyFunction.swap(other.m_applyFunction);
        m_accumulateFunction.swap(other.m_accumulateFunction);
    }
    return *this;
}
// NOLINTEND(bugprone-use-after-move)

StructuringElementOperation::~StructuringElementOperation() = default;

namespace {

// The second half of a window's fold: every accumulate call in entry order,
// starting from r. Kept apart from the apply calls so that both the window
// list and the sliding block share it.
Cell accumulateAll(Cell r, const Cell* partials, std::size_t n, const CellPairFunction& accumulate) {
    for (std::size_t k = 0; k < n; ++k) r = accumulate(r, partials[k]);
    return r;
}

}  // namespace

// result is written only after the last call, so a throwing callable leaves
// it as it was.
ErrorStatus StructuringElementOperation::applyStructuringElement(const CellRefList& window, Cell& result) const {
    if (window.empty()) return ErrorStatus::Success;
    if (window.size() > m_cells.size()) return ErrorStatus::Failure;  // no element cell to pair with
    std::vector<Cell> partials(window.size());
    for (std::size_t k = 0; k < window.size(); ++k) partials[k] = m_applyFunction(window[k].get(), m_cells[k]);
    result = accumulateAll(result, partials.data(), partials.size(), m_accumulateFunction);
    return ErrorStatus::Success;
}

namespace {

// The results are defined as points rasterised into a new grid. Their
// coordinates form a product xs x ys, so the grid the rasteriser would build
// is found per axis instead of per point: its frame depends only on the
// extremes (and on every point being finite), and the cell a point falls in
// only on its own x and its own y. The extremes are folded with the
// rasteriser's std::min / std::max in its order, so even the sign of a zero
// origin comes out the same.
struct Extremes {
    double lowest, highest;
    bool finite;
};

Extremes extremesOf(const std::vector<double>& coordinates) {
    Extremes e{coordinates.front(), coordinates.front(), true};
    for (const double v : coordinates) {
        e.finite = e.finite && std::isfinite(v);
        e.lowest = std::min(e.lowest, v);
        e.highest = std::max(e.highest, v);
    }
    return e;
}

// The rasteriser's frame for the points xs x ys, found from the two corners
// of the bounding box, which give it the same extremes as the full point set
// (a non-finite coordinate gives it nothing to cover, as the full set would).
// False (and a frame of zeros) where the rasteriser would build no cells.
bool rasterFrame(const Resolution& res, const std::vector<double>& xs, const std::vector<double>& ys,
                 core::Frame& frame) {
    const Extremes x = extremesOf(xs), y = extremesOf(ys);
    AliveCellList corners;
    if (x.finite && y.finite) {
        corners.emplace_back(x.lowest, y.lowest, 0);
        corners.emplace_back(x.highest, y.highest, 0);
    }
    return core::rasterFrame(res, corners, frame);
}

// The line the rasteriser puts each coordinate in: the distance from the
// origin rounded by the map strategy, clamped into the grid's lines.
std::vector<std::uint32_t> rasterLines(const Resolution& res, const std::vector<double>& coordinates, double origin,
                                       std::uint32_t lines) {
    std::vector<std::uint32_t> out(coordinates.size());
    for (std::size_t n = 0; n < coordinates.size(); ++n) out[n] = core::rasterLine(res, coordinates[n] - origin, lines);
    return out;
}

template <typename Coordinate>
std::vector<double> coordinatesOf(std::uint64_t count, Coordinate coordinate) {
    std::vector<double> out(static_cast<std::size_t>(count));
    for (std::size_t n = 0; n < out.size(); ++n) out[n] = coordinate(static_cast<std::uint32_t>(n));
    return out;
}

// Input index of each element cell relative to the window's first cell, in
// element order, so that a window is walked without dividing by C.
std::vector<std::size_t> windowOffsets(std::uint32_t R, std::uint32_t C, std::size_t stride) {
    std::vector<std::size_t> out;
    out.reserve(static_cast<std::size_t>(R) * C);
    for (std::size_t r = 0; r < R; ++r)
        for (std::size_t c = 0; c < C; ++c) out.push_back(r * stride + c);
    return out;
}

// One window's fold: apply for every window cell (the window's first cell
// at input index first), then accumulate from 0.
Cell foldBlock(const Cell* in, std::size_t first, const std::size_t* offsets, std::size_t n, const Cell* element,
               Cell* partials, const CellPairFunction& apply, const CellPairFunction& accumulate) {
    for (std::size_t k = 0; k < n; ++k) partials[k] = apply(in[first + offsets[k]], element[k]);
    return accumulateAll(Cell(), partials, n, accumulate);
}

// ---- the word-parallel evaluation of the named cell operations -----------

enum class WordOp { And, Or, Xor, AndNot };

bool wordOpOf(const CellPairFunction& f, WordOp& op) {
    if (f.target<CellAnd>() != nullptr) op = WordOp::And;
    else if (f.target<CellOr>() != nullptr) op = WordOp::Or;
    else if (f.target<CellXor>() != nullptr) op = WordOp::Xor;
    else if (f.target<CellAndNot>() != nullptr) op = WordOp::AndNot;
    else return false;
    return true;
}

// Every named apply against a fixed element cell e is (a & keep) ^ flip:
// AND keeps e, OR keeps ~e and flips e in, XOR keeps all and flips e, AND-NOT
// keeps ~e. One loop shape then serves all four.
struct Term {
    std::uint64_t keep;
    std::uint64_t flip;
};

Term termOf(WordOp apply, std::uint64_t e) {
    switch (apply) {
        case WordOp::And: return {e, 0};
        case WordOp::Or: return {~e, e};
        case WordOp::Xor: return {~std::uint64_t{0}, e};
        case WordOp::AndNot: break;
    }
    return {~e, 0};
}

// The accumulations that depend on their partials: OR and XOR, associative
// and commutative with 0 as identity, so a window may be folded in any order
// and in pieces. (AND and AND-NOT from the starting 0 stay 0.)
struct OrInto {
    static void into(std::uint64_t& acc, std::uint64_t v) noexcept { acc |= v; }
#if defined(__SSE2__)
    static void into(__m128i& acc, __m128i v) noexcept { acc = _mm_or_si128(acc, v); }
#endif
};
struct XorInto {
    static void into(std::uint64_t& acc, std::uint64_t v) noexcept { acc ^= v; }
#if defined(__SSE2__)
    static void into(__m128i& acc, __m128i v) noexcept { acc = _mm_xor_si128(acc, v); }
#endif
};

// The narrow folds below take two words per step where the processor has
// SSE2 (every x86-64 one): the loop of single words is what the compiler
// emits at -O2, and it ran the 3 x 3 slide at half the speed of its memory.
// Words are loaded and stored unaligned, so a cell array serves as it is.
constexpr std::size_t kPairStep = 2;

#if defined(__SSE2__)
inline __m128i loadPair(const void* p) noexcept { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void storePair(void* p, __m128i v) noexcept { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
#endif

// The first index the single-word loop of a narrow fold starts from: past
// the pairs where there are, else 0.
inline std::size_t pairedEnd(std::size_t n) noexcept {
#if defined(__SSE2__)
    return n - n % kPairStep;
#else
    (void)n;
    return 0;
#endif
}

// acc[j] (op)= (src[j] & keep) ^ flip for j < width.
template <class Acc>
void foldTerm(std::uint64_t* acc, const Cell* src, std::size_t width, Term t) noexcept {
    for (std::size_t j = 0; j < width; ++j) Acc::into(acc[j], (src[j].val() & t.keep) ^ t.flip);
}

// One input row folded with one element row: acc[j] = fold over dc of term dc
// applied to src[j + dc]. Narrow elements (the common 3 x 3 and 5 x 5 ones)
// fold all their terms in one pass with the count known to the compiler;
// wider ones a term at a time.
template <class Acc, std::size_t... K>
void foldNarrowRow(std::uint64_t* acc, const Cell* src, std::size_t width, const Term* terms,
                   std::index_sequence<K...>) noexcept {
    const std::uint64_t keep[] = {terms[K].keep...};
    const std::uint64_t flip[] = {terms[K].flip...};
    const std::size_t paired = pairedEnd(width);
#if defined(__SSE2__)
    const __m128i keep2[] = {_mm_set1_epi64x(static_cast<long long>(keep[K]))...};
    const __m128i flip2[] = {_mm_set1_epi64x(static_cast<long long>(flip[K]))...};
    for (std::size_t j = 0; j < paired; j += kPairStep) {
        __m128i v = _mm_setzero_si128();
        (Acc::into(v, _mm_xor_si128(_mm_and_si128(loadPair(src + j + K), keep2[K]), flip2[K])), ...);
        storePair(acc + j, v);
    }
#endif
    for (std::size_t j = paired; j < width; ++j) {
        std::uint64_t v = 0;
        (Acc::into(v, (src[j + K].val() & keep[K]) ^ flip[K]), ...);
        acc[j] = v;
    }
}

template <class Acc>
void foldElementRow(std::uint64_t* acc, const Cell* src, std::size_t width, const Term* terms, std::size_t C) noexcept {
    switch (C) {
        case 1: foldNarrowRow<Acc>(acc, src, width, terms, std::make_index_sequence<1>{}); return;
        case 2: foldNarrowRow<Acc>(acc, src, width, terms, std::make_index_sequence<2>{}); return;
        case 3: foldNarrowRow<Acc>(acc, src, width, terms, std::make_index_sequence<3>{}); return;
        case 4: foldNarrowRow<Acc>(acc, src, width, terms, std::make_index_sequence<4>{}); return;
        case 5: foldNarrowRow<Acc>(acc, src, width, terms, std::make_index_sequence<5>{}); return;
        default: break;
    }
    std::fill(acc, acc + width, 0);
    for (std::size_t dc = 0; dc < C; ++dc) foldTerm<Acc>(acc, src + dc, width, terms[dc]);
}

inline std::uint64_t wordOf(std::uint64_t v) noexcept { return v; }
inline std::uint64_t wordOf(Cell c) noexcept { return c.val(); }

// out[j] = fold of column j of the R ring rows (stride apart) for j < n, in
// one pass where R is small. Out is the word itself or the result's cell.
template <class Acc, class Out, std::size_t... K>
void foldDownNarrow(Out* out, const std::uint64_t* ring, std::size_t stride, std::size_t n,
                    std::index_sequence<K...>) noexcept {
    static_assert(sizeof(Out) == sizeof(std::uint64_t), "a result cell is one word");
    const std::uint64_t* const rows[] = {ring + K * stride...};
    const std::size_t paired = pairedEnd(n);
#if defined(__SSE2__)
    for (std::size_t j = 0; j < paired; j += kPairStep) {
        __m128i v = _mm_setzero_si128();
        (Acc::into(v, loadPair(rows[K] + j)), ...);
        storePair(out + j, v);
    }
#endif
    for (std::size_t j = paired; j < n; ++j) {
        std::uint64_t v = 0;
        (Acc::into(v, rows[K][j]), ...);
        out[j] = Out(v);
    }
}

// The fold is associative and commutative, so the ring's rows are folded in
// storage order whatever row is the window's first.
template <class Acc, class Out>
void foldDown(Out* out, const std::uint64_t* ring, std::size_t stride, std::size_t n, std::size_t R) noexcept {
    switch (R) {
        case 1: foldDownNarrow<Acc>(out, ring, stride, n, std::make_index_sequence<1>{}); return;
        case 2: foldDownNarrow<Acc>(out, ring, stride, n, std::make_index_sequence<2>{}); return;
        case 3: foldDownNarrow<Acc>(out, ring, stride, n, std::make_index_sequence<3>{}); return;
        case 4: foldDownNarrow<Acc>(out, ring, stride, n, std::make_index_sequence<4>{}); return;
        case 5: foldDownNarrow<Acc>(out, ring, stride, n, std::make_index_sequence<5>{}); return;
        default: break;
    }
    // Row after row, each pass a stream the compiler vectorises.
    for (std::size_t j = 0; j < n; ++j) out[j] = Out(ring[j]);
    for (std::size_t r = 1; r < R; ++r) {
        const std::uint64_t* const row = ring + r * stride;
        for (std::size_t j = 0; j < n; ++j) {
            std::uint64_t v = wordOf(out[j]);
            Acc::into(v, row[j]);
            out[j] = Out(v);
        }
    }
}

// Where the results go. Where every position has a cell of its own, row i
// in row i and column j in column j (a unit resolution does that), the rows
// are appended to a fresh array in order, each cell written once. Otherwise
// each result is ORed into the cell the rasteriser gives it, in an array of
// zeros.
struct Placement {
    std::vector<Cell>* cells = nullptr;
    bool append = false;
    bool oneToOne = false;  // in place, but each cell takes one result: stored, not ORed
    std::size_t outCols = 0;
    const std::uint32_t* rowLines = nullptr;
    const std::uint32_t* colLines = nullptr;
    bool runOfColumns = false;

    // The cells of result row i when each result has a cell of its own
    // there (appended blank first); null when results are ORed into place.
    Cell* ownRow(std::size_t i, std::size_t width) const {
        if (append) {
            const std::size_t at = cells->size();
            cells->resize(at + width);  // within the reserved room
            return cells->data() + at;
        }
        return oneToOne ? cells->data() + rowLines[i] * outCols : nullptr;
    }

    void put(std::size_t i, const std::uint64_t* v, std::size_t width) const {
        if (Cell* const row = ownRow(i, width)) {
            for (std::size_t j = 0; j < width; ++j) row[j] = Cell(v[j]);
            return;
        }
        Cell* const row = cells->data() + rowLines[i] * outCols;
        if (runOfColumns) {
            Cell* const at = row + colLines[0];
            for (std::size_t j = 0; j < width; ++j) at[j] |= Cell(v[j]);
        } else {
            for (std::size_t j = 0; j < width; ++j) row[colLines[j]] |= Cell(v[j]);
        }
    }
};

// Cells of a row folded across and then down while the pieces are in the
// core's first-level cache; and the widest and tallest element whose terms
// are folded in one pass (foldElementRow, foldDown).
constexpr std::size_t kFoldPiece = 512;
constexpr std::size_t kNarrowFold = 5;

// The position rows [band.begin, band.end) of a word-parallel slide. With
// equal element rows, each input row is folded across once and the window's
// rows are then folded down from a ring of those; otherwise every window row
// is folded with its own element row.
template <class Acc>
void slideBand(const Cell* in, std::size_t cols, std::size_t R, std::size_t C, std::size_t width, const Term* terms,
               bool equalRows, const Placement& place, core::Band band) {
    std::vector<std::uint64_t> acc(width);
    if (!equalRows) {
        for (std::size_t i = band.begin; i < band.end; ++i) {
            std::fill(acc.begin(), acc.end(), 0);
            for (std::size_t dr = 0; dr < R; ++dr) {
                const Cell* const src = in + (i + dr) * cols;
                for (std::size_t dc = 0; dc < C; ++dc) foldTerm<Acc>(acc.data(), src + dc, width, terms[dr * C + dc]);
            }
            place.put(i, acc.data(), width);
        }
        return;
    }
    std::vector<std::uint64_t> ring(R * width);
    auto across = [&](std::size_t r) { return ring.data() + (r % R) * width; };
    for (std::size_t r = band.begin; r + 1 < band.begin + R; ++r)
        foldElementRow<Acc>(across(r), in + r * cols, width, terms, C);
    for (std::size_t i = band.begin; i < band.end; ++i) {
        const std::size_t last = i + R - 1;
        std::uint64_t* const newest = across(last);
        const Cell* const src = in + last * cols;
        // A narrow element's fold goes a piece of the row at a time, straight
        // into the result's cells where they are its own; a wide one's row
        // by row, its passes over each row being many.
        const bool narrow = R <= kNarrowFold && C <= kNarrowFold;
        Cell* const own = narrow ? place.ownRow(i, width) : nullptr;
        const std::size_t piece = narrow ? kFoldPiece : width;
        for (std::size_t j = 0; j < width; j += piece) {
            const std::size_t n = std::min(piece, width - j);
            foldElementRow<Acc>(newest + j, src + j, n, terms, C);
            if (own != nullptr)
                foldDown<Acc>(own + j, ring.data() + j, width, n, R);
            else
                foldDown<Acc>(acc.data() + j, ring.data() + j, width, n, R);
        }
        if (own == nullptr) place.put(i, acc.data(), width);
    }
}

bool hasEqualRows(const Cell* element, std::size_t R, std::size_t C) {
    for (std::size_t k = C; k < R * C; ++k)
        if (element[k] != element[k % C]) return false;
    return true;
}

// Word operations per position of the word-parallel slide. Below kBandWork
// a slide is bound by writing the result, which one thread does fastest by
// appending rows to fresh memory; bands pay off only for more work than
// that (measured on 4096 x 4096: a 15 x 15 element of mixed rows, 225
// operations, ran 2.3x faster on four threads; a uniform 15 x 15 one, 30
// operations, and a 3 x 3 one, 6, ran no faster).
constexpr std::size_t kBandWork = 32;

std::size_t wordWork(const Cell* element, std::size_t R, std::size_t C) {
    return hasEqualRows(element, R, C) ? R + C : R * C;
}

// The word-parallel slide, one band per task. Bands write disjoint rows, so
// they run apart only where no two position rows share a result row and the
// rows are not appended.
void slideWords(const Cellmap& input, std::uint32_t R, std::uint32_t C, const Cell* element, WordOp apply,
                WordOp accumulate, const Placement& place, std::size_t positionRows, std::size_t width,
                const TaskRunner& runner) {
    std::vector<Term> terms(static_cast<std::size_t>(R) * C);
    for (std::size_t k = 0; k < terms.size(); ++k) terms[k] = termOf(apply, element[k].val());
    const bool equalRows = hasEqualRows(element, R, C);
    bool ownRows = !place.append;
    for (std::size_t i = 1; i < positionRows && ownRows; ++i) ownRows = place.rowLines[i] != place.rowLines[i - 1];
    // Each band starts by folding R - 1 rows it shares with the band before.
    const std::size_t bands = ownRows ? core::bandCount(runner, positionRows, std::max<std::size_t>(16, 4 * std::size_t{R})) : 1;
    const Cell* const in = &*input.cellBegin();
    const std::size_t cols = input.cols();
    core::runTasks(runner, bands, [&](std::size_t k) {
        const core::Band band = core::bandOf(k, bands, positionRows);
        if (accumulate == WordOp::Or)
            slideBand<OrInto>(in, cols, R, C, width, terms.data(), equalRows, place, band);
        else
            slideBand<XorInto>(in, cols, R, C, width, terms.data(), equalRows, place, band);
    });
}

bool placesOneToOne(const std::vector<std::uint32_t>& lines, std::size_t count) {
    if (lines.size() != count) return false;
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n] != n) return false;
    return true;
}

// Sliding evaluation over every position (i, j) with the R x C window whose
// first cell is (i, j), in row-major order; xOf(j) and yOf(i) give the model
// point of a position's result, and each result lands in the cell the
// rasteriser would put that point in. The caller has checked that input holds
// its cells and is at least as large as the element, and that the element
// holds its own.
template <typename XOf, typename YOf>
CellmapPtr slide(const Cellmap& input, std::uint32_t R, std::uint32_t C, const Cell* element,
                 const CellPairFunction& apply, const CellPairFunction& accumulate, XOf xOf, YOf yOf,
                 const TaskRunner& runner) {
    const std::size_t cols = input.cols();
    const std::vector<double> xs = coordinatesOf(std::uint64_t{input.cols()} - C + 1, xOf);
    const std::vector<double> ys = coordinatesOf(std::uint64_t{input.rows()} - R + 1, yOf);
    core::Frame frame;
    // A frame without cells (non-finite points) still has every window
    // evaluated: the callables are called as for any other input.
    const bool keep = rasterFrame(input.res(), xs, ys, frame);
    const std::vector<std::uint32_t> colLines =
        keep ? rasterLines(input.res(), xs, frame.xOrigin, frame.cols) : std::vector<std::uint32_t>();
    const std::vector<std::uint32_t> rowLines =
        keep ? rasterLines(input.res(), ys, frame.yOrigin, frame.rows) : std::vector<std::uint32_t>();
    const std::size_t cellCount = keep ? std::size_t{frame.rows} * frame.cols : 0;

    WordOp applyOp{}, accumulateOp{};
    const bool named = wordOpOf(apply, applyOp) && wordOpOf(accumulate, accumulateOp);
    // AND and AND-NOT folded from 0 give 0 for every window.
    const bool allZero = named && (accumulateOp == WordOp::And || accumulateOp == WordOp::AndNot);
    const bool oneToOne =
        keep && !allZero && placesOneToOne(colLines, frame.cols) && placesOneToOne(rowLines, frame.rows);
    // Bands of a runner write in place; alone, the rows are appended.
    const TaskRunner bandRunner = named && wordWork(element, R, C) >= kBandWork ? runner : TaskRunner();
    const bool append = oneToOne && !(named && core::bandCount(bandRunner, ys.size(), 16) > 1);
    std::vector<Cell> cells = append ? core::freshCells(cellCount)
                              : named ? core::filledCells(cellCount, Cell(), bandRunner)
                                      : core::filledCells(cellCount, Cell());
    Placement place;
    if (keep) {
        place.cells = &cells;
        place.append = append;
        place.oneToOne = oneToOne;
        place.outCols = frame.cols;
        place.rowLines = rowLines.data();
        place.colLines = colLines.data();
        place.runOfColumns = true;
        for (std::size_t j = 1; j < colLines.size() && place.runOfColumns; ++j)
            place.runOfColumns = colLines[j] == colLines[0] + j;
    }

    if (named) {
        // Named operations call nothing a caller could observe, so a frame
        // without cells needs no evaluation at all.
        if (keep && !allZero)
            slideWords(input, R, C, element, applyOp, accumulateOp, place, ys.size(), xs.size(), bandRunner);
    } else {
        const Cell* const in = &*input.cellBegin();
        const std::vector<std::size_t> offsets = windowOffsets(R, C, cols);
        std::vector<Cell> partials(offsets.size());
        std::vector<std::uint64_t> results(xs.size());
        for (std::size_t i = 0; i < ys.size(); ++i) {
            for (std::size_t j = 0; j < xs.size(); ++j)
                results[j] = foldBlock(in, i * cols + j, offsets.data(), offsets.size(), element, partials.data(),
                                       apply, accumulate)
                                 .val();
            if (keep) place.put(i, results.data(), xs.size());
        }
    }
    return core::Adopt::handle(input.res(), frame, std::move(cells));
}

bool canSlide(const Cellmap& input, std::uint32_t R, std::uint32_t C) {
    return core::usable(input) && input.rows() >= R && input.cols() >= C;
}

// The sliding evaluation of an element without cells (0 rows or 0 columns):
// every window is empty, so no cell is read and neither callable is called,
// and each position's result is the 0 it starts from. Only the counts of the
// input matter, so any input at least as large as the element is slid over,
// one of 0 rows or columns included; the result is the rasterised frame of
// the positions, every cell 0.
template <typename XOf, typename YOf>
CellmapPtr slideEmptyElement(const Cellmap& input, std::uint32_t R, std::uint32_t C, XOf xOf, YOf yOf) {
    const std::vector<double> xs = coordinatesOf(std::uint64_t{input.cols()} - C + 1, xOf);
    const std::vector<double> ys = coordinatesOf(std::uint64_t{input.rows()} - R + 1, yOf);
    core::Frame frame;  // every field 0 where the rasteriser builds no cells
    rasterFrame(input.res(), xs, ys, frame);
    return std::make_shared<Cellmap>(core::Adopt::blank(input.res(), frame, 0u));
}

// The sliding evaluation shared by diff and reduce; an empty handle when the
// element's cells cannot be walked or the input is smaller than the element
// or, for an element with cells, cannot be walked itself.
template <typename XOf, typename YOf>
CellmapPtr slideElement(const Cellmap& element, const CellPairFunction& apply, const CellPairFunction& accumulate,
                        const Cellmap& input, XOf xOf, YOf yOf, const TaskRunner& runner) {
    const std::uint32_t R = element.rows(), C = element.cols();
    if (!core::holdsItsCells(element) || input.rows() < R || input.cols() < C) return {};
    if (element.isEmpty()) return slideEmptyElement(input, R, C, xOf, yOf);
    if (!canSlide(input, R, C)) return {};
    return slide(input, R, C, core::cellsOf(element), apply, accumulate, xOf, yOf, runner);
}

}  // namespace

ErrorStatus StructuringElementOperation::diff(const CellmapPtr& input, MaskStrategy strategy, CellmapPtr& out) const {
    return diff(input, strategy, out, TaskRunner());
}

ErrorStatus StructuringElementOperation::reduce(const CellmapPtr& input, MaskStrategy strategy,
                                                CellmapPtr& out) const {
    return reduce(input, strategy, out, TaskRunner());
}

ErrorStatus StructuringElementOperation::diff(const CellmapPtr& input, MaskStrategy strategy, CellmapPtr& out,
                                              const TaskRunner& runner) const {
    if (!input) return ErrorStatus::Failure;
    const auto s = static_cast<std::uint32_t>(strategy);
    if (s != 1 && s != 2) return ErrorStatus::UnsupportedStrategy;
    CellmapPtr result;
    if (s == 1) {
        const double value = input->res().value();
        const std::uint32_t cenCol = m_seCenCol, cenRow = m_seCenRow;
        // The sums wrap as unsigned 32-bit numbers before the conversion.
        auto xOf = [value, cenCol](std::uint32_t j) {
            return static_cast<double>(static_cast<std::uint32_t>(j + cenCol)) * value;
        };
        auto yOf = [value, cenRow](std::uint32_t i) {
            return static_cast<double>(static_cast<std::uint32_t>(i + cenRow)) * value;
        };
        result = slideElement(*this, m_applyFunction, m_accumulateFunction, *input, xOf, yOf, runner);
        if (!result) return ErrorStatus::Failure;
    } else {
        result = std::make_shared<Cellmap>(input->res(), AliveCellList(), false);
    }
    out = std::move(result);
    return ErrorStatus::Success;
}

ErrorStatus StructuringElementOperation::reduce(const CellmapPtr& input, MaskStrategy strategy, CellmapPtr& out,
                                                const TaskRunner& runner) const {
    if (!input) return ErrorStatus::Failure;
    const auto s = static_cast<std::uint32_t>(strategy);
    if (s == 0) return ErrorStatus::UnsupportedStrategy;
    if ((s == 1 || s == 3) && m_cols > input->cols()) return ErrorStatus::UnsupportedStrategy;
    if ((s == 2 || s == 4) && m_rows > input->rows()) return ErrorStatus::UnsupportedStrategy;
    CellmapPtr result;
    if (s == 1) {
        const double value = input->res().value();
        auto at = [value](std::uint32_t n) { return static_cast<std::int32_t>(n) * value; };
        result = slideElement(*this, m_applyFunction, m_accumulateFunction, *input, at, at, runner);
        if (!result) return ErrorStatus::Failure;
    } else {
        result = std::make_shared<Cellmap>(input->res(), AliveCellList(), false);
    }
    out = std::move(result);
    return ErrorStatus::Success;
}

bool StructuringElementOperation::isAlmostSame(const CellmapPtr& other) {
    if (!other) return false;
    const std::uint32_t R = m_rows, C = m_cols;
    if (R == 0 || C == 0) return true;
    if (!core::holdsItsCells(*this) || !core::holdsItsCells(*other) || other->rows() < R || other->cols() < C) return false;
    const Cell* theirs = &*other->cellBegin();
    const std::size_t theirCols = other->cols();
    // The cell itself, the four axis neighbours and the main-diagonal pair;
    // the anti-diagonal neighbours are deliberately not consulted.
    static constexpr int kOffsets[7][2] = {{0, 0}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {1, 1}};
    for (std::uint32_t i = 0; i < R; ++i) {
        for (std::uint32_t j = 0; j < C; ++j) {
            const Cell v = theirs[i * theirCols + j];
            bool accepted = false;
            for (const auto& o : kOffsets) {
                const std::int64_t r = static_cast<std::int64_t>(i) + o[0];
                const std::int64_t c = static_cast<std::int64_t>(j) + o[1];
                if (r < 0 || c < 0 || r >= R || c >= C) continue;
                if (m_cells[static_cast<std::size_t>(r) * C + static_cast<std::size_t>(c)] == v) {
                    accepted = true;
                    break;
                }
            }
            if (!accepted) return false;
        }
    }
    return true;
}

bool StructuringElementOperation::overlaping(const CellmapPtr& other) const {
    if (!other || other->rows() != m_rows || other->cols() != m_cols) return false;
    // Equal counts give equal arrays unless one side's cells were moved away.
    const std::size_t n = std::min(static_cast<std::size_t>(other->cellEnd() - other->cellBegin()), m_cells.size());
    const Cell* theirs = n ? &*other->cellBegin() : nullptr;
    for (std::size_t k = 0; k < n; ++k)
        if (theirs[k].any() && m_cells[k].any()) return true;
    return false;
}

}  // namespace ZEL
