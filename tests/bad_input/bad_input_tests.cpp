// The table of bad inputs and the answer each gets, run against the real
// executables: a model file, table files, input scripts and command lines
// that are missing, empty, cut short, malformed, out of range or of the
// wrong kind. Every answer is one line on standard error that names the
// file or option and the problem, with the documented exit status; nothing
// crashes or hangs, and a run refused at start shows no frame (no
// screenshot is written from a half-read file).
//
// Rows whose answer was once wrong and has been mended are kept in a table
// of their own at the end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/bad_input/run_program.h"

namespace {

namespace fs = std::filesystem;

enum class Program { brenna, quillo, dorvex, talpin };

const char* program_name(Program p) {
    switch (p) {
        case Program::brenna: return "brenna";
        case Program::quillo: return "quillo";
        case Program::dorvex: return "dorvex";
        case Program::talpin: return "talpin";
    }
    return "";
}

std::string built_executable(Program p) {
    switch (p) {
        case Program::brenna: return BRENNA_EXE;
        case Program::quillo: return QUILLO_EXE;
        case Program::dorvex: return DORVEX_EXE;
        case Program::talpin: return TALPIN_EXE;
    }
    return "";
}

// A copy of the executable in a folder with no data folder beside it, so
// that a data file missing from the current folder is missing altogether.
// One folder per test process: the tests run in parallel, and a copy left
// by an earlier build must never stand in for the program just built.
std::string bare_executable(Program p) {
    const fs::path folder = fs::path(WORK_DIR) / ("bare-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path copy = folder / program_name(p);
    if (!fs::exists(copy)) fs::copy_file(built_executable(p), copy);
    return copy.string();
}

// What lies in the program's current folder when it starts.
struct File {
    enum class Kind { text, directory, unreadable, shipped };
    std::string name;
    Kind kind = Kind::text;
    std::string content;  // text: the bytes; shipped: the data file to copy
};

File text(std::string name, std::string content) { return {std::move(name), File::Kind::text, std::move(content)}; }
File directory(std::string name) { return {std::move(name), File::Kind::directory, {}}; }
File shipped(std::string name) { return {name, File::Kind::shipped, name}; }

struct Case {
    const char* name;        // the test's name
    Program program;
    std::vector<File> files;
    std::vector<std::string> args;  // after --headless
    int status;              // documented exit status
    const char* message;     // regex the one line on standard error must match; "" for none
    bool draws;              // whether the run goes on and shows frames (checked by a screenshot)
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

void lay_out(const fs::path& folder, const std::vector<File>& files) {
    for (const File& f : files) {
        const fs::path path = folder / f.name;
        switch (f.kind) {
            case File::Kind::text: std::ofstream(path, std::ios::binary) << f.content; break;
            case File::Kind::directory: fs::create_directories(path); break;
            case File::Kind::unreadable:
                std::ofstream(path, std::ios::binary) << f.content;
                chmod(path.c_str(), 0);
                break;
            case File::Kind::shipped: fs::copy_file(fs::path(DATA_DIR) / f.content, path); break;
        }
    }
}

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, GetsItsOneLineAnswerAndStatus) {
    const Case& c = GetParam();
    const fs::path root = fs::path(WORK_DIR) / "cases" / c.name;
    const fs::path folder = root / "run";
    fs::remove_all(root);
    fs::create_directories(folder);
    lay_out(folder, c.files);

    std::vector<std::string> args = {"--headless"};
    bool limited = false;
    for (const std::string& a : c.args) limited |= a == "--frames";
    if (!limited) args.insert(args.end(), {"--frames", "3"});
    // A run that goes on shows frames; one refused at start ends before.
    if (c.draws) args.insert(args.end(), {"--screenshot", "1:shot.png"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    const bad_input::Outcome run = bad_input::run_program(bare_executable(c.program), args, folder.string());

    ASSERT_FALSE(run.timed_out) << "the run hung";
    ASSERT_EQ(run.signal, 0) << "the run died of signal " << run.signal << "\n" << run.err;
    EXPECT_EQ(run.status, c.status) << run.err;
    if (*c.message == '\0') {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_TRUE(!run.err.empty() && run.err.back() == '\n' && run.err.find('\n') == run.err.size() - 1)
            << "not one line: " << run.err;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.message)))
            << "the answer\n  " << run.err << "does not match\n  " << c.message;
    }
    if (c.draws) {
        EXPECT_TRUE(fs::exists(folder / "shot.png")) << "no frame was shown";
    }
    const std::size_t entries = static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    EXPECT_EQ(entries, c.files.size() + (c.draws ? 1 : 0)) << "the run left files of its own";
}

// Table-file cases need the other file in place, from the shipped data.
std::vector<File> with(std::vector<File> files, const char* other) {
    files.push_back(shipped(other));
    return files;
}

const std::string triangle_vertices = "0 0 0\n10 0 0\n0 10 0\n";
const std::string one_table_entry_short(1436, '\x01');

const Case model_cases[] = {
    {"ModelMissing", Program::brenna, {}, {}, 1, "^brenna: X29\\.geo: cannot be opened: No such file", false},
    {"ModelEmpty", Program::brenna, {text("X29.geo", "")}, {}, 1,
     "X29\\.geo: header \\(line 1\\): the file ends where the vertex count should be", false},
    {"ModelHeaderCut", Program::brenna, {text("X29.geo", "3 1")}, {}, 1,
     "X29\\.geo: header .*ends where the third header number should be", false},
    {"ModelVerticesCut", Program::brenna, {text("X29.geo", "3 1 0\n0 0 0\n1 1")}, {}, 1,
     "X29\\.geo: vertex 2 \\(line 3\\): the file ends where z should be", false},
    {"ModelPolygonsCut", Program::brenna, {text("X29.geo", "3 1 0\n" + triangle_vertices + "3 1 2")}, {}, 1,
     "X29\\.geo: polygon 0 \\(line 5\\): the file ends where a vertex number should be", false},
    {"ModelHeaderNotANumber", Program::brenna, {text("X29.geo", "3 x 0\n")}, {}, 1,
     "X29\\.geo: header \\(line 1\\): expected a whole number for the polygon count, found \"x\"", false},
    {"ModelVertexNotANumber", Program::brenna, {text("X29.geo", "1 0 0\n0 abc 0\n")}, {}, 1,
     "X29\\.geo: vertex 1 \\(line 2\\): expected a number for y, found \"abc\"", false},
    {"ModelBinaryJunk", Program::brenna, {text("X29.geo", std::string("\x7f" "ELF\x02\x01\x00\x00", 8))}, {}, 1,
     "X29\\.geo: header \\(line 1\\): expected a whole number for the vertex count", false},
    {"ModelNegativeVertexCount", Program::brenna, {text("X29.geo", "-3 1 0\n")}, {}, 1,
     "X29\\.geo: header \\(line 1\\): vertex count -3 is outside 0-1023", false},
    {"ModelNegativePolygonCount", Program::brenna, {text("X29.geo", "3 -1 0\n" + triangle_vertices)}, {}, 1,
     "X29\\.geo: header \\(line 1\\): polygon count -1 is outside 0-1024", false},
    {"ModelVerticesOverCapacity", Program::brenna, {text("X29.geo", "1024 0 0\n")}, {}, 1,
     "vertex count 1024 is outside 0-1023", false},
    {"ModelPolygonsOverCapacity", Program::brenna, {text("X29.geo", "3 1025 0\n" + triangle_vertices)}, {}, 1,
     "polygon count 1025 is outside 0-1024", false},
    {"ModelElevenCorners", Program::brenna,
     {text("X29.geo", "3 1 0\n" + triangle_vertices + "11 1 2 3 1 2 3 1 2 3 1 2\n")}, {}, 1,
     "X29\\.geo: polygon 0 \\(line 5\\): corner count 11 is above 10", false},
    {"ModelVertexNumberZero", Program::brenna, {text("X29.geo", "3 1 0\n" + triangle_vertices + "3 0 1 2\n")},
     {}, 1, "X29\\.geo: polygon 0 \\(line 5\\): vertex number 0 of corner 1 is outside 1-3", false},
    {"ModelVertexNumberAboveCount", Program::brenna,
     {text("X29.geo", "3 1 0\n" + triangle_vertices + "3 1 2 4\n")}, {}, 1,
     "X29\\.geo: polygon 0 \\(line 5\\): vertex number 4 of corner 3 is outside 1-3", false},
    {"ModelHugeCount", Program::brenna, {text("X29.geo", "99999999999 1 0\n")}, {}, 1,
     "X29\\.geo: header \\(line 1\\): the vertex count 99999999999 is out of range", false},
    {"ModelHugeCoordinate", Program::brenna, {text("X29.geo", "3 1 0\n0 0 1e99\n10 0 0\n0 10 0\n3 1 2 3\n")},
     {}, 1, "X29\\.geo: vertex 1 \\(line 2\\): z 1e99 is out of range", false},
    // Within the limits: a face of no corners reads one vertex number and
    // draws nothing; a face of ten corners is the most a face may have.
    {"ModelZeroCornersLoads", Program::brenna, {text("X29.geo", "3 1 0\n" + triangle_vertices + "0 1\n")}, {}, 0,
     "", true},
    {"ModelTenCornersLoads", Program::brenna,
     {text("X29.geo", "3 1 0\n" + triangle_vertices + "10 1 2 3 1 2 3 1 2 3 1\n")}, {}, 0, "", true},
};

const Case table_cases[] = {
    {"SinTableMissing", Program::dorvex, with({}, "cos.tab"), {}, 0,
     "^dorvex: cannot open sin\\.tab \\(sin\\.tab\\): computing the table instead\n$", true},
    {"CosTableMissing", Program::dorvex, with({}, "sin.tab"), {}, 0,
     "^dorvex: cannot open cos\\.tab \\(cos\\.tab\\): computing the table instead\n$", true},
    {"SinTableEmpty", Program::dorvex, with({text("sin.tab", "")}, "cos.tab"), {}, 0,
     "^dorvex: sin\\.tab \\(sin\\.tab\\) is 0 bytes long, not 1440: the missing entries are 0\n$", true},
    {"SinTableShort", Program::dorvex, with({text("sin.tab", one_table_entry_short)}, "cos.tab"), {}, 0,
     "^dorvex: sin\\.tab \\(sin\\.tab\\) is 1436 bytes long, not 1440: the missing entries are 0\n$", true},
    {"CosTableADirectory", Program::dorvex, with({directory("cos.tab")}, "sin.tab"), {}, 0,
     "^dorvex: cannot read cos\\.tab \\(cos\\.tab\\): computing the table instead\n$", true},
};

// Input scripts: refused before the program starts, status 2.
const Case script_cases[] = {
    {"ScriptMissing", Program::quillo, {}, {"--input", "none.txt"}, 2,
     "^quillo: cannot read input script none\\.txt: No such file or directory\n$", false},
    {"ScriptUnknownKey", Program::quillo, {text("s.txt", "1 down Nope\n")}, {"--input", "s.txt"}, 2,
     "^quillo: s\\.txt:1: unknown key 'Nope'\n$", false},
    {"ScriptUnknownEvent", Program::brenna, {text("s.txt", "# start\n1 jump a\n")}, {"--input", "s.txt"}, 2,
     "^brenna: s\\.txt:2: unknown event 'jump'\n$", false},
    {"ScriptFrameZero", Program::talpin, {text("s.txt", "0 down a\n")}, {"--input", "s.txt"}, 2,
     "^talpin: s\\.txt:1: frame '0' is not a positive integer\n$", false},
    {"ScriptNegativeFrame", Program::dorvex, {text("s.txt", "-5 down a\n")}, {"--input", "s.txt"}, 2,
     "^dorvex: s\\.txt:1: frame '-5' is not a positive integer\n$", false},
    {"ScriptHugeFrame", Program::quillo, {text("s.txt", "99999999999999999999 down a\n")}, {"--input", "s.txt"},
     2, "s\\.txt:1: frame '99999999999999999999' is not a positive integer\n$", false},
    {"ScriptFramesOutOfOrder", Program::quillo, {text("s.txt", "5 down a\n4 up a\n")}, {"--input", "s.txt"}, 2,
     "^quillo: s\\.txt:2: frame 4 comes after frame 5\n$", false},
    {"ScriptMissingKey", Program::quillo, {text("s.txt", "1 down\n")}, {"--input", "s.txt"}, 2,
     "s\\.txt:1: missing key after 'down'\n$", false},
    {"ScriptWordAfterEvent", Program::quillo, {text("s.txt", "1 down a b\n")}, {"--input", "s.txt"}, 2,
     "s\\.txt:1: unexpected 'b' after the event\n$", false},
    {"ScriptMouseNotANumber", Program::quillo, {text("s.txt", "1 mouse 1.5 0\n")}, {"--input", "s.txt"}, 2,
     "s\\.txt:1: bad mouse DX '1\\.5'\n$", false},
    {"ScriptMouseBeyond32Bits", Program::quillo, {text("s.txt", "1 mouse 0 99999999999\n")},
     {"--input", "s.txt"}, 2, "s\\.txt:1: bad mouse DY '99999999999'\n$", false},
    {"ScriptBadButtonState", Program::dorvex, {text("s.txt", "1 button left sideways\n")}, {"--input", "s.txt"},
     2, "s\\.txt:1: button state must be down or up, not 'sideways'\n$", false},
    {"ScriptBinaryJunk", Program::quillo, {text("s.txt", std::string("\x01\x02\xff\n", 4))}, {"--input", "s.txt"},
     2, "^quillo: s\\.txt:1: frame '.*' is not a positive integer\n$", false},
};

// The command line: one line naming the option, status 2, for every program.
struct OptionCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // after "PROGRAM: "
};

std::ostream& operator<<(std::ostream& os, const OptionCase& c) { return os << c.name; }

const OptionCase option_cases[] = {
    {"UnknownOption", {"--bogus"}, "--bogus"},
    {"PositionalArgument", {"extra"}, "extra"},
    {"FramesZero", {"--frames", "0"}, "--frames: '0' is not a whole number from 1 to 1000000000000"},
    {"FramesNotANumber", {"--frames", "x"}, "--frames: 'x' is not a whole number"},
    {"FramesHuge", {"--frames", "99999999999999999999"}, "--frames: '99999999999999999999' is not a whole number"},
    {"FramesNegative", {"--frames", "-5"}, "--frames"},
    {"FramesWithoutValue", {"--frames"}, "--frames"},
    {"RefreshZero", {"--refresh", "0"}, "--refresh: '0' is not a whole number from 1 to 1000"},
    {"RefreshTooHigh", {"--refresh", "1001"}, "--refresh: '1001' is not a whole number from 1 to 1000"},
    {"SeedBeyond32Bits", {"--seed", "4294967296"}, "--seed: '4294967296' is not a whole number"},
    {"VbeNotAVersion", {"--vbe", "9"}, "--vbe: '9' is not a version such as 2\\.0, or none"},
    {"VbeThreeParts", {"--vbe", "2.0.1"}, "--vbe: '2\\.0\\.1' is not a version"},
    {"ScreenshotFrameZero", {"--screenshot", "0:a.png"}, "--screenshot: '0:a\\.png' is not K:PATH"},
    {"ScreenshotWithoutPath", {"--screenshot", "5"}, "--screenshot: '5' is not K:PATH"},
    {"ScreenshotEmptyPath", {"--screenshot", "last:"}, "--screenshot: 'last:' is not K:PATH"},
    {"ScaleTooLarge", {"--scale", "17"}, "--scale: '17' is not a whole number from 1 to 16"},
    {"ScalingUnknown", {"--scaling", "zoom"}, "--scaling: 'zoom' is not integer, fit or stretch"},
    {"VsyncNotOnOrOff", {"--vsync", "yes"}, "--vsync: 'yes' is not on or off"},
    {"KeyFromUnknown", {"--key", "Foo=Esc"}, "--key: 'Foo' is not a key position \\(e.g. Q, Keypad 5\\)"},
    {"KeyToUnknown", {"--key", "Q=Bar"}, "--key: 'Bar' is not a machine key"},
    {"KeyNotARemap", {"--key", "Q"}, "--key: 'Q' is not FROM=TO"},
    {"SpeedNotANumber", {"--speed", "nan"}, "--speed: 'nan' is not a number from 0.1 to 100"},
    {"MouseScaleZero", {"--mouse-scale", "0"}, "--mouse-scale"},
};

class BadOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(BadOption, IsRefusedByEveryProgramWithOneLine) {
    const OptionCase& c = GetParam();
    for (Program p : {Program::brenna, Program::quillo, Program::dorvex, Program::talpin}) {
        const fs::path folder = fs::path(WORK_DIR) / "options" / c.name / program_name(p) / "run";
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        std::vector<std::string> args = {"--headless", "--frames", "3", "--screenshot", "1:shot.png"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const bad_input::Outcome run = bad_input::run_program(built_executable(p), args, folder.string());
        SCOPED_TRACE(program_name(p));
        ASSERT_FALSE(run.timed_out);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
        const std::string pattern = std::string("^") + program_name(p) + ": .*" + c.message;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(pattern))) << run.err << "does not match " << pattern;
        EXPECT_FALSE(fs::exists(folder / "shot.png")) << "a refused command line still ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Model, BadInput, ::testing::ValuesIn(model_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Tables, BadInput, ::testing::ValuesIn(table_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Script, BadInput, ::testing::ValuesIn(script_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(CommandLine, BadOption, ::testing::ValuesIn(option_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- answers that were once wrong, kept so they stay right -----------------

const Case mended_faults[] = {
    // A directory named X29.geo is named as such, not read as an empty file.
    {"ModelADirectory", Program::brenna, {directory("X29.geo")}, {}, 1,
     "^brenna: X29\\.geo: .*([Ii]s a directory|cannot be read)", false},
    // A table file longer than 1440 bytes is read for its entries, with a word.
    {"SinTableLong", Program::dorvex, with({text("sin.tab", std::string(1444, '\x01'))}, "cos.tab"), {}, 0,
     "^dorvex: sin\\.tab \\(sin\\.tab\\) is 1444 bytes long, not 1440", true},
    // A directory given as the input script is refused, not played as empty.
    {"ScriptADirectory", Program::quillo, {directory("s.txt")}, {"--input", "s.txt"}, 2,
     "^quillo: cannot read input script s\\.txt: Is a directory\n$", false},
    // A program that ends at start with its own status (brenna's 1 for a bad
    // model) keeps it, with its one line, when a screenshot was asked for.
    {"ModelRefusedWithScreenshotAsked", Program::brenna, {text("X29.geo", "")},
     {"--screenshot", "1:early.png"}, 1, "^brenna: X29\\.geo: header \\(line 1\\): the file ends", false},
};

INSTANTIATE_TEST_SUITE_P(Mended, BadInput, ::testing::ValuesIn(mended_faults),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- files that need a user without root's rights --------------------------

TEST(BadInputPermissions, UnreadableModelAndTableFilesAreNamed) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000 anyway";
    const Case cases[] = {
        {"ModelUnreadable", Program::brenna, {{"X29.geo", File::Kind::unreadable, "3 1 0\n"}}, {}, 1,
         "^brenna: X29\\.geo: cannot be opened: Permission denied", false},
        {"SinTableUnreadable", Program::dorvex, with({{"sin.tab", File::Kind::unreadable, "x"}}, "cos.tab"), {},
         0, "^dorvex: cannot open sin\\.tab \\(sin\\.tab\\): computing the table instead\n$", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::path(WORK_DIR) / "cases" / c.name / "run";
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        lay_out(folder, c.files);
        const bad_input::Outcome run = bad_input::run_program(
            bare_executable(c.program), {"--headless", "--frames", "3"}, folder.string());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.message))) << run.err;
    }
}

}  // namespace

namespace {

// Missing table files are computed by the rule the shipped files were made
// by, so the flight looks exactly the same without them.
TEST(BadInputTables, ComputedTablesDrawTheSamePictureAsTheShippedFiles) {
    std::string pictures[2];
    for (int missing = 0; missing < 2; ++missing) {
        const fs::path folder = fs::path(WORK_DIR) / "computed_tables" / (missing ? "missing" : "shipped") / "run";
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        if (!missing) lay_out(folder, {shipped("sin.tab"), shipped("cos.tab")});
        const bad_input::Outcome run = bad_input::run_program(
            bare_executable(Program::dorvex),
            {"--headless", "--seed", "7", "--frames", "40", "--screenshot", "last:end.png"}, folder.string());
        ASSERT_EQ(run.status, 0) << run.err;
        std::ifstream in(folder / "end.png", std::ios::binary);
        pictures[missing].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the computed tables draw another picture";
}

}  // namespace
