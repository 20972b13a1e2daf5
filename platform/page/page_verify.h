// Checking a recording inside the page: the same replay and the same words
// as --verify, without the picture outputs (no diff folder in a browser).
#pragma once

#include <string>

#include "platform/machine/machine.h"

namespace platform {

struct PageVerdict {
    int status = 0;     // 0 verified, 1 differs, 2 unreadable or another program's
    std::string text;   // "verified N frames", "frame K differs from the recording: ..."
};

// path: the recording in the page's file system.
PageVerdict verify_in_page(Program& program, const std::string& path, const std::string& data_folder);

}  // namespace platform
