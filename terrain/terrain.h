// The streaming relief: a ring of 31 grid rows of 32 cells, advanced by one
// row a frame, the row reaching the viewer filled anew, 26 depth rows
// projected and drawn as a net of short lines. Shared by brenna and talpin;
// what differs between them (the new colours' mask and how a cell's two
// lines are drawn) is passed in.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"
#include "platform/machine/random.h"
#include "platform/machine/strokes.h"

namespace terrain {

inline constexpr int grid_rows = 32;
inline constexpr int grid_columns = 32;
inline constexpr int ring_rows = 31;    // rows 0-30 stream; row 31 is only read
inline constexpr int depth_rows = 26;   // depths 0-25 are projected
inline constexpr int screen_columns = 31;

struct Cell {
    int16_t jitter = 0;     // 0-7: sideways displacement of the cell's point
    int16_t height = 0;     // 10 or 11: larger is lower on the screen
    uint32_t colour = 0;    // colour of the lines that end at this cell
    int16_t screen_x = 0;   // projected point, from the last frame that projected it
    int16_t screen_y = 0;
};

struct Terrain {
    Cell grid[grid_rows][grid_columns];
    int16_t row_scroll = 1;       // grid row at depth d is (d + row_scroll) mod 31
    int16_t column_offset = 230;  // grid column at screen column c is (c + column_offset) mod 32
    int16_t eye_distance = 1;     // E, added to the depth
    uint32_t current_colour = 0;  // last line colour; brenna's model view writes it too
};

// Start-up fill of the grid, column by column, two draws a cell.
void fill_grid(Terrain& terrain, platform::Random& random);

// Non-negative remainders, so the indices stay in range however the 16-bit
// counters run.
inline int ring_row(int depth, int16_t row_scroll) {
    int r = (depth + row_scroll) % ring_rows;
    return r < 0 ? r + ring_rows : r;
}
inline int grid_column(int screen_column, int16_t column_offset) {
    int g = (screen_column + column_offset) % grid_columns;
    return g < 0 ? g + grid_columns : g;
}

// One frame of the terrain: scroll, regenerate, project and draw. A
// regenerated cell's colour is (third << 16) | (fourth & colour_mask) |
// 0x800000, each program giving its own mask. Lines must offer:
//   void begin_cell(uint32_t current_colour);  // before a cell's two lines
//   void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour);
template <class Lines>
void step(Terrain& terrain, platform::Random& random, uint32_t colour_mask, Lines& lines);

// Lines with each one drawn marked as a relief stroke in the lines' mode
// (Lines::mode, read at each line), for a frame the x-ray logs.
template <class Lines>
struct MarkedLines {
    Lines& lines;
    platform::Machine& machine;

    void begin_cell(uint32_t current_colour) { lines.begin_cell(current_colour); }
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        platform::Stroke stroke(&machine, platform::StrokeKind::relief, x1, y1, x2, y2, colour, lines.mode);
        lines.draw(x1, y1, x2, y2, colour);
    }
};

// step, with its lines marked while the x-ray logs: the choice is made once
// a frame, so the plain loop is the one that runs otherwise.
template <class Lines>
void step_marking_when_logged(Terrain& terrain, platform::Random& random, uint32_t colour_mask, Lines& lines,
                              platform::Machine& machine) {
    if (platform::marking_strokes(&machine)) {
        MarkedLines<Lines> marked{lines, machine};
        step(terrain, random, colour_mask, marked);
    } else {
        step(terrain, random, colour_mask, lines);
    }
}

}  // namespace terrain

#include "terrain/terrain_step.inl"
