// What quillo shows and how it looks at it: the fixed random cell map, the
// camera values derived from the view, the 32 x 32 projected grid, and the
// lines each cell kind draws.
//
// The eye does not turn about itself: it sits 150 units from the centre of
// a rotating 320 x 320 view square and looks across it. The square's place
// on the map is given in polar form, travel along the heading, so turning
// at a large travel also carries the window around the map's origin.
#pragma once

#include <cstdint>

#include "platform/machine/random.h"

namespace quillo {

inline constexpr int map_width = 512;
inline constexpr int32_t map_cells = map_width * map_width;
inline constexpr int grid_rows = 32;
// Grid columns 1 to 32 are projected; column 0 is never used.
inline constexpr int grid_columns = 33;
inline constexpr int window_cells = 30;  // cells 1 to 30 along each axis

// The picture's centre column and its horizon row.
inline constexpr int32_t centre_column = 400;
inline constexpr int32_t horizon_row = 100;

// Thresholds on the unreduced heading that choose the visiting order.
inline constexpr float first_order_from = 0.7861482f;
inline constexpr double third_order_below = 0.2;

// The view the keys and the mouse steer.
struct View {
    float heading = 0.0f;  // radians, never wrapped
    float travel = 0.0f;   // signed distance along the heading
    float bank = 0.0f;     // screen rows added per screen column
    float eye_height = 40.0f;
    float previous_heading = 0.0f;  // heading before this frame's mouse turn
};

// Where the view square lies on the map, from travel and heading.
struct Camera {
    float cell_shift_x = 0.0f;  // fraction of a cell, in (-10, 10)
    float cell_shift_y = 0.0f;
    int32_t map_row_offset = 500;  // whole cells, in -511 to 511
    int32_t map_col_offset = 0;
};

// Cell kinds 0 to 63; row 511 and column 511 stay 0.
struct CellMap {
    uint8_t cells[map_cells];
};

struct Corner {
    float a;  // lateral screen axis
    float b;  // depth axis; the eye sits at b = 150
};

struct Grid {
    Corner origin, column_end, row_end;  // O, K, Q rotated
    int32_t grid_sx[grid_rows][grid_columns];     // screen column - 400
    int32_t grid_sy[grid_rows][grid_columns];     // screen row - 100
    int32_t grid_scale[grid_rows][grid_columns];  // trunc(40000 / depth)
};

// A line of a cell, endpoints in screen coordinates.
struct CellLine {
    int32_t x1, y1, x2, y2;
    uint32_t colour;
};
inline constexpr int max_cell_lines = 8;

// Row by row, column by column, one draw a cell.
void fill_cell_map(CellMap& map, platform::Random& random);

// End of a frame: the shifts and offsets from travel and heading.
void update_camera(Camera& camera, const View& view);

// Before drawing: rotate the corners and project the 32 x 32 grid.
void project(Grid& grid, const View& view, const Camera& camera);

// The cell kind under window cell (m, n). The linear index is formed as the
// map is laid out and reduced into it, so cells off the map's edges read a
// neighbouring row and nothing outside the map is ever read.
uint8_t cell_kind(const CellMap& map, const Camera& camera, int m, int n);

// The colour of a cell of kind h: bytes h, h, 0xF2, 0x35, lowest first.
inline uint32_t cell_colour(uint8_t kind) { return 0x35F20000u + 257u * kind; }

// The lines of cell (m, n) of kind h, in drawing order; returns how many.
int cell_lines(const Grid& grid, int m, int n, uint8_t kind, CellLine (&lines)[max_cell_lines]);

// The window cell visited at pass (u, v), both 1 to 30.
struct CellIndex {
    int m, n;
};
CellIndex visiting_order(float heading, int u, int v);

// Cells next to the grid origin that are never drawn.
inline bool skipped_cell(int m, int n) { return m + n <= 10; }

}  // namespace quillo
