// The bits operations leave in cells to report what they found. One table,
// so that two operations that share a mark share its value.
#pragma once

#include <cstdint>

namespace ZEL::core {

/// Bit 63: the difference mark of isSame and the section mark of the
/// section analysis.
inline constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kDifferenceMark = kTopBit;
inline constexpr std::uint64_t kSectionMark = kTopBit;

/// Bits 62 and 63: the cells the convex fill adds.
inline constexpr std::uint64_t kConvexFillMark = std::uint64_t{3} << 62;

/// The point counter of rasterising with countPoints: the top byte of a
/// cell, one unit per filled point, saturating when full.
inline constexpr std::uint64_t kPointCounterUnit = std::uint64_t{1} << 56;
inline constexpr std::uint64_t kPointCounterFull = std::uint64_t{0xFF} << 56;

/// Every bit but the point counter: what a cell says about the shape.
inline constexpr std::uint64_t kShapeBits = ~kPointCounterFull;

/// The symmetry tests' difference marks, one per axis.
inline constexpr std::uint64_t kHorizontalSymmetryMark = 1;
inline constexpr std::uint64_t kVerticalSymmetryMark = 2;

/// Marks getEmptySpaces leaves in a sheet's own empty cells.
inline constexpr std::uint64_t kNarrowGap = 1;
inline constexpr std::uint64_t kShortGap = 2;

/// Bits of a fit map; a "no room" bit stays set unless the part fits that way.
inline constexpr std::uint64_t kNoHorizontalRoom = 1;
inline constexpr std::uint64_t kNoVerticalRoom = 2;
inline constexpr std::uint64_t kFarCornerOccupied = 8;

}  // namespace ZEL::core
