// The keys the window keeps for itself, as --help and the window's help
// list them. None of them (nor an Alt or Ctrl used with them) reaches the
// program or a recording.
#pragma once

#include <string>
#include <string_view>

#include "platform/machine/key_help.h"

namespace platform {

inline constexpr KeyHelp window_key_table[] = {
    {"F10", "this help on / off"},
    {"F12", "screenshot (PROGRAM-0001.png, ...)", "in the current folder, never over an existing file"},
    {"Ctrl+F12", "start / stop a GIF (PROGRAM-0001.gif, ...)", "beside the screenshots"},
    {"Shift+F12", "start / stop a lossless video (PROGRAM-0001.mkv, ...)", "beside the screenshots"},
    {"Pause or F11", "pause / resume (F11 is not fullscreen here: Alt+Enter is); while paused, . runs one "
                     "frame and Esc quits"},
    {"F8", "x-ray the next frame; F10 then shows its keys",
     "its strokes one by one: Right / Left step, Space plays or stops, Up / Down change the speed, "
     "Home / End go to the first / last stroke, F8 or Esc leaves"},
    {"F9 (held)", "fast forward"},
    {"F5", "save a state (PROGRAM-0001.state, ...)", "beside the screenshots; --load-state goes on from it headless"},
    {"F7", "load the state saved last, or the newest in the current folder"},
    {"F6 (held)", "rewind, one frame at a time, up to 60 s back", "the run goes on from the frame shown"},
    {"Alt+Enter", "fullscreen on / off (F11 pauses)"},
    {"Ctrl+Enter", "scaling: integer / fit / stretch",
     "fit, the largest 4:3 picture kept sharp, is the default in fullscreen; integer in a window"},
    {"Click", "capture the mouse"},
    {"Ctrl+F10 or middle button", "release the mouse"},
};

// text with PROGRAM (the table's stand-in for the program's name) replaced
// by program, as --help and the window's help box show it.
inline std::string with_program_name(std::string_view text, std::string_view program) {
    std::string out(text);
    constexpr std::string_view stand_in = "PROGRAM";
    if (program.empty()) return out;
    for (std::size_t at = out.find(stand_in); at != std::string::npos; at = out.find(stand_in, at + program.size()))
        out.replace(at, stand_in.size(), program);
    return out;
}

}  // namespace platform
