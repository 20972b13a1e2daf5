// The frame hash: every single change to what is on the screen changes it,
// and its values never move (kept recordings depend on them).
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <set>

#include <xxhash.h>

#include "platform/run/recording/frame_hash.h"

namespace {

using platform::Picture;

Picture grey_picture(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<uint8_t>(i * 7);
    for (int i = 0; i < 256; ++i) p.palette[i][0] = p.palette[i][1] = p.palette[i][2] = static_cast<uint8_t>(i);
    return p;
}

// The digest of fixed inputs. If this fails, every kept recording has to be
// made again: change the hash only on purpose.
TEST(FrameHash, ValuesStayTheSame) {
    std::vector<uint8_t> counting(1000);
    std::iota(counting.begin(), counting.end(), uint8_t{0});
    EXPECT_EQ(platform::hash_text(platform::hash_bytes(nullptr, 0, 0)), "ef46db3751d8e999");
    EXPECT_EQ(platform::hash_text(platform::hash_bytes(counting.data(), counting.size(), 0)), "6ef436b00eba4078");
    EXPECT_EQ(platform::hash_text(platform::picture_hash(grey_picture(800, 600))), "80e50e40d88f06bb");
}

// XXH3 gives the library's values, whichever instructions this processor
// lends it, for short inputs and for the long ones of a page.
TEST(FrameHash, Xxh3IsTheLibrarysXxh3) {
    std::vector<uint8_t> bytes(1024 * 768 + 5);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    for (std::size_t count : {0u, 8u, 240u, 241u, 1024u, 480000u, 786432u, 786437u})
        for (uint64_t seed : {0ull, 0x9E3779B185EBCA87ull})
            EXPECT_EQ(platform::hash_bytes(bytes.data(), count, seed, platform::HashKind::xxh3),
                      XXH3_64bits_withSeed(bytes.data(), count, seed))
                << count;
    EXPECT_NE(platform::picture_hash(grey_picture(800, 600), platform::HashKind::xxh3),
              platform::picture_hash(grey_picture(800, 600), platform::HashKind::xxh64));
}

// One changed byte anywhere (in the 32-byte steps, the 8-byte tail, the
// last bytes) or a pair of top-bit flips in neighbouring words: each must
// change the digest.
TEST(FrameHash, EveryChangeShows) {
    std::vector<uint8_t> bytes(1000, 0xFF);
    uint64_t base = platform::hash_bytes(bytes.data(), bytes.size(), 0);
    std::set<uint64_t> seen{base};
    for (std::size_t at : {0u, 1u, 7u, 31u, 32u, 500u, 959u, 960u, 991u, 992u, 998u, 999u}) {
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> changed = bytes;
            changed[at] ^= flip;
            uint64_t h = platform::hash_bytes(changed.data(), changed.size(), 0);
            EXPECT_TRUE(seen.insert(h).second) << "byte " << at << " flip " << int(flip);
        }
    }
    std::vector<uint8_t> pair = bytes;
    pair[7] ^= 0x80;
    pair[15] ^= 0x80;
    EXPECT_NE(platform::hash_bytes(pair.data(), pair.size(), 0), base);
    // A longer run of the same bytes is another input.
    EXPECT_NE(platform::hash_bytes(bytes.data(), bytes.size() - 1, 0), base);
}

TEST(FrameHash, PictureSizePixelsAndPaletteAllCount) {
    Picture p = grey_picture(64, 48);
    uint64_t base = platform::picture_hash(p);
    Picture pixel = p;
    pixel.pixels[64 * 47 + 63] ^= 1;
    Picture palette = p;
    palette.palette[200][2] ^= 4;
    // Same bytes, another shape.
    Picture shape = p;
    shape.width = 48;
    shape.height = 64;
    for (const Picture* changed : {&pixel, &palette, &shape}) EXPECT_NE(platform::picture_hash(*changed), base);
}

// The screen hashed in place gives the captured picture's hash: the text
// screen, and both modes with a 6-bit and an 8-bit DAC.
TEST(FrameHash, ScreenHashIsTheCapturedPicturesHash) {
    struct Case {
        uint16_t mode;
        int want_8bit_dac;
    };
    for (const Case c : {Case{0, 0}, Case{0x4103, 0}, Case{0x4103, 1}, Case{0x4105, 0}}) {
        SCOPED_TRACE(c.mode);
        platform::Machine m;
        if (c.mode != 0) {
            ASSERT_TRUE(m.set_mode(c.mode, c.want_8bit_dac, 1, 2));
            m.clear(0x11111111u);
            for (int i = 0; i < 500; ++i) m.put_pixel(i * 37 % m.width(), i * 11 % m.height(), static_cast<uint32_t>(i));
            m.outp(0x3C8, 0);
            for (int i = 0; i < 768; ++i) m.outp(0x3C9, static_cast<uint8_t>(i * 5 % 64));
        }
        for (platform::HashKind kind : {platform::HashKind::xxh64, platform::HashKind::xxh3})
            EXPECT_EQ(platform::screen_hash(m, kind), platform::picture_hash(platform::capture_screen(m), kind));
    }
}

TEST(FrameHash, TextRoundTripsAndRefusesOtherText) {
    uint64_t h = 0;
    ASSERT_TRUE(platform::parse_hash_text("00ff10a0b0c0d0e9", h));
    EXPECT_EQ(h, 0x00ff10a0b0c0d0e9ull);
    EXPECT_EQ(platform::hash_text(h), "00ff10a0b0c0d0e9");
    for (const char* bad : {"", "00ff10a0b0c0d0e", "00ff10a0b0c0d0e90", "00FF10A0B0C0D0E9", "00ff10a0b0c0d0eg"})
        EXPECT_FALSE(platform::parse_hash_text(bad, h)) << bad;
}

}  // namespace
