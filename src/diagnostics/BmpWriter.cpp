// The BMP writer: 14-byte file header, 40-byte information header, then the
// pixel rows bottom-up with zero padding to 4 bytes.
#include "diagnostics/BmpWriter.h"

#include <cerrno>
#include <iostream>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

// Opens path for writing without blocking and keeps it only when it is a
// regular file: opening a FIFO without a reader would otherwise wait forever,
// and a device or a FIFO with a reader is no place for a picture. The file
// is truncated only once it is known to be regular. -1 when refused.
int openRegularFile(const std::string& path) noexcept {
    if (path.find('\0') != std::string::npos) return -1;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) noexcept {
    while (size > 0) {
        const ::ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool BmpImage::save(const std::string& path) const {
    const int fd = openRegularFile(path);
    if (fd < 0) {
        // One insertion, so that lines of dumps failing on other threads do
        // not interleave within a line.
        std::cerr << ("bitmap_image::save_image(): Error - Could not open file " + path + " for writing!\n")
                  << std::flush;
        return false;
    }
    const bool written = writeAll(fd, m_file.data(), m_file.size());
    return ::close(fd) == 0 && written;
}

}  // namespace ZEL::diagnostics
