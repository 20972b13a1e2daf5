// What runs a program: the window, the headless runner, the timedemo, the
// verifier, a test. The machine asks its host for everything that differs
// between them (how a shown frame is paced and presented, what time it is,
// where a key comes from); the run (platform/session.h) asks it for the
// rest. A host is these calls and nothing else.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

class Machine;

class Host {
  public:
    virtual ~Host() = default;

    // A page became visible (the program called set_visual_page), or the
    // text screen was shown; k counts shown frames from 1. The host paces
    // and presents the frame and applies the input stamped k. It may end
    // the run here (machine.request_end); the frame still counts as shown
    // and every per-frame output gets it after this call.
    virtual void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) = 0;
    // The standard library's 100-ticks-a-second clock.
    virtual uint32_t clock_ticks(const Machine& machine) = 0;
    // Time of day in seconds (dorvex seeds from it).
    virtual uint32_t time_of_day(const Machine& machine) = 0;
    // Port 0x3DA bit 3; programs poll it in "wait while set, then until
    // set" loops.
    virtual bool in_retrace(Machine& machine) = 0;
    // The program waits for a key and the key buffer is empty: put one in
    // (machine.key_down), or end the run (machine.request_end). A host that
    // must not block may return with neither; the program is then stepped
    // again and waits again.
    virtual void deliver_key(Machine& machine) = 0;
    // After the program's start and after each of its steps, whether or not
    // a frame was shown: a window stays responsive here.
    virtual void between_steps(Machine& machine) { (void)machine; }
    // The program wrote to the console; the text screen already holds it.
    virtual void console_output(std::string_view text) { (void)text; }
};

}  // namespace platform
