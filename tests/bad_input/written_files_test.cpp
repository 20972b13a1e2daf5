// Files the suite writes (screenshots, GIFs, recordings) go to a temporary
// name beside the real file and are renamed into place: a write that fails
// leaves nothing behind, names the file and the problem in one line and
// ends the run with status 2, and a write that succeeds leaves exactly the
// file the user named, complete. A link is followed, a device or FIFO is
// written straight through, and two outputs never share one file.
#include <gtest/gtest.h>
#include <fcntl.h>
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

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

fs::path fresh_folder(const std::string& name) {
    const fs::path folder = fs::path(WORK_DIR) / "written" / name / "run";
    fs::remove_all(folder.parent_path());
    fs::create_directories(folder);
    return folder;
}

struct Failing {
    const char* name;
    std::vector<std::string> args;  // with TARGET standing for the target path
    const char* message;
    const char* target = "taken";   // the folder in the way
};

std::ostream& operator<<(std::ostream& os, const Failing& f) { return os << f.name; }

// The target is a folder already there: refused, and nothing is made
// beside it or in it.
const Failing onto_directory[] = {
    {"ScreenshotAtAFrame", {"--screenshot", "2:TARGET"}, "cannot write .*taken: Is a directory"},
    {"ScreenshotAtTheEnd", {"--screenshot", "last:TARGET"}, "cannot write .*taken: Is a directory"},
    {"Recording", {"--record", "TARGET"}, "cannot write recording .*taken: Is a directory"},
    {"Gif", {"--gif", "TARGET"}, "cannot write .*taken: Is a directory"},
    {"Pictures", {"--record", "r", "--record-pictures", "1"}, "cannot write r\\.pictures: Is a directory",
     "r.pictures"},
};

class OntoADirectory : public ::testing::TestWithParam<Failing> {};

TEST_P(OntoADirectory, FailsCleanlyAndLeavesNothing) {
    const Failing& f = GetParam();
    const fs::path folder = fresh_folder(f.name);
    fs::create_directories(folder / f.target);
    std::vector<std::string> args = {"--headless", "--frames", "3"};
    for (std::string a : f.args) args.push_back(std::regex_replace(a, std::regex("TARGET"), f.target));
    const bad_input::Outcome run = bad_input::run_program(QUILLO_EXE, args, folder.string());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(f.message))) << run.err;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{f.target});
    EXPECT_TRUE(fs::is_empty(folder / f.target));
}

INSTANTIATE_TEST_SUITE_P(WrittenFiles, OntoADirectory, ::testing::ValuesIn(onto_directory),
                         [](const auto& info) { return std::string(info.param.name); });

// Folders no file can be made in. A path under a regular file or under a
// missing folder refuses everyone, root too, on any machine; a folder of
// mode 555 refuses only an ordinary user, since root writes anywhere.
struct Refused {
    const char* name;
    const char* folder;  // the target's folder, inside the run's folder
    const char* reason;  // as the system words it
    bool binds_root;
};

std::ostream& operator<<(std::ostream& os, const Refused& r) { return os << r.name; }

const Refused refused_folders[] = {
    {"UnderARegularFile", "file.txt", "Not a directory", true},
    {"UnderAMissingFolder", "missing/deeper", "No such file or directory", true},
    {"ReadOnlyFolder", "locked", "Permission denied", false},
};

class IntoARefusingFolder : public ::testing::TestWithParam<Refused> {};

TEST_P(IntoARefusingFolder, ScreenshotFailsCleanlyAndLeavesNothing) {
    const Refused& r = GetParam();
    if (!r.binds_root && geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    const fs::path folder = fresh_folder(std::string("Refused") + r.name);
    std::ofstream(folder / "file.txt") << "a regular file\n";
    fs::create_directories(folder / "locked");
    chmod((folder / "locked").c_str(), 0555);
    const std::vector<std::string> before = names_in(folder);
    const std::string target = std::string(r.folder) + "/shot.png";
    const bad_input::Outcome run = bad_input::run_program(
        BRENNA_EXE, {"--headless", "--frames", "3", "--screenshot", "2:" + target}, folder.string());
    chmod((folder / "locked").c_str(), 0755);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "brenna: cannot write " + target + ": " + r.reason + "\n");
    EXPECT_EQ(names_in(folder), before) << "something was left beside the target";
    EXPECT_TRUE(fs::is_empty(folder / "locked"));
}

INSTANTIATE_TEST_SUITE_P(WrittenFiles, IntoARefusingFolder, ::testing::ValuesIn(refused_folders),
                         [](const auto& info) { return std::string(info.param.name); });

// A screenshot that succeeds leaves exactly the named file: a whole PNG
// (signature first, IEND chunk last), and no temporary file beside it.
TEST(WrittenFiles, ScreenshotThatSucceedsLeavesOnlyTheNamedCompleteFile) {
    const fs::path folder = fresh_folder("Succeeds");
    const bad_input::Outcome run = bad_input::run_program(
        TALPIN_EXE, {"--headless", "--frames", "4", "--screenshot", "2:two.png", "--screenshot", "last:end.png"},
        folder.string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"end.png", "two.png"}));
    for (const char* name : {"two.png", "end.png"}) {
        std::ifstream in(folder / name, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 20u) << name;
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << name;
        EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND") << name;
    }
}

// ---- outputs aimed at links, devices, FIFOs and long names ---------------

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_character_device(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

const std::string long_name(char first) { return first + std::string(249, 'n'); }

struct Aimed {
    const char* name;
    std::vector<std::string> args;       // after --headless --frames 3
    enum class Lay { nothing, link, fifo } lay;  // link: "link" -> "real"; fifo: "fifo", read by the test
    int status;
    const char* err;                     // regex for the one line on standard error; "" for none
    const char* written;                 // regex for what reaches standard output, "real" or "fifo" ("" matches all)
    std::vector<std::string> after;      // the folder's names afterwards
    const char* link = "link";           // the link's name
};

std::ostream& operator<<(std::ostream& os, const Aimed& a) { return os << a.name; }

const char* const png = "^\x89PNG";
const char* const gif = "^GIF89a[\\s\\S]*;$";
const char* const recording = "^# quillo recording[\\s\\S]*\n#@ end 3 stopped\n$";

const Aimed aimed[] = {
    // A link is followed: the file it names is written, the link stays.
    {"ScreenshotThroughALink", {"--screenshot", "2:link"}, Aimed::Lay::link, 0, "", png, {"link", "real"}},
    {"GifThroughALink", {"--gif", "link"}, Aimed::Lay::link, 0, "", gif, {"link", "real"}},
    {"RecordingThroughALink", {"--record", "link"}, Aimed::Lay::link, 0, "", recording, {"link", "real"}},
    {"CaptureFrameThroughALink", {"--capture", "."}, Aimed::Lay::link, 0, "", png,
     {"frame-000001.png", "frame-000002.png", "frame-000003.png", "real"}, "frame-000002.png"},
    // A device or FIFO is written straight through, never replaced.
    {"ScreenshotToDevNull", {"--screenshot", "2:/dev/null"}, Aimed::Lay::nothing, 0, "", "", {}},
    {"GifToDevNull", {"--gif", "/dev/null"}, Aimed::Lay::nothing, 0, "", "", {}},
    {"RecordingToDevNull", {"--record", "/dev/null"}, Aimed::Lay::nothing, 0, "", "", {}},
    {"RecordingToStdout", {"--record", "/dev/stdout"}, Aimed::Lay::nothing, 0, "", recording, {}},
    {"GifToStdout", {"--gif", "/dev/stdout"}, Aimed::Lay::nothing, 0, "", gif, {}},
    {"RecordingIntoAFifo", {"--record", "fifo"}, Aimed::Lay::fifo, 0, "", recording, {"fifo"}},
    {"ScreenshotToAFullDevice", {"--screenshot", "2:/dev/full"}, Aimed::Lay::nothing, 2,
     "^quillo: cannot write /dev/full: No space left on device\n$", "", {}},
    {"GifToAFullDevice", {"--gif", "/dev/full"}, Aimed::Lay::nothing, 2,
     "^quillo: cannot write /dev/full: No space left on device\n$", "", {}},
    {"RecordingToAFullDevice", {"--record", "/dev/full"}, Aimed::Lay::nothing, 2,
     "^quillo: cannot write recording /dev/full: No space left on device\n$", "", {}},
    // Pictures have no folder beside a device to go in.
    {"PicturesBesideARecordingOnStdout", {"--record", "/dev/stdout", "--record-pictures", "1"},
     Aimed::Lay::nothing, 2, "^quillo: --record-pictures: /dev/stdout is not a file", "^$", {}},
    // The temporary's name is short whatever the target's.
    {"NamesOf250Characters",
     {"--screenshot", "2:" + long_name('s'), "--gif", long_name('g'), "--record", long_name('r')},
     Aimed::Lay::nothing, 0, "", "", {long_name('g'), long_name('r'), long_name('s')}},
};

class AimedOutput : public ::testing::TestWithParam<Aimed> {};

TEST_P(AimedOutput, LandsWhereItIsAimedAndNowhereElse) {
    const Aimed& a = GetParam();
    const fs::path folder = fresh_folder(a.name);
    int reader = -1;
    if (a.lay == Aimed::Lay::link) fs::create_symlink("real", folder / a.link);
    if (a.lay == Aimed::Lay::fifo) {
        ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
        // Open before the run, so the program's open finds its reader.
        reader = open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    }
    std::vector<std::string> args = {"--headless", "--frames", "3"};
    args.insert(args.end(), a.args.begin(), a.args.end());
    const bad_input::Outcome run = bad_input::run_program(QUILLO_EXE, args, folder.string());
    std::string written = run.out;
    if (a.lay == Aimed::Lay::link) written = contents(folder / "real");
    if (a.lay == Aimed::Lay::fifo) {
        char buffer[4096];
        ssize_t n = read(reader, buffer, sizeof buffer);  // a 3-frame recording fits the pipe's buffer
        written.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        close(reader);
    }

    EXPECT_EQ(run.status, a.status) << run.err;
    EXPECT_TRUE(*a.err == '\0' ? run.err.empty() : std::regex_search(run.err, std::regex(a.err))) << run.err;
    EXPECT_TRUE(std::regex_search(written, std::regex(a.written))) << written.substr(0, 200);
    EXPECT_EQ(names_in(folder), a.after);
    EXPECT_EQ(fs::is_symlink(folder / a.link), a.lay == Aimed::Lay::link) << "the link was replaced";
    EXPECT_EQ(fs::is_fifo(fs::symlink_status(folder / "fifo")), a.lay == Aimed::Lay::fifo) << "the FIFO was replaced";
    EXPECT_TRUE(is_character_device("/dev/null") && is_character_device("/dev/full"));
}

INSTANTIATE_TEST_SUITE_P(WrittenFiles, AimedOutput, ::testing::ValuesIn(aimed),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- two outputs on one file -----------------------------------------------

struct Shared {
    const char* name;
    std::vector<std::string> args;  // after --headless --frames 3
    const char* message;            // regex, after "quillo: "
};

std::ostream& operator<<(std::ostream& os, const Shared& s) { return os << s.name; }

// In a folder holding "out" and "s.txt" (each "old") and "link" -> "out".
const Shared shared[] = {
    {"RecordingAndGif", {"--record", "out", "--gif", "out"},
     "--record and --gif name the same file \\(out\\); each output needs a file of its own"},
    {"VerifiedRecordingAndGif", {"--verify", "out", "--gif", "out"},
     "--verify and --gif name the same file \\(out\\); an output must not replace what the run reads"},
    {"InputScriptAndRecording", {"--input", "s.txt", "--record", "s.txt"},
     "--input and --record name the same file \\(s\\.txt\\)"},
    {"ScreenshotAndGif", {"--screenshot", "2:out", "--gif", "out"}, "--gif and --screenshot 2 name the same file"},
    {"TwoScreenshots", {"--screenshot", "2:out", "--screenshot", "last:./out"},
     "--screenshot 2 and --screenshot last name the same file"},
    {"GifThroughALinkToTheRecording", {"--record", "out", "--gif", "link"},
     "--record and --gif name the same file \\(link\\)"},
    {"CaptureFolderAndGif", {"--capture", "new", "--gif", "new"}, "--gif and --capture name the same file"},
    {"ScreenshotAmongTheCaptureFrames", {"--capture", "new", "--screenshot", "1:new/frame-000001.png"},
     "--screenshot 1 names new/frame-000001\\.png, a file --capture writes"},
    {"PicturesAndGif", {"--record", "r", "--record-pictures", "1", "--gif", "r.pictures"},
     "--record-pictures and --gif name the same file"},
    {"RecordingAndGifBothOnStdout", {"--record", "/dev/stdout", "--gif", "/dev/stdout"},
     "--record and --gif name the same file \\(/dev/stdout\\)"},
    // The x-ray's folder is filled as --capture's is.
    {"ScreenshotAmongTheXrayPictures", {"--xray", "2:x", "--screenshot", "2:x/00001.png"},
     "--screenshot 2 names x/00001\\.png, a file --xray writes"},
    {"GifOnTheXrayStrokes", {"--xray", "2:x", "--gif", "x/strokes.txt"},
     "--gif names x/strokes\\.txt, a file --xray writes"},
};

class SharedOutput : public ::testing::TestWithParam<Shared> {};

TEST_P(SharedOutput, IsRefusedBeforeAnythingIsWritten) {
    const Shared& c = GetParam();
    const fs::path folder = fresh_folder(c.name);
    std::ofstream(folder / "out") << "old";
    std::ofstream(folder / "s.txt") << "old";
    fs::create_symlink("out", folder / "link");
    std::vector<std::string> args = {"--headless", "--frames", "3"};
    if (c.args[0] == "--verify") args.clear();
    args.insert(args.end(), c.args.begin(), c.args.end());
    const bad_input::Outcome run = bad_input::run_program(QUILLO_EXE, args, folder.string());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(std::string("^quillo: ") + c.message))) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"link", "out", "s.txt"}));
    EXPECT_EQ(contents(folder / "out"), "old");
    EXPECT_EQ(contents(folder / "s.txt"), "old");
}

INSTANTIATE_TEST_SUITE_P(WrittenFiles, SharedOutput, ::testing::ValuesIn(shared),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- outputs onto what the run reads -----------------------------------------

struct OntoInput {
    const char* name;
    const char* executable;
    const char* config;             // what "cfg" holds
    std::vector<std::string> args;  // after --headless --frames 3
    const char* message;            // regex, after "PROGRAM: "
};

std::ostream& operator<<(std::ostream& os, const OntoInput& o) { return os << o.name; }

// In a folder holding the config file "cfg", the shipped X29.geo, sin.tab and
// cos.tab, and "link" -> "X29.geo": every file the run reads counts as an
// input, however the output was asked for.
const OntoInput onto_inputs[] = {
    {"ScreenshotEntryOverTheConfig", QUILLO_EXE, "screenshot = last:cfg\n", {"--config", "cfg"},
     "--screenshot last and --config name the same file \\(cfg\\); an output must not replace what the run reads"},
    {"GifEntryOverTheConfig", QUILLO_EXE, "gif = cfg\n", {"--config", "cfg"}, "--gif and --config name the same file"},
    {"RecordEntryOverTheConfig", TALPIN_EXE, "record = ./cfg\n", {"--config", "cfg"},
     "--record and --config name the same file"},
    {"ScreenshotOverTheModel", BRENNA_EXE, "", {"--screenshot", "last:X29.geo"},
     "--screenshot last and the data file X29\\.geo name the same file"},
    {"ConfigEntryOverTheModelThroughALink", BRENNA_EXE, "gif = link\n", {"--config", "cfg"},
     "--gif and the data file X29\\.geo name the same file"},
    {"RecordingOverATable", DORVEX_EXE, "", {"--record", "cos.tab"},
     "--record and the data file cos\\.tab name the same file"},
};

class OntoAnInput : public ::testing::TestWithParam<OntoInput> {};

TEST_P(OntoAnInput, IsRefusedAndTheInputKept) {
    const OntoInput& c = GetParam();
    const fs::path folder = fresh_folder(c.name);
    std::ofstream(folder / "cfg") << c.config;
    for (const char* data : {"X29.geo", "sin.tab", "cos.tab"}) fs::copy_file(fs::path(DATA_DIR) / data, folder / data);
    fs::create_symlink("X29.geo", folder / "link");
    std::vector<std::string> args = {"--headless", "--frames", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const bad_input::Outcome run = bad_input::run_program(c.executable, args, folder.string());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(std::string("^[a-z]+: ") + c.message))) << run.err;
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"X29.geo", "cfg", "cos.tab", "link", "sin.tab"}));
    EXPECT_EQ(contents(folder / "cfg"), c.config);
    for (const char* data : {"X29.geo", "sin.tab", "cos.tab"})
        EXPECT_EQ(contents(folder / data), contents(fs::path(DATA_DIR) / data)) << data;
}

INSTANTIATE_TEST_SUITE_P(WrittenFiles, OntoAnInput, ::testing::ValuesIn(onto_inputs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- standard output that cannot be written ----------------------------------

struct Unprinted {
    const char* name;
    std::vector<std::string> args;
};

std::ostream& operator<<(std::ostream& os, const Unprinted& u) { return os << u.name; }

// "rec" is a recording of three frames, made first.
const Unprinted unprinted[] = {
    {"Help", {"--help"}},
    {"Bench", {"--bench", "3"}},
    {"Verify", {"--verify", "rec"}},
};

class FullStandardOutput : public ::testing::TestWithParam<Unprinted> {};

// The answer is all these runs give: when it cannot be written the run
// fails with status 2 and says so on standard error.
TEST_P(FullStandardOutput, FailsTheRunWithALine) {
    const Unprinted& u = GetParam();
    const fs::path folder = fresh_folder(u.name);
    ASSERT_EQ(bad_input::run_program(QUILLO_EXE, {"--headless", "--frames", "3", "--record", "rec"}, folder.string())
                  .status, 0);
    // Through the shell, which gives the program /dev/full as standard output.
    std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" > /dev/full", QUILLO_EXE};
    args.insert(args.end(), u.args.begin(), u.args.end());
    const bad_input::Outcome run = bad_input::run_program("/bin/sh", args, folder.string());
    EXPECT_EQ(run.status, 2) << run.err;
    const std::regex answer("^quillo: cannot write to standard output: No space left on device\n$");
    EXPECT_TRUE(std::regex_search(run.err, answer)) << run.err;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"rec"});
}

INSTANTIATE_TEST_SUITE_P(WrittenFiles, FullStandardOutput, ::testing::ValuesIn(unprinted),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
