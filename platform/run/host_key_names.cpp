// The front end's key position names, as the run was given them.
#include "platform/run/host_key_names.h"

namespace platform {

namespace {
HostScancodeLookup host_lookup = nullptr;
}

int host_scancode_by_name(const std::string& name) { return host_lookup ? host_lookup(name) : 0; }

void set_host_scancode_lookup(HostScancodeLookup lookup) { host_lookup = lookup; }

}  // namespace platform
