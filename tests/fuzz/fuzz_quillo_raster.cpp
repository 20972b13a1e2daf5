// quillo's draw_line in its erase mode 0 and its floating-horizon mode 8
// (and any other mode value), fed arbitrary segments and colours, far
// outside the 16-bit range included, on a real 1024 x 768 machine page.
//
// What must hold after any sequence of lines drawn in one frame on page 0:
// - page 1 is untouched and the rest of video memory is unchanged;
// - the horizon table is the only part of the raster state a line writes
//   besides its erase-list slot: the fields before it (frame state, page
//   view) and the pattern table after it are byte for byte as they were, so
//   no horizon write fell outside its 1024 entries;
// - every line of mode 1 or more is recorded exactly as passed;
// - a mode-0 segment that needs no clipping is walked from its lower end
//   up as the rule says: rows y2 up to y1, row k at column
//   x2 - ceil(k * step / 65536) with step = (x2 - x1) * 65536 / (y2 - y1 + 1) + 1;
// - after two flips page 0 is all background again (no stale pixel).
#include <memory>
#include <utility>
#include <vector>

#include "quillo/raster.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint32_t page_pixels = 1024 * 768;

struct Harness {
    platform::Machine machine;
    std::unique_ptr<quillo::Raster> raster = std::make_unique<quillo::Raster>();
    Harness() {
        for (int i = 0; i < quillo::pattern_entries; ++i)
            raster->pattern[i] = static_cast<uint32_t>((i * 53) & 0x7F) << 24;
    }
};

Harness& harness() {
    static Harness h;
    return h;
}

// The raw bytes of the raster state from erase list B up to the horizon
// table: lines on page 0 never touch list B, so a write to horizon[-1] or
// further down is what would change them.
std::vector<uint8_t> bytes_before_horizon(const quillo::Raster& raster) {
    const auto* start = reinterpret_cast<const uint8_t*>(&raster.frame.list_b);
    const auto* end = reinterpret_cast<const uint8_t*>(raster.horizon);
    return {start, end};
}

FUZZ_UNTRACED void check_unclipped(const platform::Machine& machine, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                   uint32_t colour, int16_t mode) {
    if (mode != quillo::mode_erase) return;
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    if (x1 < 1 || x1 > 1020 || x2 < 1 || x2 > 1020 || y1 < 0 || y1 >= y2 || y2 > 767) return;
    const int64_t step = (static_cast<int64_t>(x2 - x1) * 65536) / (y2 - y1 + 1) + 1;
    const uint8_t* page = machine.page_bytes(0);
    for (int64_t k = 0; k <= y2 - y1; ++k) {
        const int64_t column = x2 - (-((-k * step) >> 16));  // x2 - ceil(k * step / 65536)
        if (column < 0 || column > 1023) continue;         // off its row: linear memory puts it on another row
        const int64_t offset = 1024 * (y2 - k) + column;
        if (offset + 4 > page_pixels) continue;
        uint32_t found = 0;
        std::memcpy(&found, page + offset, 4);
        FUZZ_CHECK(found == colour, "row " + std::to_string(y2 - k) + ": column " + std::to_string(column) +
                                        " does not hold the erase walk's colour");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    Harness& h = harness();
    quillo::Raster& raster = *h.raster;
    FUZZ_CHECK(display::setup(h.machine, raster.frame, display::mode_1024x768), "display set-up failed");
    const platform::PageView page = display::draw_page(h.machine, raster.frame);
    quillo::reset_horizon(raster);
    const std::vector<uint8_t> before = bytes_before_horizon(raster);
    uint32_t pattern[quillo::pattern_entries];
    std::memcpy(pattern, raster.pattern, sizeof pattern);

    bool restorable = true;
    int32_t recorded = 0;
    for (int line = 0; line < 64 && !in.empty(); ++line) {
        const int32_t x1 = in.coordinate(1024), y1 = in.coordinate(768);
        const int32_t x2 = in.coordinate(1024), y2 = in.coordinate(768);
        const uint32_t colour = in.u8() < 16 ? display::erase_colour : in.u32();
        const uint8_t pick = in.u8();
        const int16_t mode = pick < 160 ? quillo::mode_horizon : pick < 200 ? quillo::mode_erase : in.mode(9);
        quillo::draw_line(raster, page, x1, y1, x2, y2, colour, mode);
        check_unclipped(h.machine, x1, y1, x2, y2, colour, mode);
        if (mode >= 1) {
            ++recorded;
            const auto& list = raster.frame.list_a;
            FUZZ_CHECK(list.x1[recorded] == x1 && list.y1[recorded] == y1 && list.x2[recorded] == x2 &&
                           list.y2[recorded] == y2,
                       "the erase list does not hold the segment as passed");
        } else if (colour != display::erase_colour) {
            restorable = false;
        }
        FUZZ_CHECK(raster.frame.list_a.next_slot == recorded + 1, "erase list A miscounted");
        FUZZ_CHECK(std::memcmp(pattern, raster.pattern, sizeof pattern) == 0,
                   "a horizon write went past the end of the table into the pattern table");
        // The list slot just written lies in list A, before the bytes compared.
        FUZZ_CHECK(bytes_before_horizon(raster) == before,
                   "a horizon write went before the start of the table");
    }
    FUZZ_CHECK(fuzz::all_bytes(h.machine.page_bytes(1), page_pixels, display::background),
               "a line drawn on page 0 changed page 1");

    if (restorable) {
        fuzz::check_two_flips_erase_page_0(h.machine.page_bytes(0), page_pixels, 1024, raster.frame,
                                           [&] { quillo::flip(raster, h.machine); });
    }
    return 0;
}
