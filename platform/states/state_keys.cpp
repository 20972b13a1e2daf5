// F5, F7 and a held F6, at the boundaries between steps.
#include "platform/states/state_keys.h"

#include <cstdio>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

// setup_ is declared before timeline_, so it is already filled when the timeline is built from its
// limits and clock; by then the parameter has been moved from.
StateKeys::StateKeys(Setup setup) : setup_(std::move(setup)), timeline_(setup_.limits, setup_.clock) {}

// Requests act in a fixed order: with F5 and F7 both pending, the save comes first, so the load
// can read back the file just written. Requests pending when the program exits or the machine is
// asked to end are dropped, not carried over.
void StateKeys::step_ended(Machine& machine, Program& program, Step& last) {
    if (last.kind != Step::Kind::exit && !machine.end_requested()) {
        if (save_) save(machine, program, last);
        if (load_) load(machine, program, last);
        if (rewind_) rewind(machine, program, last);
    }
    save_ = load_ = rewind_ = false;
    // Comes last so that the timeline sees the state a load or rewind left; after a load it is
    // empty and takes its first snapshot here.
    timeline_.step_ended(machine, program, last);
}

// The search goes on from next_number_: with 0001 and 0002 taken it returns the 0003 name. Empty
// once the numbers pass 9999.
std::string StateKeys::next_free_name() {
    for (; next_number_ <= 9999; ++next_number_) {
        char name[48];
        std::snprintf(name, sizeof name, "%s-%04d.state", setup_.program.c_str(), next_number_);
        const fs::path path = fs::path(setup_.folder) / name;
        std::error_code ec;
        if (!fs::exists(path, ec)) return path.string();
    }
    return {};
}

void StateKeys::save(const Machine& machine, Program& program, const Step& last) {
    const std::string path = next_free_name();
    if (path.empty()) return say("no state saved: every " + setup_.program + "-NNNN.state name is taken");
    StateFile file = state_file_for(machine, program, last, setup_.settings);
    if (std::string error = write_state_file(path, file); !error.empty()) return say(error);
    last_saved_ = path;
    // Kept beside the path because a load replaces the timeline, and its clock log with it.
    last_saved_clock_known_ = timeline_.last_clock(last_saved_clock_);
    ++next_number_;
    say("state saved after frame " + std::to_string(file.frame) + ": " + path);
}

std::string StateKeys::state_to_load() const {
    std::error_code ec;
    // A last save that is no longer there falls through to the folder search.
    if (!last_saved_.empty() && fs::is_regular_file(last_saved_, ec)) return last_saved_;
    std::string newest;
    fs::file_time_type newest_time{};
    const std::string prefix = setup_.program + "-";
    for (const fs::directory_entry& entry : fs::directory_iterator(setup_.folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || entry.path().extension() != ".state" || !entry.is_regular_file(ec)) continue;
        const fs::file_time_type time = entry.last_write_time(ec);
        if (newest.empty() || time > newest_time) {
            newest = entry.path().string();
            newest_time = time;
        }
    }
    return newest;
}

// Whatever can refuse the load comes before last and timeline_ are touched, so a refusal leaves
// both as they were.
void StateKeys::load(Machine& machine, Program& program, Step& last) {
    if (setup_.recording) return say("F7 loads no state while recording: a recording holds input, not jumps");
    const std::string path = state_to_load();
    if (path.empty()) return say("no state to load: F5 saves one");
    LoadedState loaded = read_state_file(path, setup_.program.c_str());
    if (loaded.error.empty() && loaded.state.refresh_hz != setup_.settings.refresh_hz)
        loaded.error = path + ": a state of a run at " + std::to_string(loaded.state.refresh_hz) + " Hz, this one is at " +
                       std::to_string(setup_.settings.refresh_hz) + " Hz";
    if (!loaded.error.empty()) return say(loaded.error);
    Step loaded_last;
    if (std::string error = load_state(loaded.state, machine, program, loaded_last); !error.empty())
        return say(path + ": " + error);
    last = loaded_last;
    timeline_ = Timeline(setup_.limits, setup_.clock);
    // Frames to hundredths of a second: frame 140 at 70 Hz gives 140 * 100 / 70 = 200. The check
    // above made the state's rate equal to this run's.
    uint32_t ticks = static_cast<uint32_t>(loaded.state.frame * 100 / static_cast<uint64_t>(setup_.settings.refresh_hz));
    if (path == last_saved_ && last_saved_clock_known_) ticks = last_saved_clock_;
    if (clock_from) clock_from(ticks);
    say("state loaded: " + path + ", after frame " + std::to_string(loaded.state.frame));
}

// One frame back for each display frame while held, through the last
// limits.frames frames at most; then the run goes on from the frame shown.
void StateKeys::rewind(Machine& machine, Program& program, Step& last) {
    if (!setup_.no_rewind.empty()) return say(setup_.no_rewind);
    const uint64_t now = machine.shown_frames();
    // With 1000 frames shown and a limit of 600, this is 1000 - 600 + 1 = 401; a run no longer
    // than the limit may go back to frame 1.
    const uint64_t oldest_kept = now > setup_.limits.frames ? now - setup_.limits.frames + 1 : 1;
    // A picture needs a re-run from an image taken before its frame, so the timeline's first frame
    // cannot be shown itself.
    const uint64_t oldest = std::max(oldest_kept, timeline_.first_frame() + 1);
    if (timeline_.empty() || now <= oldest) return say("nothing to rewind yet");
    uint64_t k = now;
    Picture picture;
    // k drops before frame_back is asked, so on release it names the frame just shown. Without a
    // frame_back, one frame is stepped.
    while (k > oldest && timeline_.picture_at(k - 1, machine, program, picture)) {
        --k;
        if (!frame_back || !frame_back(k, picture)) break;
    }
    // picture_at re-ran the program on this same machine, so its state must be set to k here; this
    // also cuts the timeline's logs back to k.
    if (!timeline_.rewind_to(k, machine, program, last)) return say("the rewind failed; the run goes on from frame " +
                                                                    std::to_string(machine.shown_frames()));
    if (setup_.recording_log) setup_.recording_log->drop_after(k);
    if (uint32_t ticks; clock_from && timeline_.last_clock(ticks)) clock_from(ticks);
    say("rewound " + std::to_string(now - k) + " frames, to frame " + std::to_string(k));
}

}  // namespace platform
