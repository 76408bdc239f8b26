// Where a grid lies: its counts, lattice offsets, model origin and lengths as
// one value, with the arithmetic that padding, cutting and centring do on
// them. Cellmap members and the comparisons that work out where a grid would
// lie without copying its cells share it, so the doubles take the same steps
// everywhere.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/Resolution.h>

#include "core/Counts.h"

namespace ZEL::core {

/// Lines added or removed on each side of a grid, in side-table order.
struct Lines {
    std::uint64_t top = 0;
    std::uint64_t bottom = 0;
    std::uint64_t left = 0;
    std::uint64_t right = 0;
};

/// Lattice offset moved by delta lines. Offsets wrap in 32 bits like the
/// grid's lattice sums instead of overflowing a signed int.
inline std::int32_t shiftLoc(std::int32_t loc, std::int64_t delta) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(loc) + static_cast<std::uint32_t>(delta));
}

/// The model origin after moving a grid from lattice offset `from` to `to`:
/// the origin moves by the (wrapped) shift in cells times the cell size.
inline double shiftedOrigin(double origin, std::int32_t from, std::int32_t to, double value) noexcept {
    const auto shift = static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
    return origin + shift * value;
}

/// The position fields of a grid, without its cells or resolution.
struct Frame {
    std::uint32_t rows = 0;
    std::uint32_t cols = 0;
    std::int32_t minXLoc = 0;
    std::int32_t minYLoc = 0;
    double xOrigin = 0.0;
    double yOrigin = 0.0;
    double xLength = 0.0;
    double yLength = 0.0;

    bool operator==(const Frame& o) const noexcept {
        return rows == o.rows && cols == o.cols && minXLoc == o.minXLoc && minYLoc == o.minYLoc &&
               xOrigin == o.xOrigin && yOrigin == o.yOrigin && xLength == o.xLength && yLength == o.yLength;
    }
    bool operator!=(const Frame& o) const noexcept { return !(*this == o); }

    /// The frame the sizes-and-offsets constructor gives: origin = offsets x
    /// value, lengths = (count - 1) x value.
    static Frame lattice(const Resolution& res, std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc,
                         std::int32_t minYLoc) noexcept {
        return {rows,
                cols,
                minXLoc,
                minYLoc,
                minXLoc * res.value(),
                minYLoc * res.value(),
                static_cast<double>(static_cast<std::int64_t>(cols) - 1) * res.value(),
                static_cast<double>(static_cast<std::int64_t>(rows) - 1) * res.value()};
    }

    static Frame of(const Cellmap& g) noexcept {
        return {g.rows(), g.cols(), g.minXLoc(), g.minYLoc(), g.xOrigin(), g.yOrigin(), g.xLength(), g.yLength()};
    }

    /// Rows and columns, offsets, origins and lengths traded (the diagonal
    /// exchange).
    Frame transposed() const noexcept { return {cols, rows, minYLoc, minXLoc, yOrigin, xOrigin, yLength, xLength}; }

    /// Whole lines added on the sides, one side after the other: lines before
    /// row 0 or column 0 move the offset and origin outwards, and every line
    /// lengthens its axis by one cell. Counts wrap in 32 bits; callers check
    /// the final size first.
    void grow(const Lines& add, double value) noexcept {
        rows = static_cast<std::uint32_t>(rows + add.top + add.bottom);
        cols = static_cast<std::uint32_t>(cols + add.left + add.right);
        if (add.top != 0) {
            yLength += static_cast<double>(add.top) * value;
            minYLoc = shiftLoc(minYLoc, -static_cast<std::int64_t>(add.top));
            yOrigin -= static_cast<double>(add.top) * value;
        }
        if (add.bottom != 0) yLength += static_cast<double>(add.bottom) * value;
        if (add.left != 0) {
            xLength += static_cast<double>(add.left) * value;
            minXLoc = shiftLoc(minXLoc, -static_cast<std::int64_t>(add.left));
            xOrigin -= static_cast<double>(add.left) * value;
        }
        if (add.right != 0) xLength += static_cast<double>(add.right) * value;
    }

    /// Whole lines removed from the sides, the reverse of grow: lines before
    /// row 0 or column 0 move the offset and origin inwards, and every line
    /// shortens its axis by one cell. trim, negativePadd and rotate share it.
    void cut(const Lines& lines, double value) noexcept {
        rows = static_cast<std::uint32_t>(rows - lines.top - lines.bottom);
        cols = static_cast<std::uint32_t>(cols - lines.left - lines.right);
        if (lines.top != 0) {
            yLength -= static_cast<double>(lines.top) * value;
            minYLoc = shiftLoc(minYLoc, static_cast<std::int64_t>(lines.top));
            yOrigin += static_cast<double>(lines.top) * value;
        }
        if (lines.bottom != 0) yLength -= static_cast<double>(lines.bottom) * value;
        if (lines.left != 0) {
            xLength -= static_cast<double>(lines.left) * value;
            minXLoc = shiftLoc(minXLoc, static_cast<std::int64_t>(lines.left));
            xOrigin += static_cast<double>(lines.left) * value;
        }
        if (lines.right != 0) xLength -= static_cast<double>(lines.right) * value;
    }

    /// Each chosen side extended by the model distance d >= 0, one side after
    /// the other, each reading the fields as the side before left them: the
    /// length grows by exactly d, as many lines are added as
    /// apply(length + d) + 1 needs, and the offset before row 0 / column 0 is
    /// re-derived from the new origin. Returns the lines added per side.
    /// Throws std::length_error (fields unchanged) when a side needs more
    /// lines than apply can count.
    Lines padByDistance(const Resolution& res, double d, unsigned char sides) {
        Frame next = *this;
        Lines add;
        auto grow = [](std::uint32_t& lines, std::uint32_t target, std::uint64_t& added) {
            if (target > lines) {
                added = target - lines;
                lines = target;
            }
        };
        if ((sides & kSideBeforeFirstRow) != 0) {
            grow(next.rows, checkedLineCount(res, next.yLength + d), add.top);
            next.yLength += d;
            next.yOrigin -= d;
            next.minYLoc = res.apply(next.yOrigin);
        }
        if ((sides & kSideAfterLastRow) != 0) {
            grow(next.rows, checkedLineCount(res, next.yLength + d), add.bottom);
            next.yLength += d;
        }
        if ((sides & kSideBeforeFirstColumn) != 0) {
            grow(next.cols, checkedLineCount(res, next.xLength + d), add.left);
            next.xLength += d;
            next.xOrigin -= d;
            next.minXLoc = res.apply(next.xOrigin);
        }
        if ((sides & kSideAfterLastColumn) != 0) {
            grow(next.cols, checkedLineCount(res, next.xLength + d), add.right);
            next.xLength += d;
        }
        *this = next;
        return add;
    }

    /// Each chosen side pulled in by d >= 0, clamped to the current length of
    /// its axis (the clamped value carries on to later sides, on either
    /// axis); lines go where apply(length) + 1 falls below the count.
    /// Returns the lines removed per side.
    Lines pullInByDistance(const Resolution& res, double d, unsigned char sides) noexcept {
        Lines cutLines;
        // A target below the present count drops the difference; a negative
        // target never is below it.
        auto shrink = [&res](std::uint32_t& lines, double length, std::uint64_t& dropped) {
            const std::int64_t target = static_cast<std::int64_t>(res.apply(length)) + 1;
            if (target >= 0 && static_cast<std::uint64_t>(target) < lines) {
                dropped = lines - static_cast<std::uint64_t>(target);
                lines = static_cast<std::uint32_t>(target);
            }
        };
        if ((sides & kSideBeforeFirstRow) != 0) {
            d = std::min(d, yLength);
            shrink(rows, yLength - d, cutLines.top);
            yLength -= d;
            yOrigin += d;
            minYLoc = res.apply(yOrigin);
        }
        if ((sides & kSideAfterLastRow) != 0) {
            d = std::min(d, yLength);
            shrink(rows, yLength - d, cutLines.bottom);
            yLength -= d;
        }
        if ((sides & kSideBeforeFirstColumn) != 0) {
            d = std::min(d, xLength);
            shrink(cols, xLength - d, cutLines.left);
            xLength -= d;
            xOrigin += d;
            minXLoc = res.apply(xOrigin);
        }
        if ((sides & kSideAfterLastColumn) != 0) {
            d = std::min(d, xLength);
            shrink(cols, xLength - d, cutLines.right);
            xLength -= d;
        }
        return cutLines;
    }

    /// Moved so that its centre cell lies on the reference's centre cell
    /// (offset + count / 2 on each axis, wrapped in 32 bits); the origin
    /// follows the offsets.
    void centreOn(const Frame& reference, double value) noexcept {
        auto centred = [](std::int32_t offset, std::uint32_t count, std::uint32_t movedCount) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(offset) + count / 2 - movedCount / 2);
        };
        const std::int32_t x = centred(reference.minXLoc, reference.cols, cols);
        const std::int32_t y = centred(reference.minYLoc, reference.rows, rows);
        xOrigin = shiftedOrigin(xOrigin, minXLoc, x, value);
        minXLoc = x;
        yOrigin = shiftedOrigin(yOrigin, minYLoc, y, value);
        minYLoc = y;
    }
};

/// Builds grids from a frame: every cell fill, or a cell array the caller
/// has made (the adopting form, which moves the array in without a copy or
/// a fill pass). Adopted cells must number rows x cols unless they come from
/// a grid whose cells were moved away and keep that state.
struct Adopt {
    static Cellmap blank(const Resolution& res, const Frame& f, std::uint64_t fill) {
        return Cellmap(res, f.rows, f.cols, f.minXLoc, f.minYLoc, f.xOrigin, f.yOrigin, f.xLength, f.yLength, fill);
    }
    static Cellmap grid(const Resolution& res, const Frame& f, std::vector<Cell>&& cells) noexcept {
        return Cellmap(res, f, std::move(cells));
    }
    static CellmapPtr handle(const Resolution& res, const Frame& f, std::vector<Cell>&& cells) {
        return std::make_shared<Cellmap>(grid(res, f, std::move(cells)));
    }
};

}  // namespace ZEL::core
