// zel-nest with drawings: a job nested into DXF, cut SVG, solution and
// picture at once, one DXF per sheet, drawings given directly, and the
// table of bad drawings and jobs, each one line and exit status 2 with
// nothing written.
#include "CommandFixture.h"
#include "ShopSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace shoptest;
using zeltest::Outcome;

// The fixture's m_dir holds what a test writes and what the command leaves behind, so a test can
// judge a run by counting directory entries as well as by looking for named files.
class ShopCommand : public zeltest::CommandFixture {
protected:
    ShopCommand() : CommandFixture("zel_shop_command_") {}
    std::size_t files() const {
        // A default-constructed directory_iterator is the end mark, so the distance is the number
        // of entries. The walk does not descend, and a subdirectory would count as one entry.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }
};

// The expected 4 pieces are 3 brackets by "demand" plus one plate, whose entry gives no demand and
// so counts once. The sheet outputs use a %d pattern that is filled in from 1 upwards.
TEST_F(ShopCommand, NestsAJobIntoEveryOutputAtOnce) {
    const std::string jobFile = write("job.json", R"({"parts": [
        {"file": ")" + sample("bracket.dxf") + R"(", "demand": 3, "allowed_orientations": [0, 90]},
        {"file": ")" + sample("plate.dxf") + R"("}], "sheet": {"width": 100, "height": 70}})");
    const Outcome r = run({jobFile, "--iterations", "100", "--quiet", "--out", path("nest.dxf"), "--out", path("cut.svg"),
                           "--out", path("solution.json"), "--svg", path("picture.svg"), "--out", path("sheet-%d.dxf")});
    // Fatal on purpose: after a failed run there may be no solution.json, and the parse below
    // would throw instead of showing the command's stderr.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 part(s), 4 piece(s) in mm; joined within 0.01, curves flattened outside within 0.005"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ignored: 1 DIMENSION, 1 TEXT"), std::string::npos) << r.out;
    const nlohmann::json solution = nlohmann::json::parse(zeltest::readText(path("solution.json")));
    // The sheet count is read back from the solution rather than fixed here, so the test does not
    // depend on how tightly the search packs. With 2 sheets, sheet-1.dxf and sheet-2.dxf must
    // exist, sheet-3.dxf must not, and the directory must hold 9 entries.
    const std::size_t sheets = solution["sheets_used"].get<std::size_t>();
    for (std::size_t s = 1; s <= sheets; ++s) EXPECT_TRUE(fs::exists(path("sheet-" + std::to_string(s) + ".dxf")));
    EXPECT_FALSE(fs::exists(path("sheet-" + std::to_string(sheets + 1) + ".dxf")));
    // job, stdout, stderr, four outputs and the sheets; no temporary left.
    EXPECT_EQ(files(), 7 + sheets);
    EXPECT_NE(zeltest::readText(path("cut.svg")).find("width=\""), std::string::npos);
}

// Without a job file the run takes its name from the first drawing, hence "leaf" in both
// summaries, and each drawing counts as one piece. The summary is still printed under --quiet.
TEST_F(ShopCommand, NestsDrawingsGivenDirectly) {
    const std::string solution = path("solution.json");
    const Outcome r = run({sample("leaf.dxf"), sample("flange-r12.dxf"), "--strip-height", "70", "--iterations", "50",
                           "--quiet", "--out", solution, "--out", path("nest.svg")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("leaf: 2 of 2 pieces, strip 70 high"), std::string::npos) << r.out;
    // Onto sheets given on the command line: the two do not share one.
    const Outcome sheets = run({sample("leaf.dxf"), sample("gasket.svg"), "--sheet", "80", "45", "--iterations", "20",
                                "--quiet", "--out", solution});
    ASSERT_EQ(sheets.status, 0) << sheets.err;
    EXPECT_NE(sheets.out.find("leaf: 2 of 2 pieces on 2 sheet(s) of 80 x 45"), std::string::npos) << sheets.out;
    // With neither a strip height nor a sheet size there is nowhere to place the parts. The error
    // is put down to the first drawing, since there is no job file to name.
    const Outcome none = run({sample("leaf.dxf"), "--quiet"});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, sample("leaf.dxf") + ": drawings given directly need --strip-height H or --sheet W H\n");
}

TEST_F(ShopCommand, RefusesBadDrawingsWithOneLineAndStatus2) {
    const std::string square = polylineEntity({{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}});
    const std::string bracket = zeltest::readText(sample("bracket.dxf"));
    std::string truncated;
    {
        std::istringstream in(bracket);
        std::string line;
        for (int i = 0; i < 1800 && std::getline(in, line); ++i) truncated += line + "\n";
    }
    const std::string selfInsert =
        groups({{0, "BLOCK"}, {2, "LOOP"}, {10, "0"}, {20, "0"}}) + groups({{0, "INSERT"}, {2, "LOOP"}, {10, "1"}, {20, "0"}}) +
        groups({{0, "ENDBLK"}});
    // The message begins with the line number, or with a space where no line applies, as in
    // "nothing drawn". The file's stem serves as the part's name, so "part bad outline" depends on
    // the name bad.dxf.
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // after "FILE:"
        const char* file = "bad.dxf";
    };
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\">\n";
    const std::vector<Case> cases = {
        {"malformed XML", svg + "<path d='M0 0'\n", "2: not SVG: the XML is malformed (XML_ERROR_PARSING_ELEMENT)", "bad.svg"},
        {"root not svg", "<html/>", "1: not SVG: the root element is not <svg>", "bad.svg"},
        {"path lacking a number", svg + "<path d=\"M0,0 L10\"/></svg>", "2: the path data lacks a coordinate near \"\"", "bad.svg"},
        {"path without a command", svg + "<path d=\"0,0 10,10\"/></svg>", "2: the path data starts without a command near \"0,0 10,10\"", "bad.svg"},
        {"number after Z", svg + "<path d=\"M0,0 L1,0 L1,1 z0\"/></svg>",
         "2: the path data has a number without a command near \"0\"", "bad.svg"},
        {"line break in a transform", svg + "<g transform=\"t\nx\"><circle r=\"1\"/></g></svg>",
         "2: the transform \"t x\" is not a transform list", "bad.svg"},
        {"overflowing attribute", svg + "<circle cx=\"1e999\" r=\"1\"/></svg>", "2: the attribute cx overflows a double", "bad.svg"},
        {"bad transform", svg + "<g transform=\"turn(3)\"><circle r=\"1\"/></g></svg>",
         "2: the transform turn with 1 numbers is not one SVG knows", "bad.svg"},
        {"open SVG contour", svg + "<path d=\"M0,0 L10,0 L10,10\"/></svg>",
         "2: a contour does not close: its end at (2.64583, -2.64583) meets no other end within 0.01 (the contour starts at (0, 0))",
         "bad.svg"},
        {"not DXF", "hello, world\n", "1: not a DXF file (a group code was expected, found \"hello, world\")"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a", 21), "1: binary DXF is not read; save the drawing as ASCII DXF"},
        {"truncated", truncated, "1800: the file ends inside the section ENTITIES begun at line 1767 (truncated?)"},
        {"no EOF", groups({{0, "SECTION"}, {2, "ENTITIES"}}) + square + groups({{0, "ENDSEC"}}),
         "37: the file ends without EOF (truncated?)"},
        {"open contour", dxfText(lineEntity(0, 0, 10, 0) + lineEntity(10, 0, 5, 8)),
         "17: a contour does not close: its end at (5, 8) meets no other end within 0.01 (the contour starts at (0, 0))"},
        {"self-crossing", dxfText(polylineEntity({{{0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {0, 6, 0}}})),
         "5: part bad outline: the outline crosses itself (first point (0, 0))"},
        {"block inserting itself", dxfText(groups({{0, "INSERT"}, {2, "LOOP"}, {10, "0"}, {20, "0"}}), selfInsert),
         "13: the block \"LOOP\" inserts itself"},
        {"unknown block", dxfText(groups({{0, "INSERT"}, {2, "NONE"}, {10, "0"}, {20, "0"}})),
         "5: INSERT of the block \"NONE\", which is not defined"},
        {"overflowing number", dxfText(circleEntity(0, 0, 1).replace(26, 1, "1e999")),
         "14: the number 1e999 overflows a double"},
        {"not a number", dxfText(circleEntity(0, 0, 1).replace(26, 1, "one")), "14: \"one\" is not a number"},
        {"huge coordinate", dxfText(circleEntity(2e9, 0, 1)),
         "5: CIRCLE reaches beyond +-1e9 (in the job's unit, blocks' scales applied)"},
        {"fit points only", dxfText(groups({{0, "SPLINE"}, {71, "3"}, {11, "0"}, {21, "0"}, {11, "1"}, {21, "1"}})),
         "5: SPLINE given by fit points only; save it with its control points"},
        {"nothing drawn", dxfText(groups({{0, "TEXT"}, {1, "hello"}})),
         " no contour drawn (no lines, arcs, circles, ellipses, splines or polylines)"},
    };
    const std::string out = path("nest.dxf"), solution = path("solution.json");
    for (const Case& c : cases) {
        // All cases share the same output paths, so the trace tells which one failed; a file
        // wrongly written by one case would also fail those after it.
        SCOPED_TRACE(c.name);
        const std::string file = write(c.file, c.text);
        const Outcome r = run({file, "--strip-height", "100", "--out", out, "--out", solution, "--time", "30"});
        EXPECT_EQ(r.status, 2);
        // The whole of stderr is compared, so a second line or an extra warning fails the case
        // too.
        EXPECT_EQ(r.err, file + ":" + c.message + "\n");
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(solution));
    }
    // Beyond the size cap, seen before the file is parsed.
    const std::string big = path("big.dxf");
    { std::ofstream(big) << "0\n"; }
    // The stream above is a temporary, closed at the end of its statement, so its bytes are on
    // disk before the resize. One byte over the cap is the smallest size that must be refused.
    fs::resize_file(big, ZEL::kShopMaxFileBytes + 1);
    const Outcome r = run({big, "--strip-height", "100", "--out", out});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, big + ": larger than 64 MiB\n");
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(ShopCommand, RefusesBadJobsWithOneLineAndStatus2) {
    const std::string bracket = sample("bracket.dxf");
    // Errors in the job carry no line number, so unlike the drawings' table a space always follows
    // the colon.
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // after "JOB: "
    };
    const std::vector<Case> cases = {
        {"no parts", R"({"parts": [], "strip_height": 10})", "\"parts\" must be a non-empty array of {\"file\": ...}"},
        {"items instead of parts", R"({"parts": [{"file": "x.dxf"}], "items": []})",
         "a job names its parts in \"parts\", not \"items\""},
        {"part without a file", R"({"parts": [{"demand": 2}], "strip_height": 10})",
         "parts[0]: an object with a \"file\" string"},
        {"unknown unit", R"({"parts": [{"file": "x.dxf"}], "units": "furlong"})",
         "units: \"furlong\" is not a unit (mm, cm, m, in, ft)"},
        {"part taller than the strip", R"({"parts": [{"file": ")" + bracket + R"("}], "strip_height": 50})",
         "part bracket (" + bracket + ":1771): is taller than the strip in every allowed orientation"},
        {"bad demand", R"({"parts": [{"file": ")" + bracket + R"(", "demand": 0}], "strip_height": 100})",
         "part bracket (" + bracket + ":1771): demand is 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = write("job.json", c.text);
        const Outcome r = run({file, "--out", path("nest.dxf")});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, file + ": " + c.message + "\n");
        EXPECT_FALSE(fs::exists(path("nest.dxf")));
    }
    // The bare name "absent.dxf" is resolved against the job file's directory, and the error names
    // the drawing by that full path instead of the job. The reason after the colon is the system's
    // own text for a missing file.
    const std::string missing = write("job.json", R"({"parts": [{"file": "absent.dxf"}], "strip_height": 10})");
    const Outcome r = run({missing});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, path("absent.dxf") + ": cannot be read: No such file or directory\n");
}

}  // namespace
