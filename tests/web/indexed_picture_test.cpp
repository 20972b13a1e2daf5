// The page's indexed picture: which rows an update reports, when the
// palette counts as changed, and that what it keeps is the frame.
#include "platform/page/indexed_picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

using Span = IndexedPicture::Span;

// Turns spans into pairs, which gtest can compare and print. The second number is one past the
// last row, so {5, 6} means row 5 alone.
std::vector<std::pair<int, int>> pairs(const std::vector<Span>& spans) {
    std::vector<std::pair<int, int>> out;
    for (const Span& s : spans) out.emplace_back(s.first, s.end);
    return out;
}

// A frame width x height with rows pitch apart, the padding beyond width
// filled with a byte the picture never shows.
struct Frame {
    int width, height;
    uint32_t pitch;
    std::vector<uint8_t> bytes;
    // Fills the whole pitch, padding included, with 7 and then overwrites the visible pixels. The
    // pattern wraps at 256: pixel (90, 0) is 270, stored as 14.
    Frame(int w, int h, uint32_t p) : width(w), height(h), pitch(p), bytes(static_cast<std::size_t>(p) * h, 7) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) at(x, y) = static_cast<uint8_t>(x * 3 + y);
    }
    // Steps by pitch and checks no bounds, so an x between width and pitch reaches the padding.
    // The case that changes (50, 3) in a frame 40 wide depends on this.
    uint8_t& at(int x, int y) { return bytes[static_cast<std::size_t>(y) * pitch + x]; }
};

TEST(IndexedPicture, ReportsTheRowsThatChangedInRunsAndKeepsTheFrame) {
    // Taken from the class so that the expected spans follow it. Changed rows 2 and 3 + gap have
    // exactly gap unchanged rows between them and share one span; with 4 + gap there is one
    // unchanged row more, and they stay two spans.
    constexpr int gap = IndexedPicture::span_gap;
    struct Case {
        const char* what;
        int width;
        uint32_t pitch;
        std::vector<std::pair<int, int>> changed;  // (x, y) of pixels changed after the first update
        std::vector<std::pair<int, int>> spans;
    };
    const std::vector<Case> cases = {
        {"nothing changed", 64, 64, {}, {}},
        {"one pixel", 64, 64, {{10, 5}}, {{5, 6}}},
        {"the last pixel of a row not a multiple of 16 wide", 37, 37, {{36, 9}}, {{9, 10}}},
        {"the first and the last row", 48, 48, {{0, 0}, {47, 39}}, {{0, 1}, {39, 40}}},
        {"rows span_gap apart join", 64, 64, {{1, 2}, {1, 3 + gap}}, {{2, 4 + gap}}},
        {"rows further apart stay apart", 64, 64, {{1, 2}, {1, 4 + gap}}, {{2, 3}, {4 + gap, 5 + gap}}},
        {"bytes beyond the width are not the picture", 40, 64, {{50, 3}}, {}},
        {"rows pitch apart", 40, 64, {{39, 3}, {0, 30}}, {{3, 4}, {30, 31}}},
    };
    uint8_t rgb[256][3] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Frame frame(c.width, 40, c.pitch);
        IndexedPicture picture;
        // A new picture has nothing to compare with, so its first update must report the full
        // height, a changed palette and a new size, even though this palette is all zeros.
        IndexedPicture::Changes first = picture.update(frame.bytes.data(), frame.pitch, frame.width, frame.height, rgb);
        EXPECT_EQ(pairs(first.spans), (std::vector<std::pair<int, int>>{{0, frame.height}}));
        EXPECT_TRUE(first.palette && first.resized);
        // XOR with a constant other than 0 changes the byte whatever it held, so no listed pixel
        // can stay the same by chance.
        for (auto [x, y] : c.changed) frame.at(x, y) ^= 0x55;
        IndexedPicture::Changes next = picture.update(frame.bytes.data(), frame.pitch, frame.width, frame.height, rgb);
        EXPECT_EQ(pairs(next.spans), c.spans);
        EXPECT_FALSE(next.palette || next.resized);
        // The kept copy is packed at width bytes a row while the frame steps by pitch, so the two
        // can only be compared row by row.
        for (int y = 0; y < frame.height; ++y)
            ASSERT_EQ(std::memcmp(picture.indices() + y * frame.width, &frame.at(0, y), frame.width), 0) << "row " << y;
    }
}

TEST(IndexedPicture, APaletteChangeOrAnotherSizeIsReported) {
    uint8_t rgb[256][3] = {};
    Frame small(32, 20, 32), large(48, 30, 48);
    IndexedPicture picture;
    picture.update(small.bytes.data(), small.pitch, small.width, small.height, rgb);
    // One component of one entry is enough to count as a change. The kept palette is flat, three
    // bytes an entry, so this one is found at 200 * 3 + 1 = 601.
    rgb[200][1] = 63;
    IndexedPicture::Changes recoloured = picture.update(small.bytes.data(), small.pitch, small.width, small.height, rgb);
    EXPECT_TRUE(recoloured.palette);
    // The indices are the same as before, so a new palette alone must not report any rows.
    EXPECT_TRUE(recoloured.spans.empty());
    EXPECT_FALSE(recoloured.resized);
    EXPECT_EQ(picture.palette()[200 * 3 + 1], 63);
    // The colours are those of the update before, yet the palette must be reported again along
    // with the new size.
    IndexedPicture::Changes resized = picture.update(large.bytes.data(), large.pitch, large.width, large.height, rgb);
    EXPECT_TRUE(resized.resized && resized.palette);
    EXPECT_EQ(pairs(resized.spans), (std::vector<std::pair<int, int>>{{0, 30}}));
    EXPECT_EQ(picture.width(), 48);
    // After this the same frame with the same palette must be reported as if it were the first.
    picture.forget();
    IndexedPicture::Changes again = picture.update(large.bytes.data(), large.pitch, large.width, large.height, rgb);
    EXPECT_TRUE(again.resized && again.palette);
}

}  // namespace
}  // namespace platform
