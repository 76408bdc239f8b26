// The BMP writer: 14-byte file header, 40-byte information header, then the
// pixel rows bottom-up with zero padding to 4 bytes.
#include "diagnostics/BmpWriter.h"

#include <fstream>
#include <iostream>
#include <limits>

namespace ZEL::diagnostics {

namespace {

void put16(std::uint8_t* at, std::uint16_t v) noexcept {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v) noexcept {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

bool BmpImage::fits(std::uint32_t width, std::uint32_t height) noexcept {
    // Checked by division so that row x height is formed only when it fits.
    constexpr std::uint64_t kMaxImage = std::numeric_limits<std::uint32_t>::max() - kHeaderBytes;
    return height == 0 || rowBytes(width) <= kMaxImage / height;
}

BmpImage::BmpImage(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t row = rowBytes(width);
    const std::uint64_t imageSize = row * height;
    m_rowBytes = static_cast<std::size_t>(row);
    m_file.assign(kHeaderBytes + static_cast<std::size_t>(imageSize), 0);

    std::uint8_t* h = m_file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, static_cast<std::uint32_t>(kHeaderBytes + imageSize));
    put32(h + 10, kHeaderBytes);
    put32(h + 14, 40);
    put32(h + 18, width);
    put32(h + 22, height);
    put16(h + 26, 1);
    put16(h + 28, 24);
    put32(h + 34, static_cast<std::uint32_t>(imageSize));
    // Reserved fields, compression, resolution and colour counts stay 0.
}

bool BmpImage::save(const std::string& path) const {
    std::ofstream out;
    if (path.find('\0') == std::string::npos) out.open(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        // One insertion, so that lines of dumps failing on other threads do
        // not interleave within a line.
        std::cerr << ("bitmap_image::save_image(): Error - Could not open file " + path + " for writing!\n")
                  << std::flush;
        return false;
    }
    out.write(reinterpret_cast<const char*>(m_file.data()), static_cast<std::streamsize>(m_file.size()));
    out.close();
    return !out.fail();
}

}  // namespace ZEL::diagnostics
