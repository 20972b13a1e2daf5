// talpin's line rasterizer: the only code of talpin that computes page
// offsets. A line is a vertical chain of 4-pixel groups, one per row,
// walked in 16.16 fixed point on the 1024 x 768 page; every segment drawn
// with a recording mode goes into the erase list of its page so that the
// flip can wipe it two frames later.
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/frame_cycle.h"
#include "platform/machine/machine.h"
#include "platform/machine/strokes.h"

namespace talpin {

inline constexpr int32_t page_width = 1024;
inline constexpr int32_t page_height = 768;
// A group started at column 1019 ends at 1022: the last column a line is
// clipped to.
inline constexpr int32_t right_bound = 1019;
// Slot 0 is never used, so a list holds 3,999 segments; a frame draws at
// most 1,525.
inline constexpr std::size_t erase_capacity = 4000;
// One pattern entry per page row.
inline constexpr int32_t pattern_entries = 768;

// What a line stores on each row; see draw_line. A signed 16-bit number:
// any other value stores nothing but the left-edge run, and values of 1 or
// more are recorded.
using DrawMode = int16_t;
namespace draw_mode {
inline constexpr DrawMode erase = 0;                  // colour, not recorded
inline constexpr DrawMode plain = 1;                  // colour
inline constexpr DrawMode pattern = 2;                // pattern entry k + colour without its top byte
inline constexpr DrawMode pattern_on_background = 3;  // as pattern, from the first background row on
}  // namespace draw_mode

// The page offset of one row's group on a line. Offsets wrap like
// addresses, so a leftward advance is a large unsigned one.
struct RowWalk {
    uint32_t offset;
    uint32_t advance;      // 1024 + floor(step / 65536)
    uint32_t fraction;     // step mod 65536
    uint32_t accumulator;  // 16 bits; its carry moves the walk one column on

    void next() {
        accumulator += fraction;
        offset += advance + (accumulator >> 16);
        accumulator &= 0xFFFFu;
    }
};

// Left-edge runs issued by a frame's lines but not stored yet. A run is a
// column of groups at column 1; stored as issued, the runs of a frame walk
// thousands of times down the same few cache sets. Each row keeps the colour
// of its latest run, and is stored before any later line could overlap it,
// so the page ends up exactly as if every run had been stored at once.
struct KeptRuns {
    uint32_t colour[page_height] = {};
    uint8_t kept[page_height] = {};
    int32_t first = page_height;  // every kept row lies within [first, last]
    int32_t last = -1;
};

struct Raster {
    display::FrameState<erase_capacity> frame;  // draw page address, scan line, page flag, lists
    uint32_t pattern[pattern_entries] = {};  // per-row addends; only the top byte is ever set
    int32_t pattern_pointer = 0;             // entry used by row 0 of a mode-2 or mode-3 line
    KeptRuns kept_runs;
};

// Draws the segment (x1, y1)-(x2, y2) into page, the draw page's bytes
// (display::draw_page). The endpoints may
// lie anywhere and come in any order; the segment is clipped to columns
// 0-1019 and rows 0-767, and one that clipping leaves with fewer than two
// rows draws nothing (but is still recorded).
//   mode 0 and 1: the colour as a 32-bit group on every row;
//   mode 2: pattern entry k (counted from the pattern pointer) plus the
//           colour with its top byte cleared, on row k;
//   mode 3: as mode 2, starting (with k = 0) at the first row whose first
//           pixel is background; nothing if no such row comes.
// Part of a line leaving through the left edge going downward becomes a
// vertical run at column 1 in the whole colour, whatever the mode.
void draw_line(Raster& raster, platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               uint32_t colour, DrawMode mode);

// As draw_line, for the many lines of a frame: a left-edge run may be kept
// back until a later line could overlap it or store_kept_runs is called.
void draw_frame_line(Raster& raster, platform::PageView page, int32_t x1, int32_t y1, int32_t x2,
                     int32_t y2, uint32_t colour, DrawMode mode);
// Stores every kept run; the page then holds what draw_line would have left.
// The same page as the lines that kept them.
void store_kept_runs(Raster& raster, platform::PageView page);

// The x-ray's view of the erase list; context is the Raster.
void read_technique_state(const void* context, platform::TechniqueState& out);

// First step of every frame: show the finished page, make the other one the
// draw page and erase from it the segments drawn there two frames ago.
void flip(Raster& raster, platform::Machine& machine);

}  // namespace talpin
