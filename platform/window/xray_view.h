// The x-ray in the window: F8 between frames logs the drawing of the next
// frame (logging changes no pixel), then holds the program at that frame's
// show and replays its strokes over a dimmed copy of the picture before.
// Keys while replaying: Right / Left one stroke forward / back, Space play
// or stop, Up / Down faster / slower, Home / End the first / last stroke,
// F8 or Esc leave; the program then goes on where it was. No key the x-ray
// takes reaches the program or the recording.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/machine/machine.h"
#include "platform/run/picture.h"
#include "platform/xray/stroke_log.h"
#include "platform/xray/xray_picture.h"

namespace platform {

class XrayView {
  public:
    // A key went down; true when the x-ray took it.
    bool on_key_down(SDL_Scancode code, bool repeat);
    // Shown frame k: starts or ends the log. True when a replay begins,
    // which the window then holds until replaying() turns false.
    bool frame_shown(Machine& machine, uint64_t k);
    bool replaying() const { return state_ == State::replaying; }
    // One display tick of the replay: moves on when playing.
    void tick();
    // The picture to show while replaying.
    const Picture& picture();
    // What the window's title says about the x-ray ("" when it is off).
    std::string title() const;

  private:
    enum class State { off, armed, logging, replaying };
    void step_to(std::size_t n);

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
