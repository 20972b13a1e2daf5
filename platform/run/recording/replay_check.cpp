// The checks every replay of a recording makes.
#include "platform/run/recording/replay_check.h"

#include <algorithm>

#include "platform/run/recording/frame_hash.h"

namespace platform {

std::string plan_replay(const Recording& recording, const char* program, const std::string& path,
                        ReplayPlan& plan) {
    if (recording.header.program != program)
        return path + " is a recording of " + recording.header.program + ", not of " + program;
    // A run that ends before its first frame (a program that refuses the
    // machine) is checked by its end alone.
    if (recording.frames.empty() && !(recording.end && recording.end->exited))
        return path + ": holds no frame hashes to check";
    plan.last_frame = std::max(recording.frames.empty() ? 0 : recording.frames.back().frame,
                               recording.end ? recording.end->frame : 0);
    plan.expect_exit = recording.end && recording.end->exited;
    plan.options = RunOptions{};
    plan.options.headless = true;
    plan.options.frames = plan.expect_exit ? plan.last_frame + 1 : plan.last_frame;
    plan.options.refresh_hz = recording.header.refresh_hz;
    plan.options.seed = recording.header.seed;
    plan.options.vbe_version = recording.header.vbe_version;
    plan.options.vbe_present = recording.header.vbe_present;
    return {};
}

void ReplayChecker::frame_shown(Machine& machine, uint64_t k) {
    if (k > last_frame_) {
        overran_ = true;
        machine.request_end(0);
        return;
    }
    if (first_bad_ != 0) {  // running on to the next frame with a kept picture
        if (k == picture_frame_) end_with(machine, capture_screen(machine));
        return;
    }
    const std::vector<FrameHash>& frames = recording_.frames;
    if (next_ >= frames.size() || frames[next_].frame != k) return;
    Picture picture = capture_screen(machine);
    uint64_t hash = picture_hash(picture);
    if (hash != frames[next_].hash) {
        first_bad_ = k;
        expected_hash_ = frames[next_].hash;
        actual_hash_ = hash;
        auto kept = std::lower_bound(kept_.begin(), kept_.end(), k);
        picture_frame_ = kept != kept_.end() && *kept <= last_frame_ ? *kept : k;
        if (picture_frame_ == k) end_with(machine, std::move(picture));
    }
    checked_ = ++next_;
}

void ReplayChecker::end_with(Machine& machine, Picture picture) {
    actual_ = std::move(picture);
    machine.request_end(0);
}

std::string ReplayChecker::difference_line() const {
    return "frame " + std::to_string(first_bad_) + " differs from the recording: hash " + hash_text(actual_hash_) +
           ", recorded " + hash_text(expected_hash_);
}

EndDifference end_difference(const Recording& recording, const ReplayPlan& plan, const ReplayChecker& checker,
                           const RunEnd& end, uint64_t shown, uint64_t final_hash) {
    const RecordingEnd* recorded = recording.end ? &*recording.end : nullptr;
    if (checker.overran())
        return {"the replay went on to frame " + std::to_string(shown) + ", but the recorded run ended after frame " +
               std::to_string(recorded->frame) + " with status " + std::to_string(recorded->status)};
    if (shown < plan.last_frame)
        return {"the replay ended after frame " + std::to_string(shown) +
               (end.exited ? " with status " + std::to_string(end.status) : std::string{}) +
               ", but the recording goes on to frame " + std::to_string(plan.last_frame)};
    if (plan.expect_exit && end.status != recorded->status)
        return {"the replay ended with status " + std::to_string(end.status) + ", the recorded run with status " +
               std::to_string(recorded->status)};
    if (plan.expect_exit && final_hash != recorded->hash)
        return {"the screen left at the end differs from the recording: hash " + hash_text(final_hash) +
                    ", recorded " + hash_text(recorded->hash),
                true};
    return {};
}

}  // namespace platform
