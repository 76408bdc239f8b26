// Fixed debug settings: the dump folder and the empty-cell colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <zel/Types.h>

namespace ZEL {

/// One colour, three 8-bit channels.
struct RGB {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

/// Process-wide debug settings; both are constant while the library is loaded.
class ZEL_API DebugSettings {
public:
    /// White (255, 255, 255): the colour of heat value 0 in heat maps.
    static RGB getEmptyCellColour() noexcept;
    /// "D:\Cellmaps\" + name, then "_" and five random characters when name
    /// is empty or exactName is false, then ".bmp". The prefix is fixed; on a
    /// system where backslash is not a separator it is part of the file name
    /// in the current directory. The random characters come from std::rand,
    /// which the library never seeds.
    static std::string getFileName(const std::string& name, bool exactName);

private:
    static std::string random_string(std::size_t length);

    static const std::string m_cellmapDumpPath;
    static const RGB m_emptyCellColour;
};

}  // namespace ZEL
