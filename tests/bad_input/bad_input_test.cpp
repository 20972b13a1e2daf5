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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <climits>
#include <csignal>
#include <string>
#include <thread>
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
// One folder per test process, as the tests run in parallel; it is made
// afresh by the process's first copy and removed when the process ends,
// because process ids come round again and a copy left by an earlier build
// must never stand in for the program just built.
class BareCopies {
  public:
    ~BareCopies() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    std::string executable(Program p) {
        if (folder_.empty()) {
            folder_ = fs::path(WORK_DIR) / ("bare-" + std::to_string(getpid()));
            fs::remove_all(folder_);
            fs::create_directories(folder_);
        }
        const fs::path copy = folder_ / program_name(p);
        if (!fs::exists(copy)) fs::copy_file(built_executable(p), copy);
        return copy.string();
    }

  private:
    fs::path folder_;
};

std::string bare_executable(Program p) {
    static BareCopies copies;
    return copies.executable(p);
}

// What lies in the program's current folder when it starts.
struct File {
    enum class Kind { text, directory, unreadable, shipped, fifo, link };
    std::string name;
    Kind kind = Kind::text;
    std::string content;  // text: the bytes; shipped: the data file to copy; link: its target
};

File text(std::string name, std::string content) { return {std::move(name), File::Kind::text, std::move(content)}; }
File directory(std::string name) { return {std::move(name), File::Kind::directory, {}}; }
File shipped(std::string name) { return {name, File::Kind::shipped, name}; }
// A FIFO with no writer: opening it to read would wait for ever.
File fifo(std::string name) { return {std::move(name), File::Kind::fifo, {}}; }
// A name for a device: /dev/zero reads without end.
File device(std::string name) { return {std::move(name), File::Kind::link, "/dev/zero"}; }
// A link to itself: opening it fails with ELOOP.
File loop(std::string name) { return {name, File::Kind::link, name}; }

struct Case {
    const char* name;        // the test's name
    Program program;
    std::vector<File> files;
    std::vector<std::string> args;  // after --headless
    int status;              // documented exit status
    const char* message;     // regex the one line on standard error must match; "" for none
    bool draws;              // whether the run goes on and shows frames (checked by a screenshot)
    const char* out = "";    // regex what it prints on standard output must match ("" matches all)
};

// Whether text holds a byte a terminal would act on: the answer shows what
// a file held, never hands it to the terminal.
bool holds_control_bytes(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && !(c == '\n' && i + 1 == text.size())) || c == 0x7F) return true;
    }
    return false;
}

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
            case File::Kind::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
            case File::Kind::link: fs::create_symlink(f.content, path); break;
        }
    }
}

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, GetsItsOneLineAnswerAndStatus) {
    const Case& c = GetParam();
    if (std::string(c.message).find("not found") != std::string::npos && fs::exists(SUITE_INSTALLED_DATA_DIR))
        GTEST_SKIP() << "the suite is installed in " SUITE_INSTALLED_DATA_DIR ", where a missing file would be found";
    const fs::path root = fs::path(WORK_DIR) / "cases" / c.name;
    const fs::path folder = root / "run";
    fs::remove_all(root);
    fs::create_directories(folder);
    lay_out(folder, c.files);

    std::vector<std::string> args = {"--headless"};
    bool limited = false;
    for (const std::string& a : c.args) limited |= a == "--frames" || a == "--verify";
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
    EXPECT_FALSE(holds_control_bytes(run.err)) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(c.out))) << run.out << "does not match\n  " << c.out;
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
// The corners of a cube at the bound, one corner where the depth comes to
// nothing, and faces of three to ten corners between them.
const std::string extreme_model =
    "9 5 0\n"
    "1000000 1000000 1000000\n-1000000 1000000 1000000\n-1000000 -1000000 1000000\n1000000 -1000000 1000000\n"
    "1000000 1000000 -1000000\n-1000000 1000000 -1000000\n-1000000 -1000000 -1000000\n"
    "1000000 -1000000 -1000000\n1000000 50 -1000000\n"
    "3 1 2 3\n3 3 2 1\n4 5 6 7 8\n4 9 1 4 8\n10 1 2 3 4 5 6 7 8 9 1\n";
// A table of entries 1 with one entry changed, little-endian.
std::string table_with(int entry, int32_t value) {
    std::string bytes;
    for (int k = 0; k < 360; ++k) {
        const uint32_t v = static_cast<uint32_t>(k == entry ? value : 1);
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<char>(v >> (8 * b)));
    }
    return bytes;
}

const std::string one_table_entry_short = table_with(-1, 1).substr(0, 1436);

const Case model_cases[] = {
    // Every place looked in is named: the current folder, data/ beside the
    // executable, the installed data folder of its prefix, the configured one.
    {"ModelMissing", Program::brenna, {}, {}, 1,
     "^brenna: X29\\.geo: not found in the current folder, nor in /.*/bare-[0-9]+/data, /.*/share/vesa_suite, "
     SUITE_INSTALLED_DATA_DIR "\n$", false},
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
    {"ModelCoordinateBeyondTheBound", Program::brenna,
     {text("X29.geo", "3 1 0\n0 0 0\n-1000000.5 0 0\n0 10 0\n3 1 2 3\n")}, {}, 1,
     "^brenna: X29\\.geo: vertex 2 \\(line 3\\): x -1000000\\.5 is out of range \\(-1000000 to 1000000\\)\n$",
     false},
    // A loop of links is named with the reason, as a missing file is, not
    // passed over for the next place's file.
    {"ModelALoopOfLinks", Program::brenna, {loop("X29.geo")}, {}, 1,
     "^brenna: X29\\.geo: cannot be opened: Too many levels of symbolic links\n$", false},
    {"ModelAFifo", Program::brenna, {fifo("X29.geo")}, {}, 1,
     "^brenna: X29\\.geo: cannot be read: it is a FIFO, not a file\n$", false},
    {"ModelADevice", Program::brenna, {device("X29.geo")}, {}, 1,
     "^brenna: X29\\.geo: cannot be read: it is a character device, not a file\n$", false},
    // Within the limits: a face of no corners reads one vertex number and
    // draws nothing; a face of ten corners is the most a face may have.
    {"ModelZeroCornersLoads", Program::brenna, {text("X29.geo", "3 1 0\n" + triangle_vertices + "0 1\n")}, {}, 0,
     "", true},
    {"ModelTenCornersLoads", Program::brenna,
     {text("X29.geo", "3 1 0\n" + triangle_vertices + "10 1 2 3 1 2 3 1 2 3 1\n")}, {}, 0, "", true},
    // The largest coordinates a model may hold, turned, pitched and moved
    // about: every product stays defined (the sanitizer build is the judge).
    {"ModelExtremeCoordinatesDraw", Program::brenna,
     {text("X29.geo", extreme_model),
      text("s.txt", "1 down Left\n9 up Left\n9 down Home\n17 up Home\n17 down Down\n25 up Down\n"
                    "25 down PgDn\n33 up PgDn\n33 down Up\n")},
     {"--frames", "40", "--input", "s.txt"}, 0, "", true},
};

const Case table_cases[] = {
    {"SinTableMissing", Program::dorvex, with({}, "cos.tab"), {}, 0,
     "^dorvex: sin\\.tab: not found in the current folder, nor in /.*/bare-[0-9]+/data, /.*/share/vesa_suite, "
     SUITE_INSTALLED_DATA_DIR ": computing the table instead\n$", true},
    {"CosTableMissing", Program::dorvex, with({}, "sin.tab"), {}, 0,
     "^dorvex: cos\\.tab: not found in the current folder, nor in /.*/bare-[0-9]+/data, /.*/share/vesa_suite, "
     SUITE_INSTALLED_DATA_DIR ": computing the table instead\n$", true},
    {"SinTableEmpty", Program::dorvex, with({text("sin.tab", "")}, "cos.tab"), {}, 0,
     "^dorvex: sin\\.tab \\(sin\\.tab\\) is 0 bytes long, not 1440: the missing entries are 0\n$", true},
    {"SinTableShort", Program::dorvex, with({text("sin.tab", one_table_entry_short)}, "cos.tab"), {}, 0,
     "^dorvex: sin\\.tab \\(sin\\.tab\\) is 1436 bytes long, not 1440: the missing entries are 0\n$", true},
    {"CosTableADirectory", Program::dorvex, with({directory("cos.tab")}, "sin.tab"), {}, 0,
     "^dorvex: cannot read cos\\.tab \\(cos\\.tab\\): it is a directory: computing the table instead\n$", true},
    {"SinTableAFifo", Program::dorvex, with({fifo("sin.tab")}, "cos.tab"), {}, 0,
     "^dorvex: cannot read sin\\.tab \\(sin\\.tab\\): it is a FIFO, not a file: computing the table instead\n$",
     true},
    {"CosTableADevice", Program::dorvex, with({device("cos.tab")}, "sin.tab"), {}, 0,
     "^dorvex: cannot read cos\\.tab \\(cos\\.tab\\): it is a character device, not a file: computing the table "
     "instead\n$",
     true},
    {"SinTableALoopOfLinks", Program::dorvex, with({loop("sin.tab")}, "cos.tab"), {}, 0,
     "^dorvex: cannot open sin\\.tab \\(sin\\.tab\\): Too many levels of symbolic links: computing the table "
     "instead\n$",
     true},
    {"SinTableEntryOutOfRange", Program::dorvex, with({text("sin.tab", table_with(5, 0x7FFFFFFF))}, "cos.tab"), {},
     0, "^dorvex: sin\\.tab \\(sin\\.tab\\): entry 5 is 2147483647, outside -256 to 256: computing the table "
        "instead\n$",
     true},
    {"CosTableEntryJustOutside", Program::dorvex, with({text("cos.tab", table_with(359, -257))}, "sin.tab"), {}, 0,
     "^dorvex: cos\\.tab \\(cos\\.tab\\): entry 359 is -257, outside -256 to 256: computing the table "
     "instead\n$",
     true},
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
    {"ScriptLineTooLong", Program::quillo, {text("s.txt", "1 down a\n" + std::string(5000, ' ') + "\n")},
     {"--input", "s.txt"}, 2, "^quillo: s\\.txt:2: the line is longer than 4096 bytes\n$", false},
    {"ScriptADevice", Program::talpin, {device("s.txt")}, {"--input", "s.txt"}, 2,
     "^talpin: s\\.txt:1: the line is longer than 4096 bytes\n$", false},
    {"ScriptLongBadWord", Program::dorvex, {text("s.txt", "1 down " + std::string(300, 'k') + "\n")},
     {"--input", "s.txt"}, 2, "^dorvex: s\\.txt:1: unknown key 'k{40}\\.\\.\\.'\n$", false},
};

// Save states given to --load-state: refused before anything is drawn.
// (Another program's state and a recording's other state: tests/states.)
const std::string state_magic = "vesa_suite state\n";
const std::string format_1 = std::string("\x01\0\0\0", 4);

const Case state_cases[] = {
    {"StateNotAState", Program::quillo, {text("s.state", "1 down F1\n")}, {"--load-state", "s.state"}, 2,
     "^quillo: s\\.state: not a save state\n$", false},
    {"StateNewerFormat", Program::brenna, {text("s.state", state_magic + std::string("\x02\0\0\0", 4) + "later")},
     {"--load-state", "s.state"}, 2,
     "^brenna: s\\.state: a save state of format 2, newer than this build reads \\(1\\)\n$", false},
    {"StateCutShort", Program::dorvex, {text("s.state", state_magic + "\x01")}, {"--load-state", "s.state"}, 2,
     "^dorvex: s\\.state: a damaged save state \\(cut short\\)\n$", false},
    {"StateDamaged", Program::talpin, {text("s.state", state_magic + format_1 + std::string(40, '\x5a'))},
     {"--load-state", "s.state"}, 2, "^talpin: s\\.state: a damaged save state \\(its checksum does not match\\)\n$",
     false},
    {"StateADirectory", Program::quillo, {directory("s.state")}, {"--load-state", "s.state"}, 2,
     "^quillo: s\\.state: cannot be read: it is a directory\n$", false},
    {"StateMissing", Program::quillo, {}, {"--load-state", "none.state"}, 2,
     "^quillo: none\\.state: .*No such file or directory\n$", false},
};

// Recordings given to --verify: frames that do not run 1, 2, 3 ... to the
// end fail the check (status 1); headers and numbers out of bounds are a
// bad recording (status 2). Nothing is replayed for either.
const std::string talpin_header = "#@ program talpin\n#@ seed 0\n#@ refresh 60\n#@ vbe 3.0\n";
const std::string frame_line(int k) { return "#@ frame " + std::to_string(k) + " 0123456789abcdef\n"; }

const Case recording_cases[] = {
    {"RecordingAPicture", Program::brenna, {text("r.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n", 18))},
     {"--verify", "r.png"}, 2, "^brenna: r\\.png: this is not a recording \\(it is not text\\)\n$", false},
    {"RecordingWithAGap", Program::talpin,
     {text("r.rec", talpin_header + frame_line(1) + frame_line(2) + frame_line(4) + "#@ end 4 stopped\n")},
     {"--verify", "r.rec"}, 1, "^talpin: r\\.rec:7: frame 4 follows frame 2: frame 3 is missing\n$", false},
    {"RecordingFrameTwice", Program::talpin,
     {text("r.rec", talpin_header + frame_line(1) + frame_line(1) + "#@ end 1 stopped\n")}, {"--verify", "r.rec"},
     1, "^talpin: r\\.rec:6: frame 1 a second time\n$", false},
    {"RecordingFramesBackwards", Program::talpin,
     {text("r.rec", talpin_header + frame_line(1) + frame_line(2) + frame_line(1))}, {"--verify", "r.rec"}, 1,
     "^talpin: r\\.rec:7: frame 1 comes after frame 2\n$", false},
    {"RecordingEndElsewhere", Program::talpin,
     {text("r.rec", talpin_header + frame_line(1) + frame_line(2) + "#@ end 90 stopped\n")}, {"--verify", "r.rec"},
     1, "^talpin: r\\.rec:7: the end names frame 90, but the last frame line is frame 2\n$", false},
    {"RecordingHugeFrame", Program::talpin,
     {text("r.rec", talpin_header + "#@ frame 9999999999999999999 0123456789abcdef\n")}, {"--verify", "r.rec"}, 2,
     "^talpin: r\\.rec:5: frame 9999999999999999999 is beyond 4000000, the most a recording holds\n$", false},
    {"RecordingProgramNotAName", Program::talpin, {text("r.rec", "#@ program " + std::string(300, '*') + "\n")},
     {"--verify", "r.rec"}, 2, "^talpin: r\\.rec:1: program needs one name in lower-case letters\n$", false},
    {"RecordingExitStatusOutOfRange", Program::talpin,
     {text("r.rec", talpin_header + "#@ end 0 exit 300 0123456789abcdef\n")}, {"--verify", "r.rec"}, 2,
     "^talpin: r\\.rec:5: end needs a frame and 'stopped', or 'exit STATUS HASH' \\(STATUS 0 to 255\\)\n$",
     false},
    // The build line is told beside a difference, as text: its escape
    // sequences would retitle the terminal and clear it.
    {"RecordingBuildLineWithControlBytes", Program::talpin,
     {text("r.rec", talpin_header + "#@ build x\x1b]0;t\x07\x1b[2J\n" + frame_line(1) + "#@ end 1 stopped\n")},
     {"--verify", "r.rec"}, 1, "", false,
     "^talpin: frame 1 differs [^\n]*\\(recorded by build x\\\\x1b\\]0;t\\\\x07\\\\x1b\\[2J; this is "},
    {"RecordingLineTooLong", Program::talpin, {text("r.rec", talpin_header + "#" + std::string(5000, '@') + "\n")},
     {"--verify", "r.rec"}, 2, "^talpin: r\\.rec:5: the line is longer than 4096 bytes\n$", false},
};

// Config files (--config FILE): read as data files are, every bad entry
// named by FILE:LINE; status 2, refused before the program starts.
const Case config_cases[] = {
    {"ConfigMissing", Program::quillo, {}, {"--config", "c"}, 2,
     "^quillo: c: cannot be opened: No such file or directory\n$", false},
    {"ConfigALoopOfLinks", Program::quillo, {loop("c")}, {"--config", "c"}, 2,
     "^quillo: c: cannot be opened: Too many levels of symbolic links\n$", false},
    {"ConfigAFolder", Program::quillo, {directory("c")}, {"--config", "c"}, 2,
     "^quillo: c: cannot be read: it is a directory\n$", false},
    {"ConfigAFifo", Program::dorvex, {fifo("c")}, {"--config", "c"}, 2,
     "^dorvex: c: cannot be read: it is a FIFO, not a file\n$", false},
    {"ConfigADevice", Program::talpin, {device("c")}, {"--config", "c"}, 2,
     "^talpin: c: cannot be read: it is a character device, not a file\n$", false},
    {"ConfigHuge", Program::quillo, {text("c", std::string(2 << 20, 'a'))}, {"--config", "c"}, 2,
     "^quillo: c: cannot be read: it is longer than 1048576 bytes", false},
    {"ConfigScalarTwice", Program::quillo, {text("c", "scale = 2\n# again\nscale = 3\n")}, {"--config", "c"}, 2,
     "^quillo: c:3: scale is set a second time \\(first on line 1\\)\n$", false},
    {"ConfigFlagTwice", Program::quillo, {text("c", "[quillo]\nfullscreen = true\nfullscreen = false\n")},
     {"--config", "c"}, 2, "^quillo: c:3: fullscreen is set a second time \\(first on line 2\\)\n$", false},
    {"ConfigControlBytes", Program::quillo, {text("c", "scale = \x1b[31m2\n")}, {"--config", "c"}, 2,
     "^quillo: c:1: a control byte \\(\\\\x1b\\) in \"scale = \\\\x1b\\[31m2\"\n$", false},
    {"ConfigLongBadValue", Program::quillo, {text("c", "scaling = " + std::string(1000, 'z') + "\n")},
     {"--config", "c"}, 2, "^quillo: c:1: --scaling: 'z{40}\\.\\.\\.' is not integer, fit or stretch\n$", false},
    {"ConfigRuleBroken", Program::brenna, {text("c", "\ngif-fps = 25\n")}, {"--config", "c"}, 2,
     "^brenna: c:2: --gif-fps needs --gif\n$", false},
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
    {"BenchBeyondAMillion", {"--bench", "1000001"}, "--bench: '1000001' is not a whole number from 1 to 1000000"},
    {"RefreshZero", {"--refresh", "0"}, "--refresh: '0' is not a whole number from 1 to 1000"},
    {"RefreshTooHigh", {"--refresh", "1001"}, "--refresh: '1001' is not a whole number from 1 to 1000"},
    {"SeedBeyond32Bits", {"--seed", "4294967296"}, "--seed: '4294967296' is not a whole number"},
    {"VbeNotAVersion", {"--vbe", "9"}, "--vbe: '9' is not a version such as 2\\.0, or none"},
    {"VbeThreeParts", {"--vbe", "2.0.1"}, "--vbe: '2\\.0\\.1' is not a version"},
    {"ScreenshotFrameZero", {"--screenshot", "0:a.png"}, "--screenshot: '0:a\\.png' is not K:PATH"},
    {"ScreenshotWithoutPath", {"--screenshot", "5"}, "--screenshot: '5' is not K:PATH"},
    {"ScreenshotEmptyPath", {"--screenshot", "last:"}, "--screenshot: 'last:' is not K:PATH"},
    {"ScreenshotAtAFrameWithoutPath", {"--screenshot", "5:"}, "--screenshot: '5:' is not K:PATH"},
    {"GifFromZero", {"--gif-from", "0"}, "--gif-from: '0' is not a whole number from 1 to 1000000000000"},
    {"GifFromNotANumber", {"--gif-from", "x"}, "--gif-from: 'x' is not a whole number"},
    {"GifToBeforeGifFrom", {"--gif", "g.gif", "--gif-from", "5", "--gif-to", "4"}, "--gif-to 4 comes before --gif-from 5"},
    {"GifFpsTooHigh", {"--gif-fps", "51"}, "--gif-fps: '51' is not a whole number from 1 to 50"},
    {"RecordEmptyPath", {"--record", ""}, "--record: the path is empty"},
    {"GifEmptyPath", {"--gif", ""}, "--gif: the path is empty"},
    {"CaptureEmptyPath", {"--capture", ""}, "--capture: the path is empty"},
    {"InputEmptyPath", {"--input", ""}, "--input: the path is empty"},
    {"VerifyEmptyPath", {"--verify", ""}, "--verify: the path is empty"},
    {"DiffDirEmptyPath", {"--diff-dir", ""}, "--diff-dir: the path is empty"},
    {"ScaleTooLarge", {"--scale", "17"}, "--scale: '17' is not a whole number from 1 to 16"},
    {"ScalingUnknown", {"--scaling", "zoom"}, "--scaling: 'zoom' is not integer, fit or stretch"},
    {"VsyncNotOnOrOff", {"--vsync", "yes"}, "--vsync: 'yes' is not on or off"},
    {"KeyFromUnknown", {"--key", "Foo=Esc"}, "--key: 'Foo' is not a key position \\(e.g. Q, Keypad 5\\)"},
    {"KeyFromMisspelt", {"--key", "LeftShift=Esc"}, "--key: 'LeftShift' is not a key position \\(did you mean Left Shift\\?\\)"},
    {"KeyToUnknown", {"--key", "Q=Bar"}, "--key: 'Bar' is not a machine key"},
    {"KeyNotARemap", {"--key", "Q"}, "--key: 'Q' is not FROM=TO"},
    {"SpeedNotANumber", {"--speed", "nan"}, "--speed: 'nan' is not a finite number"},
    {"SpeedTooLow", {"--speed", "0.05"}, "--speed: '0\\.05' is not a number from 0\\.1 to 100"},
    {"MouseScaleZero", {"--mouse-scale", "0"}, "--mouse-scale: '0' is not a number from 0\\.01 to 100"},
    {"MouseScaleNan", {"--mouse-scale", "nan"}, "--mouse-scale: 'nan' is not a finite number"},
    {"MouseScaleInfinity", {"--mouse-scale", "-inf"}, "--mouse-scale: '-inf' is not a finite number"},
    {"XrayFrameZero", {"--xray", "0:d"}, "--xray: '0:d' is not K:DIR \\(K a frame number from 1\\)"},
    {"XrayWithoutFolder", {"--xray", "5"}, "--xray: '5' is not K:DIR"},
    {"XrayAtLast", {"--xray", "last:d"}, "--xray: 'last:d' is not K:DIR"},
    {"XrayEveryZero", {"--xray", "2:d", "--xray-every", "0"}, "--xray-every: '0' is not a whole number from 1"},
    {"XrayEveryAlone", {"--xray-every", "5"}, "--xray-every needs --xray"},
    {"XrayGifAlone", {"--xray-gif", "x.gif"}, "--xray-gif needs --xray"},
    {"XrayGifEmptyPath", {"--xray", "2:d", "--xray-gif", ""}, "--xray-gif: the path is empty"},
    {"XrayWithBench", {"--xray", "2:d", "--bench", "5"}, "--xray cannot go with --bench"},
    // What an option needs is said, as for --xray-every.
    {"GifFpsAlone", {"--gif-fps", "25"}, "--gif-fps needs --gif"},
    {"GifFromAlone", {"--gif-from", "2"}, "--gif-from needs --gif"},
    {"GifToAlone", {"--gif-to", "2"}, "--gif-to needs --gif"},
    // A window key never reaches the program, so a remap of it cannot act.
    {"KeyFromAWindowKey", {"--key", "F12=Esc"}, "--key: 'F12' is a window key, which never reaches the program"},
    {"KeyFromPause", {"--key", "pause=a"}, "--key: 'pause' is a window key"},
    // Long values are quoted as 40 characters, control bytes as escapes.
    {"KeyLongFrom", {"--key", std::string(5000, 'k') + "=Esc"}, "--key: 'k{40}\\.\\.\\.' is not a key position"},
    {"KeyLongTo", {"--key", "Q=" + std::string(5000, 'k')}, "--key: 'k{40}\\.\\.\\.' is not a machine key"},
    {"KeyLongNotARemap", {"--key", std::string(5000, 'k')}, "--key: 'k{40}\\.\\.\\.' is not FROM=TO"},
    {"ScalingLong", {"--scaling", std::string(5000, 's')}, "--scaling: 's{40}\\.\\.\\.' is not integer"},
    {"VsyncLong", {"--vsync", std::string(5000, 'v')}, "--vsync: 'v{40}\\.\\.\\.' is not on or off"},
    {"SpeedLong", {"--speed", std::string(5000, '7')}, "--speed: '7{40}\\.\\.\\.' is not a finite number"},
    {"MouseScaleLong", {"--mouse-scale", "0." + std::string(5000, '0') + "1"},
     "--mouse-scale: '0\\.0{38}\\.\\.\\.' is not a number from"},
    {"ScalingControlBytes", {"--scaling", "\x1b[2J\x1b]0;t\x07"},
     "--scaling: '\\\\x1b\\[2J\\\\x1b\\]0;t\\\\x07' is not integer"},
    {"SaveStateAtLast", {"--save-state", "last:s.state"}, "--save-state: 'last:s\\.state' is not K:FILE"},
    {"SaveStateWithoutFile", {"--save-state", "5"}, "--save-state: '5' is not K:FILE"},
    {"LoadStateWithSeed", {"--load-state", "s.state", "--seed", "4"},
     "--seed cannot go with --load-state \\(the state sets it\\)"},
    {"LoadStateEmptyPath", {"--load-state", ""}, "--load-state: the path is empty"},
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
        EXPECT_LT(run.err.size(), 200u) << "a long value is quoted as an excerpt";
        EXPECT_FALSE(holds_control_bytes(run.err)) << run.err;
        const std::string pattern = std::string("^") + program_name(p) + ": .*" + c.message;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(pattern))) << run.err << "does not match " << pattern;
        EXPECT_FALSE(fs::exists(folder / "shot.png")) << "a refused command line still ran";
    }
}

INSTANTIATE_TEST_SUITE_P(Model, BadInput, ::testing::ValuesIn(model_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Tables, BadInput, ::testing::ValuesIn(table_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Recording, BadInput, ::testing::ValuesIn(recording_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(State, BadInput, ::testing::ValuesIn(state_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Script, BadInput, ::testing::ValuesIn(script_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Config, BadInput, ::testing::ValuesIn(config_cases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(CommandLine, BadOption, ::testing::ValuesIn(option_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- answers that were once wrong, kept so they stay right -----------------

const Case mended_faults[] = {
    // A directory named X29.geo is named as such, not read as an empty file.
    {"ModelADirectory", Program::brenna, {directory("X29.geo")}, {}, 1,
     "^brenna: X29\\.geo: .*([Ii]s a directory|cannot be read)", false},
    // A table file longer than 1440 bytes is read for its entries, with a word.
    {"SinTableLong", Program::dorvex, with({text("sin.tab", table_with(-1, 1) + std::string(4, '\x01'))}, "cos.tab"), {}, 0,
     "^dorvex: sin\\.tab \\(sin\\.tab\\) is 1444 bytes long, not 1440", true},
    // A directory given as the input script is refused, not played as empty.
    {"ScriptADirectory", Program::quillo, {directory("s.txt")}, {"--input", "s.txt"}, 2,
     "^quillo: cannot read input script s\\.txt: Is a directory\n$", false},
    // A program that ends at start with its own status (brenna's 1 for a bad
    // model) keeps it, with its one line, when a screenshot was asked for.
    {"ModelRefusedWithScreenshotAsked", Program::brenna, {text("X29.geo", "")},
     {"--screenshot", "1:early.png"}, 1, "^brenna: X29\\.geo: header \\(line 1\\): the file ends", false},
    // ... and when a GIF was asked for: no GIF, and no line about it.
    {"ModelRefusedWithGifAsked", Program::brenna, {text("X29.geo", "")}, {"--gif", "run.gif"}, 1,
     "^brenna: X29\\.geo: header \\(line 1\\): the file ends[^\n]*\n$", false},
    // ... and when an x-ray was asked for: its folder is not left behind.
    {"ModelRefusedWithXrayAsked", Program::brenna, {text("X29.geo", "")}, {"--xray", "1:d"}, 1,
     "^brenna: X29\\.geo: header \\(line 1\\): the file ends[^\n]*\n$", false},
    {"NoVesaWithXrayAsked", Program::quillo, {}, {"--vbe", "none", "--xray", "1:d"}, 1,
     "^quillo: no VESA BIOS found\n$", false},
};

// The x-ray's folder and frame, found bad once the run is under way.
const Case xray_cases[] = {
    {"XrayFolderIsAFile", Program::quillo, {text("d", "kept")}, {"--xray", "2:d"}, 2,
     "^quillo: --xray: cannot make the folder d[^\n]*\n$", false},
    {"XrayFrameBeyondTheRun", Program::quillo, {}, {"--xray", "9:d"}, 2,
     "^quillo: --xray: frame 9 was never shown \\(the run ended at frame 3\\)\n$", true},
};

INSTANTIATE_TEST_SUITE_P(Xray, BadInput, ::testing::ValuesIn(xray_cases),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Mended, BadInput, ::testing::ValuesIn(mended_faults),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- files that need a user without root's rights --------------------------

TEST(BadInputPermissions, UnreadableModelTableAndConfigFilesAreNamed) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000 anyway";
    const Case cases[] = {
        {"ModelUnreadable", Program::brenna, {{"X29.geo", File::Kind::unreadable, "3 1 0\n"}}, {}, 1,
         "^brenna: X29\\.geo: cannot be opened: Permission denied", false},
        {"SinTableUnreadable", Program::dorvex, with({{"sin.tab", File::Kind::unreadable, "x"}}, "cos.tab"), {},
         0, "^dorvex: cannot open sin\\.tab \\(sin\\.tab\\): Permission denied: computing the table instead\n$",
         true},
        {"ConfigUnreadable", Program::quillo, {{"c", File::Kind::unreadable, "scale = 2\n"}}, {"--config", "c"}, 2,
         "^quillo: c: cannot be opened: Permission denied\n$", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::path(WORK_DIR) / "cases" / c.name / "run";
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        lay_out(folder, c.files);
        std::vector<std::string> args = {"--headless", "--frames", "3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const bad_input::Outcome run = bad_input::run_program(bare_executable(c.program), args, folder.string());
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(std::regex_search(run.err, std::regex(c.message))) << run.err;
    }
}

}  // namespace

namespace {

// Missing table files are computed by the rule the shipped files were made
// by, so the flight looks exactly the same without them.
// A table with an entry out of range is set aside the same way.
TEST(BadInputTables, ComputedTablesDrawTheSamePictureAsTheShippedFiles) {
    struct Variant { const char* name; std::vector<File> files; };
    const Variant variants[] = {
        {"shipped", {shipped("sin.tab"), shipped("cos.tab")}},
        {"missing", {}},
        {"out_of_range", {text("sin.tab", table_with(90, 0x7FFFFFFF)), text("cos.tab", table_with(0, INT32_MIN))}},
    };
    std::string pictures[3];
    for (int v = 0; v < 3; ++v) {
        const fs::path folder = fs::path(WORK_DIR) / "computed_tables" / variants[v].name / "run";
        fs::remove_all(folder.parent_path());
        fs::create_directories(folder);
        lay_out(folder, variants[v].files);
        const bad_input::Outcome run = bad_input::run_program(
            bare_executable(Program::dorvex),
            {"--headless", "--seed", "7", "--frames", "40", "--screenshot", "last:end.png"}, folder.string());
        ASSERT_EQ(run.status, 0) << run.err;
        std::ifstream in(folder / "end.png", std::ios::binary);
        pictures[v].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(pictures[0].empty());
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the computed tables draw another picture";
    EXPECT_TRUE(pictures[0] == pictures[2]) << "tables out of range are not replaced by the computed ones";
}

// A script or a recording may come on standard input ("-") or through a
// FIFO, read as a stream.
TEST(BadInputStreams, ScriptsAndRecordingsComeThroughStandardInputAndFifos) {
    const fs::path root = fs::path(WORK_DIR) / "streams";
    fs::remove_all(root);
    const fs::path folder = root / "run";
    fs::create_directories(folder);
    lay_out(folder, {shipped("X29.geo")});
    const std::string script = (root / "script.txt").string();
    std::ofstream(script) << "# Esc ends brenna at frame 3\n3 down Esc\n";
    const std::string golden = std::string(GOLDEN_DIR) + "/brenna-roll.rec";

    // --input - with --record: the recording shows the script was played.
    bad_input::Outcome run = bad_input::run_program(
        bare_executable(Program::brenna), {"--headless", "--frames", "50", "--input", "-", "--record", "r.rec"},
        folder.string(), 60, script);
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream in(folder / "r.rec");
    const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(recorded.find("#@ end 3 exit 0 "), std::string::npos) << recorded;

    // --verify - reads the golden recording from standard input.
    run = bad_input::run_program(bare_executable(Program::brenna), {"--verify", "-"}, folder.string(), 120, golden);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "verified 150 frames\n");

    // --verify FIFO, with a writer on the other end.
    const fs::path fifo_path = root / "fifo.rec";
    ASSERT_EQ(mkfifo(fifo_path.c_str(), 0600), 0);
    std::thread writer([&] {
        std::ifstream from(golden, std::ios::binary);
        std::ofstream(fifo_path, std::ios::binary) << from.rdbuf();
    });
    run = bad_input::run_program(bare_executable(Program::brenna), {"--verify", fifo_path.string()},
                                 folder.string(), 120);
    // Should the run have ended without opening the FIFO, a reader of our
    // own lets the writer's open return (its writes then fail, unheard).
    std::signal(SIGPIPE, SIG_IGN);
    const int unblock = open(fifo_path.c_str(), O_RDONLY | O_NONBLOCK);
    writer.join();
    if (unblock >= 0) close(unblock);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "verified 150 frames\n");
}

}  // namespace
