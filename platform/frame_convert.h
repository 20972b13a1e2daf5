// Turning a page of palette indices into 32-bit pixels through the DAC,
// as the window shows it. Kept apart from SDL so that the benchmark times
// exactly what the window does for each frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace platform {

// 0xAARRGGBB for each palette entry, alpha 0xFF.
using ColourTable = uint32_t[256];

void colour_table_from_rgb(const uint8_t rgb[256][3], ColourTable& table);
// The DAC as it stands, expanded to 8 bits per component.
void dac_colour_table(const Machine& machine, ColourTable& table);

// width x height indices (rows pitch bytes apart) into 32-bit pixels (rows
// out_pitch bytes apart), one lookup a pixel.
void convert_indexed(const uint8_t* pixels, uint32_t pitch, int width, int height, const ColourTable& table,
                     uint32_t* out, uint32_t out_pitch);

// The window's converter. One lookup a pixel is bound by one 4-byte store
// a pixel; this one looks up two pixels at once in a table of every pair
// of indices (65536 entries of 8 bytes) and stores four pixels at a time.
// The pair table follows the palette: only the entries that changed since
// the last frame are rebuilt, so an unchanged DAC costs a 1 KB compare.
class FrameConverter {
  public:
    FrameConverter();
    void set_palette(const ColourTable& table);
    // As convert_indexed, with the palette last set.
    void convert(const uint8_t* pixels, uint32_t pitch, int width, int height, uint32_t* out,
                 uint32_t out_pitch) const;

  private:
    void rebuild_entry(int entry);

    ColourTable table_ = {};
    std::vector<uint64_t> pairs_;  // index a | b << 8 -> colour a | colour b << 32
};

}  // namespace platform
