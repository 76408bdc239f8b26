// Test helpers for the dump tests: a private temporary folder and a decoder
// that reads a written BMP file back field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <zel/DebugSettings.h>

// Comparison and printing of colours, found by argument lookup in gtest.
namespace ZEL {

inline bool operator==(const RGB& a, const RGB& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}
inline bool operator!=(const RGB& a, const RGB& b) { return !(a == b); }
inline bool operator<(const RGB& a, const RGB& b) {
    return std::tie(a.red, a.green, a.blue) < std::tie(b.red, b.green, b.blue);
}
inline std::ostream& operator<<(std::ostream& os, const RGB& c) {
    return os << '(' << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ')';
}

}  // namespace ZEL

namespace zeltest {

namespace fs = std::filesystem;

/// A fresh folder under the system temporary folder, removed with everything
/// in it when the object goes; the working folder is restored as well, for
/// tests that move into the folder to catch files written by name.
class TempDir {
public:
    TempDir() : m_previousCwd(fs::current_path()) {
        std::string pattern = (fs::temp_directory_path() / "zel_diagnostics_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::current_path(m_previousCwd, ignored);
        fs::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const fs::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // Names of the entries of the folder itself.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(m_path)) out.push_back(e.path().filename().string());
        return out;
    }

private:
    fs::path m_previousCwd;
    fs::path m_path;
};

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A BMP file as written: the header fields, and the pixels addressed as the
/// picture shows them (row 0 at the top).
struct Bmp {
    std::vector<std::uint8_t> bytes;

    std::uint32_t u16(std::size_t at) const {
        return static_cast<std::uint32_t>(bytes.at(at)) | (static_cast<std::uint32_t>(bytes.at(at + 1)) << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        return u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    }
    std::uint32_t width() const { return u32(18); }
    std::uint32_t height() const { return u32(22); }
    std::size_t rowBytes() const { return (width() * 3 + 3) / 4 * 4; }

    // Pixel rows are stored from the bottom of the picture up, blue first.
    ZEL::RGB pixel(std::uint32_t rowFromTop, std::uint32_t col) const {
        const std::size_t at = 54 + (height() - 1 - rowFromTop) * rowBytes() + col * 3;
        return {bytes.at(at + 2), bytes.at(at + 1), bytes.at(at)};
    }
};

/// Reads path and checks every header field of a 24-bit BMP of the given
/// size, the file length and that every row's fill bytes are zero.
inline Bmp readBmp(const std::string& path, std::uint32_t width, std::uint32_t height) {
    Bmp bmp{readBytes(path)};
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t imageSize = rowBytes * height;
    EXPECT_EQ(bmp.bytes.size(), 54 + imageSize) << path;
    if (bmp.bytes.size() != 54 + imageSize) return bmp;
    EXPECT_EQ(bmp.bytes[0], 'B');
    EXPECT_EQ(bmp.bytes[1], 'M');
    EXPECT_EQ(bmp.u32(2), 54 + imageSize);  // file size
    EXPECT_EQ(bmp.u32(6), 0u);              // both reserved fields
    EXPECT_EQ(bmp.u32(10), 54u);            // pixel offset
    EXPECT_EQ(bmp.u32(14), 40u);            // information header size
    EXPECT_EQ(bmp.width(), width);
    EXPECT_EQ(bmp.height(), height);
    EXPECT_EQ(bmp.u16(26), 1u);   // planes
    EXPECT_EQ(bmp.u16(28), 24u);  // bits per pixel
    EXPECT_EQ(bmp.u32(30), 0u);   // compression
    EXPECT_EQ(bmp.u32(34), imageSize);
    for (std::size_t at = 38; at < 54; ++at) EXPECT_EQ(bmp.bytes[at], 0) << "header byte " << at;
    for (std::size_t r = 0; r < height; ++r)
        for (std::size_t at = width * 3; at < rowBytes; ++at)
            EXPECT_EQ(bmp.bytes[54 + r * rowBytes + at], 0) << "fill byte " << at << " of stored row " << r;
    return bmp;
}

inline const ZEL::RGB kWhite{255, 255, 255};

}  // namespace zeltest
