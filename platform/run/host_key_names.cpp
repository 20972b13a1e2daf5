// The front end's key position names, as the run was given them.
#include "platform/run/host_key_names.h"

#include <string_view>

#include "platform/machine/nearest_name.h"

namespace platform {

namespace {
HostScancodeLookup host_lookup = nullptr;
HostKeyNameList host_names = nullptr;
}

int host_scancode_by_name(const std::string& name) { return host_lookup ? host_lookup(name) : 0; }

void set_host_scancode_lookup(HostScancodeLookup lookup, HostKeyNameList names) {
    host_lookup = lookup;
    host_names = names;
}

std::string near_host_key_name(const std::string& typed) {
    if (host_names == nullptr) return {};
    const std::vector<std::string> names = host_names();
    const std::vector<std::string_view> known(names.begin(), names.end());
    return did_you_mean(typed, known);
}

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
