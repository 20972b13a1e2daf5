// Turning a page of palette indices into 32-bit pixels through the DAC,
// as the window shows it. Kept apart from SDL so that the benchmark times
// exactly what the window does for each frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/machine/machine.h"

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
//
// Where the processor has AVX-512 byte permutes, 64 pixels at a time look
// up each colour component in a 256-byte table held in registers instead.
//
// update() goes further: most of a frame's pixels are the ones the frame
// before showed, so it keeps a copy of the indices it last converted and
// converts only the blocks (64 pixels, or runs of 16) that differ; the rows
// it reports may take in a row or two more than changed where the frame is
// walked as one run. The result is exactly what
// convert() gives, provided the target still holds what the last update
// wrote there; whenever that cannot be known (another target or pitch,
// another size, a palette change, forget()) it converts everything.
class FrameConverter {
  public:
    // Rows [first, end) of an update that may have changed; empty (first ==
    // end) when none did.
    struct Rows {
        int first = 0, end = 0;
    };

    // wide: 64 pixels at a time where the processor has the instructions
    // for it (false: the pair table only, as everywhere else). contiguous:
    // a page and target whose rows follow one another without a gap are
    // walked as one run of pixels (false: row by row, as any other).
    explicit FrameConverter(bool wide = true, bool contiguous = true);
    void set_palette(const ColourTable& table);
    // As convert_indexed, with the palette last set.
    void convert(const uint8_t* pixels, uint32_t pitch, int width, int height, uint32_t* out,
                 uint32_t out_pitch) const;
    // As convert, into a target that keeps what the last update wrote.
    Rows update(const uint8_t* pixels, uint32_t pitch, int width, int height, uint32_t* out, uint32_t out_pitch);
    // The last target's contents are no longer known: the next update converts everything.
    void forget() { kept_ = false; }

  private:
    void rebuild_entry(int entry);
    void rebuild_planes();
    Rows update_changed(const uint8_t* pixels, uint32_t pitch, int width, int height, uint32_t* out,
                        uint32_t out_pitch);
    void keep(const uint8_t* pixels, uint32_t pitch, int width, int height);
    bool sampled_rows_dense(const uint8_t* pixels, uint32_t pitch, int width, int height);

    ColourTable table_ = {};
    std::vector<uint64_t> pairs_;  // index a | b << 8 -> colour a | colour b << 32
    bool wide_;
    bool contiguous_;
    uint8_t planes_[3][256] = {};  // blue, green and red of each entry
    bool opaque_ = false;          // every entry's alpha is 0xFF
    // What the last update converted, rows width bytes apart, and where to.
    std::vector<uint8_t> last_;
    bool kept_ = false;
    const uint32_t* last_out_ = nullptr;
    uint32_t last_out_pitch_ = 0;
    int last_width_ = 0, last_height_ = 0;
    // A frame whose runs changed more than this share (1/2) is converted
    // faster whole than compared run by run; so are the frames after it,
    // until a sample of every 32nd row finds them sparse again. The sample
    // reads and rewrites its kept rows, mostly out of the caches by then:
    // every eighth row cost a dense 800 x 600 frame a tenth of its showing.
    // 32 still samples 18 rows or more of any mode at least 600 high; a
    // wrong guess costs one frame compared run by run, never a pixel.
    static constexpr std::size_t dense_share_of[2] = {1, 2};
    static constexpr int dense_sample_every = 32;
    bool dense_ = false;
};

}  // namespace platform
