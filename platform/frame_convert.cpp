// Index-to-colour conversion.
#include "platform/frame_convert.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

// Turns palette indices into 32-bit colours in two ways that give the same pixels for the same
// palette: a plain loop with one lookup a pixel, and a class that looks up two pixels at once in a
// table of pairs. The colours start as 8-bit RGB, from the machine's DAC or the caller, and are
// packed with alpha on top. For the class, set_palette has to run before convert whenever the
// palette changes, because convert reads the table and the pairs as the last call left them.
void colour_table_from_rgb(const uint8_t rgb[256][3], ColourTable& table) {
    for (int i = 0; i < 256; ++i)
        table[i] = 0xFF000000u | (static_cast<uint32_t>(rgb[i][0]) << 16) |
                   (static_cast<uint32_t>(rgb[i][1]) << 8) | rgb[i][2];
}

void dac_colour_table(const Machine& machine, ColourTable& table) {
    uint8_t rgb[256][3];
    machine.dac_rgb8(rgb);
    colour_table_from_rgb(rgb, table);
}

void convert_indexed(const uint8_t* pixels, uint32_t pitch, int width, int height, const ColourTable& table,
                     uint32_t* out, uint32_t out_pitch) {
    // The pitch counts bytes, so rows are stepped on a byte pointer; stepping the uint32_t pointer
    // by it would go four times too far.
    auto* out_bytes = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * pitch;
        auto* row = reinterpret_cast<uint32_t*>(out_bytes + static_cast<std::size_t>(y) * out_pitch);
        for (int x = 0; x < width; ++x) row[x] = table[in[x]];
    }
}

// ---- the pair-table converter ---------------------------------------------

// All black to start with, table and pairs alike.
FrameConverter::FrameConverter() : pairs_(65536, 0) {}

// Entry e appears as the first of a pair (a = e) and as the second (b = e).
void FrameConverter::rebuild_entry(int entry) {
    // Held in 64 bits so that the shift by 32 below keeps the colour.
    uint64_t colour = table_[entry];
    // For entry 3 and other 5 this writes slots 1283 (3 | 5 << 8) and 773 (5 | 3 << 8). When other
    // equals entry, both writes put the same value in the same slot.
    for (int other = 0; other < 256; ++other) {
        pairs_[static_cast<std::size_t>(entry | other << 8)] =
            colour | static_cast<uint64_t>(table_[other]) << 32;
        pairs_[static_cast<std::size_t>(other | entry << 8)] =
            table_[other] | colour << 32;
    }
}

void FrameConverter::set_palette(const ColourTable& table) {
    if (std::memcmp(table, table_, sizeof table_) == 0) return;
    int changed[256], count = 0;
    for (int i = 0; i < 256; ++i)
        if (table[i] != table_[i]) changed[count++] = i;
    // The table has to be new before the pairs are rebuilt: rebuild_entry takes both colours of a
    // pair from it, and the partner may have changed too.
    std::memcpy(table_, table, sizeof table_);
    // Each changed entry costs 512 writes, so at 128 entries the count reaches the 65536 of a full
    // fill.
    if (count > 128) {  // cheaper to fill the whole table once
        for (int b = 0; b < 256; ++b)
            for (int a = 0; a < 256; ++a)
                pairs_[static_cast<std::size_t>(a | b << 8)] = table_[a] | static_cast<uint64_t>(table_[b]) << 32;
        return;
    }
    for (int i = 0; i < count; ++i) rebuild_entry(changed[i]);
}

namespace {

// Eight pixels from eight indices read as one little-endian word: pixel x
// is the low byte.
inline void convert_eight(uint64_t eight, const uint64_t* pairs, uint32_t* out) {
#if defined(__SSE2__)
    // The doubles only carry 64-bit pairs into the registers; no arithmetic is done on them, so
    // the colour bits arrive unchanged.
    const auto* p = reinterpret_cast<const double*>(pairs);
    __m128d low = _mm_loadh_pd(_mm_load_sd(p + (eight & 0xFFFF)), p + ((eight >> 16) & 0xFFFF));
    __m128d high = _mm_loadh_pd(_mm_load_sd(p + ((eight >> 32) & 0xFFFF)), p + (eight >> 48));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_castpd_si128(low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_castpd_si128(high));
#else
    uint64_t four[4] = {pairs[eight & 0xFFFF], pairs[(eight >> 16) & 0xFFFF], pairs[(eight >> 32) & 0xFFFF],
                        pairs[eight >> 48]};
    std::memcpy(out, four, sizeof four);
#endif
}

}  // namespace

void FrameConverter::convert(const uint8_t* pixels, uint32_t pitch, int width, int height, uint32_t* out,
                             uint32_t out_pitch) const {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel x is the low byte of a word");
    auto* out_bytes = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * pitch;
        auto* row = reinterpret_cast<uint32_t*>(out_bytes + static_cast<std::size_t>(y) * out_pitch);
        int x = 0;
        // Groups of eight run only while a whole one fits, so nothing past the width is read or
        // written: a width of 20 takes two groups and leaves four pixels to the loop below.
        for (; x + 8 <= width; x += 8) {
            uint64_t eight;
            // Copied rather than read through a cast pointer, since in + x need not be aligned to
            // 8 bytes.
            std::memcpy(&eight, in + x, 8);
            convert_eight(eight, pairs_.data(), row + x);
        }
        for (; x < width; ++x) row[x] = table_[in[x]];
    }
}

}  // namespace platform
