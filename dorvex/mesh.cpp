// Projection of the grid fan and the horizon line routine.
//
// The line routine steps in 16.16 fixed point: the whole part of the slope
// is a per-step base (0 or -1, or +-1 for 45-degree steep lines), the
// fraction lives in the upper half of a 32-bit accumulator and a carry out
// of it moves one more unit. Slopes are
// truncated, so a line may stop short of its far end; that is part of the
// picture. Horizon tests are unsigned.
#include "dorvex/mesh.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace dorvex {

namespace {

bool on_screen(int32_t c, int32_t y) {
    return c >= 0 && c < double_columns && y >= 0 && y < screen_height;
}

// The 32-bit fraction step: the low 16 bits of the quotient above, all ones
// below when the remainder is negative.
uint32_t fraction_step(int32_t quotient, int32_t remainder) {
    const uint32_t high = static_cast<uint32_t>(static_cast<uint16_t>(quotient)) << 16;
    return high | (remainder < 0 ? 0xFFFFu : 0u);
}

// Adds the step; true when the addition carries out of bit 31.
bool add_carries(uint32_t& accumulator, uint32_t step) {
    const uint32_t before = accumulator;
    accumulator += step;
    return accumulator < before;
}

// A pixel is drawn on or above its column's horizon.
bool at_or_above(const ColumnHorizons& hz, int32_t c, int32_t y) {
    return hz.row[c] >= static_cast<uint32_t>(y);
}

// Where a segment's stores go, handed to each segment routine by value (a
// store into the page could otherwise alias its fields and force them to be
// reloaded per pixel). The routines tell it every point they visit, store
// or not, and it follows.
//
// PageWalk: straight into a page that holds the whole screen, at an offset
// that walks with the point (the table's rows are evenly spaced), for a
// segment clear of the last double column (whose words would leave the
// row). The common case, and the hot loop.
struct PageWalk {
    uint8_t* base;
    int32_t pitch;
    uint32_t at;

    PageWalk(const Raster& raster, int32_t c, int32_t y)
        : base(raster.page.base), pitch(raster.rows->offset[1] - raster.rows->offset[0]),
          at(raster.offset(2 * c, y)) {}
    void store_word(int32_t, int32_t, uint32_t word) { std::memcpy(base + at, &word, 4); }
    void store_half(int32_t, int32_t, uint16_t half) { std::memcpy(base + at, &half, 2); }
    // Wraps like an address while off the page; only stored through on it.
    void move(int32_t dc, int32_t dy) { at += static_cast<uint32_t>(2 * dc + dy * pitch); }
    // The address of pixel 0 of the point's row, for a point at double
    // column c; as a number, since it may leave the page between stores.
    uintptr_t row_address(int32_t c) const {
        return reinterpret_cast<uintptr_t>(base) + at - static_cast<uintptr_t>(2 * c);
    }
};

void store_at(uintptr_t address, uint32_t word) { std::memcpy(reinterpret_cast<void*>(address), &word, 4); }

// RasterStores: through the raster's checked stores, by column and row.
struct RasterStores {
    Raster raster;

    RasterStores(const Raster& r, int32_t, int32_t) : raster(r) {}
    void store_word(int32_t c, int32_t y, uint32_t word) { raster.store_word(c, y, word); }
    void store_half(int32_t c, int32_t y, uint16_t half) { raster.store_half(c, y, half); }
    void move(int32_t, int32_t) {}
};

// Rows top to last of column c, already found above the horizon.
template <class Stores>
void vertical(Stores out, int32_t c, int32_t top, int32_t last, uint32_t colour) {
    for (int32_t y = top; y <= last; ++y) {
        out.store_word(c, y, colour);
        out.move(0, 1);
    }
}

template <class Stores>
void flat(ColumnHorizons& hz, Stores out, int32_t c1, int32_t c2, int32_t y, uint32_t colour) {
    for (int32_t c = c1; c <= c2; ++c) {
        if (at_or_above(hz, c, y)) {
            out.store_half(c, y, static_cast<uint16_t>(colour));
            hz.row[c] = static_cast<uint32_t>(y);
        }
        out.move(1, 0);
    }
}

// |y2 - y1| < c2 - c1, c1 < c2: one point per double column.
template <class Stores>
void shallow(ColumnHorizons& hz, Stores out, int32_t c1, int32_t y1, int32_t c2, int32_t y2, uint32_t colour) {
    const int32_t scaled = (y2 - y1) * 65536;
    const int32_t q = scaled / (c2 - c1), r = scaled % (c2 - c1);
    const uint32_t step = fraction_step(q, r);
    const int32_t base = q < 0 ? -1 : 0;
    uint32_t accumulator = 0;
    int32_t y = y1;
    for (int32_t c = c1; c <= c2; ++c) {
        if (at_or_above(hz, c, y)) {
            out.store_word(c, y, colour);
            hz.row[c] = static_cast<uint32_t>(y);
        }
        const int32_t dy = base + (add_carries(accumulator, step) ? 1 : 0);
        y += dy;
        out.move(1, dy);
    }
}

// |y2 - y1| >= c2 - c1, y1 > y2: one point per row, from the lower end upwards.
template <class Stores>
void steep(ColumnHorizons& hz, Stores out, int32_t c1, int32_t y1, int32_t c2, int32_t y2, uint32_t colour) {
    const int32_t scaled = (c2 - c1) * 65536;
    const int32_t q = scaled / (y1 - y2), r = scaled % (y1 - y2);
    const uint32_t step = fraction_step(q, r);
    const int32_t base = static_cast<int16_t>(q >> 16);
    uint32_t accumulator = 0;
    int32_t c = c1, y = y1;
    for (int32_t n = y1 - y2 + 1; n > 0; --n) {
        if (at_or_above(hz, c, y)) {
            hz.row[c] = static_cast<uint32_t>(y);
            out.store_word(c, y, colour);
        }
        const int32_t dc = base + (add_carries(accumulator, step) ? 1 : 0);
        y -= 1;
        c += dc;
        out.move(dc, -1);
    }
}

// The page walk's own shallow and steep loops, the hot ones: the same
// points and stores as the templates above, in fewer instructions a step.
// The coordinates are address-wide, so that a step's carry goes straight
// into the coordinate it moves (one add with carry), and a store's address
// is a row address plus twice the double column.
void shallow(ColumnHorizons& hz, PageWalk out, int32_t c1, int32_t y1, int32_t c2, int32_t y2, uint32_t colour) {
    const int32_t scaled = (y2 - y1) * 65536;
    const int32_t q = scaled / (c2 - c1), r = scaled % (c2 - c1);
    const uint32_t step = fraction_step(q, r);
    const intptr_t base = q >> 16;  // -1 or 0: the quotient is below 65536 either way
    const intptr_t pitch = out.pitch;
    const uintptr_t row_0 = out.row_address(c1) - static_cast<uintptr_t>(intptr_t{y1} * pitch);
    uint32_t accumulator = 0;
    intptr_t y = y1;
    for (intptr_t c = c1; c <= c2; ++c) {
        if (hz.row[c] >= static_cast<uint32_t>(y)) {
            hz.row[c] = static_cast<uint32_t>(y);
            store_at(row_0 + static_cast<uintptr_t>(y * pitch + 2 * c), colour);
        }
        const uint32_t before = accumulator;
        accumulator += step;
        y += base + static_cast<intptr_t>(accumulator < before);
    }
}

void steep(ColumnHorizons& hz, PageWalk out, int32_t c1, int32_t y1, int32_t c2, int32_t y2, uint32_t colour) {
    const int32_t scaled = (c2 - c1) * 65536;
    const int32_t q = scaled / (y1 - y2), r = scaled % (y1 - y2);
    const uint32_t step = fraction_step(q, r);
    const intptr_t base = static_cast<int16_t>(q >> 16);
    const uintptr_t pitch = static_cast<uintptr_t>(out.pitch);
    uintptr_t row = out.row_address(c1);
    uint32_t accumulator = 0;
    intptr_t c = c1;
    for (int32_t y = y1; y >= y2; --y) {
        if (hz.row[c] >= static_cast<uint32_t>(y)) {
            hz.row[c] = static_cast<uint32_t>(y);
            store_at(row + static_cast<uintptr_t>(2 * c), colour);
        }
        const uint32_t before = accumulator;
        accumulator += step;
        c += base + static_cast<intptr_t>(accumulator < before);
        row -= pitch;
    }
}

// One segment whose ends are on screen, with its stores going to Stores.
template <class Stores>
void on_screen_segment(ColumnHorizons& hz, const Raster& raster, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       uint32_t colour) {
    if (x1 == x2) {
        const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
        if (static_cast<uint32_t>(top) >= hz.row[x1]) return;
        // Signed: ends that coincide on row 0 give a last row of -1, not 2^32 - 1.
        const int32_t last = static_cast<int32_t>(std::min(static_cast<uint32_t>(bottom), hz.row[x1])) - 1;
        hz.row[x1] = static_cast<uint32_t>(top);
        return vertical(Stores(raster, x1, top), x1, top, last, colour);
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 == y2) return flat(hz, Stores(raster, x1, y1), x1, x2, y1, colour);
    const int32_t rise = y2 > y1 ? y2 - y1 : y1 - y2;
    if (rise < x2 - x1) return shallow(hz, Stores(raster, x1, y1), x1, y1, x2, y2, colour);
    if (y1 < y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    steep(hz, Stores(raster, x1, y1), x1, y1, x2, y2, colour);
}

// Every row of the table, with a row to spare after its first pixel, is in
// the page: any store of a segment clear of the last double column fits.
bool page_holds_screen(const Raster& raster) {
    const uint64_t last_row = static_cast<uint32_t>(raster.rows->offset[screen_height - 1]);
    return uint64_t{raster.page.size} >= last_row + screen_width;
}

// A segment is dropped whole when an end is off screen.
[[gnu::always_inline]] inline void segment(ColumnHorizons& hz, const Raster& raster, bool page_walk, int32_t x1,
                                           int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    if (!on_screen(x1, y1) || !on_screen(x2, y2)) return;
    if (page_walk && std::max(x1, x2) < double_columns - 1)
        on_screen_segment<PageWalk>(hz, raster, x1, y1, x2, y2, colour);
    else
        on_screen_segment<RasterStores>(hz, raster, x1, y1, x2, y2, colour);
}

}  // namespace

void reset_horizons(ColumnHorizons& horizons) {
    std::fill(std::begin(horizons.row), std::end(horizons.row), horizon_empty);
}

uint32_t colour_word(uint16_t entry) {
    const int32_t e = static_cast<int16_t>(entry);
    const uint32_t widened = static_cast<uint32_t>(e);
    if ((e & 0xFF03) == 0) return widened + 0x33E80000u;  // water
    return widened + 0x00F10000u + (static_cast<uint32_t>(e & 0xFF00) << 16);
}

namespace {

// A point's screen column depends only on its place in the fan, never on
// the view: the whole fan's, worked out at compile time.
struct FanColumns {
    int16_t column[grid_points] = {};
};

constexpr FanColumns fan_columns() {
    FanColumns fan;
    int32_t count = 0;
    for (int32_t k = 0; k < grid_rows; ++k) {
        const int32_t v = k + nearest_distance;
        const int32_t w = half_width(v);
        for (int32_t u = -w; u <= w; ++u) fan.column[count++] = static_cast<int16_t>((u * 740) / (2 * v + 1) + 200);
    }
    return fan;
}

constexpr FanColumns fan = fan_columns();

}  // namespace

void project_grid(PageMesh& mesh, const Maps& maps, const TrigTables& trig, int32_t cell_x,
                  int32_t cell_y, int32_t index, int32_t altitude) {
    const int32_t si = trig.sin[index], co = trig.cos[index];
    const int32_t ground = maps.height[cell_y * map_size + cell_x];
    const int32_t eye = std::max(ground + 300, altitude);
    int32_t count = 0;
    for (int32_t k = 0; k < grid_rows; ++k) {
        const int32_t v = k + nearest_distance;
        const int32_t divisor = 2 * v + 1;
        const int32_t w = half_width(v);
        mesh.row_start[k] = count;
        for (int32_t u = -w; u <= w; ++u) {
            // Arithmetic shifts: offsets round towards minus infinity.
            const int32_t mx = cell_x + ((u * co + v * si) >> 8);
            const int32_t my = cell_y + ((v * co - u * si) >> 8);
            const uint32_t cell =
                (static_cast<uint32_t>(my) * map_size + static_cast<uint32_t>(mx)) & map_cell_mask;
            const int32_t h = std::max<int32_t>(maps.height[cell], water_level);
            Point& p = mesh.points[count++];
            p.column = fan.column[count - 1];
            p.row = ((eye - h) * 100) / divisor + 10;
            p.colour = colour_word(maps.colour[cell]);
        }
    }
    mesh.row_start[grid_rows] = count;
}

namespace {

template <bool Marked>
int32_t join_points(PageMesh& mesh, Raster& raster, platform::Machine* machine) {
    ColumnHorizons& hz = mesh.horizons;
    const Point* p = mesh.points;
    const bool page_walk = page_holds_screen(raster);
    int32_t issued = 0;
    auto join = [&](const Point& from, const Point& to, uint32_t colour) {
        platform::StrokeIf<Marked> stroke(machine, platform::StrokeKind::horizon, 2 * from.column, from.row, 2 * to.column, to.row, colour);
        segment(hz, raster, page_walk, from.column, from.row, to.column, to.row, colour);
        ++issued;
    };
    for (int32_t k = 0; k + 1 < grid_rows; ++k) {
        const int32_t a = mesh.row_start[k];
        const int32_t n = mesh.row_start[k + 1] - a;
        // An even distance's farther row has one more point on each side.
        const int32_t b = mesh.row_start[k + 1] + (k % 2 == 0 ? 1 : 0);
        for (int32_t j = 0; j + 1 < n; ++j) {
            join(p[a + j], p[b + j], p[b + j].colour);
            join(p[a + j + 1], p[b + j], p[b + j].colour);
        }
        for (int32_t j = 0; j + 1 < n; ++j) join(p[b + j], p[b + j + 1], p[b + j].colour);
    }
    return issued;
}

// Only while the x-ray logs: kept out of the way of the plain loop.
[[gnu::cold, gnu::noinline]] int32_t join_points_marked(PageMesh& mesh, Raster& raster, platform::Machine* machine) {
    return join_points<true>(mesh, raster, machine);
}

}  // namespace

int32_t draw_mesh(PageMesh& mesh, Raster& raster, platform::Machine* machine) {
    if (platform::marking_strokes(machine)) return join_points_marked(mesh, raster, machine);
    return join_points<false>(mesh, raster, machine);
}

void read_technique_state(const void* context, platform::TechniqueState& out) {
    const ColumnHorizons& horizons = *static_cast<const ColumnHorizons*>(context);
    out.horizon_rows.resize(screen_width);
    for (int32_t x = 0; x < screen_width; ++x) {
        const uint32_t row = horizons.row[x / 2];
        out.horizon_rows[x] = row >= horizon_empty ? int16_t{-1} : static_cast<int16_t>(row);
    }
}

void horizon_line(ColumnHorizons& horizons, Raster& raster, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, uint32_t colour) {
    segment(horizons, raster, page_holds_screen(raster), x1, y1, x2, y2, colour);
}

}  // namespace dorvex
