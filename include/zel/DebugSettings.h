// Fixed debug settings: the dump folder and the empty-cell colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <zel/Types.h>

namespace ZEL {

/// @addtogroup diagnostics
/// @{

/// One colour, three 8-bit channels in this order and nothing else.
struct RGB {
    std::uint8_t red;    ///< Red, 0 to 255.
    std::uint8_t green;  ///< Green, 0 to 255.
    std::uint8_t blue;   ///< Blue, 0 to 255.
};
static_assert(sizeof(RGB) == 3, "RGB is three bytes");

/// Process-wide debug settings; both are constant while the library is loaded.
class ZEL_API DebugSettings {
public:
    /// White (255, 255, 255): the colour of heat value 0 in heat maps.
    static RGB getEmptyCellColour() noexcept;
    /// "D:\Cellmaps\" + name, then "_" and five random characters when name
    /// is empty or exactName is false, then ".bmp". The prefix is fixed; on a
    /// system where backslash is not a separator it is part of the file name
    /// in the current directory. The random characters are alphabet[rand() %
    /// 62] of "0-9A-Za-z", from std::rand, which the library never seeds.
    /// Calls from several threads are safe among themselves (the library
    /// draws under its own lock); a host calling std::rand on another thread
    /// at the same time relies on its C library's rand being thread-safe.
    static std::string getFileName(const std::string& name, bool exactName);

private:
    static std::string random_string(std::size_t length);

    static const std::string m_cellmapDumpPath;
    static const RGB m_emptyCellColour;
};

/// @}

}  // namespace ZEL
