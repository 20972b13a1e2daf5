// The front end's key position names, as the run was given them.
#include "platform/run/host_key_names.h"

namespace platform {

namespace {
HostScancodeLookup host_lookup = nullptr;
}

int host_scancode_by_name(const std::string& name) { return host_lookup ? host_lookup(name) : 0; }

void set_host_scancode_lookup(HostScancodeLookup lookup) { host_lookup = lookup; }

// F5 to F7 save, rewind and load, F8 opens the x-ray, F9 to F12 and Pause
// are the window's (window_keys.h): none of them reaches the program, with
// or without Alt or Ctrl.
bool host_key_kept_by_window(int scancode) {
    if (scancode == 0) return false;
    for (const char* kept : {"F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Pause"})
        if (host_scancode_by_name(kept) == scancode) return true;
    return false;
}

}  // namespace platform
