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
/// about (0, 0)) it may take. No mirroring.
struct NestItem {
    std::uint32_t id = 0;                ///< The item's number, as placements name it.
    Polygon shape;                       ///< The outline, in the item's own coordinates.
    std::uint32_t demand = 1;            ///< Copies to place.
    std::vector<double> rotations{0.0};  ///< Allowed rotations, degrees counter-clockwise about (0, 0).
};

/// A fixed sheet of width x height with defects (polygons in sheet
/// coordinates that no piece may overlap). Sheets are identical; count 0
/// means as many as the pieces need.
struct NestSheet {
    double width = 0.0;             ///< Sheet width (x), model units.
    double height = 0.0;            ///< Sheet height (y), model units.
    std::vector<Polygon> defects;   ///< Regions no piece may overlap, in sheet coordinates.
    std::uint32_t count = 0;        ///< Most sheets to use; 0: as many as needed.
};

/// The problem. Strip form (no sheet): every piece goes into the strip
/// [0, L] x [0, stripHeight], L minimised. Sheet form: as many pieces as
/// possible on as few sheets as possible. spacing is the least exact gap
/// between two pieces; pieces may touch the strip or sheet edge, and keep
/// half the spacing from defects.
struct NestProblem {
    std::string name;                ///< The instance's name, as the outputs give it.
    double stripHeight = 0.0;        ///< Height of the strip (the strip form).
    std::vector<NestItem> items;     ///< The piece types.
    double spacing = 0.0;            ///< Least gap between two pieces, model units.
    std::optional<NestSheet> sheet;  ///< The sheet form's sheet; empty for the strip form.
};

/// A piece as placed: its outline rotated by rotation degrees about (0, 0),
/// then translated by (x, y); sheet is the 0-based sheet index (0 in the
/// strip form).
struct NestPlacement {
    std::uint32_t item = 0;   ///< The NestItem::id placed.
    double rotation = 0.0;    ///< Its rotation, degrees counter-clockwise about (0, 0).
    double x = 0.0;           ///< Translation along x after the rotation.
    double y = 0.0;           ///< Translation along y after the rotation.
    std::uint32_t sheet = 0;  ///< 0-based sheet index (0 in the strip form).
};

/// A progress report: the best result so far, delivered about once a second
/// from a reporting thread of nest() (one call at a time, never after nest()
/// returns).
struct NestProgress {
    double seconds = 0.0;          ///< Wall time since nest() started.
    double length = 0.0;           ///< Best strip length so far.
    double density = 0.0;          ///< Its density, 0 to 1.
    std::uint64_t iterations = 0;  ///< Moves made when that layout was found.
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
/// area over length x height, or over the used sheets' area), and what the
/// search did.
struct NestSolution {
    std::vector<NestPlacement> placements;  ///< One per placed piece.
    std::uint32_t piecesWanted = 0;         ///< Pieces the problem asks for (the demands added up).
    double length = 0.0;                    ///< Strip length (the strip form).
    double density = 0.0;                   ///< Piece area over the strip's or the used sheets' area, 0 to 1.
    std::uint32_t sheetsUsed = 0;           ///< Sheets holding a piece (the sheet form).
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

/// Most NestOptions::threads the front ends (zel-nest, the Python module)
/// accept.
inline constexpr unsigned kNestMaxThreads = 256;
/// Fewest NestOptions::rowsAcross other than 0 the front ends accept.
inline constexpr std::uint32_t kNestMinRows = 8;
/// Most NestOptions::rowsAcross the front ends accept.
inline constexpr std::uint32_t kNestMaxRows = 4096;

/// Checks everything nest() relies on, cheaply and before any search: a
/// positive finite strip height (or sheet size), a spacing from 0 to
/// kNestMaxCoordinate, at least one item, distinct item ids, per item a
/// demand in [1, kNestMaxDemand] (and kNestMaxPieces in all), a non-empty
/// list of finite rotations, rings of at most kNestMaxRingPoints points and
/// at least 3 distinct ones with finite coordinates within
/// kNestMaxCoordinate, no self-crossing, positive area, holes inside the
/// outline, and a rotation in which the piece's box fits the strip height
/// (or the sheet). Throws NestInputError naming the item and the fault.
/// O(points^2) per ring for the crossing test.
///
/// It does not check what only the lattice can tell: whether a piece that
/// fits by its box still fits once its cells are grown by the spacing (nest()
/// refuses that with NestInputError before the search), holes that overlap
/// each other, or defects that cover a whole sheet (then nothing is
/// placed).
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
/// sheet form pieces that fit on no sheet are left out of placements.
/// Memory: per search a few grids of (rows across) x (strip cells), bytes
/// and bits; time per move about the cells of one piece.
NestSolution nest(const NestProblem& problem, const NestOptions& options);

/// Reads an instance in the benchmark JSON form ({"name", "strip_height",
/// "items": [{"id", "demand", "allowed_orientations", "shape": {"type":
/// "simple_polygon", "data": [[x, y], ...]}}]}; shape type "polygon" with
/// data {"outer": [...], "inner": [[...], ...]} for holes) from text and
/// validates it (validateProblem). An optional "sheet": {"width", "height",
/// "count", "defects": [[[x, y], ...], ...]} makes it a sheet problem (then
/// "strip_height" may be left out). Throws NestInputError on
/// malformed JSON, a missing or wrongly typed field, or any fault
/// validateProblem finds. Unknown keys are ignored.
NestProblem parseInstance(const std::string& text);

/// What a front end (zel-nest's options, the Python module's arguments)
/// changes on an instance as read; a field left empty keeps the instance's
/// value.
struct NestOverrides {
    /// Least gap between two pieces, instead of the instance's.
    std::optional<double> spacing;
    /// Sheet width and height: turns a strip instance into the sheet form,
    /// or resizes the instance's sheet (its defects and count kept).
    std::optional<std::pair<double, double>> sheetSize;
    /// At most this many sheets (0: as many as needed); needs a sheet, the
    /// instance's or sheetSize.
    std::optional<std::uint32_t> sheetCount;
};

/// Reads an instance as parseInstance(text) does, applies the overrides,
/// then validates the result once: a piece taller than the instance's strip
/// is accepted when it fits the sheet the overrides give. Throws
/// NestInputError as parseInstance does, and for a sheet count without a
/// sheet.
NestProblem parseInstance(const std::string& text, const NestOverrides& overrides);

/// The solution JSON, keys in this order: strip form {"instance",
/// "strip_height", "strip_length", "density", "placements": [{"item",
/// "rotation", "x", "y"}], "search"}; sheet form {"instance",
/// "sheet_width", "sheet_height", "sheets_used", "utilisation",
/// "placements": [{"item", "rotation", "x", "y", "sheet"}], "search"}.
/// "search" holds {"moves", "cell_size", "constructions_cut"} as in
/// NestSolution (no wall times, so that a run bounded by moves writes the
/// same file every time).
std::string solutionJson(const NestProblem& problem, const NestSolution& solution);

/// An SVG picture of the exact outlines as placed: the strip (or each used
/// sheet) outlined, one fill colour per item, length and density written
/// under it. Readable by browsers and rsvg-convert.
std::string solutionSvg(const NestProblem& problem, const NestSolution& solution);

/// The built-in default instance of zel-nest (the benchmark instance
/// "jakobs1") as JSON text.
const std::string& defaultInstanceJson();

/// @}

}  // namespace ZEL
