// The replay runs headless: virtual time, the recording's input, and a
// check of every hash it kept as each frame is shown.
#include "platform/page/page_verify.h"

#include "platform/headless/headless_host.h"
#include "platform/run/picture.h"
#include "platform/run/recording/frame_hash.h"
#include "platform/run/recording/recording_file.h"
#include "platform/run/recording/replay_check.h"
#include "platform/run/session.h"

namespace platform {

PageVerdict verify_in_page(Program& program, const std::string& path, const std::string& data_folder) {
    ParsedRecording parsed = load_recording(path);
    if (!parsed.error.empty()) return {parsed.unproven ? 1 : 2, parsed.error};
    const Recording& recording = parsed.recording;
    ReplayPlan plan;
    std::string refused = plan_replay(recording, program.name(), path, plan);
    if (!refused.empty()) return {2, refused};

    Machine machine;
    machine.set_vbe_version(plan.options.vbe_version, plan.options.vbe_present);
    machine.set_data_folder(data_folder);
    HeadlessHost host(plan.options, recording.events);
    ReplayChecker checker(recording, plan.last_frame);
    Session run(machine, program, host);
    run.add_output(checker);
    run.run_to_end();
    if (checker.first_bad() != 0) return {1, checker.difference_line()};
    EndDifference end = end_difference(recording, plan, checker, run.end(), machine.shown_frames(),
                                       picture_hash(capture_screen(machine)));
    if (!end.line.empty()) return {1, end.line};
    return {0, "verified " + std::to_string(checker.checked()) + " frames"};
}

}  // namespace platform
