// The window front end (SDL2): shows the visible page through the DAC,
// paces frames by an emulated retrace, and turns the keyboard and mouse
// into the machine's key port, key buffer and mickeys.
#pragma once

#include <vector>

#include "platform/run/input_script.h"
#include "platform/machine/machine.h"
#include "platform/run/options.h"

namespace platform {

// Runs the program in a window; returns the exit status. Without a display
// it says so in one line and returns 2.
int run_window(Machine& machine, Program& program, const RunOptions& options,
               std::vector<InputEvent> script);

}  // namespace platform
