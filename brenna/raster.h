// brenna's line rasterizer: the only code that computes page addresses.
//
// draw_line walks a segment one screen row at a time and stores a 2- or
// 4-pixel group on each row, so a line is a vertical chain of short dashes.
// The DrawMode picks what is stored and whether the line takes part in the
// occlusion between the model (mode 6 records each row's extent in the span
// limits) and the terrain (mode 7 moves groups that fall inside that extent
// to its right end). Every segment drawn in a mode of 1 or more enters the
// erase list of its page, so the flip can wipe it two frames later.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_cycle.h"
#include "platform/machine/machine.h"
#include "platform/machine/strokes.h"

namespace brenna {

inline constexpr int screen_width = 800;
inline constexpr int screen_height = 600;
// A 4-pixel group started at column 796 ends at the last column, 799.
inline constexpr int right_bound = 796;
// Slot 0 of an erase list is never used: 19,999 segments per page and frame.
inline constexpr std::size_t erase_list_slots = 20000;
inline constexpr int pattern_entries = 600;

// A DrawMode is a plain signed 16-bit number: values outside 0-7 are legal
// and store nothing but the left-edge run.
using DrawMode = int16_t;
namespace draw_mode {
inline constexpr DrawMode erase = 0;                  // 32-bit, one extra row, not recorded
inline constexpr DrawMode solid = 1;                  // 32-bit colour
inline constexpr DrawMode pattern = 2;                // 32-bit pattern entry + colour (top byte cleared)
inline constexpr DrawMode pattern_on_background = 3;  // as 2, from the first background row on
inline constexpr DrawMode pair = 4;                   // 16-bit low half of the colour
inline constexpr DrawMode pair_on_background = 5;     // as 4, from the first background pair on
inline constexpr DrawMode model = 6;                  // as 4, and widens the row's span
inline constexpr DrawMode terrain = 7;                // pattern + colour, pushed out of the span
}  // namespace draw_mode

// One screen row's extent of the model, as page offsets. Reset each frame to
// high 0, low 0xFFFFFFFF (an empty span nothing falls into).
struct Span {
    uint32_t high = 0;
    uint32_t low = 0xFFFFFFFFu;
};

// A left-edge run not yet stored. A frame's hundred runs cover some 16,000
// rows, most of them again and again, and a run leaves dead the rows it
// shares with an earlier one, as long as nothing touches the first pixels
// of those rows in between: so each run waits for the next one, for a line
// that comes near the left edge on its rows, or for the frame's end.
struct PendingRun {
    int64_t first = 0, last = -1;  // rows; none when first > last
    uint32_t colour = 0;
};

struct Raster {
    // Draw page address, bytes per scan line, page flag, erase lists A and B.
    display::FrameState<erase_list_slots> frame;
    Span spans[screen_height];
    // Per-row addends of modes 2, 3 and 7; only their top bytes are non-zero.
    // Filled once by the terrain start-up.
    uint32_t pattern_table[pattern_entries] = {};
    // Index of the pattern entry used by the first row of the next line.
    int32_t pattern_pointer = 0;
    PendingRun pending_run;
    bool defer_runs = false;  // only while a frame draws, and never while the x-ray logs
};

// Draws one segment into page, the draw page's bytes (display::draw_page).
// The ends may lie anywhere and in any order; the coordinates are recorded
// whole, and the slope and clipping run in 64 bits, so a segment is always
// erased exactly where it was drawn.
void draw_line(Raster& raster, platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint32_t colour, DrawMode mode);

// A drawn frame's lines between these two: its left-edge runs may wait
// (defer: false stores each at once, as the x-ray needs to see each line's
// own bytes), and at the end every run is on the page.
void begin_frame_lines(Raster& raster, bool defer);
void end_frame_lines(Raster& raster, platform::PageView page);

// Called by the model view at the start of every drawn frame.
void reset_spans(Raster& raster);

// The x-ray's view of the span limits and the erase list; context is the
// Raster.
void read_technique_state(const void* context, platform::TechniqueState& out);

// First step of every drawn frame: shows the finished page and erases from
// the new draw page what was drawn on it two flips ago.
void flip(Raster& raster, platform::Machine& machine);

}  // namespace brenna
