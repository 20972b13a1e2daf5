// The x-ray a person drives, for any front end (the window, the page): F8
// between frames logs the drawing of the next frame (logging changes no
// pixel), then holds the program at that frame's show and replays its
// strokes over a dimmed copy of the picture before. Keys while replaying,
// by set-1 make code: Right / Left one stroke forward / back, Space play or
// stop, Up / Down faster / slower, Home / End the first / last stroke, F8
// or Esc leave; the program then goes on where it was. Playing passes over
// strokes that change nothing on the page. Every key pressed while
// replaying is the x-ray's: none reaches the program or a recording.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/key_help.h"

#include "platform/machine/machine.h"
#include "platform/run/picture.h"
#include "platform/xray/stroke_log.h"
#include "platform/xray/xray_picture.h"

namespace platform {

namespace xray_key {
inline constexpr uint8_t f8 = 0x42;
}  // namespace xray_key

// The x-ray's keys while it replays, for the front ends' help and the
// hint the first replay of a run shows.
inline constexpr KeyHelp xray_key_table[] = {
    {"Right / Left", "one stroke forward / back"},
    {"Space", "play / stop"},
    {"Up / Down", "play faster / slower"},
    {"Home / End", "the first / last stroke"},
    {"F8 or Esc", "leave the x-ray: the program goes on"},
    {"F10", "this help on / off"},
};

class XrayReplay {
  public:
    // A key went down (its make code, 0 for one the machine does not have);
    // true when the x-ray took it.
    bool on_key_down(uint8_t make_code, bool repeat);
    // Shown frame k: starts or ends the log. True when a replay begins,
    // which the front end then holds until replaying() turns false.
    bool frame_shown(Machine& machine, uint64_t k);
    bool replaying() const { return state_ == State::replaying; }
    // F8 was pressed and the next frame is not logged yet.
    bool waiting() const { return state_ == State::armed || state_ == State::logging; }
    // One display tick of the replay: moves on when playing.
    void tick();
    // The picture to show while replaying.
    const Picture& picture();
    // One line on where the x-ray stands ("" when it is off): the frame,
    // the stroke, playing or not, the speed, and the keys.
    std::string info() const;
    // The colours of the frame being replayed and what they mark.
    std::vector<LegendEntry> legend() const { return painter_ ? xray_legend(log_) : std::vector<LegendEntry>{}; }

  private:
    enum class State { off, armed, logging, replaying };
    void step_to(std::size_t n);
    // The strokes that change the page shown: what playing counts.
    std::size_t changing_strokes() const;

    State state_ = State::off;
    StrokeLog log_;
    std::unique_ptr<XrayPainter> painter_;
    Picture picture_;
    bool picture_current_ = false;
    bool playing_ = true;
    int speed_ = 0;  // strokes a tick: speeds[speed_]
    uint64_t frame_ = 0;
};

}  // namespace platform
