// talpin: the streaming relief on its own, on the 1024 x 768 page, for a
// fixed run of 30,000 frames. Each frame shows the page drawn before, erases
// the other one, draws the terrain into it with talpin's rasterizer, and
// reads the keys and the mouse. After the last frame the display returns to
// text mode, one console line is printed and a key ends the program with
// that key's code as the exit status.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/keys.h"
#include "platform/machine/machine.h"
#include "platform/machine/random.h"
#include "talpin/raster.h"
#include "terrain/terrain.h"

namespace talpin {

// The bits of the fourth draw a regenerated terrain cell keeps in its colour.
inline constexpr uint32_t terrain_colour_mask = 0xFF7F;
inline constexpr int16_t frames_to_run = 30000;
// Filled pattern entries (0-598); the rest of the table stays 0.
inline constexpr int32_t filled_pattern_entries = 599;
// Set once at start-up: entries 0 and 1 are never used.
inline constexpr int32_t terrain_pattern_start = 2;
inline constexpr int16_t nearest_eye = 1;
inline constexpr int16_t farthest_eye = 5;


struct Controls {
    int16_t palette_toggle = 0;  // the next F1 frame loads the grey ramp when 1, else black
    int16_t mouse_motion = 0;    // horizontal mickeys of the last mouse read
};

struct State {
    Raster raster;
    terrain::Terrain terrain;
    platform::Random random;
    Controls controls;
    int16_t frame_counter = 0;      // frames drawn, 0 to 30,000
    bool waiting_for_key = false;   // after the normal end
};

// Both line modes of a cell follow from the current colour as the cell
// before left it: 1 (plain) when it is even, 2 (patterned) when odd.
struct TerrainLines {
    Raster& raster;
    platform::PageView page;
    DrawMode mode = draw_mode::plain;

    void begin_cell(uint32_t current_colour) {
        mode = static_cast<DrawMode>(current_colour % 2 + 1);
    }
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        draw_frame_line(raster, page, x1, y1, x2, y2, colour, mode);
    }
};

// Pattern entries 0-598 get one draw each, before the grid takes its draws.
void fill_pattern_table(Raster& raster, platform::Random& random);

// Display set-up, pattern table, grid, pattern pointer. Ends with status 1
// when the machine has no VESA BIOS, since there is no display to draw on.
platform::Step start(State& state, platform::Machine& machine);

// One pass of the frame loop; the normal end after the last frame, then the
// key that ends the program.
platform::Step step(State& state, platform::Machine& machine);

// The keys in their order; true when Esc ended the program.
bool apply_keys(State& state, platform::Machine& machine);

// The draw page address and the bytes per scan line in lower-case hex,
// two blanks between, then a newline.
std::string console_line(uint32_t draw_page_address, uint32_t bytes_per_scan_line);

class Talpin : public platform::Program {
  public:
    const char* name() const override { return "talpin"; }
    platform::KeyTable controls() const override { return key_table; }
    // Slides and steers, swinging back every few seconds so the terrain
    // stays in view.
    platform::BenchFlight bench_flight() const override { return {"Right", "Left", 3, 0, 150}; }
    const char* first_step() const override {
        return state_.controls.palette_toggle == 1 ? "Press F1 to show the picture."
                                                   : "Press F1 twice to show the picture.";
    }
    platform::Step start(platform::Machine& machine) override { return talpin::start(state_, machine); }
    platform::Step step(platform::Machine& machine) override { return talpin::step(state_, machine); }
    std::span<uint8_t> state_bytes() override { return platform::value_bytes(state_); }
    const State& state() const { return state_; }
    State& state() { return state_; }

  private:
    static constexpr platform::KeyHelp key_table[] = {
        {"Left / Right", "slide the relief", "one grid column a frame"},
        {"Mouse", "slide the relief", "one column per 4 mickeys"},
        {"Up / Down", "eye distance up / down", "kept within 1 to 5"},
        {"F1", "switch palette (black, grey ramp)", "", true},
        {"Esc", "quit at once"},
        {"Any key", "end the program after 30,000 frames",
         "the text screen waits for it, and its code is the exit status (0 for an extended key)"},
    };
    State state_;
};

}  // namespace talpin
