// The landscape mesh: a fan of 2580 map points ahead of the viewer,
// projected to the screen and joined by 7344 segments a frame, nearest row
// first. Each double column keeps a horizon, the topmost row drawn in it so
// far, so a segment shows only where it rises above everything nearer.
//
// The mesh is drawn at half the horizontal resolution: x is in double
// columns (0-399, two pixels each), y in rows (0-599).
#pragma once

#include <cstdint>

#include "dorvex/height_map.h"
#include "dorvex/raster.h"
#include "platform/machine/strokes.h"
#include "dorvex/trig.h"

namespace dorvex {

inline constexpr int32_t grid_rows = 60;        // distances 10-69 ahead of the viewer
inline constexpr int32_t nearest_distance = 10;
inline constexpr int32_t grid_points = 2580;    // points a projection fills
inline constexpr int32_t point_capacity = 4096;
inline constexpr int32_t mesh_lines = 7344;     // horizon lines a frame issues
inline constexpr uint32_t horizon_empty = 600;  // nothing drawn yet in the column
inline constexpr int32_t water_level = 125;     // water is drawn flat at this height

struct Point {
    int32_t column;   // double columns
    int32_t row;
    uint32_t colour;  // colour word
};

struct ColumnHorizons {
    uint32_t row[double_columns];
};

// One per display page: each page is drawn with its own set.
struct PageMesh {
    Point points[point_capacity] = {};
    int32_t row_start[grid_rows + 1] = {};  // entry 60 is the number of points
    ColumnHorizons horizons = {};
};

// Half the width of grid row v in points: offsets run -w .. w.
constexpr int32_t half_width(int32_t v) { return (v + 1) / 2 + 1; }

void reset_horizons(ColumnHorizons& horizons);

// The x-ray's view of the horizons (one row per pixel column); context is
// the ColumnHorizons of the page being drawn.
void read_technique_state(const void* context, platform::TechniqueState& out);

// A colour map entry widened (as signed 16 bits) to the four palette
// indices a 32-bit store writes.
uint32_t colour_word(uint16_t entry);

// Fills the page's point and row start tables for the viewer cell (0-511
// each), the table index (0-359) and the flight altitude.
void project_grid(PageMesh& mesh, const Maps& maps, const TrigTables& trig, int32_t cell_x,
                  int32_t cell_y, int32_t index, int32_t altitude);

// Draws the page's points as a mesh, updating its horizons. Returns the
// number of horizon lines issued.
int32_t draw_mesh(PageMesh& mesh, Raster& raster, platform::Machine* machine = nullptr);

// One segment between two points; dropped whole when an end is off screen.
void horizon_line(ColumnHorizons& horizons, Raster& raster, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, uint32_t colour);

}  // namespace dorvex
