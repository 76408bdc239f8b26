// Text renderings of cells, points and grids for logs and debugger views.
#include <zel/Diagnostics.h>

#include <cstdint>
#include <locale>
#include <sstream>

#include "core/Numeric.h"
#include "diagnostics/BmpWriter.h"

namespace ZEL {

namespace {

constexpr std::size_t kDigitBuffer = 24;  // 20 decimal digits and a sign fit

// Writes v backwards ending at end; returns the first digit.
char* hexDigits(std::uint64_t v, char* end) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    do {
        *--end = kDigits[v & 0xF];
        v >>= 4;
    } while (v != 0);
    return end;
}

char* decimalDigits(std::uint64_t v, char* end) {
    do {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return end;
}

// Digits go through a stack buffer so that a grid's text costs no
// allocation per cell.
void appendHex(std::string& out, std::uint64_t v) {
    char buf[kDigitBuffer];
    char* end = buf + kDigitBuffer;
    out.append(hexDigits(v, end), end);
}

void appendSigned(std::string& out, std::uint64_t bits) {
    char buf[kDigitBuffer];
    char* end = buf + kDigitBuffer;
    const bool negative = (bits >> 63) != 0;
    // The two's complement magnitude, computed unsigned so that the most
    // negative value needs no signed overflow.
    char* first = decimalDigits(negative ? ~bits + 1 : bits, end);
    if (negative) *--first = '-';
    out.append(first, end);
}

template <typename AppendCell>
std::string gridText(const Cellmap& grid, AppendCell appendCell) {
    std::string out;
    const diagnostics::DrawableCells cells = diagnostics::drawableCells(grid);
    if (cells.rows == 0) return out;
    out.reserve(static_cast<std::size_t>(cells.rows) * (static_cast<std::size_t>(cells.cols) * 2 + 1));
    for (std::uint32_t r = cells.rows; r-- > 0;) {
        const Cell* row = cells.first + static_cast<std::size_t>(r) * cells.cols;
        for (std::uint32_t c = 0; c < cells.cols; ++c) {
            appendCell(out, row[c].val());
            out.push_back('\t');
        }
        out.push_back('\n');
    }
    return out;
}

}  // namespace

std::string to_Hex(const Cell& cell) {
    std::string s;
    appendHex(s, cell.val());
    return s;
}

std::string to_Int(const Cell& cell) {
    std::string s;
    appendSigned(s, cell.val());
    return s;
}

std::string to_string(const Cell& cell) { return cell.bitset().to_string(); }

std::string to_Hex(const AliveCell& point) {
    // Truncation toward zero, with the out-of-range and NaN cases pinned
    // down instead of left undefined.
    std::string s = "x " + std::to_string(core::saturatingInt32(point.xLoc()));
    s += "\ty " + std::to_string(core::saturatingInt32(point.yLoc()));
    s += '\t';
    appendHex(s, point.value().val());
    return s;
}

std::string to_string(const AliveCell& point) {
    std::ostringstream os;
    // The classic locale keeps the decimal point whatever global locale the
    // host has installed.
    os.imbue(std::locale::classic());
    os << "x " << point.xLoc() << "\ty " << point.yLoc() << '\t' << to_string(point.value());
    return os.str();
}

std::string to_Hex(const Cellmap& grid) { return gridText(grid, appendHex); }

std::string to_Int(const Cellmap& grid) { return gridText(grid, appendSigned); }

}  // namespace ZEL
