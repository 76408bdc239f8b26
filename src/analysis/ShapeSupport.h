// Private helpers of the section, connectivity and circularity analyses:
// filled cells and the filled spans of rows and columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/Types.h>

#include "core/GridAccess.h"

namespace ZEL::analysis {

using core::cellsOf;
using core::usable;

inline bool filled(const Cell& c) noexcept { return c.val() != 0; }

/// First and last filled index of each line (row or column), both 0 for a
/// line without a filled cell: an empty line counts as the span 0 .. 0.
struct Spans {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> last;
};

/// Row spans of a rows x cols grid whose occupancy isFilled(r, c) gives.
template <class IsFilled>
void rowSpans(std::uint32_t rows, std::uint32_t cols, IsFilled isFilled, Spans& spans) {
    spans.first.assign(rows, 0u);
    spans.last.assign(rows, 0u);
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint32_t c = 0;
        while (c < cols && !isFilled(r, c)) ++c;
        if (c == cols) continue;
        spans.first[r] = c;
        std::uint32_t e = cols - 1;
        while (!isFilled(r, e)) --e;  // stops at c at the latest
        spans.last[r] = e;
    }
}

/// Column spans of the same kind, found in one row-major pass so that the
/// array is read in order.
template <class IsFilled>
void colSpans(std::uint32_t rows, std::uint32_t cols, IsFilled isFilled, Spans& spans) {
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    spans.first.assign(cols, kNone);
    spans.last.assign(cols, 0u);
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < cols; ++c)
            if (isFilled(r, c)) {
                if (spans.first[c] == kNone) spans.first[c] = r;
                spans.last[c] = r;
            }
    for (std::uint32_t c = 0; c < cols; ++c)
        if (spans.first[c] == kNone) spans.first[c] = 0;
}

/// Occupancy of a plain row-major array, for the span helpers.
struct ArrayOccupancy {
    const Cell* cells;
    std::uint32_t cols;
    bool operator()(std::uint32_t r, std::uint32_t c) const noexcept {
        return filled(cells[static_cast<std::size_t>(r) * cols + c]);
    }
};

inline bool inSpan(const Spans& s, std::uint32_t line, std::uint32_t pos) noexcept {
    return s.first[line] <= pos && pos <= s.last[line];
}

inline bool strictlyInSpan(const Spans& s, std::uint32_t line, std::uint32_t pos) noexcept {
    return s.first[line] < pos && pos < s.last[line];
}

}  // namespace ZEL::analysis
