// --save-state K:FILE: the run's state written after shown frame K, at the
// end of the step that showed it (the first boundary between steps at which
// K frames have been shown), so a run loaded from it shows frame K + 1 next.
// A run that ends before then, or a program that ends in that very step,
// leaves no file and one line saying so.
#pragma once

#include <string>
#include <vector>

#include "platform/run/options.h"
#include "platform/run/session.h"
#include "platform/states/save_state.h"

namespace platform {

// The settings a state names beside the machine: what time depends on.
struct StateSettings {
    uint32_t seed = 0;
    int refresh_hz = 60;
    bool vbe_present = true;
    uint16_t vbe_version = 0x0300;
};

StateSettings state_settings_from(const RunOptions& options);

// A state file for what the machine and program hold now.
StateFile state_file_for(const Machine& machine, Program& program, const Step& last, const StateSettings& settings);

class StateSaver : public StepWatcher, public FrameSink {
  public:
    StateSaver(std::vector<ScreenshotRequest> requests, const StateSettings& settings)
        : requests_(std::move(requests)), saved_(requests_.size(), false), settings_(settings) {}

    void step_ended(Machine& machine, Program& program, Step& last) override;
    void frame_shown(Machine&, uint64_t) override {}
    void finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) override;

  private:
    std::vector<ScreenshotRequest> requests_;
    std::vector<bool> saved_;
    StateSettings settings_;
    std::vector<std::string> errors_;
    uint64_t ended_at_ = 0;  // the frame at which the program ended by itself; 0 not yet
};

}  // namespace platform
