// The clock of a host whose time follows shown frames (headless, the page,
// the window while it records): after k shown frames the 100-tick clock
// reads floor(k * 100 / HZ) and the time of day start + floor(k / HZ), so
// a run comes out the same wherever and however fast it runs.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace platform {

struct VirtualClock {
    uint64_t hz = 60;
    uint32_t time_of_day_at_start = 0;  // --seed, or the time the session began

    uint32_t clock_ticks(const Machine& machine) const {
        return static_cast<uint32_t>(machine.shown_frames() * 100u / hz);
    }
    uint32_t time_of_day(const Machine& machine) const {
        return time_of_day_at_start + static_cast<uint32_t>(machine.shown_frames() / hz);
    }
};

}  // namespace platform
