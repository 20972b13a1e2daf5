// Midpoint subdivision and the colour classes.
//
// Cell value 0 means "not computed yet": an edge midpoint is written only by
// the first square that reaches it, so neighbouring squares share their
// edges and the surface has no cracks. The centre is always written, which
// in the one-cell-wide regions left by odd sizes overwrites an edge cell.
#include "dorvex/height_map.h"

#include <cstring>

namespace dorvex {

namespace {

constexpr uint8_t border_height = 128;

struct Square {
    int32_t x0, y0, x1, y1;
};

uint8_t& cell(uint8_t* height, int32_t x, int32_t y) { return height[y * map_size + x]; }

// An edge midpoint draws (and is written) only while its cell is empty.
void set_edge(uint8_t* height, platform::Random& random, int32_t x, int32_t y, int32_t sum,
              int32_t spread) {
    uint8_t& h = cell(height, x, y);
    if (h == 0) h = static_cast<uint8_t>(displace(sum, spread, 2, random));
}

void subdivide(uint8_t* height, platform::Random& random, Square q) {
    if (q.x1 - q.x0 < 2 && q.y1 - q.y0 < 2) return;
    const int32_t a = cell(height, q.x0, q.y0), b = cell(height, q.x1, q.y0);
    const int32_t c = cell(height, q.x0, q.y1), d = cell(height, q.x1, q.y1);
    const int32_t xm = (q.x0 + q.x1) >> 1, ym = (q.y0 + q.y1) >> 1;
    const int32_t spread = ((q.x1 - q.x0) + (q.y1 - q.y0)) * 5 / 3;

    set_edge(height, random, xm, q.y0, a + b, spread);
    set_edge(height, random, q.x0, ym, a + c, spread);
    set_edge(height, random, q.x1, ym, b + d, spread);
    set_edge(height, random, xm, q.y1, c + d, spread);
    cell(height, xm, ym) = static_cast<uint8_t>(displace(a + b + c + d, spread, 4, random));

    subdivide(height, random, {q.x0, q.y0, xm, ym});
    subdivide(height, random, {xm, q.y0, q.x1, ym});
    subdivide(height, random, {q.x0, ym, xm, q.y1});
    subdivide(height, random, {xm, ym, q.x1, q.y1});
}

}  // namespace

int32_t displacement_draw(int32_t spread, platform::Random& random) {
    return (2 * spread * random.next()) / 32768;
}

int32_t displaced(int32_t sum, int32_t spread, int32_t n, int32_t r) {
    const int32_t v = (sum + spread - r) / n;
    if (v > 250) return 250;
    if (v < 5) return 5;
    return v;
}

void build_height_map(uint8_t* height, platform::Random& random) {
    std::memset(height, 0, height_map_bytes);
    const int32_t last = map_size - 1;
    for (int32_t i = 0; i < map_size; ++i) {
        cell(height, i, 0) = border_height;
        cell(height, i, last) = border_height;
        cell(height, 0, i) = border_height;
        cell(height, last, i) = border_height;
    }
    subdivide(height, random, {0, 0, last, last});
}

uint16_t colour_entry(uint8_t height) {
    const int32_t h = height;
    if (h < 125) {
        const int32_t w = (32 * h) / 125;
        return static_cast<uint16_t>(4 * w);
    }
    if (h < 200) {
        const int32_t shade = (32 * (200 - h)) / 75;
        const int32_t band = (8 * h - 1000) / 75;
        // A sum, not an OR: shade 32 (at height 125) reaches into the band bits.
        return static_cast<uint16_t>(shade * 256 + band * 8192 + 2);
    }
    const int32_t q = (32 * (h - 200)) / 55;
    return static_cast<uint16_t>(q * 256 + 4 * q + 3);
}

void build_colour_map(const uint8_t* height, uint16_t* colour) {
    for (int32_t i = 0; i < map_cells; ++i) colour[i] = colour_entry(height[i]);
}

}  // namespace dorvex
