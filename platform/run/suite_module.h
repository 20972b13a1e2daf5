// Opening one of the suite's modules (the window, the video encoder): parts
// built as shared objects that the executable opens only when a run needs
// them, so that no other run loads the libraries they bring. A module is
// looked for beside the executable (the build tree), in the installed
// module folder of the executable's own prefix (so an unpacked tarball
// works wherever it is), then in the module folder this build was
// configured for.
#pragma once

#include <string>

namespace platform {

struct SuiteModule {
    void* handle = nullptr;  // from dlopen; nullptr when it could not be opened
    bool found = false;      // a file was there (and the loader refused it, when no handle)
    std::string error;       // why not: the loader's word, or where it was looked for
};

// what names the module in the error ("the window module").
SuiteModule open_suite_module(const char* file, const std::string& what);

}  // namespace platform
