// What a nesting job is made of: the sheet, the parts and their allowed
// orientations, the parts-file reader and the embedded default job.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace nest {

using Vec2 = std::pair<double, double>;  // (x, y) in model units

/// The outline of a part in model units. Rectangles are stored as polygons.
struct Shape {
    enum class Kind { Polygon, Circle, Ring };
    Kind kind = Kind::Polygon;
    std::vector<Vec2> vertices;  // Polygon: the outline, even-odd filled
    double radius = 0.0;         // Circle, Ring: the outer radius
    double innerRadius = 0.0;    // Ring: the radius of the hole
};

/// Turns a part may take; mirroring is a separate flag.
enum class Turns { None, Half, Quarter, Eighth };

struct PartDesign {
    std::string name;
    int count = 1;
    Turns turns = Turns::Quarter;
    bool mirror = false;
    Shape shape;
};

/// A blocked region of the sheet (a hole or a defect), in model units.
struct Blocked {
    bool round = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // rectangle corners
    double cx = 0, cy = 0, r = 0;           // disc
};

struct SheetLayout {
    double width = 1000.0;
    double height = 500.0;
    std::vector<Blocked> blocked;
};

/// The holes and the defect of the default sheet, placed in proportion to
/// the sheet size so that they stay inside any sheet given with --sheet.
std::vector<Blocked> defaultHoles(double width, double height);

/// The embedded part list of the default job.
std::vector<PartDesign> defaultParts();

/// Reads a parts file (format in the --help text). On a malformed line
/// returns false with error = "<file>:<line>: <what is wrong>" and leaves
/// parts as it was.
bool readParts(std::istream& in, const std::string& fileName, std::vector<PartDesign>& parts, std::string& error);

/// Width and height of the shape's bounding box.
Vec2 shapeSize(const Shape& shape);

/// False when the part cannot fit a sheet of the given size in any of its
/// orientations (judged by its bounding box), so it need not be rasterised:
/// a part far larger than the sheet would cost memory for nothing.
bool mayFit(const PartDesign& part, double width, double height);

/// "none", "half", "quarter" or "eighth", with "+mirror" when mirroring is allowed.
std::string orientationName(Turns turns, bool mirror);

}  // namespace nest
