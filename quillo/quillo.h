// quillo: a flat ground plane of square cells, ruled as a grid and dotted
// with small wireframe objects from a fixed random map, seen from an eye
// that turns and travels; hidden lines are removed by a floating horizon.
//
// The program is its state plus start (display set-up and the start-up
// tables) and step (one frame in a fixed order: flip and erase, horizon,
// projection, status line, cells, then the input, the camera update and
// the bank decay, so one frame's input shows in the next frame's picture).
#pragma once

#include <cstdint>

#include "platform/machine/keys.h"
#include "platform/machine/machine.h"
#include "platform/machine/random.h"
#include "quillo/raster.h"
#include "quillo/world.h"

namespace quillo {


// 2 pi / 100 as a 32-bit float: the turn of one frame of an arrow key.
inline constexpr float angle_step = 0.06283186f;
inline constexpr float bank_decay = angle_step * 0.25f;
// Radians per horizontal mickey. A double: it meets the integer count, so
// the turn is added to the 32-bit heading in double and rounded once.
inline constexpr double mouse_turn = 0.0125;
inline constexpr int mouse_travel_divisor = 4;  // vertical mickeys per unit of travel

inline constexpr int status_line_size = 256;

struct State {
    Raster raster;
    View view;
    Camera camera;
    Grid grid;
    CellMap map;
    int32_t palette_toggle = 0;  // 1: the next F1 frame loads the grey ramp
    platform::Random random;
    char status_line[status_line_size];
};

// Start-up tables, in their order of random draws.
void build_pattern_table(Raster& raster, platform::Random& random);
// Display set-up and both tables. Status 1 when the machine has no VESA BIOS.
platform::Step start(State& state, platform::Machine& machine);

// The steps of one frame, in the order step() runs them.
void draw_status_line(State& state, platform::Machine& machine);
// The cells' lines into page, the draw page's bytes; each line a stroke
// while machine has a stroke log.
void draw_cells(State& state, platform::PageView page, platform::Machine* machine = nullptr);
// The key table; true when Esc was read: the frame ends there.
bool apply_keys(View& view, platform::Machine& machine);
void read_mouse(View& view, platform::Machine& machine);
void read_palette_key(State& state, platform::Machine& machine);
// A mouse turn banks the picture against the turn; then the bank decays
// toward zero by a quarter angle step.
void couple_and_decay_bank(View& view);

// One pass of the main loop.
platform::Step step(State& state, platform::Machine& machine);

class Quillo final : public platform::Program {
  public:
    const char* name() const override { return "quillo"; }
    platform::KeyTable controls() const override { return key_table; }
    // Travels and turns, slowly, so its bank stays within the picture.
    platform::BenchFlight bench_flight() const override { return {"Up", "Up", -4, -8, 0}; }
    const char* first_step() const override {
        return state_.palette_toggle == 1 ? "Press F1 to show the picture." : "Press F1 twice to show the picture.";
    }
    platform::Step start(platform::Machine& machine) override { return quillo::start(state_, machine); }
    platform::Step step(platform::Machine& machine) override { return quillo::step(state_, machine); }
    std::span<uint8_t> state_bytes() override { return platform::value_bytes(state_); }

    const State& state() const { return state_; }
    State& state() { return state_; }

  private:
    static constexpr platform::KeyHelp key_table[] = {
        {"Up / Down", "travel forward / back", "one unit a frame"},
        {"Left / Right", "turn, and the picture banks", "2 pi / 100 a frame"},
        {"PgUp / PgDn", "raise / lower the eye", "one unit a frame"},
        {"Mouse", "forward / back travels, sideways turns and banks",
         "one unit per 4 counts forward or back, 0.0125 radians per count sideways"},
        {"F1", "switch palette (black, grey ramp)", "", true},
        {"Esc", "quit"},
    };
    // Not zeroed here: a program made by value (make_unique, Quillo{}) or
    // in static storage starts all zeros, and the arrays of a static one
    // (the erase lists, 640 KB of which a frame uses a few) are not even
    // touched until used.
    State state_;
};

}  // namespace quillo
