// Keeping the page's indexed picture and finding the rows that changed.
#include "platform/page/indexed_picture.h"

#include <cstring>

namespace platform {

namespace {

// Whether n bytes at a and b differ, 16 at a time (the compiler makes
// these one vector compare each where it has them: SSE2, wasm SIMD).
bool row_differs(const uint8_t* a, const uint8_t* b, int n) {
    using Block = uint64_t __attribute__((vector_size(16)));
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        Block p, q;
        std::memcpy(&p, a + x, 16);
        std::memcpy(&q, b + x, 16);
        const Block d = p ^ q;
        if ((d[0] | d[1]) != 0) return true;
    }
    return std::memcmp(a + x, b + x, static_cast<std::size_t>(n - x)) != 0;
}

}  // namespace

IndexedPicture::Changes IndexedPicture::update(const uint8_t* pixels, uint32_t pitch, int width, int height,
                                               const uint8_t rgb[256][3]) {
    spans_.clear();
    if (width <= 0 || height <= 0) return {spans_};
    const bool resized = width != width_ || height != height_;
    const bool palette = resized || std::memcmp(rgb_, rgb, sizeof rgb_) != 0;
    if (palette) std::memcpy(rgb_, rgb, sizeof rgb_);
    const auto row_bytes = static_cast<std::size_t>(width);
    if (resized) {
        width_ = width;
        height_ = height;
        indices_.resize(row_bytes * static_cast<std::size_t>(height));
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = pixels + static_cast<std::size_t>(y) * pitch;
        uint8_t* kept = indices_.data() + static_cast<std::size_t>(y) * row_bytes;
        if (!resized && !row_differs(in, kept, width)) continue;
        std::memcpy(kept, in, row_bytes);
        if (!spans_.empty() && y - spans_.back().end <= span_gap) spans_.back().end = y + 1;
        else spans_.push_back({y, y + 1});
    }
    return {spans_, palette, resized};
}

}  // namespace platform
