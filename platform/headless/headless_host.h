// The headless host: deterministic runs for tests, screenshots and
// benchmarks. Nothing here reads a host clock.
//
// At shown frame k: the page is visible (the machine did that); virtual
// time has advanced by one refresh period (time is computed from k); the
// input events stamped k are applied; if k is the last frame asked for
// (--frames), the run ends with status 0.
#pragma once

#include <vector>

#include "platform/machine/host.h"
#include "platform/run/input_script.h"
#include "platform/machine/machine.h"
#include "platform/run/options.h"
#include "platform/run/virtual_clock.h"

namespace platform {

class HeadlessHost : public Host {
  public:
    HeadlessHost(const RunOptions& options, std::vector<InputEvent> script);

    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
    // floor(k * 100 / HZ) after k shown frames.
    uint32_t clock_ticks(const Machine& machine) override;
    // seed + floor(k / HZ).
    uint32_t time_of_day(const Machine& machine) override;
    // Flips on every read, so "wait while set, then until set" ends at once.
    bool in_retrace(Machine& machine) override;
    // The rest of the script is played until a key arrives; with none
    // left, Esc arrives.
    void deliver_key(Machine& machine) override;

  private:
    ScriptPlayer script_;
    uint64_t frames_;
    VirtualClock clock_;
    bool retrace_ = false;
};

}  // namespace platform
