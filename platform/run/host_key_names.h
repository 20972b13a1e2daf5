// The names of the host's key positions, for --key: each front end with a
// keyboard of its own says which names it knows (the window: SDL's names
// of key positions, "Q", "Keypad 5", "Left Shift").
#pragma once

#include <string>
#include <vector>

namespace platform {

// The front end's code for the key position with this name, case aside;
// 0 for a name it does not know, and for every name until a front end has
// said which names it knows (the page knows none).
int host_scancode_by_name(const std::string& name);

// Whether the front end keeps the key at this position for itself whatever
// is held with it (F12 takes a screenshot), so that a remap of it could
// never act.
bool host_key_kept_by_window(int scancode);
// The window's names, given by the run before the options are read, so the
// run library itself needs no keyboard of its own.
using HostScancodeLookup = int (*)(const std::string& name);
using HostKeyNameList = std::vector<std::string> (*)();
void set_host_scancode_lookup(HostScancodeLookup lookup, HostKeyNameList names = nullptr);

// " (did you mean NAME?)" for a name near one the front end knows, else "".
std::string near_host_key_name(const std::string& typed);

}  // namespace platform
