// The landscape: a 512 x 512 height map made by midpoint subdivision with
// random displacement, and the colour map derived from it.
//
// The order of the random draws decides the landscape, so the subdivision
// visits edges, centre and sub-squares in one fixed order. Both maps live in
// memory from the machine's allocator and are never freed; the state keeps
// their addresses, and each step takes their bytes from its machine.
#pragma once

#include <cstdint>

#include "platform/machine/random.h"

namespace dorvex {

inline constexpr int32_t map_size = 512;
inline constexpr int32_t map_cells = map_size * map_size;
inline constexpr uint32_t map_cell_mask = map_cells - 1;  // the map is one ring of cells
inline constexpr uint32_t height_map_bytes = map_cells;
inline constexpr uint32_t colour_map_bytes = 2 * map_cells;

// Where the two maps are in the machine's memory.
struct MapAddresses {
    uint32_t height = 0;
    uint32_t colour = 0;
};

// Host views of the two maps, for one step; cell (x, y) is entry y * 512 + x.
struct Maps {
    uint8_t* height = nullptr;
    uint16_t* colour = nullptr;
};

// The random part of a displacement: 0 <= r < 2 * spread.
int32_t displacement_draw(int32_t spread, platform::Random& random);
// (sum + spread - r) / n, truncated towards zero, clamped to 5-250.
int32_t displaced(int32_t sum, int32_t spread, int32_t n, int32_t r);
inline int32_t displace(int32_t sum, int32_t spread, int32_t n, platform::Random& random) {
    return displaced(sum, spread, n, displacement_draw(spread, random));
}

// Called once at set-up, after the seed.
void build_height_map(uint8_t* height, platform::Random& random);

// Colour map entry of a height: bits 0-1 class it (0 water, 2 land, 3 high
// ground), the rest carries its shading.
uint16_t colour_entry(uint8_t height);
void build_colour_map(const uint8_t* height, uint16_t* colour);

}  // namespace dorvex
