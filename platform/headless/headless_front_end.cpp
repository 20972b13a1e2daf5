// The headless front end: virtual time counted in shown frames, scripted
// input, screenshots on request.
#include "platform/headless/headless_front_end.h"

#include "platform/headless/stop_signal.h"
#include "platform/keys.h"
#include "platform/picture.h"

namespace platform {

HeadlessFrontEnd::HeadlessFrontEnd(const RunOptions& options, std::vector<InputEvent> script)
    : screenshots_(options.screenshots),
      script_(std::move(script)),
      frames_(options.frames),
      refresh_hz_(static_cast<uint32_t>(options.refresh_hz)),
      seed_(options.seed) {}

void HeadlessFrontEnd::frame_shown(Machine& machine, uint64_t k, bool wait_retrace) {
    (void)wait_retrace;  // virtual time: every frame lasts one period either way
    if (machine.end_requested()) return;
    script_.apply_due(machine, k);
    write_requested_screenshots(machine, screenshots_, k, errors_);
    if (int signal = caught_stop_signal()) {
        stopped_by_ = signal;
        machine.request_end(128 + signal);
    } else if (frames_ != 0 && k == frames_) {
        machine.request_end(0);
    }
}

uint32_t HeadlessFrontEnd::clock_ticks(const Machine& machine) {
    return static_cast<uint32_t>(machine.shown_frames() * 100u / refresh_hz_);
}

uint32_t HeadlessFrontEnd::time_of_day(const Machine& machine) {
    return seed_ + static_cast<uint32_t>(machine.shown_frames() / refresh_hz_);
}

bool HeadlessFrontEnd::in_retrace(Machine&) { return retrace_ = !retrace_; }

void HeadlessFrontEnd::deliver_key(Machine& machine) {
    if (machine.key_waiting() || script_.apply_until_key(machine)) return;
    KeyCodes esc = *key_by_name("Esc");
    machine.key_down(esc.scan, esc.dos_code);
}

void HeadlessFrontEnd::finish(Machine& machine, int status) {
    write_requested_screenshots(machine, screenshots_, 0, errors_);
    // A stopped run says where it stopped; later frames were never asked to come.
    if (stopped_by_ == 0) report_unreached_screenshots(machine, screenshots_, status, errors_);
}

std::string HeadlessFrontEnd::stop_line(const Machine& machine) const {
    return "stopped by " + stop_signal_name(stopped_by_) + " at frame " + std::to_string(machine.shown_frames());
}

}  // namespace platform
