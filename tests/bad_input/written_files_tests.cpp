// Files the suite writes (screenshots, recordings) go to a temporary name
// beside the target and are renamed into place: a write that fails leaves
// nothing behind, names the file and the problem in one line and ends the
// run with status 2, and a write that succeeds leaves exactly the file the
// user named, complete.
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
};

std::ostream& operator<<(std::ostream& os, const Failing& f) { return os << f.name; }

// The target is a folder already there: the temporary file is written, the
// rename onto the folder fails, and the temporary file must go again.
const Failing onto_directory[] = {
    {"ScreenshotAtAFrame", {"--screenshot", "2:TARGET"}, "cannot write .*taken: Is a directory"},
    {"ScreenshotAtTheEnd", {"--screenshot", "last:TARGET"}, "cannot write .*taken: Is a directory"},
    {"Recording", {"--record", "TARGET"}, "cannot write recording .*taken: Is a directory"},
};

class OntoADirectory : public ::testing::TestWithParam<Failing> {};

TEST_P(OntoADirectory, FailsCleanlyAndLeavesNothing) {
    const Failing& f = GetParam();
    const fs::path folder = fresh_folder(f.name);
    fs::create_directories(folder / "taken");
    std::vector<std::string> args = {"--headless", "--frames", "3"};
    for (std::string a : f.args) args.push_back(std::regex_replace(a, std::regex("TARGET"), "taken"));
    const bad_input::Outcome run = bad_input::run_program(QUILLO_EXE, args, folder.string());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(f.message))) << run.err;
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"taken"});
    EXPECT_TRUE(fs::is_empty(folder / "taken"));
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

}  // namespace
