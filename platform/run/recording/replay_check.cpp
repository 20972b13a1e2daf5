// The checks every replay of a recording makes.
#include "platform/run/recording/replay_check.h"

#include <algorithm>
#include <charconv>

#include "platform/run/recording/frame_hash.h"
#include "platform/machine/file_read.h"
#include "platform/run/input_script.h"

namespace platform {

// Judges a replay against its recording in three stages. plan_replay turns away a recording that
// does not fit the program or has nothing to compare, and sets the options of the run. During the
// run ReplayChecker hashes shown frames and compares them with the hashes next_frame finds, ending
// the run after a difference, a failed read or a frame too many. end_difference then compares how
// the run ended, for a replay in which no frame differed. frame_shown and next_frame share next_,
// the place in the recorded hashes, which moves on only after a comparison.
std::string plan_replay(const Recording& recording, const char* program, const std::string& path,
                        ReplayPlan& plan) {
    if (recording.header.program != program)
        return path + " is a recording of " + recording.header.program + ", not of " + program;
    // A run that ends before its first frame (a program that refuses the
    // machine) is checked by its end alone.
    if (recording.frame_lines == 0 && !(recording.end && recording.end->exited))
        return path + ": holds no frame hashes to check";
    plan.last_frame = std::max(recording.last_frame_line(), recording.end ? recording.end->frame : 0);
    plan.expect_exit = recording.end && recording.end->exited;
    plan.options = RunOptions{};
    plan.options.headless = true;
    // One frame of room makes an overrun visible: a run that exited after frame 300 is given 301,
    // and showing that one sets overran_. Without a recorded exit the replay is asked for no more
    // than last_frame.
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
    FrameHash expected;
    // A frame with no recorded hash is passed over; only a failed read ends the run here.
    if (!next_frame(k, expected)) {
        if (!reread_error_.empty()) machine.request_end(0);
        return;
    }
    const uint64_t hash = screen_hash(machine, recording_.header.hash);
    if (hash != expected.hash) {
        first_bad_ = k;
        expected_hash_ = expected.hash;
        actual_hash_ = hash;
        // The search needs kept_ in ascending order. With pictures kept at 100 and 200, a
        // difference at 130 runs on to 200, or ends at 130 when last_frame_ is below 200.
        auto kept = std::lower_bound(kept_.begin(), kept_.end(), k);
        picture_frame_ = kept != kept_.end() && *kept <= last_frame_ ? *kept : k;
        if (picture_frame_ == k) end_with(machine, capture_screen(machine));
    }
    checked_ = ++next_;
}

bool ReplayChecker::next_frame(uint64_t k, FrameHash& expected) {
    const std::vector<FrameHash>& frames = recording_.frames;
    if (next_ < frames.size()) {
        // Recorded frames may have gaps: with hashes for 1, 2 and 5, frames 3 and 4 go unchecked
        // while next_ stays at the entry for 5.
        if (frames[next_].frame != k) return false;
        expected = frames[next_];
        return true;
    }
    const uint64_t first_frame = recording_.header.state_frame + 1;  // frame lines go on from a save state's frame
    // With no frames in memory the hashes are taken as consecutive: after state_frame 500, next_ 0
    // stands for frame 501 and next_ 1 for 502.
    if (kept_hashes_ != nullptr && next_ < recording_.frame_lines && k == first_frame + next_) {
        if (kept_hashes_->next(expected.hash)) {
            expected.frame = k;
            return true;
        }
        reread_error_ = "cannot read back the frame hashes kept for the replay (at frame " + std::to_string(k) +
                        "): " + kept_hashes_->error();
        return false;
    }
    if (reread_ == nullptr || next_ >= recording_.frame_lines || k != first_frame + next_) return false;
    // The file is read again, frame line by frame line: it was checked
    // whole before the replay, so anything else means it changed since.
    std::string_view line;
    while (reread_->next(line)) {
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line.substr(first, 2) != "#@") continue;
        split_words(line.substr(first + 2), words_);
        const std::vector<std::string_view>& words = words_;
        if (words.empty() || words[0] != "frame") continue;
        uint64_t frame = 0;
        // A line without three words gives from_chars an empty range, which yields an error code,
        // so a missing words[1] is not touched. Comparing end below refuses a number with
        // something after it, such as 12x.
        auto [end, ec] = std::from_chars(words.size() == 3 ? words[1].data() : nullptr,
                                         words.size() == 3 ? words[1].data() + words[1].size() : nullptr, frame);
        if (words.size() == 3 && ec == std::errc{} && end == words[1].data() + words[1].size() && frame == k &&
            parse_hash_text(words[2], expected.hash)) {
            expected.frame = k;
            return true;
        }
        // The first frame line met has to be the one for k; searching further would hide that the
        // file changed.
        break;
    }
    if (reread_->stopped()) return false;  // a stop signal: the run ends at this frame anyway
    reread_error_ = reread_path_ + ": the recording changed while it was replayed (at frame " + std::to_string(k) + ")";
    return false;
}

ReplayChecker::~ReplayChecker() = default;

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
    // Only a plan with a recorded exit asks for a frame past last_frame, so recorded is set when
    // the replay overran.
    if (checker.overran())
        return {"the replay went on to frame " + std::to_string(shown) + ", but the recorded run ended after frame " +
               std::to_string(recorded->frame) + " with status " + std::to_string(recorded->status)};
    if (shown < plan.last_frame)
        return {"the replay ended after frame " + std::to_string(shown) +
               (end.exited ? " with status " + std::to_string(end.status) : std::string{}) +
               ", but the recording goes on to frame " + std::to_string(plan.last_frame)};
    // expect_exit is set only when the recording has an end, so recorded is not null in this test
    // and the next. For an end that was not an exit, neither status nor hash is compared.
    if (plan.expect_exit && end.status != recorded->status)
        return {"the replay ended with status " + std::to_string(end.status) + ", the recorded run with status " +
               std::to_string(recorded->status)};
    if (plan.expect_exit && final_hash != recorded->hash)
        return {"the screen left at the end differs from the recording: hash " + hash_text(final_hash) +
                    ", recorded " + hash_text(recorded->hash),
                true};
    // Cut short (the recorder killed, the file truncated): every frame it
    // holds may match, but nothing says the run went no further.
    if (recorded == nullptr)
        return {"incomplete: the " + std::to_string(checker.checked()) +
                " frames checked match, but the end line is missing, so the run's end is not proven"};
    return {};
}

}  // namespace platform
