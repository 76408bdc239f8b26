// A structuring element with the two callables that slide it over grids.
#pragma once

#include <cstdint>

#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/StructuringElement.h>
#include <zel/Types.h>

namespace ZEL {

/// @addtogroup morphology
/// @{

/// Named cell operations for the callables of a StructuringElementOperation.
/// They compute what their names say, like any lambda would; but when both
/// callables of an operation hold one of these types (passed as the objects
/// themselves, e.g. StructuringElementOperation(element, CellAnd{}, CellOr{}),
/// not wrapped in a lambda or another std::function), diff and reduce
/// recognise them (std::function::target) and evaluate every window with
/// word-parallel passes instead of two calls per element cell, with results
/// equal bit for bit. A dilation is apply = CellAnd, accumulate = CellOr.
struct CellAnd {
    /// a AND b.
    Cell operator()(Cell a, Cell b) const noexcept { return Cell(a.val() & b.val()); }
};
/// a OR b.
struct CellOr {
    /// a OR b.
    Cell operator()(Cell a, Cell b) const noexcept { return Cell(a.val() | b.val()); }
};
/// a XOR b.
struct CellXor {
    /// a XOR b.
    Cell operator()(Cell a, Cell b) const noexcept { return Cell(a.val() ^ b.val()); }
};
/// a AND NOT b (the bits of a that b does not hold).
struct CellAndNot {
    /// a AND NOT b.
    Cell operator()(Cell a, Cell b) const noexcept { return Cell(a.val() & ~b.val()); }
};

/// Applies a structuring element to other grids. The inherited grid holds the
/// element's cells; apply combines (grid cell, element cell), accumulate folds
/// (running result, partial result). What is computed is up to the callables.
///
/// Cases the sliding operations would otherwise read past a grid for are
/// answered with ErrorStatus::Failure and leave out untouched: an empty input
/// handle (any strategy, checked first) and, for the evaluating strategy
/// (Horizontal), an input without cells, an input with fewer rows or columns
/// than the element (where the strategy table does not already answer
/// UnsupportedStrategy), or an operation whose cells were moved away. The
/// strategies that evaluate nothing read only the input's counts and
/// resolution. An exception thrown by a callable, including
/// std::bad_function_call for an empty one, leaves out untouched.
struct ZEL_API StructuringElementOperation : public Cellmap {
    /// Copies the element's grid and centre and stores the two callables.
    StructuringElementOperation(const StructuringElement& element, CellPairFunction apply,
                                CellPairFunction accumulate);
    /// Copies grid, cells, centre and both callables.
    StructuringElementOperation(const StructuringElementOperation& other);
    /// Takes over the cells and both callables; other keeps its other fields
    /// and is left with no cells and two empty callables.
    StructuringElementOperation(StructuringElementOperation&& other) noexcept;
    /// Copies grid, cells, centre and both callables; the copy is made in
    /// full first, so when it throws *this is unchanged.
    StructuringElementOperation& operator=(const StructuringElementOperation& other);
    /// Takes over the cells and both callables, as the move constructor.
    StructuringElementOperation& operator=(StructuringElementOperation&& other) noexcept;
    /// Releases the cells and the callables.
    ~StructuringElementOperation() override;

    /// p_k = apply(window[k], element cell k) for every entry first, then
    /// result = accumulate(result, p_k) in order; result is written once, after
    /// the last call. An empty window calls nothing and leaves result. Success,
    /// except for a window with more entries than the element has cells:
    /// Failure, nothing called, result untouched.
    ErrorStatus applyStructuringElement(const CellRefList& window, Cell& result) const;

    /// Slides the element over input and stores in out a grid of the window
    /// results, each placed at the element's centre (input-local). Strategy 1
    /// evaluates every position, 2 evaluates nothing (a 0 x 0 grid), anything
    /// else is UnsupportedStrategy. Cost: two callable calls per element cell
    /// and position; with named cell operations as both callables (CellAnd,
    /// CellOr, CellXor, CellAndNot) a few word operations per element cell
    /// and position instead, and element rows + columns of them when every
    /// row of the element is the same. Failure, out untouched, for an empty
    /// handle, an input smaller than the element, or one whose cells cannot
    /// be walked; an element of 0 rows or 0 columns reads no cell and calls
    /// nothing, so then any input at least its size (0 rows or columns
    /// included) gives the grid of its positions, every cell 0.
    ErrorStatus diff(const CellmapPtr& input, MaskStrategy strategy, CellmapPtr& out) const;
    /// As diff with the results placed at each window's first cell (offset 0).
    /// 0 is rejected; 1 and 3 need at least the element's columns, 2 and 4 its
    /// rows (UnsupportedStrategy otherwise); only 1 evaluates.
    ErrorStatus reduce(const CellmapPtr& input, MaskStrategy strategy, CellmapPtr& out) const;
    /// diff and reduce with a host's runner for the word-parallel evaluation
    /// (both callables named cell operations, see CellAnd): the rows of
    /// positions are cut into bands, one task each, when every position row
    /// has a result row of its own (results that round into one cell are
    /// folded on the calling thread) and the element gives each position at
    /// least 32 word operations (rows x columns of them, or rows + columns
    /// for an element whose rows are all equal). Below that the slide is
    /// bound by writing the result, which the calling thread does faster
    /// alone, and the runner is not called. Results are the same as without
    /// a runner. Other callables are always called on the calling thread, in
    /// the order of the plain form, since nothing says they may run
    /// concurrently. An empty runner is the plain form.
    ErrorStatus diff(const CellmapPtr& input, MaskStrategy strategy, CellmapPtr& out,
                     const TaskRunner& runner) const;
    /// reduce with a host's runner, under the rules of diff's runner form.
    ErrorStatus reduce(const CellmapPtr& input, MaskStrategy strategy, CellmapPtr& out,
                       const TaskRunner& runner) const;

    /// Whether other's cell (i, j) equals the element's cell at (i, j) or at one
    /// of (i-1, j), (i, j-1), (i+1, j), (i, j+1), (i-1, j-1), (i+1, j+1), for
    /// every element position. True for an element without rows or columns;
    /// false for an empty handle, a grid with fewer rows or columns than the
    /// element, or a grid (or operation) whose cells were moved away.
    bool isAlmostSame(const CellmapPtr& other);
    /// Whether other has the element's size and a filled cell where the
    /// element has one (any bits, no common layer needed). False for an empty
    /// handle; cells moved away on either side count as empty.
    bool overlaping(const CellmapPtr& other) const;

    /// The element's centre row, as copied at construction.
    std::uint32_t getSECen_Row() const noexcept { return m_seCenRow; }
    /// The element's centre column, as copied at construction.
    std::uint32_t getSECen_Col() const noexcept { return m_seCenCol; }

protected:
    std::uint32_t m_seCenCol;                ///< getSECen_Col()
    std::uint32_t m_seCenRow;                ///< getSECen_Row()
    CellPairFunction m_applyFunction;        ///< apply: (grid cell, element cell) to a partial result.
    CellPairFunction m_accumulateFunction;   ///< accumulate: (running result, partial result) to the result.
};

/// @}

}  // namespace ZEL
