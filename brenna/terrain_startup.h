// brenna's terrain start-up: its pattern table, the grid and the pattern
// pointer, in the order their random draws decide.
#pragma once

#include <cstdint>

#include "brenna/raster.h"
#include "platform/machine/random.h"
#include "terrain/terrain.h"

namespace brenna {

// The eight top bytes the table's first 24 entries start with, three times over.
inline constexpr uint8_t fixed_pattern_bytes[8] = {0x00, 0x02, 0x15, 0x2E, 0x7F, 0x3F, 0x6F, 0x7E};

// Entries 0-23 fixed, 24-31 zero, then random values in runs of two, three
// and four equal entries, then single random entries up to 599.
void fill_pattern_table(uint32_t (&table)[pattern_entries], platform::Random& random);

// Pattern table, then grid; the pattern pointer ends at entry 0.
void terrain_startup(Raster& raster, terrain::Terrain& ground, platform::Random& random);

// What the terrain step draws through: brenna's mode-7 lines, each cell's
// pair started at entry 32 * (current colour mod 7).
struct TerrainLines {
    static constexpr DrawMode mode = draw_mode::terrain;
    Raster& raster;
    platform::PageView page;

    void begin_cell(uint32_t current_colour) {
        raster.pattern_pointer = static_cast<int32_t>(32 * (current_colour % 7));
    }
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        draw_line(raster, page, x1, y1, x2, y2, colour, mode);
    }
};

}  // namespace brenna
