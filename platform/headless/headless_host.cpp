// The headless host: virtual time counted in shown frames, scripted input.
#include "platform/headless/headless_host.h"

#include "platform/machine/keys.h"

namespace platform {

HeadlessHost::HeadlessHost(const RunOptions& options, std::vector<InputEvent> script)
    : script_(std::move(script)),
      frames_(options.frames),
      clock_{static_cast<uint32_t>(options.refresh_hz), options.seed} {}

void HeadlessHost::frame_shown(Machine& machine, uint64_t k, bool wait_retrace) {
    (void)wait_retrace;  // virtual time: every frame lasts one period either way
    if (machine.end_requested()) return;
    script_.apply_due(machine, k);
    // Zero means no frame limit; input stamped for the last frame has already been applied.
    if (frames_ != 0 && k == frames_) machine.request_end(0);
}

uint32_t HeadlessHost::clock_ticks(const Machine& machine) {
    return clock_.clock_ticks(machine);
}

uint32_t HeadlessHost::time_of_day(const Machine& machine) {
    return clock_.time_of_day(machine);
}

bool HeadlessHost::in_retrace(Machine&) { return retrace_ = !retrace_; }

void HeadlessHost::deliver_key(Machine& machine) {
    // A key already waiting short-circuits the test, so the script does not advance.
    if (machine.key_waiting() || script_.apply_until_key(machine)) return;
    KeyCodes esc = *key_by_name("Esc");
    machine.key_down(esc.scan, esc.dos_code);
}

}  // namespace platform
