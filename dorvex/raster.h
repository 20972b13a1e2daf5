// The one place that turns screen coordinates into page offsets.
//
// Everything else in dorvex passes double columns (2 pixels) or pixels and
// rows. Offsets come from the row address table, built once after the mode
// is set; stores go through the machine's page view, which drops any byte
// that would fall outside the page.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace dorvex {

inline constexpr int32_t screen_width = 800;
inline constexpr int32_t screen_height = 600;
inline constexpr int32_t double_columns = screen_width / 2;

// Entry i: the offset of screen row i from the active page address.
struct RowAddressTable {
    int32_t offset[screen_height] = {};
};

struct Raster {
    platform::PageView page;
    const RowAddressTable* rows = nullptr;

    uint32_t offset(int32_t pixel_x, int32_t y) const {
        return static_cast<uint32_t>(rows->offset[y] + pixel_x);
    }
    // A colour word at double column c: its two upper bytes go to c + 1,
    // except at the last double column, where they would leave the row.
    void store_word(int32_t c, int32_t y, uint32_t word) {
        if (c == double_columns - 1) page.store16(offset(2 * c, y), static_cast<uint16_t>(word));
        else page.store32(offset(2 * c, y), word);
    }
    void store_half(int32_t c, int32_t y, uint16_t half) { page.store16(offset(2 * c, y), half); }
    // Four pixels from pixel x on: the overlays' 32-bit stores.
    void store_pixels4(int32_t x, int32_t y, uint32_t pixels) { page.store32(offset(x, y), pixels); }
};

// The raster of the page being drawn; read afresh by every drawing routine,
// since the active page changes every frame. The address is the kit's
// record's, read through the machine (empty without a VESA BIOS).
inline Raster active_raster(platform::Machine& machine, const RowAddressTable& rows) {
    const platform::VbeInfo* info = machine.detect(0);
    return Raster{info ? machine.page_view(info->active_page_address) : platform::PageView{}, &rows};
}

// Once, after the mode is set.
inline void build_row_address_table(RowAddressTable& rows, uint32_t bytes_per_scan_line) {
    for (int32_t i = 0; i < screen_height; ++i)
        rows.offset[i] = i * static_cast<int32_t>(bytes_per_scan_line);
}

}  // namespace dorvex
