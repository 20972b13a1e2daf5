// The window module's entry points, looked up by name by the run
// (platform/window_module.h) once it opens this module: the window host,
// SDL's key position names for --key, and its message box. C names, so
// that the lookup needs no mangled ones.
#include "platform/window/window_module.h"

#include <SDL2/SDL_messagebox.h>
#include <SDL2/SDL_keyboard.h>

#include "platform/run/stop_signal.h"
#include "platform/window/display_loss.h"
#include "platform/window/window_front_end.h"

extern "C" {

int vesa_suite_run_window(platform::Machine& machine, platform::Program& program,
                          const platform::RunOptions& options, std::vector<platform::InputEvent>& script) {
    // The module holds its own copy of the run's state, the stop signal
    // caught among it: its own handlers note the signals the window reads.
    platform::catch_stop_signals(false);
    return platform::run_window(machine, program, options, std::move(script));
}

int vesa_suite_window_scancode(const std::string& name) { return platform::window_scancode_by_name(name); }

std::vector<std::string> vesa_suite_window_key_names() {
    std::vector<std::string> names;
    for (int code = SDL_SCANCODE_UNKNOWN + 1; code < SDL_NUM_SCANCODES; ++code)
        if (const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(code)); name && *name)
            names.emplace_back(name);
    return names;
}

void vesa_suite_message_box(const std::string& title, const std::string& text) {
    if (platform::display_lost()) return;  // no display to show it on; the line went to standard error
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

}  // extern "C"
