// Writing the states a run was asked for.
#include "platform/states/state_saver.h"

#include "platform/run/version.h"

namespace platform {

StateSettings state_settings_from(const RunOptions& options) {
    return {options.seed, options.refresh_hz, options.vbe_present, options.vbe_version};
}

// Reads the machine and program as they stand, so it belongs at a boundary between steps; the
// frame number and the image must come from the same moment.
StateFile state_file_for(const Machine& machine, Program& program, const Step& last, const StateSettings& settings) {
    StateFile file;
    file.program = program.name();
    file.suite_version = suite_version();
    file.seed = settings.seed;
    file.refresh_hz = settings.refresh_hz;
    file.vbe_present = settings.vbe_present;
    file.vbe_version = settings.vbe_version;
    file.frame = machine.shown_frames();
    file.image = capture_state(machine, program, last);
    return file;
}

// An exit step saves nothing, even when it reaches a requested frame; it only notes where the
// program ended, for finish.
void StateSaver::step_ended(Machine& machine, Program& program, Step& last) {
    if (last.kind == Step::Kind::exit) {
        if (ended_at_ == 0) ended_at_ = machine.shown_frames() + 1;  // +1: frame 0 counts too
        return;
    }
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        // Less-than rather than unequal, so a request for frame 5 is still met if a step goes from
        // 4 to 6.
        if (saved_[i] || machine.shown_frames() < requests_[i].frame) continue;
        // Set before the write, so a failed write is reported once and not tried again at each
        // later step.
        saved_[i] = true;
        StateFile file = state_file_for(machine, program, last, settings_);
        if (std::string error = write_state_file(requests_[i].path, file); !error.empty()) errors_.push_back(error);
    }
}

// Adds a line for each request never reached, unless a signal stopped the run; write errors
// gathered during the run are handed over either way.
void StateSaver::finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) {
    for (std::size_t i = 0; i < requests_.size(); ++i) {
        if (saved_[i] || end.stop_signal != 0) continue;
        const std::string asked = "--save-state " + std::to_string(requests_[i].frame) + ": ";
        // Takes back the 1 added at exit: a stored 301 reads as frame 300.
        if (ended_at_ != 0)
            errors_.push_back(asked + "the program ended by itself at frame " + std::to_string(ended_at_ - 1) +
                              ", so " + requests_[i].path + " was not written");
        else
            errors_.push_back(asked + "the run ended at frame " + std::to_string(machine.shown_frames()) + ", so " +
                              requests_[i].path + " was not written");
    }
    errors.insert(errors.end(), errors_.begin(), errors_.end());
    errors_.clear();
}

}  // namespace platform
