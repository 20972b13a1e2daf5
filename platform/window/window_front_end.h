// The window front end (SDL2): shows the visible page through the DAC,
// paces frames by an emulated retrace, and turns the keyboard and mouse
// into the machine's key port, key buffer and mickeys.
#pragma once

#include <string>
#include <vector>

#include "platform/run/input_script.h"
#include "platform/machine/machine.h"
#include "platform/run/options.h"

namespace platform {

// Runs the program in a window; returns the exit status. Without a display
// it says so in one line and returns 2.
int run_window(Machine& machine, Program& program, const RunOptions& options,
               std::vector<InputEvent> script);

// SDL's code for the key position with this name, case aside ("Q",
// "Keypad 5"); 0 for none. The run hands it to set_host_scancode_lookup
// (platform/run/host_key_names.h) before it reads --key, through the
// module's entry (window_module.h).
int window_scancode_by_name(const std::string& name);

}  // namespace platform
