// brenna's draw_line fed arbitrary segments, colours and modes, far outside
// the 16-bit range included, on a real machine page in brenna's mode.
//
// What must hold after any sequence of lines drawn on page 0:
// - nothing outside page 0's pixels changed: page 1 is still background
//   and the unused video memory after each page is still zero;
// - every line of mode 1 or more is in erase list A with its coordinates
//   exactly as passed, and list B is untouched;
// - a segment that needs no clipping is walked as the rule says: rows y1 to
//   y2 (one more in mode 0), row k at column x1 + floor(k * step / 65536)
//   with step = (x2 - x1) * 65536 / (y2 - y1 + 1) + 1, holding the mode's
//   value (checked right after the line is drawn);
// - after two flips the erase has wiped every recorded line: page 0 is all
//   background again (no stale pixel), whenever no unrecorded line stored
//   a colour of its own.
#include <memory>
#include <utility>

#include "brenna/raster.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint32_t page_pixels = 800 * 600;

struct Harness {
    platform::Machine machine;
    std::unique_ptr<brenna::Raster> raster = std::make_unique<brenna::Raster>();
    Harness() {
        for (int i = 0; i < brenna::pattern_entries; ++i)
            raster->pattern_table[i] = static_cast<uint32_t>((i * 37) & 0x7F) << 24;
    }
};

Harness& harness() {
    static Harness h;
    return h;
}

void check_untouched_memory(const platform::Machine& machine) {
    const uint32_t page = machine.page_size();
    FUZZ_CHECK(fuzz::all_bytes(machine.page_bytes(0) + page_pixels, page - page_pixels, 0),
               "a store landed between page 0 and page 1");
    FUZZ_CHECK(fuzz::all_bytes(machine.page_bytes(1) + page_pixels, page - page_pixels, 0),
               "a store landed after page 1");
}

// The value a mode stores on row k, and its width in bytes; 0 for modes
// whose rows are not checked here.
int stored(const brenna::Raster& raster, brenna::DrawMode mode, uint32_t colour, int64_t k, uint32_t& value) {
    const int64_t entry = raster.pattern_pointer + k;
    const uint32_t pattern = entry >= 0 && entry < brenna::pattern_entries ? raster.pattern_table[entry] : 0;
    switch (mode) {
        case 0:
        case 1: value = colour; return 4;
        case 2: value = pattern + (colour & 0x00FFFFFFu); return 4;
        case 4: value = colour & 0xFFFFu; return 2;
        case 7: value = pattern + colour; return 4;
        default: return 0;
    }
}

// A segment inside the page, checked against the closed form of the walk.
FUZZ_UNTRACED void check_unclipped(const platform::Machine& machine, const brenna::Raster& raster, int32_t x1,
                                   int32_t y1, int32_t x2, int32_t y2, uint32_t colour, brenna::DrawMode mode) {
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    if (x1 < 0 || x1 > 796 || x2 < 0 || x2 > 796 || y1 < 0 || y1 >= y2 || y2 > 599) return;
    const int64_t step = (static_cast<int64_t>(x2 - x1) * 65536) / (y2 - y1 + 1) + 1;
    const int64_t rows = y2 - y1 + 1 + (mode == 0 && y2 < 599 ? 1 : 0);
    const uint8_t* page = machine.page_bytes(0);
    for (int64_t k = 0; k < rows; ++k) {
        uint32_t value = 0;
        const int width = stored(raster, mode, colour, k, value);
        if (width == 0) return;
        const int64_t column = x1 + ((k * step) >> 16);
        const int64_t offset = 800 * (y1 + k) + column;
        if (offset < 0 || offset + width > page_pixels) continue;  // partly off the page: cut there
        uint32_t found = 0;
        std::memcpy(&found, page + offset, static_cast<std::size_t>(width));
        FUZZ_CHECK(found == value, "mode " + std::to_string(mode) + ", row " + std::to_string(y1 + k) + ": column " +
                                       std::to_string(column) + " does not hold the line's value");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    Harness& h = harness();
    brenna::Raster& raster = *h.raster;
    FUZZ_CHECK(display::setup(h.machine, raster.frame, display::mode_800x600), "display set-up failed");
    const platform::PageView page = display::draw_page(h.machine, raster.frame);
    brenna::reset_spans(raster);
    raster.pattern_pointer = in.u8() < 32 ? static_cast<int32_t>(in.u32()) : in.u16() % 600;

    bool restorable = true;
    bool spans_raised = false;  // after a mode-6 line, mode 7 may be moved aside
    int32_t recorded = 0;
    for (int line = 0; line < 64 && !in.empty(); ++line) {
        const int32_t x1 = in.coordinate(800), y1 = in.coordinate(600);
        const int32_t x2 = in.coordinate(800), y2 = in.coordinate(600);
        const uint32_t colour = in.u8() < 16 ? display::erase_colour : in.u32();
        const brenna::DrawMode mode = in.mode(7);
        brenna::draw_line(raster, page, x1, y1, x2, y2, colour, mode);
        if (!(mode == brenna::draw_mode::terrain && spans_raised))
            check_unclipped(h.machine, raster, x1, y1, x2, y2, colour, mode);
        spans_raised |= mode == brenna::draw_mode::model;
        if (mode >= 1) {
            ++recorded;
            const auto& list = raster.frame.list_a;
            FUZZ_CHECK(list.x1[recorded] == x1 && list.y1[recorded] == y1 && list.x2[recorded] == x2 &&
                           list.y2[recorded] == y2,
                       "the erase list does not hold the segment as passed");
        } else if (colour != display::erase_colour) {
            restorable = false;  // an unrecorded line that stores a colour is never erased
        }
        FUZZ_CHECK(raster.frame.list_a.next_slot == recorded + 1, "erase list A miscounted");
        FUZZ_CHECK(raster.frame.list_b.next_slot == 1, "a line went into the other page's list");
    }
    check_untouched_memory(h.machine);
    FUZZ_CHECK(fuzz::all_bytes(h.machine.page_bytes(1), page_pixels, display::background),
               "a line drawn on page 0 changed page 1");

    if (restorable) {
        fuzz::check_two_flips_erase_page_0(h.machine.page_bytes(0), page_pixels, 800, raster.frame,
                                           [&] { brenna::flip(raster, h.machine); });
        check_untouched_memory(h.machine);
    }
    return 0;
}
