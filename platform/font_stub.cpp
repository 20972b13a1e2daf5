// Placeholder glyphs (a hollow box) until the console font is converted.
#include "platform/font.h"

namespace platform {

const uint8_t* font_glyph(uint8_t c) {
    static const uint8_t blank[16] = {};
    static const uint8_t box[16] = {0, 0, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                    0x42, 0x42, 0x42, 0x42, 0x7E, 0, 0, 0};
    return c == ' ' ? blank : box;
}

}  // namespace platform
