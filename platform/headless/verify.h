// --verify: replays a recording headless, with the seed, refresh rate and
// VBE version it names, and checks the hash of every frame it kept, then
// how the run ended (a program that ended by itself must end after the same
// frame, with the same status and the same picture left on the screen).
//
// All good: prints "verified N frames" and returns 0. Otherwise names the
// first frame that differs (or how the end differs) and returns 1. With a
// diff folder it also writes frame-K-expected.png, frame-K-actual.png and
// frame-K-diff.png (differing pixels red over a dim grey copy of the actual
// picture). The expected picture comes from the pictures kept beside the
// recording (--record-pictures N); when only every Nth is kept, the replay
// runs on to the next kept frame and K is that frame. Without kept
// pictures only the actual picture is written. A recording whose frame
// lines do not run 1, 2, 3 ... to its end proves nothing and returns 1
// before any replay. A recording that cannot be read, or that another
// program made, returns 2.
#pragma once

#include <string>

#include "platform/machine/machine.h"
#include "platform/run/options.h"
#include "platform/run/recording/frame_outputs.h"
#include "platform/states/save_state.h"

namespace platform {

struct VerifyRequest {
    std::string recording_path;
    std::string diff_dir;          // empty: write no pictures
    std::vector<ScreenshotRequest> screenshots;
    OutputRequest outputs;         // --capture and --gif of the replay
    const StateFile* state = nullptr;  // --load-state, read and checked; a recording made from a state needs it
    std::string state_path;
};

VerifyRequest verify_request_from(const RunOptions& options);
int verify_recording(Machine& machine, Program& program, const VerifyRequest& request);

// The third picture: pixels whose colour differs in red, the rest a dim
// grey copy of actual. Pictures of different sizes are compared over the
// larger size, pixels outside either picture counting as different.
Picture difference_picture(const Picture& expected, const Picture& actual, uint64_t& differing);

}  // namespace platform
