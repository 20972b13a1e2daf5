// Options from a config file: the file's entries go in first and the
// command line wins; a section holds for one program; a bad entry names
// the file and line; the user's own file is read for window runs only.
#include "platform/run/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder lives as long as the object: the destructor deletes it with whatever was written
// inside, so paths from write() are good only until then. The process id keeps test processes
// running side by side apart, but two Folder objects alive in one process would share one path.
struct Folder {
    fs::path path = fs::path(::testing::TempDir()) / ("config_file_" + std::to_string(getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
    // Parent folders are made first, so a name may hold a subfolder, as "vesa_suite/config" does.
    // The unnamed stream closes at the end of its statement, so the text is in the file before the
    // path is returned. Writing a name again replaces the old text.
    std::string write(const std::string& name, const std::string& text) const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name) << text;
        return (path / name).string();
    }
};

// The pointers are taken only after "prog" has been inserted, because the insertion moves the
// strings. "prog" serves twice: as argv[0] and as the program name that a [prog] section is
// matched with.
platform::ParsedOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return platform::parse_options_and_config(static_cast<int>(argv.size()), argv.data(), "prog");
}

TEST(ConfigFile, EntriesGoInFirstAndTheCommandLineWins) {
    Folder folder;
    const std::string file = folder.write("c", "# window settings\n"
                                               "scale = 2\n"
                                               "fullscreen = true\n"
                                               "[other]\n"
                                               "speed = 5\n"
                                               "[prog]\n"
                                               "mouse-scale = 0.5   # this program only\n");
    // The speed expected is 1.0 in each row: the 5 in the file stands under [other] and must not
    // reach this program.
    struct Case {
        std::vector<std::string> args;
        int scale;
        bool fullscreen;
        double mouse_scale, speed;
    };
    const Case cases[] = {
        {{"--config", file}, 2, true, 0.5, 1.0},
        {{"--config", file, "--scale", "3"}, 3, true, 0.5, 1.0},
        {{"--config=" + file, "--scale=4", "--mouse-scale", "2"}, 4, true, 2.0, 1.0},
    };
    for (const Case& c : cases) {
        platform::ParsedOptions p = parse(c.args);
        ASSERT_EQ(p.exit_status, -1) << p.message;
        EXPECT_EQ(p.options.scale, c.scale) << c.args.size();
        EXPECT_EQ(p.options.fullscreen, c.fullscreen);
        EXPECT_DOUBLE_EQ(p.options.mouse_scale, c.mouse_scale);
        EXPECT_DOUBLE_EQ(p.options.speed, c.speed);
    }
}

TEST(ConfigFile, ABadEntryIsNamedByFileAndLine) {
    Folder folder;
    struct Case {
        std::string text;
        std::string message;  // after "prog: FILE"
    };
    const Case cases[] = {
        {"scale = 2\nscale = 99\n", ":2: --scale: '99' is not a whole number from 1 to 16"},
        {"\n\nscaling = zoom\n", ":3: --scaling: 'zoom' is not integer, fit or stretch"},
        {"= 3\n", ":1: expected NAME = VALUE, found \"= 3\""},
        {"[prog\n", ":1: expected [PROGRAM], found \"[prog\""},
        {"config = other\n", ":1: a config file cannot name another"},
        // A slip is named in the file's words, with what was meant.
        {"fulscreen = true\n", ":1: 'fulscreen' is not a config entry (did you mean fullscreen?); see --help"},
        {"[porg]\nscale = 2\n", ":1: [porg] names no program (did you mean [prog]?)"},
        // A value given twice is refused by the second line, not by CLI11's
        // count; a flag too, whichever way it is set.
        {"frames = 3\n\nframes = 4\n", ":3: frames is set a second time (first on line 1)"},
        {"[prog]\nheadless = true\nheadless = false\n", ":3: headless is set a second time (first on line 2)"},
        // What an option needs, said for the line that names it.
        {"headless = true\nxray-every = 2\n", ":2: --xray-every needs --xray"},
        {"scale = \x01\n", ":1: a control byte (\\x01) in \"scale = \\x01\""},
        {"= " + std::string(300, '=') + "\n", ":1: expected NAME = VALUE, found \"= " + std::string(38, '=') + "...\""},
    };
    for (const Case& c : cases) {
        const std::string file = folder.write("bad", c.text);
        platform::ParsedOptions p = parse({"--config", file});
        EXPECT_EQ(p.exit_status, 2) << c.text;
        EXPECT_EQ(p.message, "prog: " + file + c.message);
    }
    platform::ParsedOptions unknown = parse({"--config", folder.write("unknown", "zoom = 3\n")});
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.message.rfind("prog: " + (folder.path / "unknown").string() + ":1: ", 0), 0u) << unknown.message;
    platform::ParsedOptions missing = parse({"--config", (folder.path / "none").string()});
    EXPECT_EQ(missing.message, "prog: " + (folder.path / "none").string() + ": cannot be opened: No such file or directory");
}

// Options that repeat may be given on many lines; a name in the program's
// own section replaces the one before any section; options that need each
// other may come from the file and the command line together.
TEST(ConfigFile, RepeatsSectionsAndRulesAcrossFileAndCommandLine) {
    Folder folder;
    const std::string file = folder.write("c", "screenshot = 2:a.png\n"
                                               "screenshot = last:b.png\n"
                                               "scale = 2\n"
                                               "xray-every = 3\n"
                                               "[prog]\n"
                                               "scale = 4\n");
    platform::ParsedOptions p = parse({"--config", file, "--headless", "--xray", "5:d"});
    ASSERT_EQ(p.exit_status, -1) << p.message;
    EXPECT_EQ(p.options.screenshots.size(), 2u);
    EXPECT_EQ(p.options.scale, 4);
    EXPECT_EQ(p.options.xray_every, 3u);
    EXPECT_EQ(p.options.config_path, file);
    // An option on the command line may need one the file gives.
    const std::string gif = folder.write("gif", "gif = run.gif\n");
    platform::ParsedOptions q = parse({"--gif-fps", "25", "--config", gif});
    ASSERT_EQ(q.exit_status, -1) << q.message;
    EXPECT_EQ(q.options.gif_fps, 25);
    EXPECT_EQ(parse({"--gif-fps", "25"}).message, "prog: --gif-fps needs --gif");
}

// The user's file is read as --config's is: a FIFO or a device in its place
// is refused at once (never waited on or read without end), a loop of links
// is named, and no file at all is no config.
TEST(ConfigFile, TheUsersFileIsReadThroughTheBoundedReader) {
    Folder folder;
    const fs::path own = folder.path / "vesa_suite" / "config";
    fs::create_directories(own.parent_path());
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
    struct Case {
        const char* name;
        std::function<void()> lay;
        std::string message;  // "" : the run goes on, with nothing read
    };
    const Case cases[] = {
        {"none", [] {}, ""},
        {"fifo", [&] { ASSERT_EQ(mkfifo(own.c_str(), 0600), 0); }, ": cannot be read: it is a FIFO, not a file"},
        {"device", [&] { fs::create_symlink("/dev/zero", own); }, ": cannot be read: it is a character device, not a file"},
        {"loop", [&] { fs::create_symlink(own, own); }, ": cannot be opened: Too many levels of symbolic links"},
        {"folder", [&] { fs::create_directories(own); }, ": cannot be read: it is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(own);
        c.lay();
        platform::ParsedOptions p = parse({});
        if (c.message.empty()) {
            EXPECT_EQ(p.exit_status, -1) << p.message;
            EXPECT_EQ(p.options.config_path, "");
        } else {
            EXPECT_EQ(p.exit_status, 2);
            EXPECT_EQ(p.message, "prog: " + own.string() + c.message);
        }
    }
    if (old) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

// The user's file holds window settings; headless runs stay the same on
// every machine whatever it says.
TEST(ConfigFile, TheUsersFileIsReadForWindowRunsOnly) {
    Folder folder;
    folder.write("vesa_suite/config", "refresh = 70\nscale = 3\n");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The value is copied because setenv may invalidate the pointer getenv gave. Afterwards old
    // only tells a variable that was unset from one that was set, perhaps to nothing, so that each
    // is put back as it was.
    const std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", folder.path.c_str(), 1);
    platform::ParsedOptions window = parse({});
    platform::ParsedOptions headless = parse({"--headless"});
    if (old) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(window.options.refresh_hz, 70);
    EXPECT_EQ(window.options.scale, 3);
    EXPECT_EQ(headless.options.refresh_hz, 60);
    EXPECT_EQ(headless.options.scale, 0);
}

}  // namespace
