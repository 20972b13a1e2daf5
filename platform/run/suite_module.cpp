// Where a suite module is looked for, and opening it (suite_module.h).
#include "platform/run/suite_module.h"

#include <dlfcn.h>

#include <filesystem>

namespace platform {

// The first place that holds the file decides the result: if the loader refuses it there, the
// later places are not tried.
SuiteModule open_suite_module(const char* file, const std::string& what) {
    namespace fs = std::filesystem;
    SuiteModule opened;
    std::error_code ec;
    const fs::path folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    for (const fs::path& path : {folder / file, (folder / SUITE_RELATIVE_MODULE_DIR / file).lexically_normal(),
                                 fs::path(SUITE_INSTALLED_MODULE_DIR) / file}) {
        // With ec given, a folder that cannot be read counts as no file here instead of throwing,
        // and the search goes on.
        if (!fs::exists(path, ec)) continue;
        opened.found = true;
        // RTLD_NOW resolves every function at once, so a missing one fails here and not in
        // mid-run.
        opened.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (opened.handle != nullptr) return opened;
        const char* why = dlerror();
        opened.error = why ? why : path.string() + ": cannot be opened";
        return opened;
    }
    opened.error = what + " " + file + " is not beside the program nor in " + SUITE_INSTALLED_MODULE_DIR;
    return opened;
}

}  // namespace platform
