// The platform's command-line options. The programs read none of them:
// every option belongs to the machine the program runs on.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/machine/key_help.h"
#include "platform/run/output_file.h"

namespace platform {

struct ScreenshotRequest {
    uint64_t frame = 0;  // shown frame; 0: the picture when the run ends ("last")
    std::string path;
};

// A host key (by position) made to send a machine key instead of its own.
struct KeyRemap {
    int host_scancode = 0;  // an SDL scancode
    uint8_t scan = 0;       // the set-1 make code it sends; 0: it sends nothing
};

struct RunOptions {
    bool headless = false;
    uint64_t frames = 0;  // end after this shown frame; 0: no limit
    int refresh_hz = 60;
    uint32_t seed = 0;  // headless time of day at frame 0, in seconds
    bool seed_given = false;  // --seed named: the window starts its clock there too
    bool vbe_present = true;
    uint16_t vbe_version = 0x0300;  // BCD
    std::vector<ScreenshotRequest> screenshots;
    std::string input_path;
    // --bench N: a headless timedemo of N shown frames, one summary line.
    uint64_t bench_frames = 0;
    // Window only.
    int scale = 0;  // whole factor; 0: the largest that fits the desktop
    bool fullscreen = false;
    // How the picture fills a window larger than it (fullscreen, resized):
    // integer (whole factors), fit (largest 4:3 size) or stretch.
    std::string scaling;  // empty until --scaling or the config chooses: integer in a window, fit in fullscreen
    double mouse_scale = 1.0;
    std::vector<KeyRemap> key_remaps;  // --key FROM=TO
    double speed = 1.0;  // the emulated clock runs this many times real time
    std::string config_path;  // the config file read (--config, or the user's own); empty: none
    bool vsync = false;  // present in step with the monitor's vertical blank
    // Window and page: toggle keys as held, in place of one tap a press (toggle_taps.h).
    bool raw_keys = false;
    // Recordings and offline rendering (headless or window).
    std::string record_path;        // input, picture hashes and the run's end
    uint64_t record_pictures = 0;   // keep every Nth shown picture beside the recording; 0: none
    std::string verify_path;        // replay a recording headless and check it
    std::string diff_dir;           // with verify_path: pictures of the first difference
    std::string capture_dir;        // every shown frame as a numbered PNG
    std::string gif_path;           // the run as an animated GIF
    int gif_fps = 50;               // GIF pictures a second
    uint64_t gif_from = 1;          // the first shown frame the GIF takes
    uint64_t gif_to = 0;            // the last; 0: the run's last
    std::string video_path;         // every shown frame as a video (.mkv, .mp4, .webm)
    int video_quality = -1;         // .mp4 and .webm: the encoder's quality; -1: its default
    uint64_t video_from = 1;        // the first shown frame the video takes
    uint64_t video_to = 0;          // the last; 0: the run's last
    // Headless x-ray of one frame's drawing, stroke by stroke.
    uint64_t xray_frame = 0;        // 0: none
    std::string xray_dir;
    uint64_t xray_every = 1;        // a picture after every Nth stroke
    std::string xray_gif;
    // Save states (headless): the state after shown frame K, and a run
    // that starts from a state in place of the program's start.
    std::vector<ScreenshotRequest> save_states;  // K:FILE, K from 1
    std::string load_state_path;
};

// Whether the run opens a window: not headless, --bench or --verify.
inline bool opens_window(const RunOptions& o) { return !o.headless && o.bench_frames == 0 && o.verify_path.empty(); }

struct ParsedOptions {
    RunOptions options;
    // -1: run. Otherwise end at once with this status after printing
    // message (to standard output for --help, standard error otherwise).
    int exit_status = -1;
    std::string message;
};

// What --help tells about one program beyond the platform's options; the
// man pages are made from the same text.
struct ProgramHelp {
    const char* summary = "";   // one line: what the program shows
    const char* files = "";     // lines of "  NAME  what it holds" (data files)
    const char* statuses = "";  // lines of "  N  when", the program's own exit statuses
    // The program's own (Program::controls, first_step), set by the runner:
    // the table and the words the window's help box and hint show.
    KeyTable keys = {};
    const char* first_step = "";
};

// Where the options came from, for the messages.
struct OptionOrigins {
    // An option read from a config file ("--scale") and its "FILE:LINE": a
    // rule it breaks is named by that line. The rest came from the command line.
    std::map<std::string, std::string> config_lines;
    // false: only each value is checked, not what the options need of each
    // other (a config entry checked on its own).
    bool cross_checks = true;
};

// --version prints version_line and ends with 0, as --help does.
ParsedOptions parse_options(int argc, const char* const* argv, const char* program_name,
                            const ProgramHelp& help = {}, const OptionOrigins& origins = {});

// The text before the options in --help: the program's keys, the window's.
std::string help_keys(const char* program_name, const ProgramHelp& help);
// The text after the options in --help: files, exit statuses, examples.
std::string help_footer(const char* program_name, const ProgramHelp& help);

// Every path the options name, written or read, for the check that no
// output lands on another output or on an input (shared_output_problem).
std::vector<NamedPath> named_paths(const RunOptions& options);

// "3.0" -> 0x0300, "1.2" -> 0x0102, "10.15" -> 0x1015; false when not M.m
// with one or two decimal digits each.
bool parse_vbe_version(const std::string& text, uint16_t& bcd);

}  // namespace platform
