// talpin's draw_line and its frame variant (left-edge runs kept back until
// they could be overlapped) fed arbitrary segments, colours and modes, far
// outside the 16-bit range included, on a real 1024 x 768 machine page.
//
// What must hold after any sequence of lines drawn in one frame on page 0:
// - page 1 is untouched;
// - the pattern table and the pattern pointer are unchanged;
// - every line of mode 1 or more is recorded exactly as passed, up to the
//   list's 3,999 segments and never beyond;
// - a segment that needs no clipping is walked as the rule says: rows y1 to
//   y2, row k at column x1 + floor(k * step / 65536) with
//   step = (x2 - x1) * 65536 / (y2 - y1 + 1) + 1, holding the colour (modes
//   0 and 1) or pattern entry k plus the colour without its top byte (2);
// - after two flips page 0 is all background again (no stale pixel).
#include <memory>
#include <utility>

#include "talpin/raster.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint32_t page_pixels = 1024 * 768;

struct Harness {
    platform::Machine machine;
    std::unique_ptr<talpin::Raster> raster = std::make_unique<talpin::Raster>();
    Harness() {
        for (int i = 0; i < 599; ++i) raster->pattern[i] = static_cast<uint32_t>((i * 41) & 0x7F) << 24;
        raster->pattern_pointer = 2;  // where talpin keeps it for the whole run
    }
};

Harness& harness() {
    static Harness h;
    return h;
}

FUZZ_UNTRACED void check_unclipped(talpin::Raster& raster, platform::Machine& machine, int32_t x1, int32_t y1,
                                   int32_t x2, int32_t y2, uint32_t colour, talpin::DrawMode mode) {
    if (mode < 0 || mode > 2) return;
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    if (x1 < 0 || x1 > 1019 || x2 < 0 || x2 > 1019 || y1 < 0 || y1 >= y2 || y2 > 767) return;
    talpin::store_kept_runs(raster, display::draw_page(machine, raster.frame));
    const int64_t step = (static_cast<int64_t>(x2 - x1) * 65536) / (y2 - y1 + 1) + 1;
    const uint8_t* page = machine.page_bytes(0);
    for (int64_t k = 0; k <= y2 - y1; ++k) {
        const int64_t entry = raster.pattern_pointer + k;  // rows past the table add nothing
        const uint32_t pattern = entry < talpin::pattern_entries ? raster.pattern[entry] : 0;
        const uint32_t value = mode == 2 ? pattern + (colour & 0x00FFFFFFu) : colour;
        const int64_t column = x1 + ((k * step) >> 16);
        const int64_t offset = 1024 * (y1 + k) + column;
        if (offset + 4 > page_pixels) continue;
        uint32_t found = 0;
        std::memcpy(&found, page + offset, 4);
        FUZZ_CHECK(found == value, "mode " + std::to_string(mode) + ", row " + std::to_string(y1 + k) + ": column " +
                                       std::to_string(column) + " does not hold the line's value");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    Harness& h = harness();
    talpin::Raster& raster = *h.raster;
    FUZZ_CHECK(display::setup(h.machine, raster.frame, display::mode_1024x768), "display set-up failed");
    const platform::PageView page = display::draw_page(h.machine, raster.frame);
    uint32_t pattern[talpin::pattern_entries];
    std::memcpy(pattern, raster.pattern, sizeof pattern);

    bool restorable = true;
    int32_t recorded = 0;
    for (int line = 0; line < 64 && !in.empty(); ++line) {
        const int32_t x1 = in.coordinate(1024), y1 = in.coordinate(768);
        const int32_t x2 = in.coordinate(1024), y2 = in.coordinate(768);
        const uint32_t colour = in.u8() < 16 ? display::erase_colour : in.u32();
        const uint8_t how = in.u8();
        const talpin::DrawMode mode = in.mode(3);
        if (how & 1)
            talpin::draw_frame_line(raster, page, x1, y1, x2, y2, colour, mode);
        else
            talpin::draw_line(raster, page, x1, y1, x2, y2, colour, mode);
        check_unclipped(raster, h.machine, x1, y1, x2, y2, colour, mode);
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
    }
    talpin::store_kept_runs(raster, page);
    FUZZ_CHECK(std::memcmp(pattern, raster.pattern, sizeof pattern) == 0, "a line changed the pattern table");
    FUZZ_CHECK(raster.pattern_pointer == 2, "a line moved the pattern pointer");
    FUZZ_CHECK(fuzz::all_bytes(h.machine.page_bytes(1), page_pixels, display::background),
               "a line drawn on page 0 changed page 1");

    if (restorable) {
        fuzz::check_two_flips_erase_page_0(h.machine.page_bytes(0), page_pixels, 1024, raster.frame,
                                           [&] { talpin::flip(raster, h.machine); });
    }
    return 0;
}
