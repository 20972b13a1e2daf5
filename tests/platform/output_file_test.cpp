// Output files land where they are aimed: the real file behind a link, a
// FIFO or open descriptor written straight through, a folder refused, a
// temporary that no planted link can redirect, any legal name, and nothing
// left behind whether the write succeeds, fails or is dropped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/run/output_file.h"

namespace {

namespace fs = std::filesystem;
using platform::OutputFile;

fs::path own_folder() { return fs::path(::testing::TempDir()) / ("output_file_" + std::to_string(getpid())); }

fs::path fresh_folder(const std::string& name) {
    fs::path folder = own_folder() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The folders go when the test process ends.
class RemoveFolders : public ::testing::Environment {
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(own_folder(), ec);
    }
};
const auto* const remove_folders = ::testing::AddGlobalTestEnvironment(new RemoveFolders);

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Opens path, writes text to the descriptor, commits; returns the error.
std::string write_through(const std::string& path, const std::string& text) {
    OutputFile out;
    std::string error = out.open(path);
    if (!error.empty()) return error;
    bool written = ::write(out.descriptor(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return out.commit(written);
}

// ---- where a regular write lands -------------------------------------------

struct Landing {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // name -> link text, made first
    std::vector<std::string> existing;                         // files there before, holding "old"
    std::string target;                                        // what the writer is given
    std::string lands_in;                                      // the file that must hold the new bytes
};

std::ostream& operator<<(std::ostream& os, const Landing& l) { return os << l.name; }

const Landing landings[] = {
    {"NewName", {}, {}, "out.bin", "out.bin"},
    {"ReplacesAFile", {}, {"out.bin"}, "out.bin", "out.bin"},
    {"LinkToAFile", {{"link", "real.bin"}}, {"real.bin"}, "link", "real.bin"},
    {"LinkToANewName", {{"link", "real.bin"}}, {}, "link", "real.bin"},
    {"ChainOfLinks", {{"a", "b"}, {"b", "sub/real.bin"}}, {"sub/real.bin"}, "a", "sub/real.bin"},
    {"LinkIntoAnotherFolder", {{"link", "../elsewhere/real.bin"}}, {"../elsewhere/real.bin"}, "link",
     "../elsewhere/real.bin"},
    {"NameOf250Characters", {}, {}, std::string(250, 'n'), std::string(250, 'n')},
    {"LinkTo250Characters", {{"link", std::string(250, 'n')}}, {std::string(250, 'n')}, "link",
     std::string(250, 'n')},
};

class OutputLanding : public ::testing::TestWithParam<Landing> {};

TEST_P(OutputLanding, TheRealFileGetsTheBytesAndNothingElseChanges) {
    const Landing& l = GetParam();
    fs::path root = fresh_folder(l.name), folder = root / "here";
    fs::create_directories(folder / "sub");
    fs::create_directories(root / "elsewhere");
    for (const std::string& f : l.existing) put(folder / f, "old");
    for (const auto& [name, text] : l.links) fs::create_symlink(text, folder / name);
    std::vector<std::string> before = names_in(folder);

    ASSERT_EQ(write_through((folder / l.target).string(), "new bytes"), "");
    EXPECT_EQ(contents(folder / l.lands_in), "new bytes");
    for (const auto& [name, text] : l.links) {
        EXPECT_TRUE(fs::is_symlink(folder / name)) << name << " was replaced";
        EXPECT_EQ(fs::read_symlink(folder / name), text);
    }
    // Only the file written is new; no temporary is left anywhere.
    std::vector<std::string> expected = before;
    if (fs::path(l.lands_in).parent_path().empty() &&
        std::find(before.begin(), before.end(), l.lands_in) == before.end())
        expected.push_back(l.lands_in);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder), expected);
    EXPECT_EQ(names_in(folder / "sub").size(), fs::exists(folder / "sub/real.bin") ? 1u : 0u);
    EXPECT_EQ(names_in(root / "elsewhere").size(), fs::exists(root / "elsewhere/real.bin") ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(OutputFile, OutputLanding, ::testing::ValuesIn(landings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- refused before a byte is written --------------------------------------

struct Refusal {
    const char* name;
    std::string target;  // in a folder holding "dir/" and "file.txt"
    const char* reason;
};

std::ostream& operator<<(std::ostream& os, const Refusal& r) { return os << r.name; }

const Refusal refusals[] = {
    {"AFolder", "dir", "Is a directory"},
    {"AFolderWithASlash", "dir/", "Is a directory"},
    {"ANewNameWithASlash", "new/", "Is a directory"},
    {"ALinkToAFolder", "dirlink", "Is a directory"},
    {"UnderARegularFile", "file.txt/x.png", "Not a directory"},  // refused for root as for anyone
    {"InAMissingFolder", "missing/x.png", "No such file or directory"},
    {"ALinkLoop", "loop", "Too many levels of symbolic links"},
    {"NameTooLong", std::string(256, 'n'), "File name too long"},
};

class OutputRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(OutputRefusal, NamesThePathAndWhyAndLeavesEverythingAsItWas) {
    const Refusal& r = GetParam();
    fs::path folder = fresh_folder(r.name);
    fs::create_directories(folder / "dir");
    put(folder / "file.txt", "old");
    fs::create_directory_symlink("dir", folder / "dirlink");
    fs::create_symlink("loop", folder / "loop");
    std::vector<std::string> before = names_in(folder);
    std::string path = (folder / r.target).string();

    EXPECT_EQ(write_through(path, "new"), "cannot write " + path + ": " + r.reason);
    EXPECT_EQ(names_in(folder), before);
    EXPECT_TRUE(fs::is_empty(folder / "dir"));
    EXPECT_EQ(contents(folder / "file.txt"), "old");
}

INSTANTIATE_TEST_SUITE_P(OutputFile, OutputRefusal, ::testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the temporary ----------------------------------------------------------

// Links planted at the first temporary names the writer will try, aimed at
// a file of someone else's: the writer skips them, never follows them.
TEST(OutputFile, LinksPlantedAtTheTemporaryNamesCannotRedirectTheWrite) {
    fs::path folder = fresh_folder("Planted");
    put(folder / "victim", "victim's own");
    for (unsigned attempt = 0; attempt < 3; ++attempt)
        fs::create_symlink("victim", folder / platform::temporary_name("out.png", attempt));
    std::vector<std::string> before = names_in(folder);

    ASSERT_EQ(write_through((folder / "out.png").string(), "picture"), "");
    EXPECT_EQ(contents(folder / "victim"), "victim's own");
    EXPECT_EQ(contents(folder / "out.png"), "picture");
    before.push_back("out.png");
    std::sort(before.begin(), before.end());
    EXPECT_EQ(names_in(folder), before);
}

TEST(OutputFile, TemporaryNamesStayShortForAnyTarget) {
    EXPECT_LE(platform::temporary_name(std::string(255, 'n'), 9999).size(), 64u);
}

// A write that fails, one that is dropped and one that finds its name
// taken all keep the old file and leave no temporary.
TEST(OutputFile, AFailedOrDroppedWriteKeepsTheOldFile) {
    enum class End { failed, dropped, destroyed, taken };
    for (End end : {End::failed, End::dropped, End::destroyed, End::taken}) {
        SCOPED_TRACE(static_cast<int>(end));
        fs::path folder = fresh_folder("Kept");
        put(folder / "out.bin", "old");
        {
            OutputFile out;
            ASSERT_EQ(out.open((folder / "out.bin").string()), "");
            ASSERT_EQ(::write(out.descriptor(), "new", 3), 3);
            EXPECT_EQ(names_in(folder).size(), 2u) << "the temporary is beside the target";
            bool taken = false;
            switch (end) {
                case End::failed:
                    errno = ENOSPC;
                    EXPECT_EQ(out.commit(false), "cannot write " + (folder / "out.bin").string() +
                                                     ": No space left on device");
                    break;
                case End::dropped: out.abandon(); break;
                case End::destroyed: break;
                case End::taken:
                    EXPECT_EQ(out.commit_new(true, taken), "");
                    EXPECT_TRUE(taken);
                    break;
            }
        }
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"out.bin"});
        EXPECT_EQ(contents(folder / "out.bin"), "old");
    }
}

// ---- straight through -------------------------------------------------------

// A FIFO stays a FIFO and its reader gets the bytes; the reader is open
// first, so the writer's open does not wait.
TEST(OutputFile, AFifoIsWrittenStraightThrough) {
    fs::path folder = fresh_folder("Fifo");
    fs::path fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(write_through(fifo.string(), "streamed"), "");
    char got[32] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 8);
    EXPECT_EQ(std::string(got), "streamed");
    ::close(reader);
    struct stat st;
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"pipe"});
}

// /dev/fd/N and /proc/self/fd/N write to the descriptor this process has
// (so /dev/stdout writes where standard output goes), even when it is a
// pipe that no path could reopen.
TEST(OutputFile, AnOpenDescriptorIsWrittenStraightThrough) {
    for (std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        SCOPED_TRACE(prefix);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        EXPECT_EQ(write_through(prefix + std::to_string(ends[1]), "piped"), "");
        ::close(ends[1]);
        char got[32] = {};
        EXPECT_EQ(::read(ends[0], got, sizeof got), 5);
        EXPECT_EQ(std::string(got), "piped");
        ::close(ends[0]);
        // The read end cannot take a write.
        ASSERT_EQ(pipe(ends), 0);
        EXPECT_NE(write_through(prefix + std::to_string(ends[0]), "x"), "");
        ::close(ends[0]);
        ::close(ends[1]);
    }
}

// ---- two paths, one file ----------------------------------------------------

// Paths in a folder holding "file.gif", "link" -> "file.gif",
// "dangling" -> "new.gif" and the folder "cap".
struct Pair {
    const char* name;
    platform::NamedPath a, b;
    bool clash;
};

std::ostream& operator<<(std::ostream& os, const Pair& p) { return os << p.name; }

platform::NamedPath out(const char* option, const char* path) { return {option, path, true, nullptr}; }
platform::NamedPath in(const char* option, const char* path) { return {option, path, false, nullptr}; }
platform::NamedPath folder_out(const char* option, const char* path) {
    return {option, path, true, platform::capture_frame_name};
}
platform::NamedPath xray_out(const char* path) { return {"--xray", path, true, platform::xray_file_name}; }
platform::NamedPath diff_out(const char* path) { return {"--diff-dir", path, true, platform::diff_picture_name}; }

const Pair pairs[] = {
    {"SameName", out("--record", "file.gif"), out("--gif", "file.gif"), true},
    {"SameNewName", out("--record", "new.gif"), out("--gif", "new.gif"), true},
    {"SpelledTwoWays", out("--record", "file.gif"), out("--gif", "./cap/../file.gif"), true},
    {"ThroughALink", out("--gif", "link"), out("--screenshot 5", "file.gif"), true},
    {"ThroughADanglingLink", out("--gif", "dangling"), out("--screenshot 5", "new.gif"), true},
    {"OutputOverAnInput", in("--verify", "file.gif"), out("--gif", "link"), true},
    {"FolderAndFileOfOneName", folder_out("--capture", "cap"), out("--gif", "cap"), true},
    {"FrameFileInTheCaptureFolder", folder_out("--capture", "cap"), out("--screenshot 1", "cap/frame-000001.png"),
     true},
    {"OtherFileInTheCaptureFolder", folder_out("--capture", "cap"), out("--gif", "cap/run.gif"), false},
    // Each folder the run fills clashes with the names it gives its own files.
    {"PictureInTheXrayFolder", xray_out("cap"), out("--screenshot last", "cap/00003.png"), true},
    {"StrokesInTheXrayFolder", xray_out("cap"), out("--gif", "cap/strokes.txt"), true},
    {"OtherFileInTheXrayFolder", xray_out("cap"), out("--gif", "cap/run.gif"), false},
    {"PictureInTheDiffFolder", diff_out("cap"), out("--screenshot 1", "./cap/frame-12-actual.png"), true},
    {"EndPictureInTheDiffFolder", diff_out("cap"), out("--screenshot 1", "cap/end-diff.png"), true},
    {"OtherPictureInTheDiffFolder", diff_out("cap"), out("--screenshot 1", "cap/frame-x-diff.png"), false},
    {"TwoFiles", out("--record", "file.gif"), out("--gif", "new.gif"), false},
    {"OneInputReadTwice", in("--input", "file.gif"), in("--verify", "link"), false},
    {"TwoFoldersOfOneName", folder_out("--capture", "cap"), folder_out("--diff-dir", "cap"), false},
};

class SharedOutput : public ::testing::TestWithParam<Pair> {};

TEST_P(SharedOutput, IsFoundWhereTwoPathsNameOneFile) {
    const Pair& p = GetParam();
    fs::path folder = fresh_folder(p.name);
    put(folder / "file.gif", "old");
    fs::create_symlink("file.gif", folder / "link");
    fs::create_symlink("new.gif", folder / "dangling");
    fs::create_directories(folder / "cap");
    auto at = [&](platform::NamedPath n) {
        n.path = (folder / n.path).string();
        return n;
    };
    std::string problem = platform::shared_output_problem({at(p.a), at(p.b)});
    if (!p.clash) {
        EXPECT_EQ(problem, "");
        return;
    }
    EXPECT_NE(problem.find(p.a.option), std::string::npos) << problem;
    EXPECT_NE(problem.find(p.b.option), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(OutputFile, SharedOutput, ::testing::ValuesIn(pairs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
