// The replay runs headless: virtual time, the recording's input, and a
// check of every hash it kept as each frame is shown.
#include "platform/web/page_verify.h"

#include <algorithm>

#include "platform/headless/headless_host.h"
#include "platform/picture.h"
#include "platform/recording/frame_hash.h"
#include "platform/recording/recording_file.h"
#include "platform/session.h"

namespace platform {

namespace {

// An output of the replay: each shown frame against the hash kept for it.
class HashChecker : public FrameSink {
  public:
    // frames_ refers into the recording, which must outlive the checker.
    HashChecker(const Recording& recording, uint64_t last_frame)
        : frames_(recording.frames), last_frame_(last_frame) {}

    // Walks the kept hashes in step with the run, so they must be in rising frame order. Frames
    // without a hash are passed over: with hashes at 10 and 20, frames 1 to 9 return early and 10
    // is compared.
    void frame_shown(Machine& machine, uint64_t k) override {
        if (k > last_frame_) {
            overran = true;
            machine.request_end(0);
            return;
        }
        if (next_ >= frames_.size() || frames_[next_].frame != k) return;
        uint64_t hash = picture_hash(capture_screen(machine));
        if (hash != frames_[next_].hash) {
            first_bad = k;
            expected = frames_[next_].hash;
            actual = hash;
            machine.request_end(0);
        }
        // A frame that differs is counted too, but the count is reported only when none did.
        checked = ++next_;
    }
    uint64_t first_bad = 0, expected = 0, actual = 0;
    bool overran = false;
    std::size_t checked = 0;

  private:
    const std::vector<FrameHash>& frames_;
    uint64_t last_frame_;
    std::size_t next_ = 0;
};

PageVerdict verdict(int status, std::string text) { return {status, std::move(text)}; }

}  // namespace

// The status is 0 when the replay matches, 1 when it differs, and 2 when the recording cannot be
// loaded, belongs to another program or holds nothing to check.
PageVerdict verify_in_page(Program& program, const std::string& path, const std::string& data_folder) {
    const char* name = program.name();
    ParsedRecording parsed = load_recording(path);
    if (!parsed.error.empty()) return verdict(2, parsed.error);
    const Recording& recording = parsed.recording;
    if (recording.header.program != name)
        return verdict(2, path + " is a recording of " + recording.header.program + ", not of " + name);
    // Without hashes, a recorded exit still gives an end frame, a status and a final screen to
    // compare.
    if (recording.frames.empty() && !(recording.end && recording.end->exited))
        return verdict(2, path + ": holds no frame hashes to check");

    // As --verify: a program that ended by itself may run one frame on, and must not.
    uint64_t last_frame = std::max(recording.frames.empty() ? 0 : recording.frames.back().frame,
                                   recording.end ? recording.end->frame : 0);
    bool expect_exit = recording.end && recording.end->exited;
    RunOptions options;
    options.headless = true;
    // If the recorded run exited after frame 500, the limit is 501. A replay that fails to exit
    // then shows frame 501, and the checker marks it as overrun.
    options.frames = expect_exit ? last_frame + 1 : last_frame;
    options.refresh_hz = recording.header.refresh_hz;
    options.seed = recording.header.seed;

    Machine machine;
    // The program must find the same VBE version as when it was recorded, or it could take another
    // path.
    machine.set_vbe_version(recording.header.vbe_version, recording.header.vbe_present);
    machine.set_data_folder(data_folder);
    HeadlessHost host(options, recording.events);
    HashChecker checker(recording, last_frame);
    Session run(machine, program, host);
    run.add_output(checker);
    int status = run.run_to_end();
    bool exited = run.end().exited;
    // Taken after the run, because a program can still draw between its last shown frame and its
    // exit.
    uint64_t final_hash = picture_hash(capture_screen(machine));

    // Tested first because a mismatch ends the run early, which would otherwise be reported below
    // as a replay that stopped short.
    if (checker.first_bad != 0)
        return verdict(1, "frame " + std::to_string(checker.first_bad) + " differs from the recording: hash " +
                              hash_text(checker.actual) + ", recorded " + hash_text(checker.expected));
    uint64_t shown = machine.shown_frames();
    // Null when the recording has no end record; expect_exit implies that there is one.
    const RecordingEnd* end = recording.end ? &*recording.end : nullptr;
    if (checker.overran)
        return verdict(1, "the replay went on to frame " + std::to_string(shown) +
                              ", but the recorded run ended after frame " + std::to_string(end->frame) +
                              " with status " + std::to_string(end->status));
    if (shown < last_frame)
        return verdict(1, "the replay ended after frame " + std::to_string(shown) +
                              (exited ? " with status " + std::to_string(status) : std::string{}) +
                              ", but the recording goes on to frame " + std::to_string(last_frame));
    // Status and final screen are compared just for a recorded exit; otherwise the frame limit
    // ended the replay, not the program.
    if (expect_exit && status != end->status)
        return verdict(1, "the replay ended with status " + std::to_string(status) + ", the recorded run with status " +
                              std::to_string(end->status));
    if (expect_exit && final_hash != end->hash)
        return verdict(1, "the screen left at the end differs from the recording: hash " + hash_text(final_hash) +
                              ", recorded " + hash_text(end->hash));
    return verdict(0, "verified " + std::to_string(checker.checked) + " frames");
}

}  // namespace platform
