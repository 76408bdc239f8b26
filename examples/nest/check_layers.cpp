// Checks a layers file written by `nest --layers`: every placed part lies
// inside the sheet, on cells that were free, apart from every other part by
// at least the gap. Exit status 0 when all holds, 1 with the first fault.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the header lines up to the grid line, then the grid itself, and tests them in passes that
// build on each other: single cells first, then each part's box and cell count, then the layer
// totals, then the distances. A cell value holds 62 layer bits, 0 to 61, and two blocked bits, 62
// and 63. The first broken rule ends the run through fail, so a later pass may rely on what the
// earlier ones proved.
constexpr std::uint64_t kBlockedBits = (std::uint64_t{1} << 63) | (std::uint64_t{1} << 62);
constexpr unsigned kPartLayers = 62;
constexpr std::uint64_t kPartBits = (std::uint64_t{1} << kPartLayers) - 1;

// One part line of the header: row and col are where the part's box starts, rows and cols its
// extent, and cells the count the grid must show inside it.
struct Part {
    std::string name;
    unsigned bit;
    long row, col, rows, cols, cells;
};

int fail(const std::string& what) {
    std::cerr << "check_layers: " << what << '\n';
    return 1;
}

// Masking with p - 1 clears the lowest set bit, so a remainder means a second part: 8 & 7 is 0,
// but 12 & 11 leaves 8. Blocked bits are masked off first and do not count.
bool onePartBit(std::uint64_t v) {
    const std::uint64_t p = v & kPartBits;
    return p != 0 && (p & (p - 1)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return fail("usage: check_layers LAYERS_FILE");
    std::ifstream in(argv[1]);
    if (!in) return fail(std::string("cannot open ") + argv[1]);

    // -1 stands for a line not seen yet, so the range test after the loop also catches a missing
    // line; a gap of 0 is allowed.
    long rows = -1, cols = -1, gap = -1;
    std::vector<Part> parts;
    std::vector<std::uint64_t> grid;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        if (key == "sheet") {
            ls >> rows >> cols;
        } else if (key == "gap") {
            ls >> gap;
        } else if (key == "part") {
            Part p;
            ls >> p.name >> p.bit >> p.row >> p.col >> p.rows >> p.cols >> p.cells;
            if (!ls) return fail("malformed part line: " + line);
            parts.push_back(p);
        } else if (key == "grid") {
            break;
        } else {
            return fail("unexpected line: " + line);
        }
        if (!ls) return fail("malformed line: " + line);
    }
    if (rows <= 0 || cols <= 0 || gap < 0) return fail("missing or bad sheet / gap lines");
    grid.reserve(static_cast<std::size_t>(rows * cols));
    for (long i = 0; i < rows; ++i) {
        if (!std::getline(in, line)) return fail("grid has fewer than " + std::to_string(rows) + " rows");
        std::istringstream ls(line);
        std::string cell;
        long n = 0;
        while (ls >> cell) {
            char* end = nullptr;
            const unsigned long long v = std::strtoull(cell.c_str(), &end, 16);
            // strtoull takes a leading minus and negates the value, so the sign is refused by
            // hand, and end must reach the terminator so that 1g is not read as 1.
            if (*end != '\0' || cell[0] == '-') return fail("grid row " + std::to_string(i) + ": bad cell '" + cell + "'");
            grid.push_back(v);
            ++n;
        }
        if (n != cols) return fail("grid row " + std::to_string(i) + " has " + std::to_string(n) + " cells");
    }
    if (parts.empty()) return fail("no part was placed, nothing to check");

    auto at = [&](long r, long c) { return grid[static_cast<std::size_t>(r * cols + c)]; };

    // Every cell: at most one part, and never a part on a blocked cell.
    for (long r = 0; r < rows; ++r) {
        for (long c = 0; c < cols; ++c) {
            const std::uint64_t v = at(r, c);
            if ((v & kPartBits) == 0) continue;
            if (!onePartBit(v)) return fail("cell (" + std::to_string(r) + ", " + std::to_string(c) + ") holds two parts");
            if (v & kBlockedBits)
                return fail("cell (" + std::to_string(r) + ", " + std::to_string(c) + ") is a part on a blocked cell");
        }
    }

    // Every part: inside the sheet, with all its cells in its own box; parts
    // that share a layer (only with more parts than layers) have disjoint boxes.
    std::vector<long> perBit(kPartLayers, 0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        if (p.bit >= kPartLayers) return fail(p.name + " has layer " + std::to_string(p.bit));
        // This must come before the cells are read, because at does no range check; p.row + p.rows
        // is one past the last row and may equal rows.
        if (p.row < 0 || p.col < 0 || p.rows <= 0 || p.cols <= 0 || p.row + p.rows > rows || p.col + p.cols > cols)
            return fail(p.name + " reaches outside the sheet");
        for (std::size_t j = 0; j < i; ++j) {
            const Part& q = parts[j];
            // Boxes are half-open, so touching is still apart: a box over rows 0 to 4 ends at 5,
            // and one starting at row 5 passes.
            const bool apart = p.row + p.rows <= q.row || q.row + q.rows <= p.row || p.col + p.cols <= q.col ||
                               q.col + q.cols <= p.col;
            if (p.bit == q.bit && !apart) return fail(p.name + " and " + q.name + " share a layer and overlap boxes");
        }
        long n = 0;
        const std::uint64_t bit = std::uint64_t{1} << p.bit;
        for (long r = p.row; r < p.row + p.rows; ++r)
            for (long c = p.col; c < p.col + p.cols; ++c)
                if (at(r, c) & bit) ++n;
        if (n != p.cells)
            return fail(p.name + " has " + std::to_string(n) + " cells on the sheet, expected " + std::to_string(p.cells));
        perBit[p.bit] += p.cells;
    }
    for (unsigned b = 0; b < kPartLayers; ++b) {
        long n = 0;
        for (std::uint64_t v : grid)
            if (v & (std::uint64_t{1} << b)) ++n;
        // Each part's own count already matched, so a surplus here is a cell outside every box of
        // this layer; a layer without parts must be empty.
        if (n != perBit[b]) return fail("layer " + std::to_string(b) + " has cells outside its parts");
    }

    // The gap: the squares of two cells of different parts are at least
    // `gap` cells apart, diagonally too.
    auto closer = [gap](long dr, long dc) {
        // Adjacent cells are 0 apart, hence the minus one. With gap 2, an offset of 3 rows gives 4
        // < 4 and is far enough, while 2 rows and 2 columns give 2 < 4 and are too close.
        const long a = std::max(0L, std::labs(dr) - 1), b = std::max(0L, std::labs(dc) - 1);
        return a * a + b * b < gap * gap;
    };
    for (long r = 0; r < rows && gap > 0; ++r) {
        for (long c = 0; c < cols; ++c) {
            const std::uint64_t mine = at(r, c) & kPartBits;
            if (!mine) continue;
            // No wider window is needed: an offset of gap + 1 already leaves gap cells between.
            for (long dr = -gap; dr <= gap; ++dr) {
                for (long dc = -gap; dc <= gap; ++dc) {
                    const long rr = r + dr, cc = c + dc;
                    if (!closer(dr, dc) || rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
                    const std::uint64_t other = at(rr, cc) & kPartBits;
                    if (other && other != mine)
                        return fail("parts closer than " + std::to_string(gap) + " cells at (" + std::to_string(r) +
                                    ", " + std::to_string(c) + ")");
                }
            }
        }
    }
    std::printf("check_layers: %zu parts inside the sheet, on free cells, no overlap, gap %ld cells\n", parts.size(), gap);
    return 0;
}
