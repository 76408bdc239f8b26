// An exact check of nesting solutions that shares no code with the engine:
// it reads the instance and solution JSON itself and measures the placed
// outlines with Boost.Geometry.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zeltest {

struct CheckOptions {
    double spacing = 0.0;        ///< least gap asked between two pieces
    bool sheetForm = false;      ///< pieces may be left out; per-sheet frames
    double sheetWidth = 0.0, sheetHeight = 0.0;
    std::vector<std::vector<std::pair<double, double>>> defects;  ///< sheet defects (outer rings)
};

struct CheckReport {
    std::vector<std::string> faults;  ///< empty when the solution is sound
    double length = 0.0;              ///< greatest x of a placed outline
    double density = 0.0;             ///< recomputed: piece area / (length x height), or per used sheets
    std::size_t placed = 0;
    bool ok() const { return faults.empty(); }
    std::string text() const;
};

/// Checks pieces against demands (all placed in the strip form, at most the
/// demand on sheets), rotations against the allowed ones, outlines inside
/// the strip [0, strip_length] x [0, strip_height] (or their sheet), no two
/// overlapping by more than a tiny area, the gap kept where spacing is
/// asked, and the reported length and density against the recomputed ones.
/// Tolerances are relative: 1e-9 of the strip height for positions, 1e-7 of
/// the smaller piece's area for overlap.
CheckReport checkSolution(const nlohmann::json& instance, const nlohmann::json& solution,
                          const CheckOptions& options = {});

}  // namespace zeltest
