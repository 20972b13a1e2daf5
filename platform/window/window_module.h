// What the window module (vesa_suite_window.so) offers the run: the types
// of its entry points and their names. The run opens the module only when
// a window is wanted, so a headless or bench run never loads SDL.
#pragma once

#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run/input_script.h"
#include "platform/run/options.h"

namespace platform {

// run_window (window_front_end.h); the script is moved from.
using RunWindowEntry = int (*)(Machine& machine, Program& program, const RunOptions& options,
                               std::vector<InputEvent>& script);
inline constexpr const char* run_window_entry_name = "vesa_suite_run_window";
// window_scancode_by_name (window_front_end.h).
using WindowScancodeEntry = int (*)(const std::string& name);
inline constexpr const char* window_scancode_entry_name = "vesa_suite_window_scancode";
// Every key position name the window knows, for the hint of a mistyped one.
using WindowKeyNamesEntry = std::vector<std::string> (*)();
inline constexpr const char* window_key_names_entry_name = "vesa_suite_window_key_names";

// SDL's simple message box, for a failure (failure_box.h).
using MessageBoxEntry = void (*)(const std::string& title, const std::string& text);
inline constexpr const char* message_box_entry_name = "vesa_suite_message_box";

inline constexpr const char* window_module_file = "vesa_suite_window.so";

}  // namespace platform
