// A fresh 1024 x 768 page of background pixels with a raster drawing on it,
// and readers that turn the page back into rows and columns.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "display/frame_cycle.h"
#include "platform/machine/machine.h"
#include "quillo/raster.h"

namespace quillo_test {

// A run of non-background pixels on one row.
struct Dash {
    int32_t row, column, length;
    bool operator==(const Dash&) const = default;
};

struct RasterPage {
    platform::Machine machine;
    std::unique_ptr<quillo::Raster> raster = std::make_unique<quillo::Raster>();

    RasterPage() {
        machine.set_mode(display::mode_1024x768, 1, 1, 2);
        machine.clear(display::background);
        raster->frame.bytes_per_scan_line = machine.detect(0)->bytes_per_scan_line;
        raster->frame.draw_page_address = platform::lfb_address;
        quillo::reset_horizon(*raster);
    }
    platform::PageView view() { return display::draw_page(machine, raster->frame); }

    uint8_t pixel(int32_t x, int32_t y) const { return machine.page_bytes(0)[1024 * y + x]; }
    uint32_t group(int32_t x, int32_t y) const {
        const uint8_t* p = machine.page_bytes(0) + 1024 * y + x;
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }

    // Every run of non-background pixels, top row first.
    std::vector<Dash> dashes() const {
        std::vector<Dash> out;
        const uint8_t* page = machine.page_bytes(0);
        for (int32_t y = 0; y < 768; ++y)
            for (int32_t x = 0; x < 1024;) {
                if (page[1024 * y + x] == display::background) {
                    ++x;
                    continue;
                }
                int32_t start = x;
                while (x < 1024 && page[1024 * y + x] != display::background) ++x;
                out.push_back({y, start, x - start});
            }
        return out;
    }

    bool page_is_background() const {
        const uint8_t* page = machine.page_bytes(0);
        for (uint32_t i = 0; i < 1024u * 768u; ++i)
            if (page[i] != display::background) return false;
        return true;
    }
};

}  // namespace quillo_test
