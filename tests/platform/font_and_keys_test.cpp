// The converted console font and the window's key positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <set>
#include <string>

#include "platform/machine/font.h"
#include "platform/machine/keys.h"
#include "platform/window/key_map.h"

namespace {

int lit_pixels(uint8_t c) {
    int n = 0;
    const uint8_t* g = platform::font_glyph(c);
    for (int row = 0; row < platform::glyph_height; ++row)
        for (int bit = 0; bit < 8; ++bit) n += (g[row] >> bit) & 1;
    return n;
}

TEST(Font, PrintableCharactersHaveDistinctGlyphsAndSpaceIsBlank) {
    EXPECT_EQ(lit_pixels(' '), 0);
    EXPECT_EQ(lit_pixels(0), 0);
    std::set<std::string> seen;
    for (int c = 0x21; c < 0x7F; ++c) {
        EXPECT_GE(lit_pixels(static_cast<uint8_t>(c)), 2) << char(c);
        seen.insert(std::string(reinterpret_cast<const char*>(platform::font_glyph(static_cast<uint8_t>(c))), 16));
    }
    EXPECT_EQ(seen.size(), 0x7Fu - 0x21u);
}

TEST(Font, GlyphShapesAreTheRightWayUp) {
    // An underscore lies below a hyphen; an apostrophe above both.
    auto lowest_row = [](uint8_t c) {
        const uint8_t* g = platform::font_glyph(c);
        for (int row = 15; row >= 0; --row)
            if (g[row]) return row;
        return -1;
    };
    EXPECT_GT(lowest_row('_'), lowest_row('-'));
    EXPECT_LT(lowest_row('\''), lowest_row('-'));
}

// Keys are mapped by where they sit: the key right of Tab is Q's position
// whatever the layout prints on it.
TEST(KeyMap, PhysicalPositionsGiveSetOneMakeCodes) {
    struct Case {
        SDL_Scancode scancode;
        uint8_t make;
    };
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02},      {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_Q, 0x10},      {SDL_SCANCODE_W, 0x11},      {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_A, 0x1E},      {SDL_SCANCODE_L, 0x26},      {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_M, 0x32},      {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_KP_ENTER, 0x1C},
        {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_F1, 0x3B},     {SDL_SCANCODE_F2, 0x3C},
        {SDL_SCANCODE_F10, 0x44},    {SDL_SCANCODE_UP, 0x48},     {SDL_SCANCODE_DOWN, 0x50},
        {SDL_SCANCODE_LEFT, 0x4B},   {SDL_SCANCODE_RIGHT, 0x4D},  {SDL_SCANCODE_HOME, 0x47},
        {SDL_SCANCODE_END, 0x4F},    {SDL_SCANCODE_PAGEUP, 0x49}, {SDL_SCANCODE_PAGEDOWN, 0x51},
        {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_LSHIFT, 0x2A},
        // The keypad sends what a PC keypad sends: the grey keys' make codes.
        {SDL_SCANCODE_KP_4, 0x4B},   {SDL_SCANCODE_KP_6, 0x4D},   {SDL_SCANCODE_KP_8, 0x48},
        {SDL_SCANCODE_KP_2, 0x50},   {SDL_SCANCODE_KP_7, 0x47},   {SDL_SCANCODE_KP_1, 0x4F},
        {SDL_SCANCODE_KP_9, 0x49},   {SDL_SCANCODE_KP_3, 0x51},   {SDL_SCANCODE_KP_0, 0x52},
        {SDL_SCANCODE_KP_PERIOD, 0x53},
        // Main-row = and - stand in for keypad + and -.
        {SDL_SCANCODE_EQUALS, 0x4E}, {SDL_SCANCODE_MINUS, 0x4A},
        {SDL_SCANCODE_F12, 0},       {SDL_SCANCODE_SEMICOLON, 0},
    };
    for (Case c : cases) EXPECT_EQ(platform::set1_make_code(c.scancode), c.make) << "scancode " << int(c.scancode);
}

// Whatever the window delivers, a recording can name.
TEST(KeyMap, EveryMappedKeyHasAScriptName) {
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        uint8_t make = platform::set1_make_code(static_cast<SDL_Scancode>(s));
        if (make == 0) continue;
        for (bool shifted : {false, true}) {
            std::string_view name = platform::key_name(make, shifted);
            ASSERT_FALSE(name.empty()) << "scancode " << s;
            EXPECT_EQ(platform::key_by_name(name)->scan, make) << name;
        }
    }
}

}  // namespace

#include "platform/run/frame_convert.h"

namespace {

// The window's converter (pair table, or 64 pixels at a time) must give
// exactly one lookup a pixel, whatever the width (tails shorter than
// eight), the pitch, and however the palette changed since the last frame.
TEST(FrameConverter, MatchesOneLookupAPixelAcrossPaletteChanges) {
    const int width = 137, height = 5, pitch = 148;
    std::vector<uint8_t> pixels(pitch * height);
    uint32_t state = 7;
    for (uint8_t& p : pixels) p = static_cast<uint8_t>((state = state * 1103515245u + 12345u) >> 16);
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "64 pixels at a time" : "pair table");
        platform::FrameConverter converter(wide);
        platform::ColourTable table = {};
        auto check = [&](const char* what) {
            SCOPED_TRACE(what);
            std::vector<uint32_t> want(width * height), got(width * height + 3, 0xDEADBEEF);
            converter.set_palette(table);
            platform::convert_indexed(pixels.data(), pitch, width, height, table, want.data(), width * 4);
            converter.convert(pixels.data(), pitch, width, height, got.data(), width * 4);
            EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
            EXPECT_EQ(got[width * height], 0xDEADBEEFu);  // nothing written past the frame
        };
        check("all black");
        for (uint32_t i = 0; i < 256; ++i) table[i] = 0xFF000000u | i << 16 | (i ^ 0x5A) << 8 | (255 - i);
        check("every entry changed");
        table[pixels[3]] = 0xFF00FF00u;
        table[255] = 0xFFFF0000u;
        check("two entries changed");
        check("nothing changed");
    }
}

}  // namespace
