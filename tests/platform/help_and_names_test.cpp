// The nearest known name for a typo, and --help's layout for a terminal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/run/help_layout.h"
#include "platform/run/host_key_names.h"
#include "platform/run/input_script.h"
#include "platform/machine/nearest_name.h"
#include "platform/run/options.h"

namespace {

TEST(NearestName, NamesTheKnownNameATypoWasMeantFor) {
    // Bare names without dashes, several close to one another, so the nearest has to win over one
    // that is merely near: "scalling" is one edit from "scaling" but four from "scale".
    const std::vector<std::string_view> options = {"fullscreen", "scale", "scaling", "frames", "refresh", "seed",
                                                   "record", "verify", "gif", "gif-fps", "xray", "xray-gif"};
    struct Case {
        const char* typed;
        const char* meant;  // "": none is near enough
    };
    // "full" is six edits from "fullscreen" and is still matched, as its beginning. This works one
    // way only: "recordings-folder" begins with the known name "record" and gets no suggestion.
    // "x" begins "xray", yet a single letter is not enough.
    const Case cases[] = {
        {"fulscreen", "fullscreen"},   // a letter left out
        {"fullsceren", "fullscreen"},  // two neighbours swapped
        {"FullScreen", "fullscreen"},  // case is no difference
        {"scael", "scale"},
        {"scalling", "scaling"},       // nearer scaling than scale
        {"full", "fullscreen"},        // the start of a name
        {"fram", "frames"},
        {"gif-fsp", "gif-fps"},
        {"giff", "gif"},
        {"sed", "seed"},
        {"x", ""},                     // too short to be anything
        {"zzzzzz", ""},
        {"recordings-folder", ""},     // far from every name
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(platform::nearest_name(c.typed, options), c.meant);
        // The suggestion brings its own leading space and brackets, so it can be appended straight
        // to a message, and it is empty when no name is near.
        EXPECT_EQ(platform::did_you_mean(c.typed, options),
                  *c.meant ? std::string(" (did you mean ") + c.meant + "?)" : std::string());
    }
}

TEST(NearestName, EditDistanceCountsInsertionsDeletionsReplacementsAndSwaps) {
    struct Case {
        const char *a, *b;
        int edits;
    };
    // A swap of neighbours is one edit, so "abc" to "acb" is 1. Swapped letters cannot be edited
    // again: "ca" to "abc" is 3, although a swap followed by an insertion between the two would
    // make 2. "kitten" to "sitting" takes two replacements and an insertion. Case is ignored.
    const Case cases[] = {{"", "", 0},        {"", "abc", 3},     {"abc", "abc", 0}, {"abc", "abd", 1},
                          {"abc", "acb", 1},  {"abc", "ab", 1},   {"ab", "abc", 1},  {"Esc", "esc", 0},
                          {"kitten", "sitting", 3}, {"ca", "abc", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(platform::edit_distance(c.a, c.b), c.edits);
        // The distance must not depend on the order of the two names.
        EXPECT_EQ(platform::edit_distance(c.b, c.a), c.edits);
    }
}

// Each unknown name is refused in one line that names the nearest known
// one and where to look.
TEST(NearestName, UnknownOptionsAndKeysAreRefusedWithTheNearestName) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The name ends at the equals sign, so "--scal=3" is reported without its value. A single dash
    // is corrected to two, a word with no dash gets its own hint, and dashes alone get no
    // suggestion. In the last case Q is a known host key, so the machine key after it is what is
    // refused.
    const Case cases[] = {
        {{"--fulscreen"}, "prog: '--fulscreen' is not an option (did you mean --fullscreen?); see --help"},
        {{"--scal=3"}, "prog: '--scal' is not an option (did you mean --scale?); see --help"},
        {{"-fullscreen"}, "prog: '-fullscreen' is not an option (did you mean --fullscreen?); see --help"},
        {{"--headless", "--frames", "3", "--qqqqqqq"}, "prog: '--qqqqqqq' is not an option; see --help"},
        {{"stray"}, "prog: 'stray' is not an option (options begin with --); see --help"},
        {{"--"}, "prog: '--' is not an option; see --help"},
        {{"---"}, "prog: '---' is not an option; see --help"},
        {{"--key", "Q=Escc"},
         "prog: --key: 'Escc' is not a machine key (did you mean Esc?) (e.g. Esc, Left, KpPlus, or none)"},
    };
    // The window's key positions, as the run hands them over: Q alone here.
    platform::set_host_scancode_lookup([](const std::string& name) { return name == "Q" ? 20 : 0; });
    for (const Case& c : cases) {
        // The pointers refer to strings inside the case table, which outlives the parse.
        std::vector<const char*> argv = {"prog"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        platform::ParsedOptions p = platform::parse_options(static_cast<int>(argv.size()), argv.data(), "prog");
        EXPECT_EQ(p.exit_status, 2);
        EXPECT_EQ(p.message, c.message);
    }
    // Key names in a script must match in case, so "PgUP" is refused, while the search for the
    // nearest name ignores case and finds "PgUp".
    platform::ParsedScript script = platform::parse_input_script("1 down PgUP\n", "in.txt");
    EXPECT_NE(script.error.find("unknown key 'PgUP' (did you mean PgUp?)"), std::string::npos) << script.error;
}

// Blank lines are kept as empty strings, so they can be compared too. A newline at the very end
// adds no extra entry.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(HelpLayout, WrapsAtWordsAndAlignsEachSectionsEntries) {
    const std::string text =
        "prog: a program with a description long enough to wrap at forty columns\n"
        "Usage: prog [OPTIONS]\n"
        "\n"
        "Keys:\n"
        "  F1  the palette\n"
        "  Left / Right  turn the view, one step a frame, further while the key is held\n"
        "  A term far too long for the column of this section  its text\n"
        "\n"
        "Examples:\n"
        "  Text that runs on over the width of the line,\n"
        "  joined into one paragraph.\n"
        "      prog --an-example-command-stays-whole-however-long-it-is\n";
    // At width 40 the text column is 16: two spaces of indent, the 12 letters of "Left / Right"
    // and a gap of two. "turn the view, one step" then ends at 39, and " a" would make 41, so it
    // wraps. The overlong term does not widen the column; its text starts on the next line
    // instead. The line indented by six spaces is a command and is not wrapped.
    const std::string laid_out = platform::lay_out_help(text, 40);
    const std::vector<std::string> expected = {
        "prog: a program with a description long",
        "  enough to wrap at forty columns",
        "Usage: prog [OPTIONS]",
        "",
        "Keys:",
        "  F1            the palette",
        "  Left / Right  turn the view, one step",
        "                a frame, further while",
        "                the key is held",
        "  A term far too long for the column of this section",
        "                its text",
        "",
        "Examples:",
        "  Text that runs on over the width of",
        "  the line, joined into one paragraph.",
        "      prog --an-example-command-stays-whole-however-long-it-is",
    };
    EXPECT_EQ(lines_of(laid_out), expected) << laid_out;
}

// Every option is in --help, each line within the width asked for (save
// the words no line can hold), whatever the width.
TEST(HelpLayout, HelpFitsColumnsAndKeepsEveryOption) {
    const char* args[] = {"prog", "--help"};
    for (const char* columns : {"40", "80", "132"}) {
        SCOPED_TRACE(columns);
        // Must be set before parse_options, which returns the help already laid out in its
        // message.
        setenv("COLUMNS", columns, 1);
        const std::string help = platform::parse_options(2, args, "prog").message;
        // Checks the lines that could have been wrapped. A blank line or a single word has no
        // space to break at, and lines indented by six or more spaces are passed over, which
        // covers the example commands.
        for (const std::string& line : lines_of(help))
            if (line.find(' ', line.find_first_not_of(' ')) != std::string::npos && line.rfind("      ", 0) != 0) {
                EXPECT_LE(line.size(), std::stoul(columns)) << line;
            }
        for (const char* name : {"--headless", "--frames", "--refresh", "--seed", "--vbe", "--screenshot", "--input",
                                 "--bench", "--scale", "--fullscreen", "--scaling", "--mouse-scale", "--speed", "--key",
                                 "--vsync", "--config", "--record", "--record-pictures", "--verify", "--diff-dir",
                                 "--capture", "--gif", "--gif-fps", "--gif-from", "--gif-to", "--xray",
                                 "--xray-every", "--xray-gif", "-h,--help", "--version"})
            EXPECT_NE(help.find("\n  " + std::string(name)), std::string::npos) << name;
    }
    // Removed before the last check, which wants the width used without the variable, and so that
    // later tests in this process do not inherit 132.
    unsetenv("COLUMNS");
    EXPECT_EQ(platform::help_columns(), 80) << "not a terminal: 80";
}

}  // namespace
