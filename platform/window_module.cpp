// The window module is looked for beside the executable (the build tree),
// in the installed module folder of the executable's own prefix (so an
// unpacked tarball works wherever it is), then in the module folder this
// build was configured for.
#include "platform/window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "platform/window/window_module.h"

#ifndef SUITE_RELATIVE_MODULE_DIR
#define SUITE_RELATIVE_MODULE_DIR "../lib/vesa_suite/modules"
#endif
#ifndef SUITE_INSTALLED_MODULE_DIR
#define SUITE_INSTALLED_MODULE_DIR "/usr/local/lib/vesa_suite/modules"
#endif

namespace platform {

namespace {

constexpr int bad_usage = 2;

struct WindowModule {
    void* handle = nullptr;
    std::string error;  // why it could not be opened
};

const WindowModule& window_module() {
    static const WindowModule module = [] {
        namespace fs = std::filesystem;
        WindowModule opened;
        std::error_code ec;
        fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
        for (const fs::path& path : {folder / window_module_file,
                                     (folder / SUITE_RELATIVE_MODULE_DIR / window_module_file).lexically_normal(),
                                     fs::path(SUITE_INSTALLED_MODULE_DIR) / window_module_file}) {
            if (!fs::exists(path, ec)) continue;
            opened.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (opened.handle != nullptr) return opened;
            const char* why = dlerror();
            opened.error = why ? why : path.string() + ": cannot be opened";
            return opened;
        }
        opened.error = std::string("the window module ") + window_module_file + " is not beside the program nor in " +
                       SUITE_INSTALLED_MODULE_DIR + "; run with --headless";
        return opened;
    }();
    return module;
}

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

void show_message_box_from_module(const std::string& title, const std::string& text) {
    if (auto show = entry<MessageBoxEntry>(message_box_entry_name)) show(title, text);
}

}  // namespace platform
