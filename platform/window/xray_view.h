// The x-ray in the window: the shared one (platform/xray/xray_replay.h,
// whose xray_key_table the window's help lists), given the window's keys
// by their position, its line in the title.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/key_map.h"
#include "platform/xray/xray_replay.h"

namespace platform {

class XrayView {
  public:
    // A key went down; true when the x-ray took it.
    bool on_key_down(SDL_Scancode code, bool repeat) { return replay_.on_key_down(set1_make_code(code), repeat); }
    // Shown frame k: starts or ends the log. True when a replay begins,
    // which the window then holds until replaying() turns false.
    bool frame_shown(Machine& machine, uint64_t k) { return replay_.frame_shown(machine, k); }
    bool replaying() const { return replay_.replaying(); }
    // One display tick of the replay: moves on when playing.
    void tick() { replay_.tick(); }
    // The picture to show while replaying.
    const Picture& picture() { return replay_.picture(); }
    // What the window's title says about the x-ray ("" when it is off).
    std::string title() const {
        std::string info = replay_.info();
        return info.empty() ? info : "  " + info;
    }
    // The colours of the frame being replayed and what they mark.
    std::vector<LegendEntry> legend() const { return replay_.legend(); }

  private:
    XrayReplay replay_;
};

}  // namespace platform
