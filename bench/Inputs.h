// Deterministic input grids for the benchmarks and memory probes: sheets with
// parts on them, noise fields, a repeating strip, a disc, sampled outlines.
#pragma once

#include <cstdint>
#include <string>

#include <zel/AliveCell.h>
#include <zel/Cellmap.h>
#include <zel/Resolution.h>
#include <zel/Types.h>

namespace zelbench {

/// Every input lives at resolution 1 with round-half-away-from-zero, so model
/// units and cells coincide and no rounding surprises the timings.
ZEL::Resolution unitResolution();

/// The kinds of sheet the operations are measured on.
enum class Sheet {
    Random30,   // many parts of mixed size, overlapping, until 30 % of cells are filled
    Random60,   // the same until 60 %
    Sparse,     // six large parts, about 17 % filled
    Noise30,    // every cell filled independently with probability 0.3 (labelling stress)
    Noise60,    // the same with 0.6
    Symmetric,  // Random30 folded so that it is mirror-symmetric both ways
};

const char* sheetName(Sheet kind);

/// A side x side sheet, built once per (kind, side) and kept for the whole
/// run; the benchmarks copy it when they need to change it. Parts stay clear
/// of a margin of side / 128 cells, so trimming has a border to remove.
const ZEL::Cellmap& sheet(Sheet kind, std::uint32_t side);

/// Builds a sheet afresh (no cache), for the standalone probes.
ZEL::Cellmap makeSheet(Sheet kind, std::uint32_t side);

/// rows x cols strip that repeats itself along x with a period of 64 columns:
/// a solid band along the bottom and slanted teeth above it.
ZEL::Cellmap makeRepeatingStrip(std::uint32_t rows, std::uint32_t cols);

/// side x side grid holding a filled disc that touches all four sides.
ZEL::Cellmap makeDisc(std::uint32_t side);

/// count points sampled along the outlines of random parts inside a square
/// field of the given side, in outline order (as a host samples shapes), with
/// two points pinning the field's corners so the grid is exactly side x side.
ZEL::AliveCellList makeOutlinePoints(std::size_t count, std::uint32_t side);

}  // namespace zelbench
