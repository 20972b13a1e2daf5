// The window's input collector: the keys, motion and buttons a person gives
// the machine, queued between frames (pending_input.h) and applied at a
// shown frame or in a key wait. The window decides first what is its own
// (window keys, the x-ray's keys, the clicks that capture the mouse); what
// comes here is the machine's, as make codes and mickeys, and each press
// of a toggle key becomes a one-frame tap (toggle_taps.h). No SDL here.
#pragma once

#include <cstdint>

#include "platform/machine/keys.h"
#include "platform/machine/machine.h"
#include "platform/run/pending_input.h"
#include "platform/run/toggle_taps.h"
#include "platform/window/mouse_motion.h"

namespace platform {

class InputCollector {
  public:
    InputCollector(double mouse_scale, KeyTable controls, bool raw_keys)
        : taps_(controls, raw_keys), mouse_scale_(mouse_scale) {}

    // Alt and Ctrl wait until the key they go with is known: with a window
    // key they belong to the window and never reach the program.
    void modifier_down(uint8_t scan) {
        if (holding_) held_back_[scan & 0x7F] = 1;
        else if (!keys_.went_in(scan)) deferred_[scan & 0x7F] = true;
    }
    // The Alt or Ctrl held was the window's (or the x-ray's, or Alt+Tab's).
    void forget_modifiers() {
        for (bool& deferred : deferred_) deferred = false;
    }
    void key_down(uint8_t scan, bool shifted) {
        if (holding_) {
            held_back_[scan & 0x7F] = shifted ? 2 : 1;
            return;
        }
        flush_modifiers();
        press(scan, shifted);
    }
    void key_up(uint8_t scan) {
        if (held_back_[scan & 0x7F] != 0) {  // pressed (or repeating) while held, now let go
            held_back_[scan & 0x7F] = 0;
            if (!keys_.went_in(scan)) return;  // never the program's
        }
        if (deferred_[scan & 0x7F]) flush_modifiers();  // a tap of Alt or Ctrl alone
        if (keys_.goes_in(scan, false)) push_key({0, InputEvent::Kind::key_up, scan, 0, 0, 0, 0, false});
    }

    // While the program is held (paused), what a person presses is not
    // kept for later: a key pressed then goes in only if it is still down
    // when the program runs again, and motion is dropped. Releases of keys
    // that went in before go in as ever, so that none sticks.
    void hold(bool held) {
        if (held == holding_) return;
        holding_ = held;
        if (held) return;
        for (uint8_t scan = 0; scan < 128; ++scan) {
            if (held_back_[scan] == 0) continue;
            const bool shifted = held_back_[scan] == 2;
            held_back_[scan] = 0;
            if (scan == 0x38 || scan == 0x1D) modifier_down(scan);  // Alt, Ctrl: with the key they go with
            else key_down(scan, shifted);
        }
    }
    bool holding() const { return holding_; }

    // Host pixels of relative motion, as whole mickeys; the fractions carry.
    void motion(int32_t x, int32_t y) {
        if (holding_) return;
        int32_t dx = whole_mickeys(carry_x_, x, mouse_scale_);
        int32_t dy = whole_mickeys(carry_y_, y, mouse_scale_);
        if (dx != 0 || dy != 0) pending_.push({0, InputEvent::Kind::mouse_move, 0, 0, dx, dy, 0, false});
    }
    void forget_motion_carry() { carry_x_ = carry_y_ = 0.0; }
    // Button bit 0 (left) or 1 (right); a release goes in only after its press.
    void button(int bit, bool down) {
        const auto mask = static_cast<uint16_t>(1u << bit);
        if (!down && !(buttons_down_ & mask)) return;
        if (down && holding_) return;
        buttons_down_ = down ? static_cast<uint16_t>(buttons_down_ | mask) : static_cast<uint16_t>(buttons_down_ & ~mask);
        pending_.push({0, InputEvent::Kind::mouse_button, 0, 0, 0, 0, bit, down});
    }
    // The buttons held are let go (the focus went), so none sticks.
    void release_buttons() {
        for (int bit = 0; bit < 3; ++bit)
            if (buttons_down_ & (1u << bit)) pending_.push({0, InputEvent::Kind::mouse_button, 0, 0, 0, 0, bit, false});
        buttons_down_ = 0;
    }

    // Every press is seen by at least one frame (pending_input.h); recorded(
    // event) is called for each as it goes in.
    template <class Recorded>
    void apply(Machine& machine, uint64_t stamp, bool stop_at_key, Recorded&& recorded) {
        pending_.apply(machine, stamp, stop_at_key, recorded);
    }

  private:
    // Alt and Ctrl held back so far go in before the key pressed with them.
    void flush_modifiers() {
        for (uint8_t scan = 0; scan < 128; ++scan) {
            if (!deferred_[scan]) continue;
            deferred_[scan] = false;
            press(scan, false);
        }
    }
    void press(uint8_t scan, bool shifted) {
        keys_.goes_in(scan, true);
        push_key({0, InputEvent::Kind::key_down, scan, dos_code_for(scan, shifted), 0, 0, 0, false});
    }
    void push_key(const InputEvent& event) {
        ToggleTaps::Given given = taps_.given(event);
        for (int i = 0; i < given.count; ++i) pending_.push(given.events[i]);
    }

    PendingInput pending_;
    KeysDown keys_;
    ToggleTaps taps_;
    double mouse_scale_;
    bool deferred_[128] = {};
    bool holding_ = false;
    uint8_t held_back_[128] = {};  // pressed while held and still down: 1, or 2 with Shift
    uint16_t buttons_down_ = 0;
    double carry_x_ = 0.0, carry_y_ = 0.0;  // fractions of a mickey left over
};

}  // namespace platform
