// The window module's entry points, opened as suite_module.h says.
#include "platform/window_module.h"

#include <dlfcn.h>

#include <cstdio>

#include "platform/run/suite_module.h"
#include "platform/window/window_module.h"

namespace platform {

namespace {

constexpr int bad_usage = 2;

// A null handle stands for a module that did not open; entry() then hands out null for any name.
struct WindowModule {
    void* handle = nullptr;
    std::string error;  // why it could not be opened
};

// The module is opened on the first call and the result kept, failure included, so a failed open
// is not tried again. Nothing here closes the handle, so entry pointers taken from it stay usable.
const WindowModule& window_module() {
    static const WindowModule module = [] {
        SuiteModule opened = open_suite_module(window_module_file, "the window module");
        if (!opened.found) opened.error += "; run with --headless";
        return WindowModule{opened.handle, opened.error};
    }();
    return module;
}

// Entry must match the type the module exports under this name, since the cast is unchecked. Null
// comes back both for an unopened module and for a missing symbol, so callers test before calling.
template <class Entry>
Entry entry(const char* name) {
    const WindowModule& module = window_module();
    return module.handle ? reinterpret_cast<Entry>(dlsym(module.handle, name)) : nullptr;
}

}  // namespace

int run_window_from_module(Machine& machine, Program& program, const RunOptions& options,
                           std::vector<InputEvent> script) {
    auto run_window = entry<RunWindowEntry>(run_window_entry_name);
    if (run_window == nullptr) {
        // An error left from opening takes precedence; an empty one leaves the missing entry as
        // the cause.
        std::string error = window_module().error;
        if (error.empty()) error = std::string(window_module_file) + " has no " + run_window_entry_name;
        std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
        return bad_usage;
    }
    return run_window(machine, program, options, script);
}

int window_scancode_from_module(const std::string& name) {
    auto scancode = entry<WindowScancodeEntry>(window_scancode_entry_name);
    return scancode ? scancode(name) : 0;
}

std::vector<std::string> window_key_names_from_module() {
    auto names = entry<WindowKeyNamesEntry>(window_key_names_entry_name);
    return names ? names() : std::vector<std::string>{};
}

void show_message_box_from_module(const std::string& title, const std::string& text) {
    if (auto show = entry<MessageBoxEntry>(message_box_entry_name)) show(title, text);
}

}  // namespace platform
