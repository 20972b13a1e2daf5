// The keys the window keeps for itself, as --help and the window's help
// list them. None of them (nor an Alt or Ctrl used with them) reaches the
// program or a recording.
#pragma once

namespace platform {

inline constexpr const char* window_keys_help =
    "F10: this help on / off\n"
    "F12: screenshot (PROGRAM-0001.png, ... in the current folder)\n"
    "Ctrl+F12: start / stop a GIF (PROGRAM-0001.gif, ...)\n"
    "Pause or F11: pause / resume; while paused, . runs one frame\n"
    "F8: x-ray the next frame stroke by stroke; F8 or Esc leaves\n"
    "F9 (held): fast forward\n"
    "Alt+Enter: fullscreen on / off\n"
    "Click: capture the mouse   Ctrl+F10 or middle button: release it";

}  // namespace platform
