// BMP dumps of grids: the bytes of the file, the cellmap colours, the heat-map
// greys, dumps by name and the failure cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <zel/zel.h>

#include "diagnostics/BmpFiles.h"
#include "support/GridRows.h"

using namespace ZEL;
using zeltest::Bmp;
using zeltest::grid;
using zeltest::kWhite;
using zeltest::readBmp;
using zeltest::TempDir;

namespace {

// The cellmap palette, entries 1 to 49 (entry 0 is white and never drawn).
const std::set<RGB> kDrawnColours = {
    {255, 0, 0},     {255, 31, 0},  {255, 63, 0},  {255, 95, 0},   {255, 127, 0}, {255, 159, 0}, {255, 191, 0},
    {255, 223, 0},   {255, 255, 0}, {223, 255, 0}, {191, 255, 0},  {159, 255, 0}, {127, 255, 0}, {95, 255, 0},
    {63, 255, 0},    {31, 255, 0},  {0, 255, 0},   {0, 255, 31},   {0, 255, 63},  {0, 255, 95},  {0, 255, 127},
    {0, 255, 159},   {0, 255, 191}, {0, 255, 223}, {0, 255, 255},  {0, 223, 255}, {0, 191, 255}, {0, 159, 255},
    {0, 127, 255},   {0, 95, 255},  {0, 63, 255},  {0, 31, 255},   {0, 0, 255},   {31, 0, 255},  {63, 0, 255},
    {95, 0, 255},    {127, 0, 255}, {159, 0, 255}, {191, 0, 255},  {223, 0, 255}, {255, 0, 255}, {255, 0, 223},
    {255, 0, 191},   {255, 0, 159}, {255, 0, 127}, {255, 0, 95},   {255, 0, 63},  {255, 0, 31},  {0, 0, 0},
};

// Uses the raw cell value as the heat. It keeps no state, so the concurrent test can call it from
// several threads.
const CellValueFunction kValue = [](const Cell& c) { return c.val(); };

RGB grey(std::uint8_t level) { return {level, level, level}; }

// One row of the values first, first + 1, ...
Cellmap ascendingRow(std::uint32_t count, std::uint64_t first = 0) {
    // The smallest value is in column 0, so a cellmap dump of this grid shows that pixel white;
    // the largest, first + count - 1, is in the last column.
    Cellmap g(zeltest::kUnit, 1, count, 0u);
    for (std::uint32_t c = 0; c < count; ++c) g.getCell(0, c) = Cell(first + c);
    return g;
}

// Each test gets its own folder. When the fixture goes, the folder is deleted and the working
// folder restored, so tests that change the working folder do not disturb later ones.
class BmpDump : public ::testing::Test {
protected:
    TempDir dir;
};

}  // namespace

// Each row has 9 colour bytes and 3 fill bytes, so the file is 54 + 2 * 12 = 78 bytes.
TEST_F(BmpDump, TwoByThreeZerosIsThe78ByteFile) {
    const std::string path = dir.file("zeros.bmp");
    ASSERT_TRUE(dumpCellmapBMP(grid({{0, 0, 0}, {0, 0, 0}}), path));
    // Numbers are stored low byte first. The two 24s in the information header differ in meaning:
    // the first is the bits per pixel, the second the image size of 2 * 12 bytes.
    std::vector<std::uint8_t> expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                            // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 24, 0, 0, 0,  // information header
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int row = 0; row < 2; ++row) {
        // All cells hold the smallest value, 0, so every pixel is white. The fill bytes stay 0 and
        // must not take the pixel colour.
        expected.insert(expected.end(), 9, 255);
        expected.insert(expected.end(), 3, 0);
    }
    EXPECT_EQ(zeltest::readBytes(path), expected);
}

TEST_F(BmpDump, RowsBottomUpWithZeroFillForEveryWidth) {
    // Every cell has its own heat value, so each pixel's grey pins down
    // which cell it shows.
    const struct {
        std::uint32_t cols;
        // Three bytes per pixel, rounded up to a multiple of 4: 5 columns need 15 bytes and take
        // 16. Together the widths cover fills of 0, 1, 2 and 3 bytes.
        std::size_t rowBytes;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {7, 24}};
    const std::uint32_t rows = 3;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cols);
        Cellmap g(zeltest::kUnit, rows, c.cols, 0u);
        for (std::uint32_t r = 0; r < rows; ++r)
            for (std::uint32_t col = 0; col < c.cols; ++col) g.getCell(r, col) = Cell(1 + r * c.cols + col);
        // The cells hold 1 up to rows * cols, so the product is the largest heat.
        const double max = rows * c.cols;

        const std::string heatPath = dir.file("heat" + std::to_string(c.cols) + ".bmp");
        ASSERT_TRUE(dumpHeatmapBMP(g, heatPath, kValue));
        const Bmp heat = readBmp(heatPath, c.cols, rows);
        EXPECT_EQ(heat.rowBytes(), c.rowBytes);
        // The picture's top row is the grid's highest row.
        for (std::uint32_t top = 0; top < rows; ++top)
            for (std::uint32_t col = 0; col < c.cols; ++col) {
                // Grid row 0 is at the bottom of the picture, so picture row 0 shows grid row 2.
                const std::uint64_t v = g.getCell(rows - 1 - top, col).val();
                // The scale 255 / max is computed first and the product then truncated. Dividing
                // in another order could round differently and shift a grey by one. With 3 columns
                // max is 9, so a value of 1 gives 28.33, cut to 28, and grey 227.
                const auto level = static_cast<std::uint8_t>(255 - static_cast<int>(static_cast<double>(v) * (255.0 / max)));
                EXPECT_EQ(heat.pixel(top, col), grey(level)) << "row " << top << " col " << col;
            }

        // The cellmap image of a grid with a 0 in row 0, column 0 only: that
        // pixel (bottom left) is white, every other one a drawn colour.
        g.getCell(0, 0) = Cell(0);
        const std::string mapPath = dir.file("map" + std::to_string(c.cols) + ".bmp");
        ASSERT_TRUE(dumpCellmapBMP(g, mapPath));
        const Bmp map = readBmp(mapPath, c.cols, rows);
        for (std::uint32_t top = 0; top < rows; ++top)
            for (std::uint32_t col = 0; col < c.cols; ++col) {
                // Colours are drawn at random, so a filled pixel can only be checked for
                // membership in the palette, not for one exact colour.
                const RGB colour = map.pixel(top, col);
                if (top == rows - 1 && col == 0)
                    EXPECT_EQ(colour, kWhite);
                else
                    EXPECT_EQ(kDrawnColours.count(colour), 1u) << colour << " at row " << top << " col " << col;
            }
    }
}

TEST_F(BmpDump, CellmapColoursComeFromThePalette) {
    // 2000 distinct filled values draw every one of the 49 entries (a miss
    // has odds below 1e-17), and nothing else; repeated values share one
    // colour; 0 is white.
    const std::uint32_t n = 2001;
    Cellmap g(zeltest::kUnit, 2, n, 0u);
    // Both rows carry the same values, so column c shows value c twice and the two pixels must
    // match.
    for (std::uint32_t c = 0; c < n; ++c) g.getCell(0, c) = g.getCell(1, c) = Cell(c);
    const std::string path = dir.file("palette.bmp");
    ASSERT_TRUE(dumpCellmapBMP(g, path));
    const Bmp bmp = readBmp(path, n, 2);
    std::set<RGB> seen;
    for (std::uint32_t c = 1; c < n; ++c) {
        seen.insert(bmp.pixel(0, c));
        ASSERT_EQ(bmp.pixel(0, c), bmp.pixel(1, c)) << "value " << c;
    }
    EXPECT_EQ(bmp.pixel(0, 0), kWhite);
    EXPECT_EQ(bmp.pixel(1, 0), kWhite);
    // Comparing whole sets checks both directions: no palette entry is left out, and no other
    // colour, white included, appears for a filled value.
    EXPECT_EQ(seen, kDrawnColours);
}

// White marks the smallest value in the grid, whether or not that is 0. In the last case a signed
// comparison would take 0x8000000000000000 for the minimum and paint the wrong cell.
TEST_F(BmpDump, SmallestValueIsWhite) {
    const struct {
        const char* name;
        zeltest::Rows rows;
        std::uint64_t white;
    } cases[] = {
        {"row 0 of 5 under a row of 0", {{5, 5}, {0, 0}}, 0},
        {"no empty cell", {{3, 8, 3}, {8, 3, 8}}, 3},
        {"one value", {{9, 9}}, 9},
        {"unsigned order", {{0x8000000000000000ull, 7}}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Cellmap g = grid(c.rows);
        const std::string path = dir.file("white.bmp");
        ASSERT_TRUE(dumpCellmapBMP(g, path));
        const Bmp bmp = readBmp(path, g.cols(), g.rows());
        for (std::uint32_t r = 0; r < g.rows(); ++r)
            for (std::uint32_t col = 0; col < g.cols(); ++col) {
                // The image reader counts rows from the top, the grid from the bottom.
                const RGB colour = bmp.pixel(g.rows() - 1 - r, col);
                if (g.getCell(r, col).val() == c.white)
                    EXPECT_EQ(colour, kWhite);
                else
                    EXPECT_EQ(kDrawnColours.count(colour), 1u) << colour;
            }
    }
}

TEST_F(BmpDump, EachCallDrawsFreshColours) {
    // Two pictures of 2000 values agree everywhere only if the seed repeats.
    const Cellmap g = ascendingRow(2001);
    ASSERT_TRUE(dumpCellmapBMP(g, dir.file("a.bmp")));
    ASSERT_TRUE(dumpCellmapBMP(g, dir.file("b.bmp")));
    const Bmp a = readBmp(dir.file("a.bmp"), 2001, 1);
    const Bmp b = readBmp(dir.file("b.bmp"), 2001, 1);
    // Both files have the same size and therefore equal headers, so a difference in the bytes can
    // only come from the pixels.
    EXPECT_NE(a.bytes, b.bytes);
    EXPECT_EQ(a.pixel(0, 0), kWhite);
    EXPECT_EQ(b.pixel(0, 0), kWhite);
}

TEST_F(BmpDump, HeatmapGreys) {
    // Grey is 255 minus the scaled heat, truncated. For the values 0, 1, 2 the scale is 127.5:
    // heat 1 gives 127 and grey 128, heat 2 gives 255 and black. When all heats are 0 there is no
    // maximum to divide by, and every pixel must be white. With a maximum of 2^64 - 1, heat 1
    // scales to almost nothing and stays at 255.
    const struct {
        const char* name;
        CellValueFunction heat;
        std::vector<RGB> pixels;  // of the row 0, 1, 2
    } cases[] = {
        {"value", kValue, {kWhite, grey(128), grey(0)}},
        {"all zero", [](const Cell&) { return std::uint64_t{0}; }, {kWhite, kWhite, kWhite}},
        {"constant", [](const Cell&) { return std::uint64_t{9}; }, {grey(0), grey(0), grey(0)}},
        {"unsigned maximum", [](const Cell& c) { return c.val() == 2 ? ~std::uint64_t{0} : c.val(); },
         {kWhite, grey(255), grey(0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("heat.bmp");
        ASSERT_TRUE(dumpHeatmapBMP(grid({{0, 1, 2}}), path, c.heat));
        const Bmp bmp = readBmp(path, 3, 1);
        for (std::uint32_t col = 0; col < 3; ++col) EXPECT_EQ(bmp.pixel(0, col), c.pixels[col]) << col;
    }
}

TEST_F(BmpDump, HeatmapDrawsAnInconsistentHeatBlack) {
    // A heat function that grows between the two passes must not wrap the
    // grey level around.
    std::uint64_t calls = 0;
    // The counter is captured by reference, so it keeps counting across both passes and any copies
    // of the function.
    const CellValueFunction growing = [&calls](const Cell&) { return ++calls; };
    ASSERT_TRUE(dumpHeatmapBMP(grid({{1, 1}}), dir.file("grow.bmp"), growing));
    const Bmp bmp = readBmp(dir.file("grow.bmp"), 2, 1);
    // Two cells, each visited once to find the maximum and once to draw. The first pass returns 1
    // and 2, so the maximum is 2. Drawing then gets 3, which scales to 382: 255 - 382 is -127 and
    // would wrap to grey 129 in a byte. Such a heat must come out black instead.
    EXPECT_EQ(calls, 4u);
    EXPECT_EQ(bmp.pixel(0, 0), grey(0));
    EXPECT_EQ(bmp.pixel(0, 1), grey(0));
}

TEST_F(BmpDump, EmptyHeatThrowsBeforeWritingWhereItWouldBeCalled) {
    const std::string path = dir.file("none.bmp");
    // Calling an empty std::function throws std::bad_function_call. The first call happens while
    // the maximum is being searched, before the file is opened, so no partial file is left behind.
    EXPECT_THROW(dumpHeatmapBMP(grid({{1}}), path, CellValueFunction{}), std::bad_function_call);
    EXPECT_THROW(dumpHeatmap(grid({{1}}), "none", CellValueFunction{}, true), std::bad_function_call);
    EXPECT_TRUE(dir.entries().empty());
    // Without cells the function is never called: the headers are written.
    const std::string headers = dir.file("headers.bmp");
    EXPECT_TRUE(dumpHeatmapBMP(Cellmap(zeltest::kUnit, 0, 0, 0u), headers, CellValueFunction{}));
    // 14 bytes of file header and 40 bytes of information header.
    EXPECT_EQ(zeltest::readBytes(headers).size(), 54u);
}

TEST_F(BmpDump, GridsWithoutCellsGiveHeadersOnly) {
    const Cellmap noRows(zeltest::kUnit, 0, 5, 0u);
    const Cellmap noColumns(zeltest::kUnit, 3, 0, 0u);
    Cellmap movedFrom = grid({{1, 2}, {3, 4}});
    // Taking over the cells leaves the source as a grid of 0 by 0, which must still be dumpable.
    const Cellmap taker(std::move(movedFrom));
    const struct {
        const char* name;
        // Held by reference so that the moved-from grid itself is dumped; the grids must outlive
        // the table.
        const Cellmap& cells;
        std::uint32_t width, height;
    } cases[] = {
        {"no rows", noRows, 5, 0},
        {"no columns", noColumns, 0, 3},
        {"moved from", movedFrom, 0, 0},  // NOLINT(bugprone-use-after-move)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dumpCellmapBMP(c.cells, dir.file("map.bmp")));
        // The returned image is not needed, because readBmp checks the headers and the length
        // itself. A grid without rows still records its 5 columns, and one without columns its 3
        // rows.
        readBmp(dir.file("map.bmp"), c.width, c.height);
        ASSERT_TRUE(dumpHeatmapBMP(c.cells, dir.file("heat.bmp"), kValue));
        readBmp(dir.file("heat.bmp"), c.width, c.height);
    }
}

TEST_F(BmpDump, ExistingFileIsReplaced) {
    const std::string path = dir.file("again.bmp");
    // The first file has 54 + 120 = 174 bytes, the second only 58. Leftover bytes from the first
    // would fail the length check in readBmp.
    ASSERT_TRUE(dumpCellmapBMP(ascendingRow(40), path));
    ASSERT_TRUE(dumpCellmapBMP(grid({{0}}), path));
    const Bmp bmp = readBmp(path, 1, 1);
    EXPECT_EQ(bmp.pixel(0, 0), kWhite);
}

TEST_F(BmpDump, UnopenableFileIsReportedAndNothingIsWritten) {
    // The parent folder does not exist, and the dump must not create it.
    const std::string missing = dir.file("missing") + "/part.bmp";
    const std::string line =
        "bitmap_image::save_image(): Error - Could not open file " + missing + " for writing!\n";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(dumpCellmapBMP(grid({{1}}), missing));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(dumpHeatmapBMP(grid({{1}}), missing, kValue));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), line);

    // A NUL would cut the path short and open another file.
    const std::string withNul = dir.file("cut") + std::string(1, '\0') + ".bmp";
    ::testing::internal::CaptureStderr();
    // The NUL is appended as a std::string of length 1, since a literal would end there. The final
    // check on the folder shows that no file called "cut" was created.
    EXPECT_FALSE(dumpCellmapBMP(grid({{1}}), withNul));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Could not open file"), std::string::npos);
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(BmpDump, ByNameIntoTheDumpFolder) {
    // Here the dump folder's backslashes are part of the file name, so the
    // files land in the working folder.
    zeltest::fs::current_path(dir.path());
    ASSERT_TRUE(dumpCellmap(grid({{0, 0, 0}, {0, 0, 0}}), "part", true));
    EXPECT_EQ(zeltest::readBytes("D:\\Cellmaps\\part.bmp").size(), 78u);
    // Passes a handle instead of a grid; both overloads must build the same kind of name.
    ASSERT_TRUE(dumpHeatmap(zeltest::gridPtr({{0, 1, 2}}), "heat", kValue, true));
    EXPECT_EQ(readBmp("D:\\Cellmaps\\heat.bmp", 3, 1).pixel(0, 1), grey(128));
    ASSERT_TRUE(dumpCellmap(zeltest::gridPtr({{1}}), "rand", false));
    // An empty name gets the random part even though the flag asks for a fixed name.
    ASSERT_TRUE(dumpHeatmap(grid({{1}}), "", kValue, true));

    std::set<std::string> names;
    // Directory iteration has no defined order. The set sorts the names, and after the common
    // folder prefix '_' comes before 'h', 'p' and 'r', which fixes the order of the checks below.
    for (const auto& e : dir.entries()) names.insert(e);
    // Must stop the test on failure, because the iterator is then advanced through four entries
    // without checking for the end.
    ASSERT_EQ(names.size(), 4u);
    auto it = names.begin();
    EXPECT_EQ(it->substr(0, 13), "D:\\Cellmaps\\_");  // the empty name
    // 13 characters of prefix, 5 random ones and 4 for ".bmp"; the "rand" name below has a prefix
    // of 17 and so 26 in all.
    EXPECT_EQ(it->size(), 22u);
    EXPECT_EQ(*++it, "D:\\Cellmaps\\heat.bmp");
    EXPECT_EQ(*++it, "D:\\Cellmaps\\part.bmp");
    EXPECT_EQ((++it)->substr(0, 17), "D:\\Cellmaps\\rand_");
    EXPECT_EQ(it->size(), 26u);
}

TEST_F(BmpDump, ByNameRefusesEmptyHandlesAndNamesThatLeaveTheFolder) {
    // A folder that a name with a separator would reach.
    zeltest::fs::create_directory(dir.path() / "D:\\Cellmaps\\sub");
    zeltest::fs::current_path(dir.path());
    ::testing::internal::CaptureStderr();
    // An empty handle returns false and is never dereferenced.
    EXPECT_FALSE(dumpCellmap(CellmapPtr{}, "empty", true));
    EXPECT_FALSE(dumpHeatmap(CellmapPtr{}, "empty", kValue, true));
    // The explicit length 3 keeps the NUL and the y; built from the plain literal, the name would
    // be just "x".
    for (const std::string& name : {std::string("sub/x"), std::string("..\\x"), std::string("../x"),
                                    std::string("x\0y", 3)}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(dumpCellmap(grid({{1}}), name, true));
        EXPECT_FALSE(dumpHeatmap(zeltest::gridPtr({{1}}), name, kValue, false));
    }
    // A refusal prints nothing, unlike a failed open, which writes the bitmap_image error line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"D:\\Cellmaps\\sub"});
    EXPECT_TRUE(zeltest::fs::is_empty(dir.path() / "D:\\Cellmaps\\sub"));
}

TEST_F(BmpDump, ByNameIntoAMissingFolder) {
    // The working folder vanishes under the host: the dump is reported as
    // failed and no file appears anywhere.
    const auto gone = dir.path() / "gone";
    zeltest::fs::create_directory(gone);
    zeltest::fs::current_path(gone);
    // POSIX lets a process remove its own working folder. Relative names can then no longer create
    // a file, so the open fails.
    zeltest::fs::remove(gone);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(dumpCellmap(zeltest::gridPtr({{1}}), "part", true));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "bitmap_image::save_image(): Error - Could not open file D:\\Cellmaps\\part.bmp for writing!\n");
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(BmpDump, ConcurrentDumpsOfDifferentGrids) {
    // Hosts dump from their own threads; each call keeps its own state.
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 6; ++t)
        threads.emplace_back([this, t] {
            // The lambda takes t by value because the loop goes on changing it while the thread
            // runs. Each thread has its own grid, width and file names.
            const Cellmap g = ascendingRow(50 + t, t);
            for (int i = 0; i < 10; ++i) {
                // Results are not asserted inside the threads; the files are read back and checked
                // after the join.
                dumpCellmapBMP(g, dir.file("map" + std::to_string(t) + ".bmp"));
                dumpHeatmapBMP(g, dir.file("heat" + std::to_string(t) + ".bmp"), kValue);
            }
        });
    // All writers must have finished before the files are read.
    for (auto& th : threads) th.join();
    for (std::uint32_t t = 0; t < 6; ++t) {
        const Bmp map = readBmp(dir.file("map" + std::to_string(t) + ".bmp"), 50 + t, 1);
        EXPECT_EQ(map.pixel(0, 0), kWhite);
        const Bmp heat = readBmp(dir.file("heat" + std::to_string(t) + ".bmp"), 50 + t, 1);
        // The largest heat value, 49 + 2t, is drawn black or nearly so.
        const double max = 49.0 + 2 * t;
        const auto level = static_cast<std::uint8_t>(255 - static_cast<int>(max * (255.0 / max)));
        // Columns run from 0 to 49 + t and values start at t, so the last column holds 49 + 2t.
        // The level is computed as in the writer, because max * (255 / max) may land just below
        // 255 and truncate to 254, giving grey 1 instead of 0.
        EXPECT_EQ(heat.pixel(0, 49 + t), grey(level));
    }
}

// A FIFO without a reader would block an ordinary open forever; it, a
// device and a folder are refused at once with the error line, and a
// regular file behind a link is still written.
TEST_F(BmpDump, TargetsThatAreNotRegularFilesAreRefusedWithoutBlocking) {
    const std::string fifo = dir.file("pipe.bmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.file("folder.bmp");
    zeltest::fs::create_directory(folder);
    // /dev/null would accept every write, so a dump that checked only for write errors would
    // report success there.
    for (const std::string& target : {fifo, std::string("/dev/null"), folder}) {
        SCOPED_TRACE(target);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(dumpCellmapBMP(grid({{1}}), target));
        EXPECT_FALSE(dumpHeatmapBMP(grid({{1}}), target, kValue));
        const std::string line = "bitmap_image::save_image(): Error - Could not open file " + target + " for writing!\n";
        // One line from the cellmap dump and one from the heat map, with the same text.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line + line);
    }
    // The refusal must leave the FIFO in place, neither removed nor replaced by a regular file.
    EXPECT_TRUE(zeltest::fs::is_fifo(fifo));

    // The by-name form reaches the same writer.
    zeltest::fs::current_path(dir.path());
    // The FIFO takes exactly the name that the dump builds from "named" with the fixed-name flag,
    // relative to the working folder.
    ASSERT_EQ(::mkfifo("D:\\Cellmaps\\named.bmp", 0600), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(dumpCellmap(grid({{1}}), "named", true));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Could not open file"), std::string::npos);

    const std::string real = dir.file("real.bmp"), link = dir.file("link.bmp");
    // The target does not exist yet, so the link dangles until the dump creates the file through
    // it.
    zeltest::fs::create_symlink(real, link);
    EXPECT_TRUE(dumpCellmapBMP(grid({{1}}), link));
    // One pixel is 3 colour bytes and 1 fill byte after the 54 bytes of headers. Reading the
    // target, not the link, shows where the data went.
    EXPECT_EQ(zeltest::readBytes(real).size(), 58u);
}
