// A small grid with a designated centre cell: the probe of morphology.
#pragma once

#include <cstdint>

#include <zel/Cellmap.h>
#include <zel/Resolution.h>
#include <zel/Types.h>

namespace ZEL {

/// @addtogroup morphology
/// @{

/// A Cellmap that records a centre cell. The centre may lie outside the grid;
/// any pair of values is stored unchanged.
struct ZEL_API StructuringElement : public Cellmap {
    /// A copy of grid (every field and all cells) with centre (cenRow, cenCol).
    StructuringElement(const Cellmap& grid, std::uint32_t cenRow, std::uint32_t cenCol);
    /// rows x cols cells of fill at the given offsets (as the Cellmap sizes
    /// constructor) with centre (cenRow, cenCol).
    StructuringElement(Resolution res, std::uint32_t rows, std::uint32_t cols, std::int32_t minXLoc,
                       std::int32_t minYLoc, std::uint64_t fill, std::uint32_t cenRow, std::uint32_t cenCol);
    /// Copy of every field, the cells and the centre.
    StructuringElement(const StructuringElement& other);
    /// Takes over the cells; other keeps its other fields and the centre.
    StructuringElement(StructuringElement&& other) noexcept;
    /// Copy / move assignment of every field and the centre (a move takes
    /// over the cells).
    StructuringElement& operator=(const StructuringElement& other);
    /// Move assignment: every field and the centre; the cells taken over.
    StructuringElement& operator=(StructuringElement&& other) noexcept;
    /// Releases the cells.
    ~StructuringElement() override;

    /// The centre cell's row (may lie outside the grid).
    std::uint32_t getSECen_Row() const noexcept { return m_seCenRow; }
    /// The centre cell's column (may lie outside the grid).
    std::uint32_t getSECen_Col() const noexcept { return m_seCenCol; }
    /// Sets both coordinates; row first.
    void setSECen(std::uint32_t row, std::uint32_t col) noexcept {
        m_seCenRow = row;
        m_seCenCol = col;
    }
    /// Sets the centre's row.
    void setSECen_Row(std::uint32_t row) noexcept { m_seCenRow = row; }
    /// Sets the centre's column.
    void setSECen_Col(std::uint32_t col) noexcept { m_seCenCol = col; }

protected:
    std::uint32_t m_seCenCol;  ///< getSECen_Col()
    std::uint32_t m_seCenRow;  ///< getSECen_Row()
};

/// @}

}  // namespace ZEL
