// The palettes and the overlays drawn over the landscape: the mini-map with
// its heading needle in the top left corner, and (grey mode off) the sky
// fill between the landscape's highest point and its outline, with the
// horizon bar down the left side.
#pragma once

#include <cstdint>

#include "dorvex/mesh.h"
#include "dorvex/raster.h"
#include "platform/machine/machine.h"

namespace dorvex {

inline constexpr int32_t mini_map_size = 80;        // pixels and rows
inline constexpr int32_t needle_centre = 40;        // the viewer's pixel and row
inline constexpr uint16_t sky_fill_value = 0xF771;  // indices 0x71 left, 0xF7 right
inline constexpr uint8_t needle_colour = 63;
inline constexpr uint8_t bar_colour = 117;
inline constexpr int32_t ramp_start = 128;

// Blue, green, red, reserved per entry, 8-bit values; shared by both
// palettes, each build writes into it and loads it whole.
struct PaletteTable {
    uint8_t bgr0[4 * 256] = {};
};

void load_black_palette(platform::Machine& machine, PaletteTable& table);
// Entry 0 dark blue, entries 1-254 grey; entry 255 keeps the black build's 0.
void load_grey_palette(platform::Machine& machine, PaletteTable& table);

// Byte origin of the mini-map window in its map row: pixels 40 and 41 show
// the viewer's cell, its high byte at 40.
inline int32_t mini_map_origin(int32_t cell_x) { return 2 * cell_x - 42; }

// The mini-map, then the needle with the sine and cosine of the heading.
void draw_mini_map(platform::Machine& machine, Raster& raster, const uint16_t* colour_map,
                   int32_t cell_x, int32_t cell_y, int32_t si, int32_t co);

// The topmost row the landscape reached: 600 when nothing was drawn.
uint32_t highest_landscape_row(const ColumnHorizons& horizons);
// The bar's ramp value on row i: 128 + min(ceil(i / 8), 25).
int32_t ramp_value(int32_t row);

// The horizon bar, then the sky fill, from the horizons draw_mesh left.
void draw_sky_fill(platform::Machine& machine, Raster& raster, const ColumnHorizons& horizons);

}  // namespace dorvex
