// The headless front end: deterministic runs for tests, screenshots and
// benchmarks. Nothing here reads a host clock.
//
// At shown frame k, in this order: the page is visible (the machine did
// that); virtual time has advanced by one refresh period (time is computed
// from k); the input events stamped k are applied; the screenshots asked
// for frame k are written; if a stop signal has arrived, the run ends with
// 128 + its number (stop_signal.h), else if k is the last frame asked for,
// with status 0.
#pragma once

#include <string>
#include <vector>

#include "platform/input_script.h"
#include "platform/machine.h"
#include "platform/options.h"

namespace platform {

class HeadlessFrontEnd : public FrontEnd {
  public:
    HeadlessFrontEnd(const RunOptions& options, std::vector<InputEvent> script);

    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
    // floor(k * 100 / HZ) after k shown frames.
    uint32_t clock_ticks(const Machine& machine) override;
    // seed + floor(k / HZ).
    uint32_t time_of_day(const Machine& machine) override;
    // Flips on every read, so "wait while set, then until set" ends at once.
    bool in_retrace(Machine& machine) override;

    // The program waits for a key and the buffer is empty: the rest of the
    // script is played until a key arrives; with none left, Esc arrives.
    void deliver_key(Machine& machine);
    // The run is over, with this exit status: writes the "last" screenshots
    // and reports those whose frame never came.
    void finish(Machine& machine, int status);
    // Screenshot or other output failures, one line each.
    const std::vector<std::string>& errors() const { return errors_; }
    // The stop signal that ended the run (0: none), and the line that says
    // so: "stopped by SIGINT at frame K".
    int stopped_by() const { return stopped_by_; }
    std::string stop_line(const Machine& machine) const;

  private:
    std::vector<ScreenshotRequest> screenshots_;
    ScriptPlayer script_;
    uint64_t frames_;
    uint32_t refresh_hz_;
    uint32_t seed_;
    bool retrace_ = false;
    int stopped_by_ = 0;
    std::vector<std::string> errors_;
};

}  // namespace platform
