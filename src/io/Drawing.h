// What the drawing readers share: the one-line fault and the assembly of
// drawn entities into parts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <zel/Shop.h>

namespace ZEL::io {

/// Throws ShopInputError "file:line: what" ("file: what" for line 0).
[[noreturn]] void fail(const std::string& file, std::size_t line, const std::string& what);

/// The number with six significant digits, for messages.
std::string numberText(double v);

/// "(x, y)" with six significant digits, for messages.
std::string pointText(Point2 p);

/// Refuses a drawing text beyond kShopMaxFileBytes.
void checkSize(std::size_t bytes, const std::string& file);

/// The drawing of a reader's entities: its parts assembled (see
/// assembleParts, named after the file's stem) and what it ignored.
ShopDrawing drawingOf(std::vector<ShopEntity> entities, std::map<std::string, std::size_t> ignored,
                      const std::string& file, const ShopReadOptions& options);

/// Joins the entities (job units, blocks expanded) into closed contours,
/// nests them into parts, flattens each on the outside and checks it as
/// the engine will. stem names the parts. Throws ShopInputError.
std::vector<ShopPart> assembleParts(std::vector<ShopEntity> entities, const std::string& file,
                                    const std::string& stem, const ShopReadOptions& options);

}  // namespace ZEL::io
