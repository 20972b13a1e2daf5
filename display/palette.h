// The two palettes of brenna, quillo and talpin, written straight to the
// DAC ports, their F1 toggle, and the sync-polarity tweak every program's
// set-up makes.
#pragma once

#include <cstdint>

#include "platform/machine/machine.h"

namespace display {

// Black everywhere, all 256 DAC entries.
void load_black_palette(platform::Machine& machine);
// Entry i gets grey level i for 0-254; entry 255 is left as it was.
void load_grey_ramp_palette(platform::Machine& machine);

// F1's alternation: the grey ramp when the toggle is 1, else black; the
// toggle then names the other one. It starts at 0, so the first F1 loads
// black. A template so that each program keeps the width it declares.
template <class Toggle>
void toggle_palette(platform::Machine& machine, Toggle& toggle) {
    if (toggle == 1) {
        load_grey_ramp_palette(machine);
        toggle = 0;
    } else {
        load_black_palette(machine);
        toggle = 1;
    }
}

// Port 0x3CC read, horizontal sync polarity cleared, vertical set, 0x3C2 written.
void set_sync_polarity(platform::Machine& machine);

}  // namespace display
