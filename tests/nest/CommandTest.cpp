// zel-nest as a user runs it: a good run with its outputs checked, and the
// table of bad input, each with its one-line message and exit status 2.
#include "CommandFixture.h"

namespace {

namespace fs = std::filesystem;
using zeltest::Outcome;

// Each test runs the command in the fixture's folder, on an instance written there, one from the
// data directory or the built-in job, and judges it by exit status, printed text and the files
// left behind. In these tests status 0 goes with all pieces placed, 2 with refused input and 3
// with pieces left out. Most written solutions are read back and passed to checkSolution with the
// instance text, so the geometry is not judged by the command's own report. The helpers between
// the tests join raw strings into JSON, so callers pass bare fields with no leading or trailing
// comma.
class NestCommand : public zeltest::CommandFixture {
protected:
    NestCommand() : CommandFixture("zel_nest_command_") {}
};

TEST_F(NestCommand, NestsAnInstanceAndWritesACheckedSolutionAndPicture) {
    const std::string out = path("fu.json"), svg = path("fu.svg");
    // The instance path is opened both by this process and by the command, which has changed into
    // the test's folder by then, so ZEL_NEST_DATA_DIR must not be a relative path.
    const Outcome r = run({zeltest::dataPath("fu"), "--iterations", "100", "--out", out, "--svg", svg, "--quiet"});
    // Fatal on purpose: after a failed run the output files may not exist, readText would give an
    // empty string and json::parse would throw, hiding the command's own message.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("fu: 12 of 12 pieces"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("solution: " + out), std::string::npos) << r.out;
    // The check takes the instance first and the solution second, both parsed from the files
    // themselves.
    const auto report = zeltest::checkSolution(nlohmann::json::parse(zeltest::readText(zeltest::dataPath("fu"))),
                                               nlohmann::json::parse(zeltest::readText(out)));
    EXPECT_TRUE(report.ok()) << report.text();
    const std::string picture = zeltest::readText(svg);
    // rfind with position 0 can match only at the very start, so this tests a prefix without
    // searching the rest of the picture.
    EXPECT_EQ(picture.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(picture.find("12 of 12 pieces"), std::string::npos);
    // Counting line ends pins the number of elements: 1 + 2 + 12 + 1 + 1 = 17, with one path for
    // each placed piece and the last line ended as well.
    EXPECT_EQ(std::count(picture.begin(), picture.end(), '\n'), 12 + 5);  // header, 2 rects, 12 paths, text, end
    // Only the two outputs: no temporary left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 4);
}

TEST_F(NestCommand, BuiltInJobWritesWhereItSays) {
    const std::string cwd = fs::current_path().string();
    fs::current_path(m_dir);
    // With no instance named the command takes its built-in job, and with neither --out nor --svg
    // it names both outputs after that job in the folder it runs in.
    const Outcome r = run({"--iterations", "20", "--quiet"});
    // Restored before the first assertion, since a fatal one returns from the test at once and
    // would leave the process in a folder that TearDown deletes.
    fs::current_path(cwd);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("jakobs1: 25 of 25 pieces"), std::string::npos) << r.out;
    // The two spaces are part of the expected text: they bring the path to the same column as
    // after "solution: ".
    EXPECT_NE(r.out.find("picture:  " + path("jakobs1.svg")), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(path("jakobs1-solution.json")));
}

// The text continues right after "id": 0 and a comma, so it must hold at least one field. For
// example "demand": 1 gives a single item with id 0 and that demand on a strip 10 high. The name
// "bad" is what the summary line prints when such an instance is accepted.
std::string item(const std::string& fields) {
    return R"({"name": "bad", "strip_height": 10, "items": [{"id": 0, )" + fields + "}]}";
}
// This ring repeats its first point at the end while the one of kHide does not; accepted instances
// in these tests use both forms.
const std::string kSquare = R"("shape": {"type": "simple_polygon", "data": [[0,0],[1,0],[1,1],[0,1],[0,0]]})";
// Takes the whole data array as text and closes only the shape; item() closes the rest.
// Orientation 0 is the only one allowed, so a piece too tall for the strip cannot be turned to
// fit.
std::string shaped(const std::string& points) {
    return item(R"("demand": 1, "allowed_orientations": [0], "shape": {"type": "simple_polygon", "data": )" + points +
                "}");
}

// A hide of 10 x 10 (bin id 3) with a zone of quality 1, and one square to
// place on it; fields of the bin or the item added.
const std::string kHide = R"("shape": {"type": "simple_polygon", "data": [[0,0],[10,0],[10,10],[0,10]]})";
// The bin fields must bring the shape themselves, usually by starting with kHide. The bin's id 3
// differs from its position 0, so the expected messages show which of the two they print: "bin 0
// stock" gives the position, "sheet 0 (bin 3)" gives both.
std::string binned(const std::string& binFields) {
    return R"({"name": "bad", "bins": [{"id": 3, )" + binFields + R"(}], "items": [{"id": 0, "demand": 1, )" + kSquare +
           "}]}";
}
// Here the bin is fixed and the item varies. The only zone is a small triangle of quality 1, which
// is why a min_quality of 3 cannot be met. The line break inside the raw string falls between JSON
// tokens, where it is plain whitespace.
std::string binnedItem(const std::string& itemFields) {
    return R"({"name": "bad", "bins": [{"id": 3, )" + kHide + R"(, "zones": [{"quality": 1, "shape": {"type":
        "simple_polygon", "data": [[1,1],[2,1],[2,2]]}}]}], "items": [{"id": 0, "demand": 1, )" + itemFields + ", " +
           kSquare + "}]}";
}

// Several cases leave the items empty and yet expect a message about the height, margin, bins or
// part_in_part, so those must be reported ahead of "no items to place". A check moved behind the
// one for empty items would change the message and fail here. Positions in messages count from 0:
// in [[0,0],[1,"0"],[0,1]] the bad value is y of point 1.
TEST_F(NestCommand, RefusesBadInputWithOneLineAndStatus2) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // after "FILE: "
    };
    // Limits are tried just past the edge: 10001 against 10000, -1000001 against 1000000, and a
    // margin of 5 that leaves 10 - 2 * 5 = 0 of the strip. The cut-off JSON is 31 characters long,
    // so its end is reported at column 32. 1e300 still fits a double and is refused as a
    // coordinate, while 1e999 does not and already fails in the parser, so the two huge numbers
    // give different messages.
    const std::vector<Case> cases = {
        {"malformed JSON", R"({"strip_height": 10, "items": [)", "malformed JSON: parse error at line 1, column 32: syntax error while parsing value - unexpected end of input; "
         "expected '[', '{', or a literal"},
        {"not an object", "[1, 2]", "instance: not a JSON object"},
        {"missing height", R"({"items": []})", "instance: missing field \"strip_height\""},
        {"height of wrong type", R"({"strip_height": "ten", "items": []})", "strip_height: not a number"},
        {"no items", R"({"strip_height": 10, "items": []})", "items: no items to place"},
        {"missing shape", item(R"("demand": 1, "allowed_orientations": [0])"), "item 0: missing field \"shape\""},
        {"demand of wrong type", item(R"("demand": "2", "allowed_orientations": [0], )" + kSquare),
         "item 0 demand: not a whole number"},
        {"demand 0", item(R"("demand": 0, "allowed_orientations": [0], )" + kSquare), "item 0 (id 0): demand is 0"},
        {"demand beyond the cap", item(R"("demand": 10001, "allowed_orientations": [0], )" + kSquare),
         "item 0 (id 0): demand beyond the cap of 10000"},
        {"no rotations", item(R"("demand": 1, "allowed_orientations": [], )" + kSquare),
         "item 0 (id 0): no allowed orientation"},
        {"two points", shaped("[[0,0],[1,0],[0,0]]"), "item 0 (id 0) outline: fewer than 3 distinct points"},
        {"point of wrong type", shaped("[[0,0],[1,\"0\"],[0,1]]"), "item 0 shape data point 1 y: not a number"},
        {"self-crossing", shaped("[[0,0],[2,2],[2,0],[0,1]]"), "item 0 (id 0) outline: the outline crosses itself"},
        {"zero area", shaped("[[0,0],[1,1],[2,2]]"), "item 0 (id 0) outline: the outline has zero area"},
        {"huge coordinate", shaped("[[0,0],[1e300,0],[0,1]]"), "item 0 (id 0) outline: a coordinate is beyond +-1e9"},
        {"overflowing coordinate", shaped("[[0,0],[1e999,0],[0,1]]"), "malformed JSON: number overflow parsing '1e999'"},
        {"taller than the strip", shaped("[[0,0],[1,0],[1,11],[0,11]]"),
         "item 0 (id 0): is taller than the strip in every allowed orientation"},
        {"defect of wrong type", R"({"sheet": {"width": 3, "height": 3, "defects": [1]}, "items": []})",
         "sheet defect 0: not an array of [x, y] points"},
        {"unknown shape type", item(R"("demand": 1, "allowed_orientations": [0], "shape": {"type": "circle", "data": 1})"),
         "item 0 shape type: \"circle\" is not simple_polygon or polygon"},
        {"bin outline crossing itself", binned(R"("shape": {"type": "simple_polygon", "data": [[0,0],[9,9],[9,0],[0,5]]})"),
         "sheet 0 (bin 3) outline: the outline crosses itself"},
        {"zone outside its bin", binned(kHide + R"(, "zones": [{"quality": 1, "shape": {"type": "simple_polygon",
             "data": [[11,8],[12,8],[12,12],[11,12]]}}])"), "sheet 0 (bin 3) zone 0: the zone lies outside its bin"},
        {"zone without quality", binned(kHide + R"(, "zones": [{"shape": {"type": "simple_polygon", "data": [[1,1],[2,1],[2,2]]}}])"),
         "bin 0 zone 0: missing field \"quality\""},
        {"stock 0", binned(kHide + R"(, "stock": 0)"), "bin 0 stock: is 0"},
        {"stock beyond the cap", binned(kHide + R"(, "stock": 10001)"), "sheet 0 (bin 3): stock beyond the cap of 10000"},
        {"negative cost", binned(kHide + R"(, "cost": -1)"), "sheet 0 (bin 3): cost must be a number from 0 to 1e9"},
        {"bins not a list", R"({"bins": 3, "items": []})", "bins: not an array"},
        {"negative margin", R"({"strip_height": 10, "margin": -1, "items": []})", "margin: must be a number from 0 to 1e9"},
        {"margin of wrong type", R"({"strip_height": 10, "margin": "1", "items": []})", "margin: not a number"},
        {"margin leaving no room", R"({"strip_height": 10, "margin": 5, "items": []})", "margin: leaves no room in the strip"},
        {"part_in_part of wrong type", R"({"strip_height": 10, "part_in_part": 0, "items": []})",
         "part_in_part: not true or false"},
        {"min_quality no zone meets", binnedItem(R"("min_quality": 3)"),
         "item 0 (id 0): min_quality 3 is met by no zone of the stock"},
        {"min_quality of wrong type", binnedItem(R"("min_quality": -1)"), "item 0 min_quality: negative"},
        {"mirror of wrong type", item(R"("demand": 1, "allowed_mirror": "yes", )" + kSquare),
         "item 0 allowed_mirror: not true or false"},
        {"priority of wrong type", item(R"("demand": 1, "priority": 1.5, )" + kSquare), "item 0 priority: not a whole number"},
        {"priority beyond the cap", item(R"("demand": 1, "priority": -1000001, )" + kSquare),
         "item 0 priority: beyond +-1000000"},
        {"filler of wrong type", item(R"("demand": 1, "filler": 1, )" + kSquare), "item 0 filler: not true or false"},
    };
    const std::string out = path("solution.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round overwrites the same file, so the path in front of the expected message stays
        // the same.
        const std::string file = write("bad.json", c.text);
        const Outcome r = run({file, "--out", out, "--time", "30"});
        EXPECT_EQ(r.status, 2);
        // Compares all of stderr, so a second line or any progress text fails the case, even
        // though --quiet is not given.
        EXPECT_EQ(r.err, file + ": " + c.message + "\n");
        // The rounds share this path too, so a file written by one case would also fail the cases
        // after it.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(NestCommand, NestsOntoTheInstancesSheetsAroundItsDefects) {
    // 3 x 3 sheets whose middle is a defect hold 8 unit squares each.
    const std::string file = write("sheets.json", R"({"name": "sheets", "items": [{"id": 1, "demand": 9,
        "allowed_orientations": [0], "shape": {"type": "simple_polygon", "data": [[0,0],[1,0],[1,1],[0,1]]}}],
        "sheet": {"width": 3, "height": 3, "defects": [[[1,1],[2,1],[2,2],[1,2]]]}})");
    const std::string out = path("sheets-solution.json");
    // With 12 rows over a height of 3 a row is 0.25 high, so the edges of the unit squares and of
    // the defect can fall on row boundaries.
    const Outcome r = run({file, "--rows", "12", "--iterations", "20", "--quiet", "--out", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("sheets: 9 of 9 pieces on 2 sheet(s) of 3 x 3"), std::string::npos) << r.out;
    // The check is told the sheet size and the defect by hand, so these values must stay in step
    // with the "sheet" entry in the JSON above.
    zeltest::CheckOptions sheetForm;
    sheetForm.sheetForm = true;
    sheetForm.sheetWidth = sheetForm.sheetHeight = 3;
    sheetForm.defects = {{{1, 1}, {2, 1}, {2, 2}, {1, 2}}};
    const auto report = zeltest::checkSolution(nlohmann::json::parse(zeltest::readText(file)),
                                               nlohmann::json::parse(zeltest::readText(out)), sheetForm);
    EXPECT_TRUE(report.ok()) << report.text();
    // One sheet only: one square left out, listed, and the status says so.
    const Outcome capped = run({file, "--rows", "12", "--iterations", "20", "--quiet", "--sheets", "1"});
    ASSERT_EQ(capped.status, 3) << capped.err;
    EXPECT_NE(capped.out.find("sheets: 8 of 9 pieces on 1 sheet(s)"), std::string::npos) << capped.out;
    // "item 1" is the item's id, not its position: the instance has one item, at position 0. The
    // messages for bad input name the position instead.
    EXPECT_NE(capped.out.find("unplaced: item 1 x 1 (the stock ran out)"), std::string::npos) << capped.out;
    // The capped run gives no --out, and its default name, made from the instance's name, is the
    // same path as out. The file now holds the second solution, so the first had to be checked
    // before this run.
    const auto written = nlohmann::json::parse(zeltest::readText(path("sheets-solution.json")));
    // Compares the whole array, so a further entry or an additional field fails too. The count is
    // 9 wanted less 8 placed.
    EXPECT_EQ(written["unplaced"], nlohmann::json::parse(R"([{"item": 1, "count": 1, "reason": "the stock ran out"}])"));
}

TEST_F(NestCommand, ShopJobOnSeveralSheetSizesWithDefaultOutputs) {
    // Four unit squares and an 11 x 11 one too large for both sizes: the 2 x 2
    // sheet (cost 4) holds the squares, the 10 x 10 (cost 100) would too.
    // The job is written, named after the instance, and the status says a
    // piece is left out.
    const std::string file = write("job.json", R"({"name": "shop job/1", "items": [
        {"id": 0, "demand": 4, "allowed_mirror": true, "priority": 2, )" + kSquare + R"(},
        {"id": 1, "demand": 1, "shape": {"type": "simple_polygon", "data": [[0,0],[11,0],[11,11],[0,11]]}}]})");
    // Bins are numbered from 0 in the order of the --sheet options, so the 2 x 2 sheet is bin 1
    // although it is the only one used.
    const Outcome r = run({file, "--sheet", "10", "10", "--sheets", "1", "--sheet", "2", "2", "--iterations", "10",
                           "--quiet", "--rows", "40"});
    ASSERT_EQ(r.status, 3) << r.err;
    // Four unit squares cover the 2 x 2 sheet fully, hence 100 %; the piece left out does not
    // count against utilisation.
    EXPECT_NE(r.out.find("shop job/1: 4 of 5 pieces on 1 sheet(s), cost 4, utilisation 100.00 %"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("sheet 0: bin 1 (2 x 2) copy 0"), std::string::npos) << r.out;
    // The reason differs from a stock that ran out: a square of side 11 fits a 10 x 10 sheet at no
    // angle, however many sheets there are.
    EXPECT_NE(r.out.find("unplaced: item 1 x 1 (fits no sheet of the stock)"), std::string::npos) << r.out;
    // The space and the slash in "shop job/1" each become an underscore in file names, as a slash
    // would otherwise name a folder. The summary line keeps the name as given.
    EXPECT_NE(r.out.find("solution: " + path("shop_job_1-solution.json")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("picture:  " + path("shop_job_1.svg")), std::string::npos) << r.out;
    const auto solution = nlohmann::json::parse(zeltest::readText(path("shop_job_1-solution.json")));
    EXPECT_EQ(solution["bins_used"], 1);
    EXPECT_EQ(solution["unplaced"][0]["reason"], "fits no sheet of the stock");
    // The instance file has no sheets, since they came from the options, so the solution is passed
    // on whole, unlike in nestChecked, which removes its "stock" entry first.
    const auto report = zeltest::checkSolution(nlohmann::json::parse(zeltest::readText(file)), solution);
    EXPECT_TRUE(report.ok()) << report.text();
    EXPECT_DOUBLE_EQ(report.cost, 4.0);
}

TEST_F(NestCommand, NestsTheLeatherInstanceOntoItsHides) {
    // The file lies in a folder beside the data directory, so dataPath, which only adds a name and
    // ".json", is not used.
    const std::string hides = std::string(ZEL_NEST_DATA_DIR) + "/../bins/baldacci2.json";
    const Outcome r = run({hides, "--constructive", "--quiet", "--out", path("hides.json")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The expected text stops before the number of hides, so a better or worse packing does not
    // fail the test as long as all 34 pieces are placed.
    EXPECT_NE(r.out.find("Test2: 34 of 34 pieces on"), std::string::npos) << r.out;
    const auto report = zeltest::checkSolution(nlohmann::json::parse(zeltest::readText(hides)),
                                               nlohmann::json::parse(zeltest::readText(path("hides.json"))));
    EXPECT_TRUE(report.ok()) << report.text();
}

TEST_F(NestCommand, ValidatesTheProblemAsOverridden) {
    // The strip is 10 high and the piece 11 tall: refused as a strip
    // problem, nested once --sheet makes the sheet tall enough.
    const std::string file = write("tall.json", shaped("[[0,0],[1,0],[1,11],[0,11]]"));
    // The same outline is refused in the table of bad input. It passes here only if the height is
    // checked after the options have replaced the strip by the sheet, 12 against 11.
    const Outcome r = run({file, "--sheet", "12", "12", "--iterations", "10", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("bad: 1 of 1 pieces on 1 sheet(s) of 12 x 12"), std::string::npos) << r.out;
}

TEST_F(NestCommand, RefusesBadPathsAndOptions) {
    const std::string fu = zeltest::dataPath("fu");
    const std::string missing = path("absent/solution.json");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // The whole of stderr, or empty for a case where only the leading "zel-nest: " is
        // compared.
        std::string err;
    };
    // Messages start with the path at fault, be it the instance or an output. The margin case
    // leaves 5 - 2 * 2.5 = 0 in both directions of the sheet.
    const std::vector<Case> cases = {
        {"unreadable instance", {path("none.json")}, path("none.json") + ": cannot be read: No such file or directory\n"},
        {"instance is a directory", {m_dir.string()}, m_dir.string() + ": is a directory, not an instance file\n"},
        // A device reports no size; the cap still holds while reading.
        {"endless instance", {"/dev/zero"}, "/dev/zero: larger than 64 MiB\n"},
        {"unwritable output", {fu, "--out", missing}, missing + ": cannot be written: No such file or directory\n"},
        {"output is a directory", {fu, "--svg", m_dir.string()}, m_dir.string() + ": is a directory\n"},
        {"same file twice", {fu, "--out", path("a"), "--svg", path("a")}, path("a") + ": is also the --out file\n"},
        {"sheet of one number", {fu, "--sheet", "5"}, ""},
        {"margin leaving no room", {fu, "--sheet", "5", "5", "--margin", "2.5"}, fu + ": margin: leaves no room on any sheet\n"},
        {"sheet count without a sheet", {fu, "--sheets", "2"}, fu + ": sheet count: given without a sheet\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, 2);
        if (c.err.empty())
            EXPECT_EQ(r.err.rfind("zel-nest: ", 0), 0u) << r.err;
        else
            EXPECT_EQ(r.err, c.err);
    }
    // Several cases name no --out, so their solution would go to this default file. Its absence
    // shows that a bad --svg path, for one, stops the run before the solution is written.
    EXPECT_FALSE(fs::exists(path("fu-solution.json")));
    // Kept out of the table because its message is compared only up to the option's name, more
    // than the bare program name asked for there.
    const Outcome r = run({fu, "--threads", "0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("zel-nest: --threads", 0), 0u) << r.err;
    // Left from the case that gives one path to both outputs: the clash must be found before
    // either is written.
    EXPECT_FALSE(fs::exists(path("a")));
}

}  // namespace
