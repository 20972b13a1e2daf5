// Command-line parsing with CLI11. Every bad option or value ends the run
// with one line on standard error and exit status 2.
#include "platform/run/options.h"

#include "platform/machine/file_read.h"
#include "platform/run/recording/recording_file.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/run/install_dirs.h"
#include "platform/run/version.h"
#include "platform/run/video_formats.h"
#include "platform/run/recording/picture_store.h"

#include "platform/machine/keys.h"
#include "platform/run/host_key_names.h"
#include "platform/run/window_keys.h"
#include "platform/run/help_layout.h"
#include "platform/machine/nearest_name.h"

namespace platform {

namespace {

constexpr int bad_usage = 2;

// The empty string is refused too, so a caller that also limits the length can convert the text
// without looking at from_chars's result.
bool all_digits(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// "K:PATH" with K a positive frame number or "last".
bool parse_screenshot(const std::string& text, ScreenshotRequest& request) {
    // The first colon splits, so a path may hold colons of its own: "3:a:b.png" is frame 3 and the
    // path "a:b.png".
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    std::string frame = text.substr(0, colon);
    request.path = text.substr(colon + 1);
    if (frame == "last") {
        // Frame 0 stands for "last". No number typed can give it, since 0 is refused below;
        // callers that cannot take "last" test for it.
        request.frame = 0;
        return true;
    }
    // 18 digits fit 64 bits with room to spare, so the conversion cannot overflow.
    if (!all_digits(frame) || frame.size() > 18) return false;
    std::from_chars(frame.data(), frame.data() + frame.size(), request.frame);
    return request.frame > 0;
}

// A whole number from low to high, digits only (no sign, no spaces).
CLI::Validator whole_number(uint64_t low, uint64_t high) {
    // Built once here and copied into the validator, which outlives this call.
    std::string range = std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            uint64_t value = 0;
            // The largest number of 19 digits, 9999999999999999999, is below 2^64 (about 1.8 x
            // 10^19). With 20 digits the conversion could overflow, so longer text is refused,
            // leading zeros included.
            bool ok = all_digits(text) && text.size() <= 19;
            if (ok) std::from_chars(text.data(), text.data() + text.size(), value);
            // CLI11 takes an empty string from a validator as acceptance and any other as the
            // error message.
            if (ok && value >= low && value <= high) return {};
            return quoted_excerpt_of(text) + " is not a whole number from " + range;
        },
        "");
}

// A real number from low to high that is a number: NaN compares false with
// every bound, so a range check alone lets it through; infinities are
// refused with it.
CLI::Validator real_number(double low, double high, const char* range) {
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            // Refuses text that does not start with a number, text left over after it ("1.5x"),
            // and values that are not finite, such as "nan", "inf" or an overflowing "1e999".
            if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
                return quoted_excerpt_of(text) + " is not a finite number";
            if (value < low || value > high) return quoted_excerpt_of(text) + " is not a number from " + range;
            return {};
        },
        "");
}

// One of a few words.
CLI::Validator one_of(std::vector<std::string> words, std::string listed) {
    // The list is copied into the validator, as the callers pass temporaries.
    return CLI::Validator(
        [words, listed](std::string& text) -> std::string {
            for (const std::string& word : words)
                if (text == word) return {};
            return quoted_excerpt_of(text) + " is not " + listed;
        },
        "");
}

// CLI11's messages may run over several lines, while a refusal is to be one: line breaks become
// blanks and those at the end are cut, so "a\nb\n" gives "a b".
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// One "  KEYS  what they do; detail" a line: the man page's entries.
// The window's table names its files after the program (program_name).
void append_key_entries(std::string& text, KeyTable table, const char* program_name = "") {
    for (const KeyHelp& key : table) {
        // The two spaces before the keys and the two after them are what lay_out_help goes by to
        // find an entry and the end of its term, so the keys themselves must not hold two spaces
        // in a row.
        text += std::string("  ") + key.keys + "  " + with_program_name(key.does, program_name);
        // An entry without detail has an empty string there, not a null pointer.
        if (*key.detail) text += std::string("; ") + key.detail;
        text += "\n";
    }
}

// --video's name and the quality and clip it is given (what they need is
// in option_rules).
std::string video_problem(const CLI::App& app, const RunOptions& o) {
    // An empty result means nothing is wrong; any other text is the refusal, which parse_options
    // prefixes with the config file line if there is one.
    if (o.video_path.empty()) return "";
    const VideoFormat* format = video_format_of(o.video_path);
    if (!format) return "--video: " + quoted_excerpt_of(o.video_path) + " does not end in .mkv, .mp4 or .webm";
    // count() tells a quality that was given from the default one, so that a lossless file is
    // refused only when a quality was asked for. A highest quality of 0 marks such a format.
    if (app.count("--video-quality") > 0 && format->quality.highest == 0)
        return std::string("--video-quality: ") + format->name + " is lossless and takes no quality";
    // The option's own check lets 0 to 63 through for any file, because the format is not known
    // there; the narrower limit is applied here.
    if (app.count("--video-quality") > 0 && o.video_quality > format->quality.highest)
        return "--video-quality: " + std::string(format->name) + " takes 0 to " +
               std::to_string(format->quality.highest) + ", not " + std::to_string(o.video_quality);
    // 0 means --video-to was not given and the video runs to the end. Equal ends are allowed and
    // name a single frame.
    if (o.video_to != 0 && o.video_to < o.video_from)
        return "--video-to " + std::to_string(o.video_to) + " comes before --video-from " + std::to_string(o.video_from);
    return "";
}

// What one option needs, or cannot go with, when it is given (on the
// command line or in a config file). The first rule a run breaks refuses
// it: "OPTION needs OTHER" or "OPTION cannot go with OTHER" and the reason.
struct OptionRule {
    const char* option;
    enum class Kind { needs, clashes } kind;
    const char* other;
    // Appended straight after the other option's name, so it has to begin with its own space.
    const char* why = "";
};

// Short names, so that each row of the table reads as a sentence.
constexpr OptionRule::Kind needs = OptionRule::Kind::needs, clashes = OptionRule::Kind::clashes;
// The recording names the seed, refresh rate and VBE version, and holds the input.
constexpr const char* set_by_the_recording = " (the recording sets it)";
constexpr const char* set_by_the_state = " (the state sets it)";

// Order matters, as only the first broken rule is reported: --xray with --bench but without
// --headless is told that it needs --headless. One row is enough for a clash, since it is broken
// only when both options are given, whichever came first. What counts is that an option was given,
// not the value it ended up with.
constexpr OptionRule option_rules[] = {
    {"--xray", needs, "--headless"},
    {"--xray", clashes, "--bench"},
    {"--xray", clashes, "--verify"},
    {"--xray-every", needs, "--xray"},
    {"--xray-gif", needs, "--xray"},
    {"--input", clashes, "--verify", set_by_the_recording},
    {"--record", clashes, "--verify", set_by_the_recording},
    {"--frames", clashes, "--verify", set_by_the_recording},
    {"--seed", clashes, "--verify", set_by_the_recording},
    {"--refresh", clashes, "--verify", set_by_the_recording},
    {"--vbe", clashes, "--verify", set_by_the_recording},
    {"--diff-dir", needs, "--verify"},
    {"--frames", clashes, "--bench"},
    {"--record", clashes, "--bench"},
    {"--verify", clashes, "--bench"},
    {"--capture", clashes, "--bench"},
    {"--gif", clashes, "--bench"},
    {"--record-pictures", needs, "--record"},
    {"--gif-fps", needs, "--gif"},
    {"--gif-from", needs, "--gif"},
    {"--gif-to", needs, "--gif"},
    {"--video-quality", needs, "--video"},
    {"--video-from", needs, "--video"},
    {"--video-to", needs, "--video"},
    {"--video", clashes, "--bench"},
    {"--save-state", clashes, "--bench"},
    {"--save-state", clashes, "--xray"},
    {"--load-state", clashes, "--bench"},
    {"--load-state", clashes, "--xray"},
    {"--seed", clashes, "--load-state", set_by_the_state},
    {"--refresh", clashes, "--load-state", set_by_the_state},
    {"--vbe", clashes, "--load-state", set_by_the_state},
};

// --help's groups of options, in the order a person looks for them: the
// window first, then recordings, then the runs without a window. An option
// no group names is listed under the last, so none is ever left out.
struct OptionGroup {
    const char* title;
    std::vector<const char*> options;
};
// The names must be spelled as parse_options registers them: one that matches no option is passed
// over silently by options_help. The last group also takes the options that no group names, as
// happens with --save-state and --load-state.
const OptionGroup option_groups[] = {
    {"Window options", {"--fullscreen", "--scale", "--scaling", "--config", "--vsync", "--speed", "--raw-keys",
                        "--mouse-scale", "--key"}},
    {"Recording options", {"--record", "--record-pictures", "--verify", "--diff-dir", "--capture", "--gif",
                           "--gif-fps", "--gif-from", "--gif-to", "--video", "--video-quality",
                           "--video-from", "--video-to"}},
    {"Testing options (without a window)", {"--headless", "--frames", "--refresh", "--seed", "--vbe",
                                             "--screenshot", "--input", "--bench", "--xray", "--xray-every",
                                             "--xray-gif"}},
    {"Other options", {"--help", "--version"}},
};

// "  --scale N  what it does": an option as its group lists it.
// Under its group's title a window option's "Window: " goes without saying.
std::string option_entry(const CLI::Option& option) {
    std::string term = option.get_name(false, true);  // "-h,--help"
    // A flag takes no value and has type size 0, so it is listed by its names alone.
    if (option.get_type_size() != 0 && !option.get_type_name().empty()) term += " " + option.get_type_name();
    std::string description = option.get_description();
    // 8 is the length of "Window: ". The first letter is then raised, so "Window: start in
    // fullscreen" is listed as "Start in fullscreen".
    if (description.rfind("Window: ", 0) == 0) description.erase(0, 8);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char outside ASCII may have.
    if (!description.empty()) description[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(description[0])));
    return "  " + term + "  " + description + "\n";
}

// Works by elimination: left starts with all of app's options, each group takes its own out in the
// group's order, and what remains goes under the last title. Taking them out also keeps an option
// from being listed twice.
std::string options_help(const CLI::App& app) {
    std::vector<const CLI::Option*> left = app.get_options();
    std::string text;
    for (const OptionGroup& group : option_groups) {
        text += std::string("\n") + group.title + ":\n";
        for (const char* name : group.options) {
            // check_name matches any one of an option's names, so "--help" finds the option that
            // is also called "-h".
            auto found = std::find_if(left.begin(), left.end(),
                                      [&](const CLI::Option* o) { return o->check_name(name); });
            if (found == left.end()) continue;
            text += option_entry(**found);
            left.erase(found);
        }
        // The last group is told by its address, which works only because the loop takes group by
        // reference.
        if (&group == &option_groups[std::size(option_groups) - 1])
            for (const CLI::Option* option : left) text += option_entry(*option);
    }
    return text;
}

// The long names of app's options without their "--".
std::vector<std::string> option_names(const CLI::App& app) {
    std::vector<std::string> names;
    // get_lnames gives long names without dashes; short names such as "-h" are not offered as a
    // nearest match.
    for (const CLI::Option* option : app.get_options())
        for (const std::string& name : option->get_lnames()) names.push_back(name);
    return names;
}

// What the first argument nothing took is: a mistyped option (with the
// nearest one named), or a word where none was wanted.
std::string unexpected_argument(const CLI::App& app, const std::string& argument) {
    // A word without a dash, and a lone "-", are not treated as mistyped options and get no
    // suggestion.
    if (argument.size() < 2 || argument[0] != '-')
        return quoted_excerpt_of(argument) + " is not an option (options begin with --); see --help";
    const std::size_t name_starts = argument.find_first_not_of('-');
    // Nothing but dashes leaves no name to look up.
    if (name_starts == std::string::npos) return quoted_excerpt_of(argument) + " is not an option; see --help";
    std::string typed = argument.substr(name_starts);
    // Only the name is compared, without its value: "--scal=3" is looked up as "scal".
    typed = typed.substr(0, typed.find('='));
    const std::vector<std::string> names = option_names(app);
    // These views point into names, which therefore has to live until nearest_name has returned.
    const std::vector<std::string_view> known(names.begin(), names.end());
    const std::string near = nearest_name(typed, known);
    const std::string hint = near.empty() ? "" : " (did you mean --" + near + "?)";
    // The value is cut from the message as well, so "--scal=3" is quoted as "--scal".
    return quoted_excerpt_of(argument.substr(0, argument.find('='))) + " is not an option" + hint + "; see --help";
}

}  // namespace

// Sections are unindented lines ending in ':'; entries are "  TERM  TEXT";
// lines of text are indented by two and examples by six (the man page
// generator reads the same layout).
std::string help_keys(const char* program_name, const ProgramHelp& help) {
    std::string text;
    // A program with neither keys nor a first step gets no "Keys:" title; the window's keys below
    // are listed for all programs. first_step is tested by its first character and so must not be
    // null.
    if (!help.keys.empty() || *help.first_step) {
        text += "Keys:\n";
        if (*help.first_step) text += std::string("  ") + help.first_step + "\n";
        // No program name is passed here, as only the window's table names files after the
        // program.
        append_key_entries(text, help.keys);
        text += "\n";
    }
    text += "Window keys:\n";
    append_key_entries(text, window_key_table, program_name);
    return text;
}

std::string help_footer(const char* program_name, const ProgramHelp& help) {
    // A std::string, so that the literals around it below are joined with + and not added as
    // pointers.
    const std::string name = program_name;
    std::string text;
    text += "Files:\n"
            "  ~/.config/vesa_suite/config  options a window run reads first, NAME = VALUE a line, "
            "a [" + name + "] section for this program alone; --config names another\n";
    // Only a program with data files explains where they are looked for. Its own text goes in as
    // it stands and must end with a line break, or the next entry would run on from it.
    if (*help.files)
        text += std::string(help.files) +
                "  Each data file is read from the current folder if it is there (your own copy wins), "
                "else from the data folder beside the executable, else from " SUITE_RELATIVE_DATA_DIR
                " beside it, else from " SUITE_INSTALLED_DATA_DIR ".\n";
    text += "\nEnvironment:\n"
            "  XDG_CONFIG_HOME  the folder of the config file, in place of ~/.config\n"
            "  COLUMNS  the width --help is wrapped to (else the terminal's, else 80)\n";
    text += "\nExit status:\n";
    // The program's own statuses come first, in the same "  TERM  TEXT" form, and each line needs
    // its line break, since the common ones follow directly.
    text += help.statuses;
    text += "  1  a missing or malformed data file; with --verify, a frame that differs\n"
            "  2  a bad option, value or input-script line, or an output that cannot be written\n"
            "  255  a negative status of the program (its low byte, as DOS reports it)\n";
    text += "\nExamples:\n"
            "  Play in a window:\n"
            "      " + name + "\n"
            "  Three frames without a window, the last one as a picture:\n"
            "      " + name + " --headless --frames 3 --screenshot last:a.png\n"
            "  Record a session, then check that it replays to the same frames:\n"
            "      " + name + " --record session.rec\n"
            "      " + name + " --verify session.rec\n";
    return text;
}

namespace {

// The whole of --help: what the program is, its keys and the window's, the
// options by group, then files, exit statuses and examples; laid out for
// the terminal.
std::string help_text(const CLI::App& app, const char* program_name, const ProgramHelp& help) {
    // The description has to stay on one line: lay_out_help wraps the text's first line as the
    // title and treats those after it by their indent.
    std::string text = app.get_description() + "\nUsage: " + program_name + " [OPTIONS]\n\n";
    text += help_keys(program_name, help);
    text += options_help(app);
    text += "\n" + help_footer(program_name, help);
    // The text is laid out only here, once it is complete, because the column of each section
    // depends on all the entries in it.
    return lay_out_help(text, help_columns());
}

}  // namespace

bool parse_vbe_version(const std::string& text, uint16_t& bcd) {
    std::size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    std::string major = text.substr(0, dot), minor = text.substr(dot + 1);
    // Two digits at most on each side, as each side is packed into one byte. A missing side (".5"
    // or "2.") fails all_digits.
    if (!all_digits(major) || !all_digits(minor) || major.size() > 2 || minor.size() > 2) return false;
    auto to_bcd = [](const std::string& digits) {
        int value = 0;
        // Each decimal digit takes four bits: "12" becomes 1 * 16 + 2 = 0x12.
        for (char c : digits) value = value * 16 + (c - '0');
        return value;
    };
    // The major number goes in the high byte: "3.0" gives 0x0300 and "2.10" gives 0x0210. bcd is
    // written only here, so refused text leaves it as it was.
    bcd = static_cast<uint16_t>((to_bcd(major) << 8) | to_bcd(minor));
    return true;
}

// Goes in stages: the options are declared, CLI11 parses them into o or into local strings, the
// strings are checked and converted, and last the options are held against one another. The first
// failure ends it with exit_status and message set, and the options may then be only partly
// filled.
ParsedOptions parse_options(int argc, const char* const* argv, const char* program_name,
                            const ProgramHelp& help, const OptionOrigins& origins) {
    ParsedOptions parsed;
    RunOptions& o = parsed.options;
    // Ends in the "r" of "runs", so the description reads "NAME: SUMMARY; runs in a window" with a
    // summary and "NAME: runs in a window" without one.
    std::string summary = *help.summary ? std::string(help.summary) + "; r" : std::string("r");
    CLI::App app{std::string(program_name) + ": " + summary +
                     "uns in a window; --headless runs without one, deterministically",
                 program_name};
    app.set_version_flag("--version", version_line(program_name), "Print the version and exit");
    app.allow_extras();  // reported below, with the nearest name
    // The default goes through the same conversion as a value that was typed, so it has to be a
    // valid version too.
    std::string vbe = "3.0";
    // CLI11 keeps references to the variables bound below, so they must live until app.parse has
    // returned. This list is taken apart only afterwards, which lets a refusal show the text as
    // typed.
    std::vector<std::string> screenshots;
    std::string xray;

    app.add_flag("--headless", o.headless, "Run without a window: virtual time, scripted input");
    app.add_option("--frames", o.frames, "End with status 0 at shown frame N")
        ->type_name("N")->check(whole_number(1, 1000000000000u));
    app.add_option("--refresh", o.refresh_hz, "Emulated vertical retrace rate (default 60)")
        ->type_name("HZ")->check(whole_number(1, 1000));
    app.add_option("--seed", o.seed, "Time of day at the start, in seconds (default 0 headless, the clock in a window)")
        ->type_name("S")->check(whole_number(0, 0xFFFFFFFFu));
    // Has no check of its own; the text is converted or refused after parsing.
    app.add_option("--vbe", vbe, "VESA BIOS version that detect reports, or none (default 3.0)")
        ->type_name("VERSION|none");
    // An option bound to a vector would go on taking the bare words after its value. With extra
    // arguments off, each --screenshot takes one value and is repeated for more.
    app.add_option("--screenshot", screenshots,
                   "Write the screen at shown frame K (or last, at the end) as a PNG; repeatable")
        ->type_name("K:PATH")->allow_extra_args(false);
    app.add_option("--input", o.input_path, "Input script to play (lines: K down|up KEY, "
                                            "K mouse DX DY, K button left down|up)")
        ->type_name("FILE");
    app.add_option("--bench", o.bench_frames,
                   "Timedemo: N shown frames headless, unpaced, then one line of timings")
        // Every frame's timings are kept for the medians: a million frames
        // is some 50 MB and minutes of flight, well past what a median needs.
        ->type_name("N")->check(whole_number(1, 1000000u));
    app.add_option("--scale", o.scale, "Window: whole scale factor (default: largest that fits)")
        ->type_name("N")->check(whole_number(1, 16));
    app.add_flag("--fullscreen", o.fullscreen, "Window: start in fullscreen (Alt+Enter toggles)");
    app.add_flag("--raw-keys", o.raw_keys, "Window: keys as held (F1 held switches the palette every frame), "
                                           "not one tap a press");
    app.add_option("--scaling", o.scaling,
                   "Window: integer (whole factors), fit (the largest 4:3 size, sharp) or stretch, when "
                   "fullscreen or resized (default: fit in fullscreen, else integer; Ctrl+Enter cycles)")
        ->type_name("MODE")->check(one_of({"integer", "fit", "stretch"}, "integer, fit or stretch"));
    app.add_option("--mouse-scale", o.mouse_scale, "Window: mickeys per mouse count (default 1)")
        ->type_name("F")->check(real_number(0.01, 100.0, "0.01 to 100"));

    app.add_option("--speed", o.speed, "Window: run at F times the emulated rate, 0.1 to 100 (default 1; "
                                       "F9 held runs as fast as the machine allows)")
        ->type_name("F")->check(real_number(0.1, 100.0, "0.1 to 100"));
    std::vector<std::string> key_remaps;
    app.add_option("--key", key_remaps,
                   "Window: make the key at host position FROM (as SDL names it: Q, Keypad 5, Left Shift) send "
                   "the machine key TO (an input-script name, or none); repeatable")
        ->type_name("FROM=TO")->allow_extra_args(false);
    // Kept as a word so that --vsync takes on or off like any option with a value; it becomes a
    // bool after parsing.
    std::string vsync = "off";
    app.add_option("--vsync", vsync, "Window: on presents in step with the monitor (no tearing), off (the "
                                     "default) as soon as a frame is due")
        ->type_name("on|off")->check(one_of({"on", "off"}, "on or off"));
    // Only the name is stored; this function does not open the file.
    app.add_option("--config", o.config_path,
                   "Read options from FILE first, NAME = VALUE a line; the command line wins (a window run "
                   "reads $XDG_CONFIG_HOME/vesa_suite/config when there is one)")
        ->type_name("FILE");
    app.add_option("--record", o.record_path,
                   "Write a recording: the run's input and the hash of every shown frame (an input script)")
        ->type_name("FILE");
    app.add_option("--record-pictures", o.record_pictures,
                   "With --record: keep every Nth shown picture in FILE.pictures (1: all), so that "
                   "--verify --diff-dir can show the expected picture")
        ->type_name("N")->check(whole_number(1, 1000000000u));
    app.add_option("--verify", o.verify_path,
                   "Replay a recording headless and check every frame; exit 0 if all match, else 1")
        ->type_name("FILE");
    app.add_option("--diff-dir", o.diff_dir,
                   "With --verify: write the expected, actual and difference pictures of the first "
                   "differing frame here")
        ->type_name("DIR");
    app.add_option("--capture", o.capture_dir, "Write every shown frame into DIR as frame-NNNNNN.png")
        ->type_name("DIR");
    app.add_option("--gif", o.gif_path, "Write the run as an animated GIF, playing at the emulated speed")
        ->type_name("FILE");
    app.add_option("--gif-fps", o.gif_fps,
                   "With --gif: N pictures a second, each the frame on screen at its moment; the GIF's delays "
                   "(whole hundredths) average exactly 100/N, and a rate that divides the refresh rate "
                   "(60 Hz: 30, 20, 15, 12, 10) takes evenly spaced frames (default 50, the most viewers show)")
        ->type_name("N")->check(whole_number(1, 50));
    app.add_option("--gif-from", o.gif_from,
                   "With --gif: start the GIF at shown frame K (e.g. after the palette is loaded; default 1)")
        ->type_name("K")->check(whole_number(1, 1000000000000u));
    app.add_option("--gif-to", o.gif_to, "With --gif: end the GIF at shown frame K (default: the run's last)")
        ->type_name("K")->check(whole_number(1, 1000000000000u));
    app.add_option("--video", o.video_path,
                   "Write every shown frame as a video at the emulated rate: FILE.mkv lossless (FFV1, the "
                   "screenshots' colours exactly), FILE.mp4 (H.264) or FILE.webm (VP9) for sharing")
        ->type_name("FILE");
    // 63 is the widest range of the formats; video_problem applies the limit of the one chosen.
    app.add_option("--video-quality", o.video_quality,
                   "With --video FILE.mp4 or FILE.webm: 0 (best) to 51 for .mp4 (default 18), 0 to 63 for "
                   ".webm (default 31)")
        ->type_name("Q")->check(whole_number(0, 63));
    app.add_option("--video-from", o.video_from, "With --video: start the video at shown frame K (default 1)")
        ->type_name("K")->check(whole_number(1, 1000000000000u));
    app.add_option("--video-to", o.video_to, "With --video: end the video at shown frame K (default: the run's last)")
        ->type_name("K")->check(whole_number(1, 1000000000000u));
    app.add_option("--xray", xray,
                   "Headless: record the drawing of shown frame K stroke by stroke into DIR (strokes.txt, "
                   "NNNNN.png after each stroke)")
        ->type_name("K:DIR");
    app.add_option("--xray-every", o.xray_every, "With --xray: a picture after every Nth stroke (default 1)")
        ->type_name("N")->check(whole_number(1, 1000000000u));
    app.add_option("--xray-gif", o.xray_gif, "With --xray: the same drawing as an animated GIF with the overlays")
        ->type_name("FILE");

    std::vector<std::string> save_states;
    app.add_option("--save-state", save_states,
                   "Headless: write the state of the run after shown frame K to FILE (--load-state goes on "
                   "from there); repeatable")
        ->type_name("K:FILE")->allow_extra_args(false);
    app.add_option("--load-state", o.load_state_path,
                   "Headless: start from a save state in place of the program's start; frame numbers go on "
                   "from the state's frame (input scripts, screenshots and --frames count from the run's start)")
        ->type_name("FILE");

    // CLI11 reports a request for the version or for help by throwing as well, and both classes
    // derive from ParseError. They must be caught before it, or --help would end as a bad option
    // with status 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& e) {
        parsed.exit_status = 0;
        parsed.message = e.what();
        return parsed;
    } catch (const CLI::CallForHelp&) {
        parsed.exit_status = 0;
        parsed.message = help_text(app, program_name, help);
        return parsed;
    } catch (const CLI::ParseError& e) {
        parsed.exit_status = bad_usage;
        parsed.message = std::string(program_name) + ": " + one_line(e.what());
        return parsed;
    }
    // allow_extras made CLI11 collect what it did not recognise instead of throwing. Only the
    // first such argument is reported, as those after it may just be its values.
    if (!app.remaining().empty()) {
        parsed.exit_status = bad_usage;
        parsed.message = std::string(program_name) + ": " + unexpected_argument(app, app.remaining().front());
        return parsed;
    }

    // Returns a copy of parsed with the refusal in it, so that each check below can end the
    // function in one statement.
    auto refuse = [&](const std::string& what) {
        parsed.exit_status = bad_usage;
        parsed.message = std::string(program_name) + ": " + what;
        return parsed;
    };
    // An empty name is no file at all, not "this output is off".
    const std::pair<const char*, const std::string*> path_options[] = {
        {"--input", &o.input_path},     {"--record", &o.record_path},   {"--verify", &o.verify_path},
        {"--diff-dir", &o.diff_dir},    {"--capture", &o.capture_dir}, {"--gif", &o.gif_path}, {"--video", &o.video_path},
        {"--xray-gif", &o.xray_gif},    {"--load-state", &o.load_state_path}};
    // An option that was not given has an empty path as well; count() tells the two apart.
    for (const auto& [option, path] : path_options)
        if (app.count(option) > 0 && path->empty()) return refuse(std::string(option) + ": the path is empty");
    // The number alone cannot show whether a seed of 0 was asked for or is the default, and a
    // window run without --seed starts from the clock.
    o.seed_given = app.count("--seed") > 0;
    o.vsync = vsync == "on";
    for (const std::string& text : key_remaps) {
        // The last '=' splits, so that the key named "=" can be remapped itself: "==Left" is from
        // "=" to "Left". A machine key's name therefore cannot hold one.
        std::size_t equals = text.rfind('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
            return refuse("--key: " + quoted_excerpt_of(text) + " is not FROM=TO");
        std::string from = text.substr(0, equals), to = text.substr(equals + 1);
        KeyRemap remap;
        remap.host_scancode = host_scancode_by_name(from);
        // 0 is the code for an unknown name. It is also the answer for each name as long as no
        // front end has set its lookup, so --key is then refused.
        if (remap.host_scancode == 0)
            return refuse("--key: " + quoted_excerpt_of(from) + " is not a key position" + near_host_key_name(from) +
                          " (e.g. Q, Keypad 5)");
        // Needs a code other than 0, which the check above makes sure of.
        if (host_key_kept_by_window(remap.host_scancode))
            return refuse("--key: " + quoted_excerpt_of(from) + " is a window key, which never reaches the program");
        // "none" is no machine key and is not looked up: remap.scan stays as KeyRemap starts it.
        if (to != "none") {
            std::optional<KeyCodes> key = key_by_name(to);
            if (!key)
                return refuse("--key: " + quoted_excerpt_of(to) + " is not a machine key" + near_key_name(to) +
                              " (e.g. Esc, Left, KpPlus, or none)");
            remap.scan = key->scan;
        }
        o.key_remaps.push_back(remap);
    }
    // vbe_version keeps its initial value here, so vbe_present has to be looked at first.
    if (vbe == "none") {
        o.vbe_present = false;
    } else if (!parse_vbe_version(vbe, o.vbe_version)) {
        return refuse("--vbe: " + quoted_excerpt_of(vbe) + " is not a version such as 2.0, or none");
    }
    for (const std::string& text : screenshots) {
        ScreenshotRequest request;
        if (!parse_screenshot(text, request))
            return refuse("--screenshot: " + quoted_excerpt_of(text) + " is not K:PATH (K a frame number from 1, or last)");
        o.screenshots.push_back(request);
    }
    if (app.count("--xray") > 0) {
        ScreenshotRequest request;  // the same K:PATH, without "last"
        // parse_screenshot accepts "last" and reports it as frame 0, so that case is refused
        // separately.
        if (!parse_screenshot(xray, request) || request.frame == 0)
            return refuse("--xray: " + quoted_excerpt_of(xray) + " is not K:DIR (K a frame number from 1)");
        o.xray_frame = request.frame;
        o.xray_dir = request.path;
    }
    for (const std::string& text : save_states) {
        ScreenshotRequest request;  // the same K:PATH, without "last"
        // As with --xray, "last" comes back as frame 0 and is refused.
        if (!parse_screenshot(text, request) || request.frame == 0)
            return refuse("--save-state: " + quoted_excerpt_of(text) + " is not K:FILE (K a frame number from 1)");
        o.save_states.push_back(request);
    }
    // The checks so far judge each option by itself; those below compare options with one another
    // and make sense only once all of them are in. A caller that does not want them yet gets the
    // options as they stand, without the headless setting that --verify brings.
    if (!origins.cross_checks) return parsed;

    auto given = [&](const char* option) { return app.count(option) > 0; };
    // A rule broken by an option from a config file names its line.
    auto from = [&](const char* option) {
        // Looked up by the option's name with its dashes. The result is a prefix for the message,
        // empty for an option that no config line is known for.
        auto line = origins.config_lines.find(option);
        return line == origins.config_lines.end() ? std::string() : line->second + ": ";
    };
    for (const OptionRule& rule : option_rules) {
        // One comparison serves both kinds. A need is broken when the other option is absent
        // (false against false), a clash when it is present (true against true); in the other two
        // cases the sides differ and the rule holds.
        if (!given(rule.option) || given(rule.other) != (rule.kind == OptionRule::Kind::clashes)) continue;
        std::string where = from(rule.option);
        // When the first option has no config line, the line of the other is named, if it has one.
        if (where.empty()) where = from(rule.other);
        return refuse(where + rule.option + (rule.kind == OptionRule::Kind::needs ? " needs " : " cannot go with ") +
                      rule.other + rule.why);
    }
    // Headless runs save and load states, and so does a replay.
    for (const char* state_option : {"--save-state", "--load-state"})
        if (given(state_option) && !o.headless && !given("--verify"))
            return refuse(from(state_option) + state_option + " needs --headless or --verify");
    // Set only after the rules, though they would not see it anyway: they ask whether --headless
    // was given. So --verify does not meet a need for --headless.
    if (!o.verify_path.empty()) o.headless = true;
    // 0 means --gif-to was not given. Equal ends are allowed and make a GIF of one shown frame.
    if (o.gif_to != 0 && o.gif_to < o.gif_from)
        return refuse(from("--gif-to") + "--gif-to " + std::to_string(o.gif_to) + " comes before --gif-from " +
                      std::to_string(o.gif_from));
    if (std::string problem = video_problem(app, o); !problem.empty()) return refuse(from("--video") + problem);
    // --frames alone may go up to 10^12, so the recording's own limit is applied only when the two
    // are given together.
    if (!o.record_path.empty() && o.frames > max_recording_frames)
        return refuse(from("--frames") + "--frames: a recording holds at most " + std::to_string(max_recording_frames) +
                      " frames, so --record cannot go with " + std::to_string(o.frames));
    return parsed;
}

// Lists the run's files and folders in a fixed order, each with the option that named it, whether
// it is written, and for some folders the function that goes with the names of the files in it.
std::vector<NamedPath> named_paths(const RunOptions& o) {
    std::vector<NamedPath> paths;
    auto add = [&](std::string option, const std::string& path, bool written, FolderNames folder = nullptr) {
        // An option that was not used has an empty path and adds nothing, so most calls below need
        // no condition.
        if (!path.empty()) paths.push_back({std::move(option), path, written, folder});
    };
    add("--input", o.input_path, false);
    add("--verify", o.verify_path, false);
    // Needs its own condition, because add sees only the derived path and not whether --verify was
    // given.
    if (!o.verify_path.empty()) add("--verify (its pictures)", pictures_path_for(o.verify_path), false);
    add("--record", o.record_path, true);
    // The pictures' path is derived from --record's. The rule that --record-pictures needs
    // --record keeps that path from being empty, provided the cross checks were made.
    if (o.record_pictures != 0) add("--record-pictures", pictures_path_for(o.record_path), true);
    add("--gif", o.gif_path, true);
    add("--video", o.video_path, true);
    add("--capture", o.capture_dir, true, capture_frame_name);
    add("--xray", o.xray_dir, true, xray_file_name);
    add("--xray-gif", o.xray_gif, true);
    add("--load-state", o.load_state_path, false);
    // The frame number in the name tells apart the entries of an option that may be repeated.
    for (const ScreenshotRequest& s : o.save_states) add("--save-state " + std::to_string(s.frame), s.path, true);
    add("--diff-dir", o.diff_dir, true, diff_picture_name);
    // Frame 0 is written as "last", the word it was typed as.
    for (const ScreenshotRequest& s : o.screenshots)
        add("--screenshot " + (s.frame == 0 ? std::string("last") : std::to_string(s.frame)), s.path, true);
    return paths;
}

}  // namespace platform
