// A program's keys, for people: one table per program that --help (and so
// its man page) and the window's help box are both made from, so the two
// never say different things.
#pragma once

#include <span>

namespace platform {

// One line of the table: the keys, what they do, and what --help adds.
struct KeyHelp {
    const char* keys = "";    // "Left / Right (keypad 4 / 6)": no two spaces in a row (--help's column gap)
    const char* does = "";    // short enough for the window's help box beside the keys
    const char* detail = "";  // --help only, after "; ": numbers and finer points
    // A key the program switches something with on every frame it sees
    // down: a person's press of it goes in as a one-frame tap
    // (toggle_taps.h). `keys` is then key names only ("F1", "w").
    bool toggle = false;
};

using KeyTable = std::span<const KeyHelp>;

}  // namespace platform
