// The x-ray a person drives: log one frame, then step through its strokes.
#include "platform/xray/xray_replay.h"

#include <algorithm>

#include "platform/machine/keys.h"

namespace platform {

namespace {

constexpr int speeds[] = {1, 2, 5, 10, 20, 50, 100, 200, 500};
constexpr int speed_count = static_cast<int>(sizeof speeds / sizeof speeds[0]);
constexpr double replay_ticks = 240.0;  // a frame plays in about four seconds at first
constexpr uint8_t space = 0x39;

}  // namespace

bool XrayReplay::on_key_down(uint8_t code, bool repeat) {
    if (state_ != State::replaying) {
        if (code != xray_key::f8) return false;
        // Pressed again before the frame came: off again.
        if (!repeat) state_ = state_ == State::off ? State::armed : state_ == State::armed ? State::off : state_;
        return true;
    }
    const std::size_t at = painter_->position(), total = painter_->strokes();
    switch (code) {
        case xray_key::f8:
        case make_code::esc:
            if (!repeat) state_ = State::off;  // the front end lets the program go on
            break;
        case make_code::right: playing_ = false; step_to(at + 1); break;
        case make_code::left: playing_ = false; step_to(at == 0 ? 0 : at - 1); break;
        case make_code::home: playing_ = false; step_to(0); break;
        case make_code::end: playing_ = false; step_to(total); break;
        case space:
            if (!repeat) {
                playing_ = !playing_;
                if (playing_ && at == total) step_to(0);
            }
            break;
        case make_code::up: speed_ = std::min(speed_ + 1, speed_count - 1); break;
        case make_code::down: speed_ = std::max(speed_ - 1, 0); break;
        default: break;  // every other key is held back from the program too
    }
    return true;
}

bool XrayReplay::frame_shown(Machine& machine, uint64_t k) {
    if (state_ == State::armed) {
        if (machine.text_mode()) return false;  // nothing is drawn in strokes there: wait for a mode
        log_.begin(machine);
        machine.set_draw_observer(&log_);
        state_ = State::logging;
        return false;
    }
    if (state_ != State::logging) return false;
    log_.end(machine);
    machine.set_draw_observer(nullptr);
    if (machine.text_mode() || log_.page_size() == 0) {
        state_ = State::off;
        return false;
    }
    uint8_t dac[256][3];
    machine.dac_rgb8(dac);
    painter_ = std::make_unique<XrayPainter>(log_, machine.visible_page(), dac);
    frame_ = k;
    playing_ = true;
    // The slowest speed that plays the frame in about replay_ticks ticks.
    speed_ = 0;
    const double shown = static_cast<double>(changing_strokes());
    while (speed_ + 1 < speed_count && shown / speeds[speed_] > replay_ticks)
        ++speed_;
    picture_current_ = false;
    state_ = State::replaying;
    return true;
}

void XrayReplay::step_to(std::size_t n) {
    painter_->go_to(n);
    picture_current_ = false;
}

std::size_t XrayReplay::changing_strokes() const {
    std::size_t count = 0;
    for (std::size_t n = 1; n <= painter_->strokes(); ++n) count += stroke_changes_page(log_, n, painter_->page());
    return count;
}

// Moves on by speeds[speed_] strokes that change the page; those that
// change nothing would only hold the picture still.
void XrayReplay::tick() {
    if (state_ != State::replaying || !playing_) return;
    const std::size_t total = painter_->strokes();
    std::size_t n = painter_->position();
    for (int moved = 0; moved < speeds[speed_] && n < total;)
        if (stroke_changes_page(log_, ++n, painter_->page())) ++moved;
    step_to(n);
    if (n == total) playing_ = false;
}

const Picture& XrayReplay::picture() {
    if (!picture_current_ && painter_) {
        painter_->overlay_picture(picture_);
        picture_current_ = true;
    }
    return picture_;
}

std::string XrayReplay::info() const {
    switch (state_) {
        case State::off: return "";
        case State::armed:
        case State::logging: return "x-ray: logging the next frame";
        case State::replaying: break;
    }
    return "x-ray of frame " + std::to_string(frame_) + ": stroke " + std::to_string(painter_->position()) + "/" +
           std::to_string(painter_->strokes()) + (playing_ ? " playing" : " stopped") + " x" +
           std::to_string(speeds[speed_]) + " (Right/Left step, Space play, Up/Down speed, End, F8 leaves)";
}

}  // namespace platform
