// The nesting engine (target zel::nest): strip packing and fixed sheets of
// irregular pieces, placed on packed occupancy grids with exact fit queries.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <zel/Polygon.h>

/// Usage: nest an instance file for ten seconds and write its solution.
///
///     const ZEL::NestProblem problem = ZEL::parseInstance(text);  // NestInputError on bad input
///     ZEL::NestOptions options;
///     options.timeLimit = 10.0;
///     options.progress = [](const ZEL::NestProgress& p) { std::cerr << p.density << "\n"; };
///     const ZEL::NestSolution solution = ZEL::nest(problem, options);
///     std::ofstream("solution.json") << ZEL::solutionJson(problem, solution);
///
/// With options.maxIterations set (and timeLimit 0) the placements are the
/// same on every run and machine for a seed and thread count.
namespace ZEL {

/// @addtogroup nest
/// @{

/// One piece type: its outline in its own model coordinates (holes allowed),
/// how many copies to place, and the rotations (degrees, counter-clockwise
/// about (0, 0)) it may take.
struct NestItem {
    std::uint32_t id = 0;                ///< The item's number, as placements name it.
    Polygon shape;                       ///< The outline, in the item's own coordinates.
    std::uint32_t demand = 1;            ///< Copies to place.
    std::vector<double> rotations{0.0};  ///< Allowed rotations, degrees counter-clockwise about (0, 0).
    /// Any rotation ("allowed_orientations" left out): rotations is ignored
    /// and the engine picks the angles by freeRotations().
    bool freeRotation = false;
    /// The piece may also be placed mirrored: its outline mirrored in the y
    /// axis (x to -x) before the rotation.
    bool allowMirror = false;
    /// Stock with quality zones: the piece may cover zones of this quality
    /// or better and stays off the others; none: it stays off every zone.
    std::optional<std::uint32_t> minQuality = std::nullopt;
    /// When the stock is short, pieces of a higher priority are placed
    /// first (whole numbers, default 0).
    std::int32_t priority = 0;
    /// Placed only into space the other pieces leave: after them, and never
    /// on a sheet of its own.
    bool filler = false;
};

/// A zone of a bin: an area of the given quality (higher is better; 0 as
/// bad as a hole) that only pieces whose minQuality it meets may cover.
struct NestZone {
    Polygon shape;              ///< The zone, in the bin's coordinates.
    std::uint32_t quality = 0;  ///< Its quality: higher is better.
};

/// One type of stock: a rectangular sheet [0, width] x [0, height], or, when
/// outline has points, an irregular bin (a hide, a remnant) with that outline
/// and its holes, in its own coordinates. defects (polygons in the sheet's
/// coordinates) and zones of too low a quality are kept free of pieces.
/// count copies are in stock (0: as many as the pieces need); each used copy
/// costs cost (none: the sheet's area, holes excluded).
struct NestSheet {
    double width = 0.0;             ///< Sheet width (x), model units (the outline's box for an irregular bin).
    double height = 0.0;            ///< Sheet height (y), model units.
    std::vector<Polygon> defects;   ///< Regions no piece may overlap, in sheet coordinates.
    std::uint32_t count = 0;        ///< Most sheets of this type to use; 0: as many as needed.
    std::uint32_t id = 0;           ///< The bin type's id in the solution ("bin").
    Polygon outline{};              ///< An irregular bin's outline with its holes; empty: the width x height rectangle.
    std::vector<NestZone> zones{};  ///< Quality zones of the bin.
    std::optional<double> cost = std::nullopt;  ///< Cost of one sheet; none: its area.
};

/// The problem. Strip form (no sheets): every piece goes into the strip
/// [0, L] x [0, stripHeight], L minimised. Stock form (one or more sheet
/// types): every piece placed if the stock allows, on the least total cost,
/// then the highest utilisation (placed area over the used sheets' area);
/// pieces the stock cannot hold are reported unplaced. spacing is the least
/// exact gap between two pieces. margin is the least gap between a piece and
/// the strip or sheet edge, a bin's outline and holes, and defects; with
/// margin 0 pieces may touch a rectangular sheet's or the strip's edge and
/// keep half the spacing from outlines of irregular bins, holes and defects.
/// partInPart false keeps the holes of placed pieces free.
struct NestProblem {
    std::string name;                ///< The instance's name, as the outputs give it.
    double stripHeight = 0.0;        ///< Height of the strip (the strip form).
    std::vector<NestItem> items;     ///< The piece types.
    double spacing = 0.0;            ///< Least gap between two pieces, model units.
    std::vector<NestSheet> sheets;   ///< The stock's sheet types; empty for the strip form.
    double margin = 0.0;             ///< Least gap to the strip's or sheet's edge, holes and defects.
    bool partInPart = true;          ///< Pieces may go into the holes of placed pieces.
};

/// A piece as placed: its outline mirrored in the y axis (x to -x) when
/// mirror is set, then rotated by rotation degrees about (0, 0), then
/// translated by (x, y), in the coordinates of its sheet. sheet is the
/// 0-based index into NestSolution::sheets (0 in the strip form); bin is
/// that sheet's type id and copy which of its copies (0-based).
struct NestPlacement {
    std::uint32_t item = 0;   ///< The NestItem::id placed.
    double rotation = 0.0;    ///< Its rotation, degrees counter-clockwise about (0, 0).
    double x = 0.0;           ///< Translation along x after the rotation.
    double y = 0.0;           ///< Translation along y after the rotation.
    std::uint32_t sheet = 0;  ///< 0-based index of the used sheet (0 in the strip form).
    bool mirror = false;      ///< The outline is mirrored (x to -x) before the rotation.
    std::uint32_t bin = 0;    ///< The sheet's bin type id (stock form).
    std::uint32_t copy = 0;   ///< Which copy of that bin type (stock form).
};

/// One used sheet of the stock form: its type (the index into
/// NestProblem::sheets and its id), which copy, the share of its area the
/// pieces on it cover, and how far its pieces reach along x from the
/// sheet's left edge (usedLength) with what is left beyond them
/// (freeLength: a remnant of freeLength x the sheet's height, for
/// rectangles).
struct NestSheetUse {
    std::uint32_t type = 0;     ///< Index into NestProblem::sheets.
    std::uint32_t bin = 0;      ///< The type's bin id.
    std::uint32_t copy = 0;     ///< Which copy of the type.
    double utilisation = 0.0;   ///< Piece area over the sheet's area, 0 to 1.
    double usedLength = 0.0;    ///< How far the pieces reach along x from the left edge.
    double freeLength = 0.0;    ///< Length left beyond them.
};

/// Copies of an item left out, and why: "fits no sheet of the stock" (in
/// no orientation, on no empty sheet), "the stock ran out" or "filler: no
/// room left on the sheets used".
struct NestUnplaced {
    std::uint32_t item = 0;  ///< The NestItem::id.
    std::uint32_t count = 0; ///< Copies left out.
    std::string reason;      ///< Why, in words.
};

/// A progress report: the best result so far, delivered about once a second
/// from a reporting thread of nest() (one call at a time, never after nest()
/// returns).
struct NestProgress {
    double seconds = 0.0;          ///< Wall time since nest() started.
    double length = 0.0;           ///< Best strip length so far.
    double density = 0.0;          ///< Its density, 0 to 1.
    std::uint64_t iterations = 0;  ///< Moves made when that layout was found.
    std::uint32_t placed = 0;      ///< Stock form: pieces placed.
    std::uint32_t sheets = 0;      ///< Stock form: sheets used.
    double cost = 0.0;             ///< Stock form: their cost.
};

/// How to search. The result is a function of (problem, options) alone when
/// maxIterations bounds the run before timeLimit does: the same seed and
/// thread count give bit-identical placements on every run and machine.
struct NestOptions {
    /// Cells across the strip (or the sheet's height) on the search's coarse
    /// lattice; 0 picks a round cell size from the pieces (about 12 cells
    /// across the median piece's narrow side, 96 to 512 rows). The later
    /// part of a strip search runs on a lattice of half that cell size
    /// while that has at most 1024 rows, and its last part on one of a
    /// quarter (within 1024 rows) where the pieces still lose more than
    /// 2.5 % of their area to the half-size cells.
    std::uint32_t rowsAcross = 0;
    /// Wall-clock budget of the improvement phase, seconds (<= 0: none).
    double timeLimit = 10.0;
    /// Bound on improvement moves per search (0: unbounded, then timeLimit
    /// must be positive or the improvement phase is skipped).
    std::uint64_t maxIterations = 0;
    /// Seed of the search's random choices.
    std::uint64_t seed = 1;
    /// Searches run side by side, seeds derived from seed. In the strip
    /// form they meet every few hundred moves (the same moves on every run)
    /// and each goes on from the best layout any of them holds; sheet
    /// searches run apart. The best result wins, ties to the lower search
    /// index. 1 runs on the calling thread only.
    unsigned threads = 1;
    /// False: the constructive placement only.
    bool improve = true;
    /// Called with the best result so far (see NestProgress); may be empty.
    std::function<void(const NestProgress&)> progress;
    /// A flag the caller may set from any thread (a stop button, a signal
    /// handler's flag) to end the search at its next move: nest() then
    /// returns the best complete layout it holds. Null: never stopped.
    const std::atomic<bool>* cancel = nullptr;
};

/// The engine's answer: placements in model units, the strip length (the
/// greatest x of a placed outline) or the sheets used, the density (piece
/// area over length x height, or over the used sheets' area, holes
/// excluded), and what the search did. Stock form: length is the last
/// sheet's usedLength, cost the used sheets' total cost, sheets one entry
/// per used sheet (NestPlacement::sheet indexes it), unplaced the pieces
/// left out (empty when everything is placed).
struct NestSolution {
    std::vector<NestPlacement> placements;  ///< One per placed piece.
    std::uint32_t piecesWanted = 0;         ///< Pieces the problem asks for (the demands added up).
    double length = 0.0;                    ///< Strip length (the strip form).
    double density = 0.0;                   ///< Piece area over the strip's or the used sheets' area, 0 to 1.
    std::uint32_t sheetsUsed = 0;           ///< Sheets holding a piece (the stock form).
    double cost = 0.0;                      ///< The used sheets' cost (the stock form).
    std::vector<NestSheetUse> sheets;       ///< Each used sheet (the stock form).
    std::vector<NestUnplaced> unplaced;     ///< Pieces left out (the stock form).
    /// Cell size of the search's first lattice (later ones are a half or a
    /// quarter of it).
    double cellSize = 0.0;
    std::uint64_t iterations = 0;           ///< Improvement moves made.
    double seconds = 0.0;                   ///< Wall time of nest().
    double constructiveLength = 0.0;        ///< Strip length of the best construction, before the search.
    /// Seconds from the call to the first complete layout.
    double firstLayoutSeconds = 0.0;
    /// True when the time budget ended before every construction was made:
    /// the result then starts from the best complete layout made in time
    /// (the first construction always completes, whatever the budget).
    bool constructionsCut = false;
};

/// Raised by validateProblem, readInstance and nest for input they refuse;
/// what() is one line saying what is wrong, without the file name.
class NestInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Largest demand of one item that the engine accepts.
inline constexpr std::uint32_t kNestMaxDemand = 10000;
/// Largest number of pieces, all items together, that the engine accepts.
inline constexpr std::uint32_t kNestMaxPieces = 100000;
/// Largest absolute coordinate accepted.
inline constexpr double kNestMaxCoordinate = 1e9;
/// Most points in one ring.
inline constexpr std::size_t kNestMaxRingPoints = 10000;
/// Most sheet types in one problem.
inline constexpr std::size_t kNestMaxSheetTypes = 1000;
/// Most copies of one sheet type in stock.
inline constexpr std::uint32_t kNestMaxStock = 10000;
/// Largest absolute priority.
inline constexpr std::int32_t kNestMaxPriority = 1000000;

/// The angles (degrees) the engine tries for an item of free rotation: the
/// four quarter turns, and for each of the longest edges of the outline's
/// convex hull (those at least a quarter of the longest edge's length; 2 of
/// them for hulls of up to 8 vertices, 3 for more) the turn that lays it
/// along the x axis with its three quarter-turn partners; angles within
/// 0.5 degree of one already taken are dropped. At most 16 angles, the
/// quarter turns first.
std::vector<double> freeRotations(const Polygon& shape);

/// Most NestOptions::threads the front ends (zel-nest, the Python module)
/// accept.
inline constexpr unsigned kNestMaxThreads = 256;
/// Fewest NestOptions::rowsAcross other than 0 the front ends accept.
inline constexpr std::uint32_t kNestMinRows = 8;
/// Most NestOptions::rowsAcross the front ends accept.
inline constexpr std::uint32_t kNestMaxRows = 4096;

/// Checks everything nest() relies on, cheaply and before any search: a
/// positive finite strip height, or per sheet type a positive size (or a
/// valid outline with holes inside it), defects and zones valid and within
/// the sheet, a count up to kNestMaxStock and a finite cost >= 0 (at most
/// kNestMaxSheetTypes types, ids distinct); a spacing and a margin from 0
/// to 1e9, the margin leaving room for a piece on some sheet (or in the
/// strip); at least one item, per item a demand in [1, kNestMaxDemand] (and
/// kNestMaxPieces in all), a non-empty list of finite rotations (unless
/// free), a priority within kNestMaxPriority, a minQuality that some zone of
/// the stock meets, rings of at least 3 distinct points with finite
/// coordinates within kNestMaxCoordinate, no self-crossing, positive area,
/// holes inside the outline, and in the strip form a rotation in which the
/// piece fits the strip height (with the margins). A piece that fits no
/// sheet is no fault: nest() reports it unplaced. Throws NestInputError
/// naming the item or sheet and the fault. O(points^2) per ring for the
/// crossing test.
///
/// It does not check what only the lattice can tell: whether a piece that
/// fits by its box still fits once its cells are grown by the spacing (nest()
/// refuses that with NestInputError before the search), or holes that
/// overlap each other.
void validateProblem(const NestProblem& problem);

/// Nests the pieces: validates (NestInputError), builds constructive
/// bottom-left placements with exact fit queries (several piece orders, the
/// best kept), then improves it until options.timeLimit or
/// options.maxIterations (whichever comes first): in the strip form by
/// squeezing the strip and moving pieces out of overlap, in the sheet form
/// by a search over the placement order. options.threads searches run on
/// threads of nest()'s own (the core library starts none), sharing their
/// best strip layout at fixed move counts.
/// Every placement it returns is feasible in exact geometry, as the rasters
/// are conservative, up to the rounding of the reported doubles. In the
/// stock form, when a piece fits no open sheet the construction opens a
/// copy of the first sheet type in stock that holds it (least cost per
/// area, then largest area first; the search also tries other orders) and
/// moves the last sheet's pieces to the cheapest (then smallest) type that
/// holds them; pieces are packed leftwards, so each sheet's free length is
/// at its right. The search fills sheet by sheet for a share of the budget
/// (pieces of one priority only), then searches the piece and sheet
/// orders. Pieces the stock cannot hold are listed in
/// NestSolution::unplaced. In the strip form fillers are placed after the
/// other pieces and priorities do not matter (every piece is placed).
/// Memory: per search a few grids of (rows across) x (strip cells), bytes
/// and bits; time per move about the cells of one piece.
NestSolution nest(const NestProblem& problem, const NestOptions& options);

/// Reads an instance in the benchmark JSON form ({"name", "strip_height",
/// "items": [{"id", "demand", "allowed_orientations", "shape": {"type":
/// "simple_polygon", "data": [[x, y], ...]}}]}; shape type "polygon" with
/// data {"outer": [...], "inner": [[...], ...]} for holes) from text and
/// validates it (validateProblem). Per item also "allowed_mirror" (bool),
/// "min_quality" (whole number), "priority" (whole number) and "filler"
/// (bool); without "allowed_orientations" the item takes any rotation. An
/// optional "sheet": {"width", "height", "count", "cost", "defects":
/// [[[x, y], ...], ...]} or "bins": [{"id", "stock", "cost", "shape",
/// "zones": [{"quality", "shape"}]}] makes it a stock problem (then
/// "strip_height" may be left out). "spacing", "margin" (numbers) and
/// "part_in_part" (bool) at the top level. Throws NestInputError on
/// malformed JSON, a missing or wrongly typed field, or any fault
/// validateProblem finds. Unknown keys are ignored.
NestProblem parseInstance(const std::string& text);

/// What a front end (zel-nest's options, the Python module's arguments)
/// changes on an instance as read; a field left empty keeps the instance's
/// value.
struct NestOverrides {
    /// Least gap between two pieces, instead of the instance's.
    std::optional<double> spacing;
    /// Least gap to the edges, holes and defects, instead of the instance's.
    std::optional<double> margin;
    /// Whether pieces may go into the holes of placed pieces, instead of the
    /// instance's.
    std::optional<bool> partInPart;
    /// A rectangular sheet size with its count (none: the instance's count,
    /// else as many as needed).
    struct Sheet {
        double width = 0.0;                  ///< Sheet width (x), model units.
        double height = 0.0;                 ///< Sheet height (y), model units.
        std::optional<std::uint32_t> count;  ///< Most sheets of this size (0: as many as needed).
    };
    /// Sheet sizes that replace the instance's stock: a strip instance turns
    /// into the stock form; the defects of the instance's "sheet" stay on
    /// each size (one size alone also keeps its count).
    std::vector<Sheet> sheets;
    /// At most this many sheets of the instance's one sheet type (0: as many
    /// as needed); needs a sheet, the instance's or one of sheets.
    std::optional<std::uint32_t> sheetCount;
};

/// Reads an instance as parseInstance(text) does, applies the overrides,
/// then validates the result once: a piece taller than the instance's strip
/// is accepted when it fits the sheet the overrides give. Throws
/// NestInputError as parseInstance does, and for a sheet count without a
/// sheet.
NestProblem parseInstance(const std::string& text, const NestOverrides& overrides);

/// The solution JSON: {"instance", "strip_height", "strip_length",
/// "density", "placements": [{"item", "rotation", "x", "y"}]}, with
/// "mirror": true on mirrored placements. Stock form: {"instance",
/// "bins_used", "cost", "utilisation", "sheets": [{"sheet", "bin", "copy",
/// "utilisation", "used_length", "free_length"}], "placements": [{"item",
/// "rotation", "x", "y", "sheet", "bin", "copy"}], "unplaced": [{"item",
/// "count", "reason"}]}, plus "stock": [{"bin", "width", "height"}] for the
/// rectangular sheet types, and "sheet_width", "sheet_height",
/// "sheets_used" when the stock is one rectangular type. Both forms end
/// with "search": {"moves", "cell_size", "constructions_cut"} as in
/// NestSolution (no wall times, so that a run bounded by moves writes the
/// same file every time).
std::string solutionJson(const NestProblem& problem, const NestSolution& solution);

/// The item's outline as the placement puts it: mirrored (x to -x) if the
/// placement says so, rotated about (0, 0), then translated.
Polygon placedOutline(const NestItem& item, const NestPlacement& placement);

/// An SVG picture of the exact outlines as placed: the strip (or each used
/// sheet, with its outline, holes, defects and zones) outlined, one fill
/// colour per item, length and density (or cost and utilisation) written
/// under it. Readable by browsers and rsvg-convert.
std::string solutionSvg(const NestProblem& problem, const NestSolution& solution);

/// The built-in default instance of zel-nest (the benchmark instance
/// "jakobs1") as JSON text.
const std::string& defaultInstanceJson();

/// @}

}  // namespace ZEL
