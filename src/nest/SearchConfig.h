// Every tuning number of the search in one place, each with its reason. nest()
// builds one SearchConfig from the problem and passes it down; nothing below
// it keeps a number of its own.
#pragma once

#include <cstdint>

namespace ZEL::nesting {

struct SearchConfig {
    // ---- the lattice -------------------------------------------------------
    /// Cells across the median piece's narrow side on the coarse lattice:
    /// finer lattices waste less area on the cells outlines only graze but
    /// cost search time in proportion.
    double cellsAcrossPiece = 12.0;
    /// Bounds on the coarse lattice's rows across the strip: fewer leave too
    /// little room to move a piece by less than its size, more make every
    /// query slower than the gain pays for.
    std::uint32_t minRowsAcross = 96;
    std::uint32_t maxRowsAcross = 512;
    /// The finer lattices (half, then a quarter of the coarse cell) are used
    /// while they have at most this many rows: beyond it a move costs more
    /// than the area the finer cells win back.
    std::uint32_t maxFineRows = 1024;
    /// A quarter-size lattice is added only where the pieces still lose more
    /// than this share of their area to the half-size cells.
    double quarterCellLoss = 0.025;
    /// Share of the budget each lattice but the last ends at (0.3, 0.6, ...):
    /// the coarse lattice gets the layout's shape fast, the finer ones win
    /// back the area along outlines.
    double coarseShare = 0.3;

    // ---- constructions and compaction --------------------------------------
    /// Compaction passes at most (each moves every piece once, right first);
    /// later passes rarely gain.
    int compactPasses = 4;

    // ---- the strip squeeze -------------------------------------------------
    /// The squeeze step starts at (and grows to at most) this fraction of the
    /// used columns: big steps early, one column at a time near the end.
    std::uint32_t stepDivisor = 50;
    /// Moves an attempt makes before it gives up and starts again from the
    /// best layout with fresh weights: per piece, plus a floor.
    std::uint64_t attemptMovesPerPiece = 400;
    std::uint64_t attemptMovesFloor = 200;
    /// Random places sampled per orientation of a moved piece; the few best
    /// by plain overlap are ranked again by the weighted cost.
    std::uint32_t samplesPerOrientation = 32;
    std::uint32_t rankedSamples = 4;
    /// The local descent starts at this fraction of the piece's larger side.
    std::uint32_t descentDivisor = 4;
    /// After a failed whole-strip fit query for an item, up to this many of
    /// its next tries skip the query (the skip doubles with each failure).
    std::uint32_t fitBackoffCap = 15;

    /// A move looks for places within a window of the strip around the
    /// piece that holds about this many pieces (at half density): long
    /// strips of many pieces are searched where the overlap is, and a move
    /// costs what the pieces near it cost. Strips shorter than the window
    /// (jobs of up to about fifty pieces) are searched whole. At 60 s on
    /// jobs of 200 to 1000 pieces, 32 packed denser than 64 or 128 and as
    /// dense as 16.
    double windowPieces = 32.0;

    // ---- the team of threads -----------------------------------------------
    /// Moves every member makes between two meetings: often enough that the
    /// team shares one squeeze, rarely enough that waits stay small.
    std::uint64_t movesPerMeeting = 200;
};

}  // namespace ZEL::nesting
