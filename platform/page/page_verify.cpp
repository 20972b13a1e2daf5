// The replay runs headless: virtual time, the recording's input, and a
// check of every hash it kept as each frame is shown.
#include "platform/page/page_verify.h"

#include <emscripten/emscripten.h>

#include "platform/headless/headless_host.h"
#include "platform/run/picture.h"
#include "platform/run/recording/frame_hash.h"
#include "platform/run/recording/recording_file.h"
#include "platform/run/recording/replay_check.h"
#include "platform/run/session.h"

namespace platform {

// Holds everything one replay needs. Fields are built in the order they are declared, whatever the
// initialiser list says: host and checker are constructed from recording and plan, and run from
// machine and host, so reordering them could hand a constructor an unbuilt object.
struct PageVerify::Replay {
    Replay(Program& program, Recording recording_read, const ReplayPlan& replay_plan, const std::string& data_folder)
        : recording(std::move(recording_read)), plan(replay_plan), host(plan.options, recording.events),
          checker(recording, plan.last_frame), run(machine, program, host) {
        // The machine is set up and the checker attached before start(), so whatever start() does
        // already finds them in place.
        machine.set_vbe_version(plan.options.vbe_version, plan.options.vbe_present);
        machine.set_data_folder(data_folder);
        run.add_output(checker);
        run.start();
    }
    Recording recording;
    ReplayPlan plan;
    Machine machine;
    HeadlessHost host;
    ReplayChecker checker;
    Session run;
};

// Leaves either a started replay_, or done_ set with a verdict and replay_ null.
PageVerify::PageVerify(Program& program, const std::string& path, const std::string& data_folder) {
    ParsedRecording parsed = load_recording(path);
    if (!parsed.error.empty()) {
        verdict_ = {parsed.unproven ? 1 : 2, parsed.error};
        done_ = true;
        return;
    }
    ReplayPlan plan;
    std::string refused = plan_replay(parsed.recording, program.name(), path, plan);
    if (!refused.empty()) {
        verdict_ = {2, refused};
        done_ = true;
        return;
    }
    // The move comes last because plan_replay() still reads parsed.recording.
    replay_ = std::make_unique<Replay>(program, std::move(parsed.recording), plan, data_folder);
}

// Defined here because unique_ptr can only delete Replay where the type is complete.
PageVerify::~PageVerify() = default;

// The budget is soft: even a budget of 0 allows up to 16 advances before the clock is read.
bool PageVerify::run_slice(double budget_ms) {
    if (done_) return true;
    const double until = emscripten_get_now() + budget_ms;
    // The clock is read every few frames: a frame is well under a millisecond.
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            if (!replay_->run.advance()) {
                conclude();
                return true;
            }
        }
        if (emscripten_get_now() >= until) return false;
    }
}

double PageVerify::progress() const {
    // A last_frame of 0 would divide by zero. Otherwise 150 frames shown of 600 give 0.25.
    if (done_ || !replay_ || replay_->plan.last_frame == 0) return 1.0;
    return static_cast<double>(replay_->machine.shown_frames()) / static_cast<double>(replay_->plan.last_frame);
}

void PageVerify::conclude() {
    done_ = true;
    Replay& r = *replay_;
    r.run.finish();
    // A bad frame found on the way takes precedence, and the end state is then not compared.
    if (r.checker.first_bad() != 0) {
        verdict_ = {1, r.checker.difference_line()};
        return;
    }
    EndDifference end = end_difference(r.recording, r.plan, r.checker, r.run.end(), r.machine.shown_frames(),
                                       screen_hash(r.machine, r.recording.header.hash));
    verdict_ = end.line.empty() ? PageVerdict{0, "verified " + std::to_string(r.checker.checked()) + " frames"}
                                : PageVerdict{1, end.line};
}

}  // namespace platform
