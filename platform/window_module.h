// Opening the window module: the window host and everything on SDL are
// built as a module the executable opens when a window is wanted (or a
// --key name has to be looked up), so a headless or bench run starts
// without loading SDL and the libraries it brings.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run/input_script.h"
#include "platform/run/options.h"

namespace platform {

// Runs the program in a window, as run_window (platform/window/
// window_front_end.h) does; a module that cannot be opened is said in one
// line and gives 2.
int run_window_from_module(Machine& machine, Program& program, const RunOptions& options,
                           std::vector<InputEvent> script);

// The window's code for the key position with this name (for --key); 0 for
// none, and when the module cannot be opened.
int window_scancode_from_module(const std::string& name);
// Every key position name the window knows; none when the module cannot be
// opened.
std::vector<std::string> window_key_names_from_module();

// Shows text in the window's message box (a failure a person started from
// a launcher would otherwise never see); nothing when the module cannot be
// opened or there is no display.
void show_message_box_from_module(const std::string& title, const std::string& text);

}  // namespace platform
