// The record hook: what a host with input of its own (the window, the page)
// does with each event it applies, written once for both. The recording
// takes it, when one is made, and so does the rewind timeline, when there
// is one; the event is stamped with the frame it went in at.
//
//   RecordHook record{&log, &timeline};
//   pending.apply(machine, k, false, record);  script.apply_due(machine, k, record);
#pragma once

#include <cstdint>

#include "platform/run/input_script.h"
#include "platform/run/recording/recording_log.h"
#include "platform/states/timeline.h"

namespace platform {

struct RecordHook {
    RecordingLog* recording = nullptr;  // null: no recording
    Timeline* timeline = nullptr;       // null: no rewinding

    void operator()(const InputEvent& event) const {
        if (recording) recording->record_event(event);
        if (timeline) timeline->record_input(event);
    }
    // The hook for a script's events played during a key wait: each is
    // stamped `stamp`, the frame after the last one shown, as a key a
    // person pressed then would be.
    auto stamped(uint64_t stamp) const {
        return [hook = *this, stamp](InputEvent event) {
            event.frame = stamp;
            hook(event);
        };
    }
};

}  // namespace platform
