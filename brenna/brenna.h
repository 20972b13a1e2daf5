// brenna: a wireframe aircraft over a net of random relief that streams
// toward the viewer. The program is its state plus start (set-up, terrain,
// model) and step (one pass of the endless loop).
#pragma once

#include <cstdint>

#include "brenna/model_file.h"
#include "brenna/model_view.h"
#include "brenna/raster.h"
#include "brenna/terrain.h"
#include "display/random.h"
#include "platform/machine.h"

namespace brenna {

inline constexpr const char* model_file_name = "X29.geo";
// Passes with the frame counter at or above this only rotate the model.
inline constexpr int16_t drawn_passes = 30000;

// Make codes read at the keyboard controller's port, in the order tested.
namespace scan {
inline constexpr uint8_t keypad_plus = 78;
inline constexpr uint8_t keypad_minus = 74;
inline constexpr uint8_t up = 72;
inline constexpr uint8_t down = 80;
inline constexpr uint8_t left = 75;
inline constexpr uint8_t right = 77;
inline constexpr uint8_t home = 71;
inline constexpr uint8_t end = 79;
inline constexpr uint8_t page_up = 73;
inline constexpr uint8_t page_down = 81;
inline constexpr uint8_t esc = 1;
inline constexpr uint8_t f1 = 59;
}  // namespace scan

struct LoopState {
    int16_t frame_counter = 0;   // 16-bit, wraps; passes draw while below 30000
    int16_t palette_toggle = 0;  // 1: the next F1 loads the grey ramp, else black
    int16_t mouse_dx = 0;        // mickeys reported by the last pass
    int16_t mouse_dy = 0;        // read, never used
};

struct State {
    RasterState raster;
    display::Random random;
    terrain::Terrain terrain;
    Model model;
    View view;
    LoopState loop;
};

class Brenna : public platform::Program {
  public:
    const char* name() const override { return "brenna"; }
    const char* controls() const override {
        return "Left / Right, keypad 4 / 6: roll the aircraft, slide the ground\n"
               "Home / End, keypad 7 / 1: pitch it\n"
               "Up / Down, keypad 8 / 2: closer / farther\n"
               "PgUp / PgDn, keypad 9 / 3: down / up on the screen\n"
               "Keypad + / - (or = / -): next / previous face\n"
               "Mouse left / right: slide the ground\n"
               "F1: switch palette   Esc: quit";
    }
    const char* first_step() const override {
        return "Tap F1 twice (or hold it two frames) to show the picture; holding F1 flashes the screen.";
    }
    // Display set-up, terrain start-up, model, view. A model file that
    // cannot be read ends the run with status 1 and one line on stderr.
    platform::Step start(platform::Machine& machine) override;
    // One pass: a drawn frame (flip, model, terrain, keys) or a
    // rotation-only pass, then the type-ahead flush and the mouse.
    platform::Step step(platform::Machine& machine) override;

    State& state() { return state_; }
    const State& state() const { return state_; }

  private:
    State state_;
};

// The parts of a pass, exposed for tests and the benchmark.
void draw_frame(platform::Machine& machine, State& state);
// The key table; returns true when Esc was read.
bool apply_keys(platform::Machine& machine, State& state);
void read_mouse(platform::Machine& machine, State& state);

}  // namespace brenna
