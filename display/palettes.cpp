// The two palettes and the sync-polarity tweak.
#include "display/palette.h"

namespace display {

// Writes go straight to the machine's ports: each palette entry takes its index first, then three
// data writes for red, green and blue.
void load_black_palette(platform::Machine& machine) {
    for (int i = 0; i < 256; ++i) {
        machine.outp(platform::port::dac_write_index, static_cast<uint8_t>(i));
        for (int c = 0; c < 3; ++c) machine.outp(platform::port::dac_data, 0);
    }
}

// Entry 255 is not written and keeps its earlier colour.
void load_grey_ramp_palette(platform::Machine& machine) {
    for (int i = 0; i < 255; ++i) {
        machine.outp(platform::port::dac_write_index, static_cast<uint8_t>(i));
        for (int c = 0; c < 3; ++c) machine.outp(platform::port::dac_data, static_cast<uint8_t>(i));
    }
}

void set_sync_polarity(platform::Machine& machine) {
    uint8_t misc = machine.inp(platform::port::misc_output_read);
    // Bit 6 is cleared and bit 7 set, while the other bits keep what was read: 0x63 becomes 0xA3.
    machine.outp(platform::port::misc_output_write, static_cast<uint8_t>((misc & 0xBF) | 0x80));
}

}  // namespace display
