// Text renderings of cells, points and grids, and BMP dumps of grids.
#pragma once

#include <string>

#include <zel/AliveCell.h>
#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/Types.h>

namespace ZEL {

/// @addtogroup diagnostics
/// @{

/// Upper-case hexadecimal without prefix or leading zeros ("0" for zero).
ZEL_API std::string to_Hex(const Cell& cell);
/// The value read as a signed 64-bit integer, in decimal.
ZEL_API std::string to_Int(const Cell& cell);
/// 64 binary digits, bit 63 first.
ZEL_API std::string to_string(const Cell& cell);
/// "x " trunc(x) TAB "y " trunc(y) TAB to_Hex(value). Coordinates outside the
/// int32 range saturate to its limits; NaN is written as 0.
ZEL_API std::string to_Hex(const AliveCell& point);
/// "x " x TAB "y " y TAB to_string(value), reals in the default stream form.
ZEL_API std::string to_string(const AliveCell& point);
/// One line per row from the highest row down, each cell as to_Hex followed
/// by TAB, each line ending in LF. A grid whose cells were moved away is
/// written as a grid of 0 rows (an empty string).
ZEL_API std::string to_Hex(const Cellmap& grid);
/// As to_Hex(Cellmap) with to_Int for the cells.
ZEL_API std::string to_Int(const Cellmap& grid);

/// Writes a 24-bit BMP to path (created or truncated), one pixel per cell,
/// the grid's highest row at the top. Every distinct value gets a palette
/// colour drawn from 1..49 with a freshly seeded generator per call; the
/// smallest value is white. Returns true when the whole file was written.
/// When the file cannot be opened (missing folder, no permission, a path
/// holding a NUL character) or is not a regular file (a FIFO, a device or a
/// folder: refused without waiting for a reader, and left untouched) it prints "bitmap_image::save_image(): Error -
/// Could not open file <path> for writing!" to stderr and returns false; a
/// failed write also returns false. A picture too large for the BMP size
/// fields (over 4 GiB) returns false without writing. Writes no file but
/// path and creates no folder. A grid without cells gives a file of the two
/// headers only; a grid whose cells were moved away is written as 0 x 0
/// pixels. Safe to call concurrently (distinct paths; a shared path ends
/// with one of the pictures or a mix).
ZEL_API bool dumpCellmapBMP(const Cellmap& cellmap, const std::string& path);
/// Writes a grey-level BMP of heat(cell): grey = 255 - trunc(v * 255 / max),
/// max the largest heat value (1 when all are 0), heat value 0 in the
/// empty-cell colour. heat is called twice per cell, in array order (for the
/// maximum, then for the pixels); a value above the maximum on the second
/// call is drawn black. An empty heat throws std::bad_function_call before
/// anything is written; a grid without cells never calls it, so there an
/// empty heat gives the headers-only file. Results, failures and grids
/// without cells as for dumpCellmapBMP.
ZEL_API bool dumpHeatmapBMP(const Cellmap& cellmap, const std::string& path, const CellValueFunction& heat);
/// dumpCellmapBMP to DebugSettings::getFileName(name, exactName). name must
/// be a plain file name: one holding a slash, a backslash or a NUL character
/// would reach outside the dump folder, and gives false with nothing written.
ZEL_API bool dumpCellmap(const Cellmap& cellmap, const std::string& name, bool exactName);
/// False for an empty handle; otherwise as the overload above.
ZEL_API bool dumpCellmap(const CellmapPtr& cellmap, const std::string& name, bool exactName);
/// dumpHeatmapBMP to DebugSettings::getFileName(name, exactName); names as
/// for dumpCellmap.
ZEL_API bool dumpHeatmap(const Cellmap& cellmap, const std::string& name, const CellValueFunction& heat,
                         bool exactName);
/// False for an empty handle; otherwise as the overload above.
ZEL_API bool dumpHeatmap(const CellmapPtr& cellmap, const std::string& name, CellValueFunction heat,
                         bool exactName);

/// @}

}  // namespace ZEL
