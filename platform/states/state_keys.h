// What a front end with a keyboard of its own (the window, the page) does
// with save states and rewinding, written once for both: F5 saves a state,
// F7 loads one, F6 held runs time backwards. The front end passes the keys
// on (request_*) as they come and this acts on them at the next boundary
// between two steps, where the state is whole; it tells the front end what
// to say (a notice) and, while rewinding, what to show.
//
//   StateKeys keys(...);  run.add_step_watcher(keys);
//   on F5: keys.request_save();  on F7: keys.request_load();  on F6 down: keys.request_rewind();
//   while rewinding, keys calls frame_back(k, picture) once a display frame:
//   the front end shows the picture (never the machine's pages: they hold
//   the re-run), pumps its events and returns whether F6 is still held.
//
// F5 writes the next free PROGRAM-NNNN.state in the folder (the screenshots'
// folder); F7 loads the last state saved in this session, else the newest
// PROGRAM-*.state there, and says so when there is none. A load starts the
// timeline afresh; while a recording is made, F7 only says it cannot load
// (a recording holds input, not jumps). Releasing F6 goes on from the frame
// on the screen; the recording drops what was rewound over.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/run/picture.h"
#include "platform/run/recording/recording_log.h"
#include "platform/run/session.h"
#include "platform/states/state_saver.h"
#include "platform/states/timeline.h"

namespace platform {

class StateKeys : public StepWatcher {
  public:
    struct Setup {
        std::string program;
        std::string folder = ".";
        StateSettings settings;
        TimelineClock clock;
        TimelineLimits limits;
        RecordingLog* recording_log = nullptr;  // the recording that drops what is rewound over; may be null
        bool recording = false;           // a recording is being made: no loads
        std::string no_rewind;            // why F6 cannot rewind in this run; "" when it can
    };
    explicit StateKeys(Setup setup);

    void request_save() { save_ = true; }
    void request_load() { load_ = true; }
    void request_rewind() { rewind_ = true; }

    // Shows the picture of frame k while F6 is held; false once released.
    std::function<bool(uint64_t k, const Picture& picture)> frame_back;
    // One line for people, after each action.
    std::function<void(const std::string& text)> notice;
    // After a load or a rewind, the clock answer (hundredths of a second)
    // the program's state goes on from, for a front end whose clock is its
    // own: the answer given last before that point when the timeline
    // logged one (a rewind; a state saved in this session), else the time
    // a run from the state counts at its frame when time follows frames.
    std::function<void(uint32_t ticks)> clock_from;

    void step_ended(Machine& machine, Program& program, Step& last) override;
    Timeline& timeline() { return timeline_; }
    // How far back F6 goes at most: a recording holds back as many frames.
    uint64_t frames_kept() const { return setup_.limits.frames; }
    // The input and the time answers the front end gives go to timeline().

  private:
    void save(const Machine& machine, Program& program, const Step& last);
    void load(Machine& machine, Program& program, Step& last);
    void rewind(Machine& machine, Program& program, Step& last);
    void say(const std::string& text) {
        if (notice) notice(text);
    }
    // The next PROGRAM-NNNN.state not taken in the folder.
    std::string next_free_name();
    // The state F7 loads: the last saved here, else the newest in the folder.
    std::string state_to_load() const;

    Setup setup_;
    Timeline timeline_;
    bool save_ = false, load_ = false, rewind_ = false;
    int next_number_ = 1;
    std::string last_saved_;
    bool last_saved_clock_known_ = false;  // and the clock answer given last before it
    uint32_t last_saved_clock_ = 0;
};

}  // namespace platform
