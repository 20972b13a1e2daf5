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

// displaced()'s clamp to 5-250 as one look-up, for every value a
// displacement can give before it: at most (2 * 250 + 1703) / 2 and at
// least (2 * 5 - 1703) / 2 (the spread is at most 1703).
struct Clamp {
    static constexpr int32_t low = -1024, high = 1280;
    uint8_t of[high - low];
    constexpr Clamp() : of() {
        for (int32_t v = low; v < high; ++v) of[v - low] = static_cast<uint8_t>(v > 250 ? 250 : v < 5 ? 5 : v);
    }
    uint8_t operator()(int32_t v) const { return of[v - low]; }
};
constexpr Clamp clamp;

// The value a draw leaving state puts at a point whose n = 1 << Shift
// neighbours sum to sum: displaced(sum, spread, n, displacement_draw(...)).
// The product 2 * spread * r is at most 3406 * 32767, never negative, so
// the division is a shift. A negative numerator is clamped to 5 whether
// its division truncates or floors, so that one is a shift too.
template <int32_t Shift>
uint8_t displaced_by(uint32_t state, int32_t sum, int32_t spread) {
    const int32_t r = (2 * spread * platform::Random::number(state)) >> 15;
    return clamp((sum + spread - r) >> Shift);
}

// One square's four edge midpoints and its centre, one draw for each
// midpoint that finds its cell empty and one for the centre.
//
// Which midpoints draw is the same for every seed, as written cells never
// read empty again (values are 5 to 250, the border 128): squares go
// depth first, top-left, top-right, bottom-left, bottom-right, so the
// squares above and to the left of a square, of its own size, came
// before it and wrote the midpoints of its top and left edges; the right
// and bottom ones are the squares' after it and nothing before wrote them,
// unless they lie on the far border or (in a square one cell across) are
// its corners. So only they draw, and as that is known before the first
// draw, each draw takes the state as many draws on as come before it,
// and the generator jumps over them all at once, instead of each draw
// waiting on the one before. The centre is written last: in a square one
// cell across it falls on the left or top edge and overwrites it.
inline void split(uint8_t* height, uint32_t& state, const Square& q, int32_t xm, int32_t ym) {
    constexpr int32_t last = map_size - 1;
    const int32_t a = cell(height, q.x0, q.y0), b = cell(height, q.x1, q.y0);
    const int32_t c = cell(height, q.x0, q.y1), d = cell(height, q.x1, q.y1);
    const int32_t spread = ((q.x1 - q.x0) + (q.y1 - q.y0)) * 5 / 3;
    const platform::RandomJump* jumps = platform::random_jumps;
    const uint32_t s = state;
    const bool right = q.x1 != last && ym != q.y0;
    const bool bottom = q.y1 != last && xm != q.x0;
    if (right) cell(height, q.x1, ym) = displaced_by<1>(jumps[0].applied(s), b + d, spread);
    if (bottom) cell(height, xm, q.y1) = displaced_by<1>(jumps[right].applied(s), c + d, spread);
    state = jumps[right + bottom].applied(s);
    cell(height, xm, ym) = displaced_by<2>(state, a + b + c + d, spread);
}

bool has_inside(const Square& q) { return q.x1 - q.x0 >= 2 || q.y1 - q.y0 >= 2; }

// The last two levels, with every size known to the compiler: a square of
// W x H cells (3 or 4 each), clear of the far border, and its quarters, of
// 1 or 2. Its corner cell is *corner; offsets count from it. Each square
// is split as split() splits it; which draws it takes, and how many of the
// block's came before, are known to the compiler, and the generator jumps
// once for the whole block.
template <int X0, int Y0, int X1, int Y1>
struct Part {
    static constexpr int xm = (X0 + X1) >> 1, ym = (Y0 + Y1) >> 1;
    static constexpr bool inside = X1 - X0 >= 2 || Y1 - Y0 >= 2;
    static constexpr bool right = ym != Y0, bottom = xm != X0;
    static constexpr int draws = inside ? 1 + right + bottom : 0;
    static constexpr int32_t spread = ((X1 - X0) + (Y1 - Y0)) * 5 / 3;

    // First: how many draws of the block came before this square's.
    template <int First>
    static void split(uint8_t* corner, uint32_t s) {
        if constexpr (inside) {
            auto at = [corner](int x, int y) -> uint8_t& { return corner[y * map_size + x]; };
            constexpr const platform::RandomJump* jumps = platform::random_jumps;
            const int32_t a = at(X0, Y0), b = at(X1, Y0), c = at(X0, Y1), d = at(X1, Y1);
            if constexpr (right) at(X1, ym) = displaced_by<1>(jumps[First].applied(s), b + d, spread);
            if constexpr (bottom) at(xm, Y1) = displaced_by<1>(jumps[First + right].applied(s), c + d, spread);
            at(xm, ym) = displaced_by<2>(jumps[First + right + bottom].applied(s), a + b + c + d, spread);
        }
    }
};

template <int W, int H>
void split_block(uint8_t* corner, uint32_t& state) {
    using Whole = Part<0, 0, W, H>;
    constexpr int xm = Whole::xm, ym = Whole::ym;
    using TopLeft = Part<0, 0, xm, ym>;
    using TopRight = Part<xm, 0, W, ym>;
    using BottomLeft = Part<0, ym, xm, H>;
    using BottomRight = Part<xm, ym, W, H>;
    constexpr int d0 = Whole::draws, d1 = d0 + TopLeft::draws, d2 = d1 + TopRight::draws,
                  d3 = d2 + BottomLeft::draws, all = d3 + BottomRight::draws;
    static_assert(all <= 16, "one jump per draw of the block");
    const uint32_t s = state;
    Whole::template split<0>(corner, s);
    TopLeft::template split<d0>(corner, s);
    TopRight::template split<d1>(corner, s);
    BottomLeft::template split<d2>(corner, s);
    BottomRight::template split<d3>(corner, s);
    state = platform::random_jumps[all - 1].applied(s);
}

void subdivide(uint8_t* height, uint32_t& state, const Square& q) {
    if (!has_inside(q)) return;
    const int32_t w = q.x1 - q.x0, h = q.y1 - q.y0;
    if (w <= 4 && h <= 4 && w >= 3 && h >= 3 && q.x1 != map_size - 1 && q.y1 != map_size - 1) {
        uint8_t* corner = &cell(height, q.x0, q.y0);
        switch ((w - 3) * 2 + (h - 3)) {
            case 0: return split_block<3, 3>(corner, state);
            case 1: return split_block<3, 4>(corner, state);
            case 2: return split_block<4, 3>(corner, state);
            default: return split_block<4, 4>(corner, state);
        }
    }
    const int32_t xm = (q.x0 + q.x1) >> 1, ym = (q.y0 + q.y1) >> 1;
    split(height, state, q, xm, ym);
    const Square quarters[4] = {{q.x0, q.y0, xm, ym}, {xm, q.y0, q.x1, ym}, {q.x0, ym, xm, q.y1}, {xm, ym, q.x1, q.y1}};
    for (const Square& quarter : quarters) subdivide(height, state, quarter);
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
    subdivide(height, random.state, {0, 0, last, last});
}

namespace {

constexpr uint16_t entry_of(uint8_t height) {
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

// Every height's entry, worked out by the compiler.
struct ColourEntries {
    uint16_t of[256];
    constexpr ColourEntries() : of() {
        for (int h = 0; h < 256; ++h) of[h] = entry_of(static_cast<uint8_t>(h));
    }
};
constexpr ColourEntries colour_entries;

}  // namespace

uint16_t colour_entry(uint8_t height) { return entry_of(height); }

void build_colour_map(const uint8_t* height, uint16_t* colour) {
    for (int32_t i = 0; i < map_cells; ++i) colour[i] = colour_entries.of[height[i]];
}

}  // namespace dorvex
