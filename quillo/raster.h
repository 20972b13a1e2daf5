// quillo's line rasterizer: every landscape line and every erase goes
// through draw_line. A line is one 4-pixel group per screen row on the
// 1024 x 768 draw page, walked from its lower end upward.
//
// Two modes exist. Mode 0 erases: it stores a plain colour on every row.
// Mode 8 draws the landscape behind a floating horizon: a group is stored
// only above everything stored earlier in the frame in its column or next
// to it, so what the landscape draws first hides what comes later lower
// down, without a depth buffer. Mode 8 lines are recorded in the erase list
// of the current page so the flip two frames later can wipe them.
//
// This file owns frame-buffer addressing for quillo: everything else passes
// coordinates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_cycle.h"
#include "platform/machine/machine.h"
#include "platform/machine/strokes.h"

namespace quillo {

inline constexpr int32_t page_width = 1024;
inline constexpr int32_t page_height = 768;
// A group started at column 1020 ends at column 1023.
inline constexpr int32_t right_bound = 1020;
// Lines whose upper end lies above the page are cut at this row.
inline constexpr int32_t top_cut = 200;

inline constexpr int pattern_entries = 599;
// Every mode-8 line takes its row k's addend from entry pattern_start + k.
inline constexpr int pattern_start = 2;

inline constexpr std::size_t erase_capacity = 20000;

inline constexpr int16_t mode_erase = 0;
inline constexpr int16_t mode_horizon = 8;

// Horizon entries: a column accepts a mode-8 group at page offset o only
// while o < its entry.
inline constexpr uint32_t horizon_open = 0xFFFFFFFFu;
inline constexpr uint32_t horizon_closed = 0;

struct Raster {
    display::FrameState<erase_capacity> frame;
    uint32_t horizon[page_width];
    // Per-row addends of mode 8; only the top byte of an entry is non-zero.
    uint32_t pattern[pattern_entries];
};

// Before the first mode-8 line of a frame: every column open except 0 and 1.
void reset_horizon(Raster& raster);

// Draws into page, the draw page's bytes (display::draw_page). Endpoints in
// any order, on or off the page. Mode 1 and above record the
// segment as passed in the current erase list; only modes 0 and 8 store
// anything apart from the left-edge run.
void draw_line(Raster& raster, platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint32_t colour, int16_t mode);

// The first step of a frame: show the page drawn last frame, make the
// other one the draw page and erase from it, in mode 0, what was drawn on
// it two frames ago.
void flip(Raster& raster, platform::Machine& machine);

// The x-ray's view of the floating horizon and the erase list; context is
// the Raster.
void read_technique_state(const void* context, platform::TechniqueState& out);

}  // namespace quillo
