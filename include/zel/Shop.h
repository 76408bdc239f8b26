// A shop's parts in and out (target zel::io): drawings read from DXF, their
// contours assembled into parts and flattened on the outside for the nesting
// engine, job files that name the parts, and the nest written back as DXF
// and cut-ready SVG with the drawn entities (arcs, circles, ellipses,
// splines, bulges) moved by their placements.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <zel/Nest.h>

namespace ZEL {

/// Tuning numbers of the shop readers, in one place.
/// Default gap within which the ends of two drawn segments count as one
/// point when contours are assembled, in the job's unit (mm by default).
inline constexpr double kShopJoinTolerance = 0.01;
/// Default chord tolerance of the flattening: the flattened outline lies at
/// most this far outside the drawn curve (inside, for holes), job units.
inline constexpr double kShopChordTolerance = 0.005;
/// Largest drawing file read.
inline constexpr std::size_t kShopMaxFileBytes = 64u << 20;
/// Most entities of one drawing after its blocks are expanded.
inline constexpr std::size_t kShopMaxEntities = 200000;
/// Deepest nesting of block references.
inline constexpr int kShopMaxBlockDepth = 16;

/// An input fault: what() is one line "FILE:LINE: what is wrong" (LINE
/// left out where no line applies). Control characters that file names or
/// quoted input bring in are written as spaces, so the line stays one.
class ShopInputError : public NestInputError {
public:
    /// The message, its control characters written as spaces.
    explicit ShopInputError(const std::string& what) : NestInputError(oneLine(what)) {}

private:
    static std::string oneLine(std::string text) {
        for (char& c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
        return text;
    }
};

/// A placement as a transform of part coordinates: mirror (x -> -x) first
/// when set, then a turn of rotation degrees counter-clockwise about (0, 0),
/// then a move by (x, y).
struct ShopTransform {
    double rotation = 0.0;  ///< Degrees counter-clockwise about (0, 0), after the mirror.
    double x = 0.0;         ///< Move along x, last.
    double y = 0.0;         ///< Move along y, last.
    bool mirror = false;    ///< Mirror x -> -x first.
};

/// One drawn entity as the writers put it back, in the job's unit and part
/// coordinates (blocks already expanded). Angles of arcs in degrees
/// counter-clockwise from start to end; ellipse parameters in radians.
struct ShopEntity {
    /// The DXF entity it is written as.
    enum class Type {
        Line,        ///< LINE
        Circle,      ///< CIRCLE
        Arc,         ///< ARC
        Ellipse,     ///< ELLIPSE (or an elliptic arc)
        Spline,      ///< SPLINE
        LwPolyline,  ///< LWPOLYLINE
        Polyline     ///< POLYLINE with its VERTEX entities
    };
    Type type = Type::Line;  ///< Which entity.
    std::string layer;       ///< Its layer in the drawing.
    std::size_t line = 0;  ///< line of the entity in its file (0: unknown)
    /// Line: start, end; polylines: vertices; spline: control points.
    std::vector<Point2> points;
    /// Polylines: the bulge of the segment leaving each vertex (tan of a
    /// quarter of its arc's angle, positive counter-clockwise).
    std::vector<double> bulges;
    bool closed = false;  ///< polylines and splines
    Point2 center{0.0, 0.0};  ///< Circle, arc, ellipse: the centre.
    double radius = 0.0;      ///< Circle, arc: the radius.
    double startAngle = 0.0;  ///< Arc: start angle, degrees.
    double endAngle = 360.0;  ///< Arc: end angle, degrees.
    Point2 majorAxis{1.0, 0.0};  ///< ellipse: centre to the end of the major axis
    double ratio = 1.0;          ///< ellipse: minor over major axis
    double startParam = 0.0;      ///< Ellipse: start parameter, radians.
    double endParam = 0.0;        ///< Ellipse: end parameter, radians.
    int degree = 3;               ///< Spline: its degree.
    std::vector<double> knots;    ///< Spline: the knot vector.
    std::vector<double> weights;  ///< Spline: control point weights (empty: all 1).
};

/// A part: its drawn entities and the flattened outline (outer contour and
/// holes) that the engine nests.
struct ShopPart {
    std::string name;    ///< file stem, with "#n" when the file holds several parts
    std::string source;  ///< "FILE:LINE" of its outer contour's first entity
    Polygon outline;                   ///< The flattened outline the engine nests (holes included).
    std::vector<ShopEntity> entities;  ///< The drawn entities, as the writers put them back.
    double drawnArea = 0.0;  ///< area enclosed by the drawn curves (finely measured)
};

/// How drawings are read.
struct ShopReadOptions {
    double joinTolerance = kShopJoinTolerance;    ///< Ends this close are joined, job units.
    double chordTolerance = kShopChordTolerance;  ///< Flattening at most this far outside, job units.
    /// The job's unit ("mm", "cm", "m", "in", "ft"); drawings are scaled into it.
    std::string units = "mm";
    /// The drawings' unit when their files do not say it (DXF $INSUNITS 0 or
    /// missing); empty: the job's unit. Set, it also overrides what files say.
    std::string drawingUnits;
};

/// What a read found: its parts, and per entity type how many were ignored
/// (text, dimensions, hatches, points ...).
struct ShopDrawing {
    std::string file;                            ///< The file (or name) read.
    std::vector<ShopPart> parts;                 ///< Its parts.
    std::map<std::string, std::size_t> ignored;  ///< Entities ignored, by type.
};

/// Millimetres per one of the unit ("mm", "cm", "m", "in", "ft"); throws
/// ShopInputError (prefixed with where) for another name.
double shopUnitInMillimetres(const std::string& unit, const std::string& where);

/// Reads an ASCII DXF drawing (R12 to current) from text: LINE, ARC, CIRCLE,
/// ELLIPSE, SPLINE (with control points), LWPOLYLINE and POLYLINE (bulges
/// are arcs), INSERT of blocks (scale, rotation, position, column and row
/// arrays, nested); TEXT, MTEXT, DIMENSION, HATCH and other entities are
/// counted as ignored. Loose segments are joined where their ends meet within
/// options.joinTolerance; the closed contours nest into parts (an outer
/// contour and the holes directly inside it; contours inside holes are parts
/// of their own). file names the text in messages. Throws ShopInputError
/// "FILE:LINE: what" for text that is not DXF, truncated, numbers that do not
/// fit a double, a contour that does not close (with its open end's
/// coordinates), a part that crosses itself, a block that inserts itself,
/// more than kShopMaxEntities entities or more than kShopMaxFileBytes.
ShopDrawing readDxf(const std::string& text, const std::string& file, const ShopReadOptions& options);

/// The drawn entities of a DXF text as readDxf reads them (blocks expanded,
/// in the job's unit, layers and lines kept, in the file's order), without
/// joining them into parts; the ignored entities counted into ignored when
/// given. Throws ShopInputError as readDxf does for the file's own faults.
std::vector<ShopEntity> readDxfEntities(const std::string& text, const std::string& file, const ShopReadOptions& options,
                                        std::map<std::string, std::size_t>* ignored = nullptr);

/// Reads an SVG drawing from text: path (every command, arcs and Bézier
/// curves), polygon, polyline, line, rect (rounded corners too), circle and
/// ellipse, with the transforms of every level; g, a, switch and nested svg
/// are walked, defs, symbol, clipPath, mask, pattern and marker skipped,
/// other elements (text, use, image ...) counted as ignored. User units are
/// taken to millimetres from the root's width and height over its viewBox
/// (mm, cm, in, px at 96 per inch, pt, pc; without them 96 user units to
/// the inch), or from options.drawingUnits when set; y is turned up, as
/// drawings have it. Arcs become ARC entities (ELLIPSE where a transform
/// stretches them), curves SPLINEs of one span, straight pieces LINEs and
/// polygons LWPOLYLINEs; each entity's layer is the id of its element or
/// of the nearest group around it that has one. Parts are
/// assembled as readDxf does. Throws ShopInputError "FILE:LINE: what" with
/// the element's line for malformed XML, a root other than svg, bad path
/// data, transforms or lengths, numbers that overflow, and the faults of
/// the parts.
ShopDrawing readSvg(const std::string& text, const std::string& file, const ShopReadOptions& options);

/// The entities of an SVG text as readSvg reads them, not joined into parts.
std::vector<ShopEntity> readSvgEntities(const std::string& text, const std::string& file, const ShopReadOptions& options,
                                        std::map<std::string, std::size_t>* ignored = nullptr);

/// Reads the drawing at path (.dxf or .svg; the extension decides), at most
/// kShopMaxFileBytes. Throws ShopInputError as readDxf and readSvg do, and
/// for a file that cannot be read or has another extension.
ShopDrawing readDrawingFile(const std::string& path, const ShopReadOptions& options);

/// A job ready to nest: the problem the engine reads and, per item (same
/// index), the part it was made from.
struct ShopJob {
    NestProblem problem;                          ///< What the engine nests.
    std::vector<ShopPart> parts;                  ///< Per item (same index), its part.
    std::string units = "mm";                     ///< The job's unit.
    double chordTolerance = kShopChordTolerance;  ///< The flattening's tolerance used.
    double joinTolerance = kShopJoinTolerance;    ///< The join tolerance used.
    std::map<std::string, std::size_t> ignored;  ///< summed over the drawings
    /// The instance document handed to parseInstance (benchmark JSON with
    /// the flattened outlines), before the overrides.
    std::string instance;
};

/// Reads a job file's text: {"parts": [{"file", ...}], "units", "strip_height"
/// or "sheet", ...}. Each part's file (relative to baseDir) is read; each of
/// its parts becomes an item with the part entry's other keys copied as
/// they are (demand and allowed_orientations default to 1 and [0]). The
/// job's keys other than "parts" and "units" (the job's unit, mm by
/// default) are copied into the instance, which
/// parseInstance(text, overrides) reads, so every instance key works in a
/// job. where names the job in messages. Throws ShopInputError.
ShopJob readJob(const std::string& text, const std::string& where, const std::string& baseDir,
                const NestOverrides& overrides, const ShopReadOptions& options);

/// A job of drawing files given directly: every part with demand 1 and
/// rotations, and instance keys as a job's (e.g. {"strip_height": 500}),
/// given as JSON object text. Throws ShopInputError.
ShopJob jobFromDrawings(const std::vector<std::string>& paths, const std::string& instanceKeys,
                        const NestOverrides& overrides, const ShopReadOptions& options);

/// Whether the JSON text is a job (an object with "parts") rather than a
/// benchmark instance.
bool isJobText(const std::string& text);

/// The transform a placement gives its part.
ShopTransform placementTransform(const NestPlacement& placement);

/// The entity as placed by t: points moved, arcs and ellipses turned (a
/// mirrored arc's direction reversed, its bulges negated, an ellipse's
/// parameters reflected), splines' control points moved. Never throws
/// except std::bad_alloc.
ShopEntity transformed(const ShopEntity& entity, const ShopTransform& t);

/// How the nest is laid out in the writers.
struct ShopLayoutOptions {
    /// Gap between sheets set side by side, job units (< 0: a tenth of the
    /// sheet width).
    double sheetGap = -1.0;
    /// Only this sheet, at its own origin (< 0: every used sheet side by side).
    int onlySheet = -1;
};

/// The nest as DXF (R2000, ASCII) for a CAM program: every placed part's
/// entities moved by its placement on layer "PARTS", each part's name and
/// number on "LABELS", the strip or each used sheet outlined on "SHEETS",
/// $INSUNITS set from job.units.
std::string nestDxf(const ShopJob& job, const NestSolution& solution, const ShopLayoutOptions& layout = {});

/// The nest as an SVG for cutting: width and height in the job's unit,
/// viewBox in model units with y up as drawn, outlines only (arcs as SVG
/// arcs, splines as fine polylines), a group with an id per placed part, the
/// strip or sheets outlined in a group of their own.
std::string nestCutSvg(const ShopJob& job, const NestSolution& solution, const ShopLayoutOptions& layout = {});

/// One line saying what was read: parts, pieces, the tolerances, the ignored
/// entities, and the area the flattening added.
std::string shopSummary(const ShopJob& job);

}  // namespace ZEL
