// The kit's line and text are drawn with the page view taken once and
// offsets stepped instead of recomputed, for speed; they must set exactly
// the pixels of their rules, put pixel by put pixel: the line one pixel per
// step i of the longer axis, the shorter axis at floor((2 i d + n) / (2 n));
// text the set bits of each 8 x 16 glyph; each pixel dropped when its offset
// y * width + x leaves the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/machine/font.h"
#include "platform/machine/machine.h"

namespace {

std::vector<uint8_t> by_the_rule(int x1, int y1, int x2, int y2, uint8_t colour) {
    std::vector<uint8_t> page(800 * 600, 0);
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const int64_t d = x_major ? std::llabs(dy) : std::llabs(dx);
    for (int64_t i = 0; i <= n; ++i) {
        const int64_t minor = n == 0 ? 0 : (2 * i * d + n) / (2 * n);
        const int64_t x = x_major ? x1 + (dx < 0 ? -i : i) : x1 + (dx < 0 ? -minor : minor);
        const int64_t y = x_major ? y1 + (dy < 0 ? -minor : minor) : y1 + (dy < 0 ? -i : i);
        const int64_t offset = y * 800 + x;
        if (offset >= 0 && offset < 800 * 600) page[static_cast<std::size_t>(offset)] = colour;
    }
    return page;
}

TEST(KitLine, SetsExactlyThePixelsOfTheRule) {
    struct Case {
        int x1, y1, x2, y2;
    };
    std::vector<Case> cases = {
        {0, 0, 799, 599}, {799, 0, 0, 599}, {5, 5, 5, 5},       {-50, 300, 900, 310}, {400, -100, 410, 700},
        {0, 0, 3, 1},     {3, 1, 0, 0},     {10, 10, 13, 16},   {13, 16, 10, 10},     {790, 5, 820, 6},
        {-5, 0, 5, 0},    {0, 599, 799, 599}, {100, 100, 100, 90}, {-3000, -2000, 3000, 2000},
    };
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range)) - range / 4;
    };
    for (int i = 0; i < 300; ++i) cases.push_back({next(1000), next(800), next(1000), next(800)});

    for (const Case& c : cases) {
        platform::Machine m;
        ASSERT_TRUE(m.set_mode(0x4103, 1, 1, 2));
        m.line(c.x1, c.y1, c.x2, c.y2, 0x1A7);
        const std::vector<uint8_t> drawn(m.page_bytes(0), m.page_bytes(0) + 800 * 600);
        EXPECT_TRUE(drawn == by_the_rule(c.x1, c.y1, c.x2, c.y2, 0xA7))
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    }
}

TEST(KitText, SetsTheGlyphBitsPixelByPixel) {
    struct Case {
        int x, y;
        const char* text;
    };
    const Case cases[] = {{100, 50, "FPS: 60"}, {-12, 3, "edge"}, {795, 590, "Wrap"}, {0, -8, "top"},
                          {790, 0, "AB"}, {-5000, 100, "far"}, {3, 584, "ground"}};
    for (const Case& c : cases) {
        platform::Machine m;
        ASSERT_TRUE(m.set_mode(0x4103, 1, 1, 2));
        m.text(c.x, c.y, c.text, 0x3F);
        std::vector<uint8_t> expected(800 * 600, 0);
        for (int i = 0; c.text[i] != '\0'; ++i) {
            const uint8_t* glyph = platform::font_glyph(static_cast<uint8_t>(c.text[i]));
            for (int row = 0; row < platform::glyph_height; ++row)
                for (int col = 0; col < platform::glyph_width; ++col) {
                    const int64_t offset = int64_t{c.y + row} * 800 + c.x + 8 * i + col;
                    if ((glyph[row] & (0x80 >> col)) && offset >= 0 && offset < 800 * 600)
                        expected[static_cast<std::size_t>(offset)] = 0x3F;
                }
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), m.page_bytes(0))) << c.text;
    }
}

}  // namespace
