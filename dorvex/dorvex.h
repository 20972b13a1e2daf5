// dorvex: a flight over a fractal landscape made anew at every start,
// steered by the mouse.
//
// The program is one State plus start (the checks and the set-up) and step
// (one frame, or, after Esc, the wait for the key that ends the run). The
// flight model's pieces are free functions so that each limit, decay and
// wrap can be checked on its own.
#pragma once

#include <cstdint>

#include "display/frame_cycle.h"
#include "dorvex/height_map.h"
#include "dorvex/mesh.h"
#include "dorvex/overlays.h"
#include "dorvex/raster.h"
#include "dorvex/tables.h"
#include "dorvex/trig.h"
#include "platform/machine/machine.h"
#include "platform/machine/random.h"

namespace dorvex {

inline constexpr int32_t position_range = 8192;  // 1/16 cell; the map is 512 cells across
inline constexpr int32_t heading_range = 5760;   // 1/16 degree
inline constexpr uint16_t vbe_2_0 = 0x0200;

// Key codes as the key read gives them; extended keys are scan code * 256.
namespace key {
inline constexpr int32_t esc = 27;
inline constexpr int32_t w = 'w';
inline constexpr int32_t f1 = 0x3B00;
inline constexpr int32_t f2 = 0x3C00;
}  // namespace key

struct Flight {
    int32_t x = 256, y = 256;   // 1/16 cell, 0-8191 each, wrapping
    int32_t heading = 180;      // 1/16 degree, 0-5759, wrapping
    int32_t altitude = 600;     // 250-650
    int32_t speed = 0;          // positive moves backwards; -200 to 200
    int32_t turn_rate = 0;      // heading units a frame; -300 to 300
};

struct LoopState {
    int32_t page = 0;           // the page being drawn; the first frame draws page 1
    bool quit = false;
    bool retrace_wait = true;
    bool grey_mode = false;
    uint8_t clear_colour = 255;
    uint32_t frame_count = 0;   // since the start of the loop or the last w
    uint32_t fps_start = 0;     // clock ticks at that moment
    uint32_t fps_value = 0;
    char fps_text[32] = {};
};

enum class Phase { flying, final_key };

struct State {
    Flight flight;
    LoopState loop;
    Phase phase = Phase::flying;
    TrigTables trig;
    MapAddresses maps;          // in the machine's memory, never freed
    RowAddressTable rows;
    PageMesh meshes[2];         // one point table, row start table and horizon set per page
    PaletteTable palette;
    platform::Random random;
};

// ---- flight model --------------------------------------------------------
int32_t clamped(int32_t value, int32_t low, int32_t high);
// Beyond +-10 a value loses 5 towards 0; within it, it is halved (truncating).
int32_t decayed(int32_t value);
// Into 0 .. range - 1; a negative remainder gets range added.
int32_t wrapped(int32_t value, int32_t range);
// The mouse's part of a frame: turn, speed or altitude, the clamps, the decay
// and the new heading.
void steer(Flight& flight, int16_t dx, int16_t dy, bool left_button);
// The move along the heading, with the decayed speed; arithmetic shifts.
void move(Flight& flight, const TrigTables& trig);

// Frames a second since start; unsigned 32-bit, the +1 keeps the divisor
// above 0 in the first hundredth.
uint32_t fps_value(uint32_t frames, uint32_t now, uint32_t start);

// ---- the program ---------------------------------------------------------
// The maps' bytes in this machine, whose memory start allocated them.
Maps map_bytes(platform::Machine& machine, const MapAddresses& at);

// The checks and the set-up; status 0 after a message when the BIOS cannot
// run the program, -1 or -2 when a map's memory is refused.
platform::Step start(State& state, platform::Machine& machine);
// One frame, or, after Esc, the wait for the key that ends the run.
platform::Step step(State& state, platform::Machine& machine);

class Dorvex : public platform::Program {
  public:
    const char* name() const override { return "dorvex"; }
    platform::KeyTable controls() const override { return key_table; }
    // Flies forward and turns.
    platform::BenchFlight bench_flight() const override { return {"w", "w", -12, 0, 0}; }
    const char* first_step() const override {
        return "Press F1 to show the picture.";
    }
    std::vector<std::string_view> data_files() const override { return {sin_table_name, cos_table_name}; }
    platform::Step start(platform::Machine& machine) override { return dorvex::start(state_, machine); }
    platform::Step step(platform::Machine& machine) override { return dorvex::step(state_, machine); }
    std::span<uint8_t> state_bytes() override { return platform::value_bytes(state_); }

    State& state() { return state_; }
    const State& state() const { return state_; }

  private:
    static constexpr platform::KeyHelp key_table[] = {
        {"Mouse sideways", "turn"},
        {"Mouse forward / back", "speed up / slow down (and reverse)"},
        {"Left button + mouse", "climb / descend (forward / back)"},
        {"w", "retrace wait on / off", "the FPS average restarts", true},
        {"F1", "black palette and sky fill / grey palette", "each press switches to the other", true},
        {"F2", "load the grey palette", "the mode, with or without the sky fill, stays as it was"},
        {"Esc", "end the flight, then any key quits",
         "the whole colour map shows until that key, whose code is the exit status"},
    };
    State state_;
};

// Pieces of a frame, called by step and by the benchmark.
void draw_landscape_frame(State& state, platform::Machine& machine);
void act_on_key(State& state, platform::Machine& machine, int32_t code);
void draw_exit_picture(const State& state, platform::Machine& machine);

}  // namespace dorvex
