// An exact check of nesting solutions that shares no code with the engine:
// it reads the instance and solution JSON itself and measures the placed
// outlines with Boost.Geometry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zeltest {

struct CheckOptions {
    double spacing = 0.0;        ///< least gap asked between two pieces
    /// Least gap asked to the strip's or sheet's edges, bin outlines, holes
    /// and defects (none: the instance's "margin", else 0).
    std::optional<double> margin;
    /// Whether pieces may sit in other pieces' holes (none: the instance's
    /// "part_in_part", else true).
    std::optional<bool> partInPart;
    /// One rectangular sheet type given here (id 0, as many as needed);
    /// otherwise the stock comes from the solution's "stock" (the defects of
    /// the instance's "sheet" on each), the instance's "bins" or its "sheet".
    bool sheetForm = false;
    double sheetWidth = 0.0, sheetHeight = 0.0;
    std::vector<std::vector<std::pair<double, double>>> defects;  ///< sheet defects (outer rings)
};

struct CheckReport {
    std::vector<std::string> faults;  ///< empty when the solution is sound
    double length = 0.0;              ///< greatest x of a placed outline
    double density = 0.0;             ///< recomputed: piece area / (length x height), or over the used sheets' area
    double cost = 0.0;                ///< stock form: the used sheets' cost
    std::size_t sheets = 0;           ///< stock form: sheets used
    std::size_t placed = 0;
    bool ok() const { return faults.empty(); }
    std::string text() const;
};

/// Checks pieces against demands (all placed in the strip form; on stock
/// at most the demand, exactly the demand less what "unplaced" lists),
/// rotations against the allowed ones (any where the item lists none),
/// mirroring only where allowed (the outline mirrored x to -x before the
/// rotation), outlines inside the strip [0, strip_length] x
/// [0, strip_height] or inside their bin's outline, off its holes, defects
/// and the zones below the item's min_quality, copies within the stock, the
/// margin kept to edges, holes and defects, no two pieces on one sheet
/// overlapping by more than a tiny area (nor one in another's hole without
/// part-in-part), the gap kept where spacing is asked, and the reported
/// length, density or utilisation, cost and sheets used against the
/// recomputed ones. Tolerances are relative: 1e-9 of the strip height (or
/// the largest sheet side) for positions, 1e-7 of the smaller piece's area
/// for overlap.
CheckReport checkSolution(const nlohmann::json& instance, const nlohmann::json& solution,
                          const CheckOptions& options = {});

}  // namespace zeltest
