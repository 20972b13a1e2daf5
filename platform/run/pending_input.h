// Input a front end with a keyboard of its own (the window, the page)
// collects between frames, applied at a shown frame or during a key wait,
// the points where the headless runner applies scripted input, so that a
// recording of it replays headless to the same frames.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/run/input_script.h"
#include "platform/machine/machine.h"
#include "platform/machine/saturating.h"

namespace platform {

class PendingInput {
  public:
    // Motion right after motion adds into it, saturating at the int32
    // limits: a long drag queued while the program is held must not wrap
    // into one the other way.
    void push(InputEvent event) {
        if (event.kind == InputEvent::Kind::mouse_move && !events_.empty() &&
            events_.back().kind == InputEvent::Kind::mouse_move) {
            events_.back().dx = saturating_add(events_.back().dx, event.dx);
            events_.back().dy = saturating_add(events_.back().dy, event.dy);
            return;
        }
        events_.push_back(event);
    }

    // Applies the events in order, stamped `stamp`, calling applied(event)
    // after each. A key pressed and released between two frames would leave
    // only its break code at port 0x60, and a program that polls the port
    // once a frame would never see it: at a frame, the release and
    // everything after it wait for the next frame. In a key wait
    // (stop_at_key) they stop as soon as the buffer holds a key.
    template <class Applied>
    void apply(Machine& machine, uint64_t stamp, bool stop_at_key, Applied&& applied) {
        bool pressed_now[128] = {};
        while (!events_.empty() && !(stop_at_key && machine.key_waiting())) {
            const InputEvent& next = events_.front();
            if (next.kind == InputEvent::Kind::key_down) pressed_now[next.scan & 0x7F] = true;
            if (next.kind == InputEvent::Kind::key_up && pressed_now[next.scan & 0x7F] && !stop_at_key) break;
            InputEvent event = events_.front();
            events_.pop_front();
            event.frame = stamp;
            apply_event(machine, event);
            applied(event);
        }
    }

  private:
    std::deque<InputEvent> events_;
};

// The keys of a host's own keyboard that went in: a key up goes in only
// after its key down did, so a key held as the window or page got the
// focus, or one the host kept for itself, lets go without reaching the
// program.
class KeysDown {
  public:
    // Whether this key event goes in (and if so, it is counted).
    bool goes_in(uint8_t scan, bool down) {
        bool& held = down_[scan & 0x7F];
        if (!down && !held) return false;
        held = down;
        return true;
    }
    bool went_in(uint8_t scan) const { return down_[scan & 0x7F]; }

  private:
    bool down_[128] = {};
};

}  // namespace platform
