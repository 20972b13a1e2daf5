// One press, one toggle. A program that polls the keyboard once a frame
// acts on a toggle key (brenna's F1) on every frame it sees the key down,
// so a person's press of 30-120 ms switches it two to seven times, and
// whether the picture shows is down to chance. A front end with a
// keyboard of its own (the window, the page) passes each press of such a
// key to the program as a tap of exactly one frame, however long it is
// held; the recording keeps the tap, what the program saw, so it replays
// exactly. Input scripts are never filtered: they say what the program
// sees. With raw keys a toggle key goes in as held, as on the original
// machine.
#pragma once

#include <bitset>
#include <cstdint>
#include <vector>

#include "platform/run/input_script.h"
#include "platform/machine/key_help.h"

namespace platform {

// The make codes of the keys on a table's rows marked `toggle`; their
// `keys` are key names as scripts write them ("F1", "w"), several
// separated by " / ".
std::vector<uint8_t> toggle_keys(KeyTable table);

class ToggleTaps {
  public:
    ToggleTaps(KeyTable table, bool raw_keys);

    // What the program is given for one of a person's input events: a
    // press of a toggle key gives its press and its release at once (the
    // queue holds the release back until a frame has seen the press, see
    // pending_input.h); the key's repeats while held and its release give
    // nothing. Every other event passes as it is.
    struct Given {
        InputEvent events[2];
        int count = 0;
    };
    Given given(const InputEvent& event);

    bool is_toggle(uint8_t scan) const { return toggle_[scan & 0x7F]; }

  private:
    std::bitset<128> toggle_;
    std::bitset<128> held_;
};

}  // namespace platform
