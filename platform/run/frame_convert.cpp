// Index-to-colour conversion.
#include "platform/run/frame_convert.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define FRAME_CONVERT_WIDE 1
#include <immintrin.h>
#else
#define FRAME_CONVERT_WIDE 0
#endif

namespace platform {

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
    auto* out_bytes = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * pitch;
        auto* row = reinterpret_cast<uint32_t*>(out_bytes + static_cast<std::size_t>(y) * out_pitch);
        for (int x = 0; x < width; ++x) row[x] = table[in[x]];
    }
}

// ---- the pair-table converter ---------------------------------------------

namespace {

#if FRAME_CONVERT_WIDE
bool wide_supported() {
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return supported;
}

// The unpacking below interleaves within 16-byte lanes; indices taken in
// this order come out as pixels in page order: position 16L + 4q + j holds
// pixel 16q + 4L + j.
struct LaneOrder {
    alignas(64) uint8_t at[64];
    constexpr LaneOrder() : at{} {
        for (int lane = 0; lane < 4; ++lane)
            for (int q = 0; q < 4; ++q)
                for (int j = 0; j < 4; ++j) at[16 * lane + 4 * q + j] = static_cast<uint8_t>(16 * q + 4 * lane + j);
    }
};
constexpr LaneOrder lane_order;

// 64 pixels at a time, every colour opaque: each of blue, green and red is
// a 256-byte table held in four registers, looked up 64 indices at once
// (two 128-entry look-ups, chosen by the index's top bit), and the three
// bytes and the alpha are interleaved into 32-bit pixels.
#define FRAME_CONVERT_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

struct WideTables {
    __m512i order, alpha, colour[3][4];
};

FRAME_CONVERT_TARGET inline void load_wide_tables(const uint8_t (*planes)[256], WideTables& t) {
    t.order = _mm512_load_si512(lane_order.at);
    t.alpha = _mm512_set1_epi8(static_cast<char>(0xFF));
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 4; ++i) t.colour[c][i] = _mm512_loadu_si512(planes[c] + 64 * i);
}

FRAME_CONVERT_TARGET inline void convert_sixty_four(const WideTables& t, __m512i indices, uint32_t* out) {
    const __m512i v = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, t.order, indices);
    const __mmask64 high = _mm512_movepi8_mask(v);
    __m512i bytes[3];
    for (int c = 0; c < 3; ++c) {
        const __m512i low_half = _mm512_permutex2var_epi8(t.colour[c][0], v, t.colour[c][1]);
        const __m512i high_half = _mm512_permutex2var_epi8(t.colour[c][2], v, t.colour[c][3]);
        bytes[c] = _mm512_mask_blend_epi8(high, low_half, high_half);
    }
    const __m512i blue_green_low = _mm512_unpacklo_epi8(bytes[0], bytes[1]);
    const __m512i blue_green_high = _mm512_unpackhi_epi8(bytes[0], bytes[1]);
    const __m512i red_alpha_low = _mm512_unpacklo_epi8(bytes[2], t.alpha);
    const __m512i red_alpha_high = _mm512_unpackhi_epi8(bytes[2], t.alpha);
    _mm512_storeu_si512(out, _mm512_unpacklo_epi16(blue_green_low, red_alpha_low));
    _mm512_storeu_si512(out + 16, _mm512_unpackhi_epi16(blue_green_low, red_alpha_low));
    _mm512_storeu_si512(out + 32, _mm512_unpacklo_epi16(blue_green_high, red_alpha_high));
    _mm512_storeu_si512(out + 48, _mm512_unpackhi_epi16(blue_green_high, red_alpha_high));
}

FRAME_CONVERT_TARGET void convert_sixty_fours(const uint8_t* in, int count, const uint8_t (*planes)[256],
                                              uint32_t* out) {
    WideTables t;
    load_wide_tables(planes, t);
    for (int x = 0; x + 64 <= count; x += 64) convert_sixty_four(t, _mm512_loadu_si512(in + x), out + x);
}

// The first count pixels of a row (a multiple of 64), where they differ
// from the kept ones, 64 at a time; returns the blocks converted.
FRAME_CONVERT_TARGET int update_sixty_fours(const uint8_t* in, uint8_t* kept, int count,
                                            const uint8_t (*planes)[256], uint32_t* out) {
    WideTables t;
    load_wide_tables(planes, t);
    int converted = 0;
    for (int start = 0; start < count; start += 64 * 64) {
        const int end = std::min(count, start + 64 * 64);
        uint64_t blocks = 0;
        for (int x = start; x < end; x += 64) {
            const __mmask64 differ = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(in + x), _mm512_loadu_si512(kept + x));
            blocks |= static_cast<uint64_t>(differ != 0) << ((x - start) >> 6);
        }
        for (; blocks != 0; blocks &= blocks - 1, ++converted) {
            const int x = start + (__builtin_ctzll(blocks) << 6);
            const __m512i indices = _mm512_loadu_si512(in + x);
            convert_sixty_four(t, indices, out + x);
            _mm512_storeu_si512(kept + x, indices);
        }
    }
    return converted;
}
#else
bool wide_supported() { return false; }
void convert_sixty_fours(const uint8_t*, int, const uint8_t (*)[256], uint32_t*) {}
int update_sixty_fours(const uint8_t*, uint8_t*, int, const uint8_t (*)[256], uint32_t*) { return 0; }
#endif

}  // namespace

// All black to start with, table and pairs alike.
FrameConverter::FrameConverter(bool wide, bool contiguous)
    : pairs_(65536, 0), wide_(wide && wide_supported()), contiguous_(contiguous) {}

void FrameConverter::rebuild_planes() {
    opaque_ = true;
    for (int i = 0; i < 256; ++i) {
        const uint32_t colour = table_[i];
        planes_[0][i] = static_cast<uint8_t>(colour);
        planes_[1][i] = static_cast<uint8_t>(colour >> 8);
        planes_[2][i] = static_cast<uint8_t>(colour >> 16);
        opaque_ = opaque_ && (colour >> 24) == 0xFF;
    }
}

// Entry e appears as the first of a pair (a = e) and as the second (b = e).
void FrameConverter::rebuild_entry(int entry) {
    uint64_t colour = table_[entry];
    for (int other = 0; other < 256; ++other) {
        pairs_[static_cast<std::size_t>(entry | other << 8)] =
            colour | static_cast<uint64_t>(table_[other]) << 32;
        pairs_[static_cast<std::size_t>(other | entry << 8)] =
            table_[other] | colour << 32;
    }
}

void FrameConverter::set_palette(const ColourTable& table) {
    if (std::memcmp(table, table_, sizeof table_) == 0) return;
    kept_ = false;  // every kept pixel may now show another colour
    int changed[256], count = 0;
    for (int i = 0; i < 256; ++i)
        if (table[i] != table_[i]) changed[count++] = i;
    std::memcpy(table_, table, sizeof table_);
    rebuild_planes();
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

// Whether sixteen indices equal the sixteen kept ones.
inline bool same_sixteen(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
#else
    return std::memcmp(a, b, 16) == 0;
#endif
}

// All four 16-byte runs of a 64-byte block alike, tested without a branch
// between them.
inline bool same_sixty_four(const uint8_t* a, const uint8_t* b) {
    return (int{same_sixteen(a, b)} & int{same_sixteen(a + 16, b + 16)} & int{same_sixteen(a + 32, b + 32)} &
            int{same_sixteen(a + 48, b + 48)}) != 0;
}

}  // namespace

namespace {

// A frame as rows to walk. Where the page's rows follow one another with
// no gap (pitch equal to the width) and so do the target's, the whole frame
// is one run of pixels, walked as rows of 1024 (the last one shorter), so
// that no row ends in a tail the wide blocks cannot take (brenna's 800-wide
// rows end in 32 pixels); else the frame's own rows.
struct Walk {
    int rows = 0, length = 0, last_length = 0;  // pixels in each row and in the last one
    std::size_t in_pitch = 0, out_pitch = 0;    // bytes between rows
    int frame_width = 0;                        // to tell a walked row's frame rows
    bool contiguous = false;

    Walk(uint32_t pitch, int width, int height, uint32_t out_pitch, bool allow_contiguous = true) {
        frame_width = width;
        const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        contiguous = allow_contiguous && pitch == static_cast<uint32_t>(width) &&
                     out_pitch == static_cast<uint32_t>(width) * 4u && height > 1 && pixels <= 0x7FFFFFFF;
        if (!contiguous) {
            rows = height;
            length = last_length = width;
            in_pitch = pitch;
            this->out_pitch = out_pitch;
            return;
        }
        length = run;
        rows = static_cast<int>((pixels + run - 1) / run);
        last_length = static_cast<int>(pixels - static_cast<std::size_t>(rows - 1) * run);
        in_pitch = run;
        this->out_pitch = run * 4u;
    }
    int length_of(int row) const { return row == rows - 1 ? last_length : length; }
    // The frame rows that walked rows [first, end) cover.
    void frame_rows(int first, int end, int& frame_first, int& frame_end) const {
        if (!contiguous) {
            frame_first = first;
            frame_end = end;
            return;
        }
        const std::size_t begin_pixel = static_cast<std::size_t>(first) * run;
        const std::size_t end_pixel =
            static_cast<std::size_t>(end - 1) * run + static_cast<std::size_t>(length_of(end - 1));
        frame_first = static_cast<int>(begin_pixel / static_cast<std::size_t>(frame_width));
        frame_end = static_cast<int>((end_pixel - 1) / static_cast<std::size_t>(frame_width)) + 1;
    }

    static constexpr int run = 1024;
};

}  // namespace

void FrameConverter::convert(const uint8_t* pixels, uint32_t pitch, int width, int height, uint32_t* out,
                             uint32_t out_pitch) const {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel x is the low byte of a word");
    const Walk walk(pitch, width, height, out_pitch, contiguous_);
    auto* out_bytes = reinterpret_cast<uint8_t*>(out);
    for (int y = 0; y < walk.rows; ++y) {
        const int length = walk.length_of(y);
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * walk.in_pitch;
        auto* row = reinterpret_cast<uint32_t*>(out_bytes + static_cast<std::size_t>(y) * walk.out_pitch);
        int x = 0;
        if (wide_ && opaque_) {
            x = length & ~63;
            convert_sixty_fours(in, x, planes_, row);
        }
        for (; x + 8 <= length; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, in + x, 8);
            convert_eight(eight, pairs_.data(), row + x);
        }
        for (; x < length; ++x) row[x] = table_[in[x]];
    }
}

void FrameConverter::keep(const uint8_t* pixels, uint32_t pitch, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width);
    const std::size_t size = row * static_cast<std::size_t>(height);
    if (last_.size() != size) last_.assign(size, 0);  // a new mode, not a new frame
    for (int y = 0; y < height; ++y)
        std::memcpy(last_.data() + static_cast<std::size_t>(y) * row, pixels + static_cast<std::size_t>(y) * pitch, row);
}

FrameConverter::Rows FrameConverter::update(const uint8_t* pixels, uint32_t pitch, int width, int height,
                                            uint32_t* out, uint32_t out_pitch) {
    if (width <= 0 || height <= 0) return {};
    const bool same_target = kept_ && out == last_out_ && out_pitch == last_out_pitch_ && width == last_width_ &&
                             height == last_height_;
    if (same_target && !dense_) return update_changed(pixels, pitch, width, height, out, out_pitch);
    convert(pixels, pitch, width, height, out, out_pitch);
    if (!same_target) {
        keep(pixels, pitch, width, height);
        dense_ = false;
        kept_ = true;
        last_out_ = out;
        last_out_pitch_ = out_pitch;
        last_width_ = width;
        last_height_ = height;
    } else if (!sampled_rows_dense(pixels, pitch, width, height)) {
        keep(pixels, pitch, width, height);
        dense_ = false;
    }
    return {0, height};
}

// While frames are dense only every few rows are compared and kept, to
// see when they turn sparse again; the other kept rows go stale until then.
bool FrameConverter::sampled_rows_dense(const uint8_t* pixels, uint32_t pitch, int width, int height) {
    const int whole = width & ~15;
    const int wide_end = wide_ && opaque_ ? width & ~63 : 0;
    std::size_t changed_runs = 0, all_runs = 0;
    for (int y = 0; y < height; y += dense_sample_every) {
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * pitch;
        uint8_t* kept = last_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // Counted as update_changed counts them: blocks of 64 as four runs.
        int x = 0;
        for (; x < wide_end; x += 64)
            changed_runs += 4 * !same_sixty_four(in + x, kept + x);
        for (; x < whole; x += 16) changed_runs += !same_sixteen(in + x, kept + x);
        all_runs += static_cast<std::size_t>(whole >> 4);
        std::memcpy(kept, in, static_cast<std::size_t>(width));
    }
    return changed_runs * dense_share_of[1] > all_runs * dense_share_of[0];
}

// Only the runs of sixteen whose indices differ from the kept ones are
// converted (and kept). A row is compared first, into a mask of its
// changed runs, and then the runs in the mask are visited: a branch on
// each run's compare would be taken at random on a frame of lines, and
// each wrong guess stalls the table look-ups in flight. The tail of a row
// shorter than sixteen goes pixel by pixel. When most runs changed, the
// compare did not pay: the frames after it are converted whole.
FrameConverter::Rows FrameConverter::update_changed(const uint8_t* pixels, uint32_t pitch, int width, int height,
                                                    uint32_t* out, uint32_t out_pitch) {
    constexpr int span = 64 * 16;  // the pixels one mask covers
    // The kept indices lie as the walk's rows when the page's do (both
    // without gaps), else width bytes apart.
    const Walk walk(pitch, width, height, out_pitch, contiguous_);
    const std::size_t kept_pitch = walk.contiguous ? walk.in_pitch : static_cast<std::size_t>(width);
    int first = walk.rows, end = 0;
    auto* out_bytes = reinterpret_cast<uint8_t*>(out);
    std::size_t changed_runs = 0, all_runs = 0;
    for (int y = 0; y < walk.rows; ++y) {
        const int length = walk.length_of(y);
        const int whole = length & ~15;
        // With the wide instructions, blocks of 64 first; runs of 16 after them.
        const int wide_end = wide_ && opaque_ ? length & ~63 : 0;
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * walk.in_pitch;
        uint8_t* kept = last_.data() + static_cast<std::size_t>(y) * kept_pitch;
        auto* row = reinterpret_cast<uint32_t*>(out_bytes + static_cast<std::size_t>(y) * walk.out_pitch);
        all_runs += static_cast<std::size_t>(whole >> 4);
        const int blocks = wide_end > 0 ? update_sixty_fours(in, kept, wide_end, planes_, row) : 0;
        changed_runs += static_cast<std::size_t>(blocks) * 4;
        bool changed = blocks != 0;
        for (int start = wide_end; start < whole; start += span) {
            const int stop = std::min(whole, start + span);
            uint64_t runs = 0;
            for (int x = start; x < stop; x += 16)
                runs |= static_cast<uint64_t>(!same_sixteen(in + x, kept + x)) << ((x - start) >> 4);
            changed |= runs != 0;
            for (; runs != 0; runs &= runs - 1, ++changed_runs) {
                const int x = start + (__builtin_ctzll(runs) << 4);
                uint64_t eight[2];
                std::memcpy(eight, in + x, 16);
                convert_eight(eight[0], pairs_.data(), row + x);
                convert_eight(eight[1], pairs_.data(), row + x + 8);
                std::memcpy(kept + x, in + x, 16);
            }
        }
        for (int x = whole; x < length; ++x) {
            if (in[x] == kept[x]) continue;
            row[x] = table_[in[x]];
            kept[x] = in[x];
            changed = true;
        }
        if (!changed) continue;
        first = std::min(first, y);
        end = y + 1;
    }
    dense_ = changed_runs * dense_share_of[1] > all_runs * dense_share_of[0];
    Rows rows;
    if (end > 0) walk.frame_rows(first, end, rows.first, rows.end);
    return rows;
}

}  // namespace platform
