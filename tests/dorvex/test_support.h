// Helpers shared by dorvex's tests: a host whose clock, time of day
// and console the test controls, and a page buffer with a raster over it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dorvex/raster.h"
#include "platform/machine/machine.h"

namespace dorvex_test {

class TestHost : public platform::NullHost {
  public:
    uint32_t clock = 0;
    uint32_t seconds = 0;
    int retrace_reads = 0;
    std::string console;
    bool last_wait = false;  // the wait flag of the last set_visual_page

    void frame_shown(platform::Machine&, uint64_t, bool wait) override { last_wait = wait; }
    uint32_t clock_ticks(const platform::Machine&) override { return clock; }
    uint32_t time_of_day(const platform::Machine&) override { return seconds; }
    bool in_retrace(platform::Machine&) override {
        ++retrace_reads;
        return retrace_reads % 2 == 0;
    }
    void console_output(std::string_view text) override { console += text; }
};

// An 800 x 600 page of host memory, background 0xFF, with the row table.
struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(800 * 600, 0xFF);
    dorvex::RowAddressTable rows;
    dorvex::Raster raster;

    Page() {
        dorvex::build_row_address_table(rows, 800);
        raster = dorvex::Raster{platform::PageView{bytes.data(), 800 * 600}, &rows};
    }
    Page(const Page&) = delete;  // the raster points into this page
    Page& operator=(const Page&) = delete;
    void clear() { std::fill(bytes.begin(), bytes.end(), 0xFF); }
    uint8_t at(int x, int y) const { return bytes[static_cast<std::size_t>(y) * 800 + x]; }
};

// A pixel of a page of the machine's video memory.
inline uint8_t pixel(const platform::Machine& machine, int page, int x, int y) {
    return machine.page_bytes(page)[static_cast<std::size_t>(y) * machine.pitch() + x];
}

}  // namespace dorvex_test
