// dorvex's horizon line fed arbitrary ends (double columns and rows far
// off the screen included), colour words and column horizons, on a real
// 800 x 600 machine page.
//
// What must hold for every segment:
// - the column horizons are the only table it writes: the guard words on
//   both sides of the 400 entries are untouched;
// - a horizon never rises (a segment only lowers the topmost row drawn in a
//   column) and never leaves 0-600;
// - a segment with an end off the screen changes nothing at all;
// - every pixel it changes lies within its bounding box, widened by the
//   two upper bytes of a 4-byte write at the right end;
// - page 1 and the unused video memory after each page are untouched.
#include <algorithm>
#include <memory>
#include <vector>

#include "dorvex/mesh.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint32_t page_pixels = 800 * 600;
constexpr uint32_t guard_word = 0xA5C3E1F0u;
// The pages start filled with a value no colour word below holds in any byte.
constexpr uint8_t page_fill = 0x00;

struct GuardedHorizons {
    uint32_t before[8];
    dorvex::ColumnHorizons horizons;
    uint32_t after[8];
};

struct Harness {
    platform::Machine machine;
    dorvex::RowAddressTable rows;
    std::unique_ptr<GuardedHorizons> guarded = std::make_unique<GuardedHorizons>();
    std::vector<uint8_t> previous = std::vector<uint8_t>(page_pixels);
    Harness() {
        machine.set_mode(0x4103, 0, 1, 2);
        dorvex::build_row_address_table(rows, machine.detect(0)->bytes_per_scan_line);
    }
};

Harness& harness() {
    static Harness h;
    return h;
}

FUZZ_UNTRACED bool guards_intact(const GuardedHorizons& g) {
    for (int i = 0; i < 8; ++i)
        if (g.before[i] != guard_word || g.after[i] != guard_word) return false;
    return true;
}

bool on_screen(int32_t c, int32_t y) { return c >= 0 && c < 400 && y >= 0 && y < 600; }

// A double column or row: mostly on the screen, often just off it.
int32_t place(fuzz::Bytes& in, int32_t extent) {
    const uint8_t kind = in.u8();
    if (kind < 200) return static_cast<int32_t>(in.u16() % static_cast<uint32_t>(extent));
    if (kind < 240) return static_cast<int32_t>(in.u16() % static_cast<uint32_t>(extent + 8)) - 4;
    return static_cast<int32_t>(in.u32());
}

// What one segment may have changed: see the top of the file.
FUZZ_UNTRACED void check_segment(Harness& h, const dorvex::ColumnHorizons& old, int32_t x1, int32_t y1,
                                 int32_t x2, int32_t y2) {
    const GuardedHorizons& g = *h.guarded;
    FUZZ_CHECK(guards_intact(g), "a horizon write fell outside the 400 column horizons");
    const bool drawable = on_screen(x1, y1) && on_screen(x2, y2);
    const int32_t left = std::min(x1, x2), right = std::max(x1, x2);
    for (int32_t c = 0; c < 400; ++c) {
        const uint32_t now = g.horizons.row[c], was = old.row[c];
        FUZZ_CHECK(now <= was, "the horizon of column " + std::to_string(c) + " rose from " +
                                   std::to_string(was) + " to " + std::to_string(now));
        FUZZ_CHECK(now == was || (drawable && c >= left && c <= right),
                   "the horizon of column " + std::to_string(c) + " changed outside the segment");
    }
    const int32_t top = std::min(y1, y2), bottom = std::max(y1, y2);
    // Rows inside the segment's span are checked column by column here;
    // any change to another row shows in the comparison after the loop.
    const uint8_t* page = h.machine.page_bytes(0);
    for (int32_t y = std::max(top, 0); drawable && y <= std::min(bottom, 599); ++y) {
        const uint8_t* row = page + 800 * y;
        uint8_t* was_row = h.previous.data() + 800 * y;
        if (std::memcmp(row, was_row, 800) == 0) continue;
        for (int32_t pixel = 0; pixel < 800; ++pixel)
            if (row[pixel] != was_row[pixel])
                FUZZ_CHECK(pixel >= 2 * left && pixel <= 2 * right + 3,
                           "pixel (" + std::to_string(pixel) + ", " + std::to_string(y) +
                               ") changed outside the segment's bounds");
        std::memcpy(was_row, row, 800);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    Harness& h = harness();
    GuardedHorizons& g = *h.guarded;
    std::fill(std::begin(g.before), std::end(g.before), guard_word);
    std::fill(std::begin(g.after), std::end(g.after), guard_word);
    dorvex::reset_horizons(g.horizons);
    // Sometimes start from horizons that earlier lines of a frame could leave.
    if (in.u8() < 64)
        for (uint32_t& row : g.horizons.row) row = in.empty() ? dorvex::horizon_empty : in.u16() % 601;
    h.machine.set_active_page(1);
    h.machine.clear(page_fill);
    h.machine.set_active_page(0);
    h.machine.clear(page_fill);
    dorvex::Raster raster = dorvex::active_raster(h.machine, h.rows);
    std::memcpy(h.previous.data(), h.machine.page_bytes(0), page_pixels);  // kept equal to page 0

    for (int line = 0; line < 48 && !in.empty(); ++line) {
        const int32_t x1 = place(in, 400), y1 = place(in, 600);
        const int32_t x2 = place(in, 400), y2 = place(in, 600);
        const uint32_t colour = in.u32() | 0x01010101u;  // never the page's fill
        dorvex::ColumnHorizons old = g.horizons;
        dorvex::horizon_line(g.horizons, raster, x1, y1, x2, y2, colour);
        check_segment(h, old, x1, y1, x2, y2);
    }
    FUZZ_CHECK(std::memcmp(h.machine.page_bytes(0), h.previous.data(), page_pixels) == 0,
               "a segment changed a row outside its own span, or one with an end off the screen drew");
    FUZZ_CHECK(fuzz::all_bytes(h.machine.page_bytes(1), page_pixels, page_fill),
               "a segment drawn on page 0 changed page 1");
    const uint32_t page = h.machine.page_size();
    FUZZ_CHECK(fuzz::all_bytes(h.machine.page_bytes(0) + page_pixels, page - page_pixels, 0) &&
                   fuzz::all_bytes(h.machine.page_bytes(1) + page_pixels, page - page_pixels, 0),
               "a store landed outside a page");
    return 0;
}
