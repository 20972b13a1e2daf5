// The kit's 8 x 16 bitmap font: 256 glyphs of 16 rows, bit 7 of a row byte
// is the glyph's leftmost pixel. The glyphs come from a console font that
// the system ships, converted at build time.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

// Rows of the glyph for character code c, top row first.
const uint8_t* font_glyph(uint8_t c);

}  // namespace platform
