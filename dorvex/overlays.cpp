// Palettes, mini-map, needle, horizon bar and sky fill.
//
// The mini-map reads the colour map as a ring of 524,288 bytes, low byte of
// each entry first, and shows it mirrored: map X grows to the left. Its
// pixels and the sky fill are stored straight into the page; the needle and
// the bar go through the display kit.
#include "dorvex/overlays.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dorvex {

namespace {

constexpr uint32_t colour_map_byte_mask = colour_map_bytes - 1;
constexpr int32_t map_row_bytes = 2 * map_size;

uint8_t colour_map_byte(const uint16_t* colour_map, uint32_t position) {
    const uint32_t p = position & colour_map_byte_mask;
    return static_cast<uint8_t>(colour_map[p >> 1] >> (8 * (p & 1u)));
}

void load_whole(platform::Machine& machine, const PaletteTable& table) {
    machine.load_palette(0, 256, table.bgr0, -1);
}

}  // namespace

void load_black_palette(platform::Machine& machine, PaletteTable& table) {
    for (int i = 0; i < 256; ++i) {
        table.bgr0[4 * i + 0] = 0;
        table.bgr0[4 * i + 1] = 0;
        table.bgr0[4 * i + 2] = 0;
    }
    load_whole(machine, table);
}

void load_grey_palette(platform::Machine& machine, PaletteTable& table) {
    table.bgr0[0] = 128;
    table.bgr0[1] = 0;
    table.bgr0[2] = 0;
    for (int i = 1; i < 255; ++i) {
        const uint8_t grey = static_cast<uint8_t>(i);
        table.bgr0[4 * i + 0] = grey;
        table.bgr0[4 * i + 1] = grey;
        table.bgr0[4 * i + 2] = grey;
    }
    load_whole(machine, table);
}

void draw_mini_map(platform::Machine& machine, Raster& raster, const uint16_t* colour_map,
                   int32_t cell_x, int32_t cell_y, int32_t si, int32_t co) {
    const int32_t origin = mini_map_origin(cell_x);
    Raster window = raster;  // a local copy: the stores cannot alias its fields
    // The colour map as the ring of bytes it is read as, low byte first.
    static_assert(std::endian::native == std::endian::little, "the map's bytes are read in memory order");
    const uint8_t* ring = reinterpret_cast<const uint8_t*>(colour_map);
    for (int32_t r = 0; r < mini_map_size; ++r) {
        const int32_t map_row = ((cell_y - needle_centre + r) % map_size + map_size) % map_size;
        // Unsigned from here on: positions before the row's start wrap into
        // the rows above, as one ring.
        const uint32_t row_base =
            static_cast<uint32_t>(map_row * map_row_bytes + origin + 83);
        for (int32_t p = 0; p < mini_map_size; p += 4) {
            // Pixels p to p + 3 are the bytes at first, first - 1, ... first - 3.
            const uint32_t first = row_base - static_cast<uint32_t>(p);
            uint32_t pixels = 0;
            if ((first & colour_map_byte_mask) >= 3) {
                // One load of the four, reversed, each byte shifted down by 2.
                uint32_t bytes;
                std::memcpy(&bytes, ring + ((first - 3) & colour_map_byte_mask), 4);
                pixels = (__builtin_bswap32(bytes) >> 2) & 0x3F3F3F3Fu;
            } else {
                for (int32_t i = 0; i < 4; ++i) {
                    const uint8_t byte = colour_map_byte(colour_map, first - static_cast<uint32_t>(i));
                    pixels |= static_cast<uint32_t>(byte >> 2) << (8 * i);
                }
            }
            window.store_pixels4(p, r, pixels);
        }
    }
    machine.line(needle_centre, needle_centre, needle_centre - (si >> 3), needle_centre + (co >> 3),
                 needle_colour);
}

uint32_t highest_landscape_row(const ColumnHorizons& horizons) {
    uint32_t m = 1600;
    for (uint32_t row : horizons.row) m = std::min(m, row);
    return m;
}

int32_t ramp_value(int32_t row) {
    return ramp_start + std::min((row + 7) / 8, 25);
}

void draw_sky_fill(platform::Machine& machine, Raster& raster, const ColumnHorizons& horizons) {
    const uint32_t m = highest_landscape_row(horizons);
    int32_t ramp = ramp_start;
    for (int32_t i = 0; i < mini_map_size; ++i) {
        machine.put_pixel(81, i, bar_colour);
        machine.put_pixel(82, i, static_cast<uint32_t>(ramp));
        if (i % 8 == 0) ++ramp;
    }
    for (int32_t i = mini_map_size; static_cast<uint32_t>(i) < m; ++i) {
        machine.put_pixel(2, i, bar_colour);
        machine.put_pixel(3, i, static_cast<uint32_t>(ramp));
        if (i % 8 == 0 && i < 200) ++ramp;
    }
    // Double column 0 gets no fill. A local copy of the raster, so that the
    // byte stores cannot alias its fields.
    Raster fill = raster;
    for (int32_t c = 1; c < double_columns; ++c) {
        const uint32_t end = horizons.row[c];
        for (uint32_t y = m; y < end; ++y) fill.store_half(c, static_cast<int32_t>(y), sky_fill_value);
    }
}

}  // namespace dorvex
