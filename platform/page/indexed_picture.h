// The picture as the page's WebGL canvas takes it: one byte a pixel (the
// palette index) and the 256-entry palette at 8 bits a component, kept
// between frames so that only what changed is uploaded: the runs of rows
// that differ from the last frame, and the palette when it changed. The
// canvas looks each pixel up in the palette as it draws, which gives the
// colours the window's conversion gives, byte for byte.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

class IndexedPicture {
  public:
    // Rows [first, end) to upload.
    struct Span {
        int32_t first = 0, end = 0;
    };
    // What one update changed.
    struct Changes {
        const std::vector<Span>& spans;  // in order, apart by more than span_gap rows
        bool palette = false;            // the palette differs from the last one
        bool resized = false;            // another size: everything is new
    };
    // Unchanged rows at most this many between two changed ones are
    // uploaded with them: one upload of a few more rows costs less than two.
    static constexpr int span_gap = 8;

    // width x height indices (rows pitch bytes apart) and the palette, red,
    // green, blue an entry; the first update, and one at another size, has
    // every row changed.
    Changes update(const uint8_t* pixels, uint32_t pitch, int width, int height, const uint8_t rgb[256][3]);
    // The next update has every row and the palette changed (a new canvas).
    void forget() { width_ = 0; }

    // The picture as of the last update: rows width apart, and the palette.
    const uint8_t* indices() const { return indices_.data(); }
    const uint8_t* palette() const { return &rgb_[0][0]; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    std::vector<uint8_t> indices_;
    uint8_t rgb_[256][3] = {};
    int width_ = 0, height_ = 0;
    std::vector<Span> spans_;
};

}  // namespace platform
