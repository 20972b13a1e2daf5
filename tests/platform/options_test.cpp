// The platform's command line: good values land in the options, every bad
// one gives status 2 and one line naming the option.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/run/options.h"
#include "platform/run/version.h"

namespace {

// Puts "prog" in front of the arguments as argv[0], then hands parse_options pointers into the
// strings of args. The insertion has to come before the pointers are taken, because it can move
// the strings. args is this function's own copy and lives until the return, so the pointers hold
// for the whole call. argv gets no closing null pointer, so its end is known only from the count.
platform::ParsedOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "prog");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return platform::parse_options(static_cast<int>(argv.size()), argv.data(), "prog");
}

TEST(Options, DefaultsWithoutArguments) {
    platform::ParsedOptions p = parse({});
    // -1 means that parsing found no reason to stop; --help and --version give 0 and a bad option
    // gives 2.
    EXPECT_EQ(p.exit_status, -1);
    EXPECT_FALSE(p.options.headless);
    // Zero is a default that cannot be typed: --frames 0 is refused, as is --scale 0, so a zero in
    // either field means the option was not given.
    EXPECT_EQ(p.options.frames, 0u);
    EXPECT_EQ(p.options.refresh_hz, 60);
    EXPECT_EQ(p.options.seed, 0u);
    EXPECT_TRUE(p.options.vbe_present);
    EXPECT_EQ(p.options.vbe_version, 0x0300);
    EXPECT_EQ(p.options.scale, 0);
    EXPECT_DOUBLE_EQ(p.options.mouse_scale, 1.0);
}

TEST(Options, EveryOptionIsRead) {
    // 4294967295 is the largest value 32 unsigned bits hold; the table of bad values below has the
    // number one higher.
    platform::ParsedOptions p =
        parse({"--headless", "--frames", "120", "--refresh", "70", "--seed", "4294967295", "--vbe", "1.2",
               "--screenshot", "30:a.png", "--screenshot", "last:dir/b:c.png", "--input", "in.txt"});
    // An assertion that ends the test here, with the parser's message, rather than letting each
    // later check fail on options that were never filled in.
    ASSERT_EQ(p.exit_status, -1) << p.message;
    const platform::RunOptions& o = p.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120u);
    EXPECT_EQ(o.refresh_hz, 70);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.vbe_version, 0x0102);
    // The size must hold before the elements are indexed below.
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[0].frame, 30u);
    EXPECT_EQ(o.screenshots[0].path, "a.png");
    // Frame 0 can stand for "last" without confusion because 0:a.png is refused.
    EXPECT_EQ(o.screenshots[1].frame, 0u);  // last
    // Only the first colon separates the frame from the path, so last:dir/b:c.png keeps the colon
    // in b:c.png.
    EXPECT_EQ(o.screenshots[1].path, "dir/b:c.png");
    EXPECT_EQ(o.input_path, "in.txt");

    platform::ParsedOptions w = parse({"--scale", "3", "--fullscreen", "--mouse-scale", "0.5", "--record", "r.txt"});
    ASSERT_EQ(w.exit_status, -1) << w.message;
    EXPECT_EQ(w.options.scale, 3);
    EXPECT_TRUE(w.options.fullscreen);
    EXPECT_DOUBLE_EQ(w.options.mouse_scale, 0.5);
    EXPECT_EQ(w.options.record_path, "r.txt");
    EXPECT_TRUE(parse({"--vbe", "none"}).options.vbe_present == false);
}

TEST(Options, BadOptionsAndValuesGiveStatusTwoAndOneLine) {
    // args go in without the program name, which parse adds; fragment is text that must appear
    // somewhere in the message, from a bare option name to nearly the whole sentence.
    struct Case {
        std::vector<std::string> args;
        std::string fragment;
    };
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--frames"}, "--frames"},
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "-5"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--refresh", "0"}, "--refresh"},
        {{"--refresh", "1001"}, "--refresh"},
        {{"--refresh", "59.9"}, "--refresh"},
        {{"--seed", "-1"}, "--seed"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--vbe", "2"}, "--vbe"},
        {{"--vbe", "two.zero"}, "--vbe"},
        {{"--vbe", "123.0"}, "--vbe"},
        {{"--screenshot", "a.png"}, "--screenshot"},
        {{"--screenshot", "0:a.png"}, "--screenshot"},
        {{"--screenshot", "first:a.png"}, "--screenshot"},
        {{"--screenshot", "5:"}, "--screenshot"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "17"}, "--scale"},
        {{"--mouse-scale", "0"}, "--mouse-scale"},
        {{"--mouse-scale", "fast"}, "--mouse-scale"},
        // NaN passes any range check, so every real value must be finite first.
        {{"--mouse-scale", "nan"}, "--mouse-scale: 'nan' is not a finite number"},
        {{"--mouse-scale", "-NaN"}, "--mouse-scale: '-NaN' is not a finite number"},
        {{"--mouse-scale", "inf"}, "--mouse-scale: 'inf' is not a finite number"},
        {{"--mouse-scale", "-infinity"}, "--mouse-scale: '-infinity' is not a finite number"},
        {{"--mouse-scale", "1e999"}, "--mouse-scale: '1e999' is not a finite number"},
        // A long bad value is quoted as a short excerpt.
        {{"--vbe", std::string(500, '9')}, "--vbe: '" + std::string(40, '9') + "...' is not a version"},
        {{"--frames", std::string(500, '9')}, "--frames: '" + std::string(40, '9') + "...' is not a whole number"},
        {{"--verify", "r.rec", "--input", "s.txt"}, "--input"},
        // A recording proves at most 4000000 frames, so it cannot be asked for more.
        {{"--record", "r.rec", "--frames", "4000001"},
         "--frames: a recording holds at most 4000000 frames, so --record cannot go with 4000001"},
        {{"stray"}, "stray"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        platform::ParsedOptions p = parse(c.args);
        EXPECT_EQ(p.exit_status, 2);
        // rfind with a start of 0 can match only at the very beginning, so this checks a prefix.
        EXPECT_EQ(p.message.rfind("prog: ", 0), 0u) << p.message;
        EXPECT_EQ(p.message.find('\n'), std::string::npos) << p.message;
        EXPECT_NE(p.message.find(c.fragment), std::string::npos) << p.message;
    }
}

TEST(Options, HelpListsEveryOptionAndEndsWithZero) {
    platform::ParsedOptions p = parse({"--help"});
    EXPECT_EQ(p.exit_status, 0);
    // This list is kept by hand: an option added to the parser is not checked here until its name
    // is added too.
    for (const char* name : {"--headless", "--frames", "--refresh", "--seed", "--vbe", "--screenshot", "--input",
                             "--scale", "--fullscreen", "--mouse-scale", "--record"})
        EXPECT_NE(p.message.find(name), std::string::npos) << name;
}

TEST(Options, VersionPrintsTheSuiteVersionAndTheGitDescriptionAndEndsWithZero) {
    platform::ParsedOptions p = parse({"--version"});
    EXPECT_EQ(p.exit_status, 0);
    EXPECT_EQ(p.message, platform::version_line("prog"));
    // regex_match must cover the whole message, so a trailing newline or extra text fails; the git
    // part in brackets is optional.
    EXPECT_TRUE(std::regex_match(p.message, std::regex(R"(prog [0-9]+\.[0-9]+\.[0-9]+( \(git [^ ()]+\))?)")))
        << p.message;
    const std::string git = platform::suite_git_description();
    // With an empty description, "(git" must not occur at all. Otherwise the search for "(git" and
    // the search for the full bracketed description must give the same position.
    EXPECT_EQ(p.message.find("(git"), git.empty() ? std::string::npos : p.message.find("(git " + git + ")"));
}

// --help ends with the program's keys, files and exit statuses, then the
// platform's own: the man pages are made from this text.
TEST(Options, HelpEndsWithTheProgramsOwnSections) {
    const platform::KeyHelp keys[] = {{"F1", "the palette", "twice"}};
    platform::ProgramHelp help{.summary = "a test", .files = "  A.DAT  the data\n", .statuses = "  7  always\n",
                               .keys = keys, .first_step = "Press F1."};
    const char* args[] = {"prog", "--help"};
    platform::ParsedOptions p = platform::parse_options(2, args, "prog", help);
    EXPECT_EQ(p.exit_status, 0);
    EXPECT_EQ(p.message.rfind("prog: a test; runs in a window", 0), 0u) << p.message;
    // Each search starts where the last part was found, so the parts must appear in the order
    // listed. A missing part leaves the position alone, and the ones after it are still checked.
    std::size_t at = 0;
    for (const char* part : {"Keys:\n  Press F1.\n  F1  the palette; twice\n", "Window keys:\n", "prog-0001.png",
                             "Window options:\n  --fullscreen", "Recording options:\n", "Testing options",
                             "Files:\n", "  A.DAT", "Environment:\n  XDG_CONFIG_HOME", "Exit status:\n",
                             "  7    always\n", "  2  ", "Examples:\n",
                             "      prog --headless --frames 3 --screenshot last:a.png\n"}) {
        std::size_t found = p.message.find(part, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << part;
        if (found != std::string::npos) at = found;
    }
    EXPECT_EQ(platform::parse_options(2, args, "prog").message.find("Each data file"), std::string::npos)
        << "a program without data files lists none";
}

// Each decimal digit takes four bits, the major number in the high byte and the minor in the low
// one: 10.15 becomes 0x1015. The minor is read as a whole number, so 1.2 is 0x0102 and not 0x0120.
TEST(Options, VbeVersionsAreBcd) {
    struct Case {
        const char* text;
        bool ok;
        uint16_t bcd;
    };
    for (Case c : {Case{"3.0", true, 0x0300}, Case{"2.0", true, 0x0200}, Case{"1.2", true, 0x0102},
                   Case{"10.15", true, 0x1015}, Case{"2", false, 0}, Case{"2.", false, 0}, Case{".2", false, 0},
                   Case{"2.0.1", false, 0}, Case{"-2.0", false, 0}}) {
        uint16_t bcd = 0;
        EXPECT_EQ(platform::parse_vbe_version(c.text, bcd), c.ok) << c.text;
        // For refused text only the return value is checked; the 0 in those rows is never
        // compared.
        if (c.ok) {
            EXPECT_EQ(bcd, c.bcd) << c.text;
        }
    }
}

}  // namespace
