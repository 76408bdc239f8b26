// Private helpers of the diagnostics family: the 24-bit BMP writer and the
// view of a grid's cells that the text and image forms share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <zel/Cellmap.h>
#include <zel/DebugSettings.h>

#include "core/GridAccess.h"

namespace ZEL::diagnostics {

/// The cells a rendering may read. A grid whose cells were moved away (counts
/// without a matching array) is shown as a grid of 0 rows and 0 columns, so
/// that every header and line count agrees with the cells actually written.
/// A consistent grid without cells keeps its counts; first is then null.
struct DrawableCells {
    std::uint32_t rows;
    std::uint32_t cols;
    const Cell* first;
};

inline DrawableCells drawableCells(const Cellmap& grid) noexcept {
    if (!core::holdsItsCells(grid)) return {0, 0, nullptr};
    if (grid.isEmpty()) return {grid.rows(), grid.cols(), nullptr};
    return {grid.rows(), grid.cols(), core::cellsOf(grid)};
}

/// A whole uncompressed 24-bit BMP file held in memory: headers and pixel
/// rows, laid out exactly as they go to disk, so saving is a single write.
class BmpImage {
public:
    /// Whether a width x height picture fits the 32-bit size fields of the
    /// header (a file of at most 4 GiB - 1 bytes).
    static bool fits(std::uint32_t width, std::uint32_t height) noexcept;

    /// width x height pixels, all black, padding bytes zero. Requires
    /// fits(width, height).
    BmpImage(std::uint32_t width, std::uint32_t height);

    /// Bytes per stored row: width x 3 + (width mod 4), which is width x 3
    /// rounded up to a multiple of 4 for every width.
    static std::uint64_t rowBytes(std::uint32_t width) noexcept {
        return static_cast<std::uint64_t>(width) * 3 + width % 4;
    }

    /// The k-th stored row, counted from the bottom of the picture: its
    /// width pixels of blue, green, red. Rows are stored bottom-up, so with
    /// the y axis pointing up stored row k shows grid row k.
    std::uint8_t* rowFromBottom(std::uint32_t k) noexcept {
        return m_file.data() + kHeaderBytes + static_cast<std::size_t>(k) * m_rowBytes;
    }

    static void setPixel(std::uint8_t* at, const RGB& colour) noexcept {
        at[0] = colour.blue;
        at[1] = colour.green;
        at[2] = colour.red;
    }

    /// Creates or truncates path and writes the file; true when every byte
    /// was written. When the file cannot be opened (also for a path holding a
    /// NUL character, which the system would cut short and so open a
    /// different file) or is not a regular file (a FIFO, a device, a folder;
    /// found without blocking), prints the writer's error line to stderr and
    /// returns false, having written nothing.
    bool save(const std::string& path) const;

    static constexpr std::size_t kHeaderBytes = 54;

private:
    std::size_t m_rowBytes;
    std::vector<std::uint8_t> m_file;
};

}  // namespace ZEL::diagnostics
