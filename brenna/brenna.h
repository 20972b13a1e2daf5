// brenna: a wireframe aircraft over a net of random relief that streams
// toward the viewer. The program is its state plus start (set-up, terrain,
// model) and step (one pass of the endless loop).
#pragma once

#include <cstdint>

#include "brenna/model_file.h"
#include "brenna/model_view.h"
#include "brenna/raster.h"
#include "platform/machine/keys.h"
#include "platform/machine/machine.h"
#include "platform/machine/random.h"
#include "terrain/terrain.h"

namespace brenna {

// The bits of the fourth draw a regenerated terrain cell keeps in its colour.
inline constexpr uint32_t terrain_colour_mask = 0xEF3F;
inline constexpr const char* model_file_name = "X29.geo";
// Passes with the frame counter at or above this only rotate the model.
inline constexpr int16_t drawn_passes = 30000;


struct LoopState {
    int16_t frame_counter = 0;   // 16-bit, wraps; passes draw while below 30000
    int16_t palette_toggle = 0;  // 1: the next F1 loads the grey ramp, else black
    int16_t mouse_dx = 0;        // mickeys reported by the last pass
    int16_t mouse_dy = 0;        // read, never used
};

struct State {
    Raster raster;
    platform::Random random;
    terrain::Terrain terrain;
    Model model;
    View view;
    LoopState loop;
};

// Display set-up, terrain start-up, model, view. A model file that cannot
// be read ends the run with status 1 and one line on stderr.
platform::Step start(State& state, platform::Machine& machine);
// One pass: a drawn frame (flip, model, terrain, keys) or a rotation-only
// pass, then the type-ahead flush and the mouse.
platform::Step step(State& state, platform::Machine& machine);

class Brenna : public platform::Program {
  public:
    const char* name() const override { return "brenna"; }
    platform::KeyTable controls() const override { return key_table; }
    // Rolls and slides its terrain, swinging back every few seconds so the
    // terrain stays in view.
    platform::BenchFlight bench_flight() const override { return {"Left", "Right", 8, 0, 150}; }
    const char* first_step() const override {
        return state_.loop.palette_toggle == 1 ? "Press F1 to show the picture." : "Press F1 twice to show the picture.";
    }
    std::vector<std::string_view> data_files() const override { return {model_file_name}; }
    platform::Step start(platform::Machine& machine) override { return brenna::start(state_, machine); }
    platform::Step step(platform::Machine& machine) override { return brenna::step(state_, machine); }
    std::span<uint8_t> state_bytes() override { return platform::value_bytes(state_); }

    State& state() { return state_; }
    const State& state() const { return state_; }

  private:
    static constexpr platform::KeyHelp key_table[] = {
        {"Left / Right (keypad 4 / 6)", "roll the aircraft and slide the ground"},
        {"Home / End (keypad 7 / 1)", "pitch the aircraft"},
        {"Up / Down (keypad 8 / 2)", "bring the aircraft closer / move it away"},
        {"PgUp / PgDn (keypad 9 / 3)", "move the aircraft down / up on the screen"},
        {"Keypad + / - (or = / -)", "pick the next / previous face", "each is drawn in a colour fixed by its number"},
        {"Mouse left / right", "slide the ground", "one column per 4 mickeys"},
        {"F1", "switch palette (black, grey ramp)", "", true},
        {"Esc", "quit"},
    };
    State state_;
};

// The parts of a pass, exposed for tests and the benchmark.
void draw_frame(State& state, platform::Machine& machine);
// The key table; returns true when Esc was read.
bool apply_keys(State& state, platform::Machine& machine);
void read_mouse(State& state, platform::Machine& machine);

}  // namespace brenna
