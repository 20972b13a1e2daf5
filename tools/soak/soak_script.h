// Input scripts for long headless runs: keys held for thousands of frames,
// a mouse that drifts one way for the whole run, bursts of +/-32767
// mickeys (and pairs of them in one frame, which the driver saturates),
// and, for the programs that end with a key wait, the key that answers it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace soak {

struct Plan {
    uint64_t frames = 100000;          // the last shown frame the script covers
    std::vector<std::string> hold;     // keys held one after another, each for hold_frames
    uint64_t hold_frames = 3000;
    std::string turn_key;              // held from the last third of the run to its end
    bool mouse_buttons = false;        // press and release the left button now and then
    int32_t drift = -64;               // mouse DX every drift_every frames, for ever
    uint64_t drift_every = 4;
    uint64_t burst_every = 997;        // a burst of extreme motion at these frames
    std::string answer_key;            // delivered after the last frame, for a key wait
};

// The plan the soak runs use for a program (brenna, quillo, dorvex,
// talpin); offset shifts every phase, so that runs with other offsets
// press other keys at other frames.
Plan plan_for(std::string_view program, uint64_t frames, uint64_t offset = 0);

// The script as the platform's --input reads it.
std::string make_script(const Plan& plan);

}  // namespace soak
