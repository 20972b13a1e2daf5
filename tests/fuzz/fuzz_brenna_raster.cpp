// brenna's draw_line fed arbitrary segments, colours and modes, far outside
// the 16-bit range included, on a real machine page in brenna's mode.
//
// What must hold after any sequence of lines drawn on page 0:
// - nothing outside page 0's pixels changed: page 1 is still background
//   and the unused video memory after each page is still zero;
// - every line of mode 1 or more is in erase list A with its coordinates
//   exactly as passed, and list B is untouched;
// - after two flips the erase has wiped every recorded line: page 0 is all
//   background again (no stale pixel), whenever no unrecorded line stored
//   a colour of its own.
#include <memory>

#include "brenna/raster.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint32_t page_pixels = 800 * 600;

struct Harness {
    platform::Machine machine;
    std::unique_ptr<brenna::RasterState> raster = std::make_unique<brenna::RasterState>();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    Harness& h = harness();
    brenna::RasterState& raster = *h.raster;
    FUZZ_CHECK(display::setup(h.machine, raster.frame, display::mode_800x600), "display set-up failed");
    brenna::attach_draw_page(h.machine, raster);
    brenna::reset_spans(raster);
    raster.pattern_pointer = in.u8() < 32 ? static_cast<int32_t>(in.u32()) : in.u16() % 600;

    bool restorable = true;
    int32_t recorded = 0;
    for (int line = 0; line < 64 && !in.empty(); ++line) {
        const int32_t x1 = in.coordinate(800), y1 = in.coordinate(600);
        const int32_t x2 = in.coordinate(800), y2 = in.coordinate(600);
        const uint32_t colour = in.u8() < 16 ? display::erase_colour : in.u32();
        const brenna::DrawMode mode = in.mode(7);
        brenna::draw_line(raster, x1, y1, x2, y2, colour, mode);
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
        brenna::flip(h.machine, raster);  // page 0 shown, page 1 erased (nothing on it)
        brenna::flip(h.machine, raster);  // page 0 is the draw page again: its lines are erased
        const std::size_t stale =
            fuzz::first_other_byte(h.machine.page_bytes(0), page_pixels, display::background);
        FUZZ_CHECK(stale == page_pixels, "stale pixel after the erase at row " + std::to_string(stale / 800) +
                                             ", column " + std::to_string(stale % 800));
        FUZZ_CHECK(raster.frame.list_a.next_slot == 1, "the flip left erase list A filled");
        check_untouched_memory(h.machine);
    }
    return 0;
}
