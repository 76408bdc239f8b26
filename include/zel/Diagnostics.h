// Text renderings of cells, points and grids, and BMP dumps of grids.
#pragma once

#include <string>

#include <zel/AliveCell.h>
#include <zel/Cell.h>
#include <zel/Cellmap.h>
#include <zel/Types.h>

namespace ZEL {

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

/// Writes a 24-bit BMP, one pixel per cell, the grid's highest row at the top.
/// Every distinct value gets a random palette colour (fresh seed per call);
/// the smallest value is white. Returns true also when the file cannot be
/// opened, after printing "bitmap_image::save_image(): Error - Could not open
/// file <path> for writing!" to stderr. A grid whose cells were moved away is
/// written as a picture of 0 x 0 pixels (headers only). Throws
/// std::length_error, writing nothing, for a picture too large for the BMP
/// size fields (over 4 GB).
ZEL_API bool dumpCellmapBMP(const Cellmap& cellmap, const std::string& path);
/// Writes a grey-level BMP of heat(cell): grey = 255 - trunc(v * 255 / max),
/// heat value 0 in the empty-cell colour. heat is called twice per cell, in
/// array order (for the maximum, then for the pixels). An empty heat throws
/// std::bad_function_call before anything is written, for every grid, also
/// one without cells. Moved-from grids and sizes as for dumpCellmapBMP.
ZEL_API bool dumpHeatmapBMP(const Cellmap& cellmap, const std::string& path, const CellValueFunction& heat);
/// dumpCellmapBMP to DebugSettings::getFileName(name, exactName).
ZEL_API bool dumpCellmap(const Cellmap& cellmap, const std::string& name, bool exactName);
/// False for an empty handle; otherwise as the overload above.
ZEL_API bool dumpCellmap(const CellmapPtr& cellmap, const std::string& name, bool exactName);
/// dumpHeatmapBMP to DebugSettings::getFileName(name, exactName).
ZEL_API bool dumpHeatmap(const Cellmap& cellmap, const std::string& name, const CellValueFunction& heat,
                         bool exactName);
/// False for an empty handle; otherwise as the overload above.
ZEL_API bool dumpHeatmap(const CellmapPtr& cellmap, const std::string& name, CellValueFunction heat,
                         bool exactName);

}  // namespace ZEL
