/*
 * Encodes pictures with encode_png_stored and has libpng decode them, and holds the two checksum
 * functions to known values and to a plain sum worked out here. pattern makes an indexed picture,
 * decoded_rgb expands the file to three bytes per pixel, and each pixel is compared with the
 * palette entry its index selects. A failed decode shows as an empty vector with width and height
 * left alone, so the sizes must be asserted before the pixels are indexed.
 */
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/page/png_stored.h"

namespace {

using platform::Picture;

// What libpng makes of the file: red, green, blue per pixel.
std::vector<uint8_t> decoded_rgb(const std::vector<uint8_t>& file, int& width, int& height) {
    png_image image;
    // libpng's simplified reader wants its opaque pointer null and the version set before the
    // first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
    // Has to be set between the two read calls: PNG_IMAGE_SIZE depends on it, and it makes libpng
    // expand palette indices to RGB.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

Picture pattern(int width, int height) {
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<std::size_t>(width) * height);
    uint32_t x = 12345;
    // A fixed seed gives the same picture on every run. The top byte is used because the low bits
    // of such a generator repeat quickly.
    for (uint8_t& v : p.pixels) v = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    for (int i = 0; i < 256; ++i) {
        p.palette[i][0] = static_cast<uint8_t>(i);
        p.palette[i][1] = static_cast<uint8_t>(255 - i);
        p.palette[i][2] = static_cast<uint8_t>(i * 7);
    }
    return p;
}

TEST(PngStored, ChecksumsMatchTheirStandardCheckValues) {
    const std::string nine = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(nine.data());
    EXPECT_EQ(platform::crc32_update(0, bytes, nine.size()), 0xCBF43926u);
    EXPECT_EQ(platform::adler32_update(1, bytes, nine.size()), 0x091E01DEu);
    // Long runs: the sums are reduced before they can overflow.
    std::vector<uint8_t> ones(100000, 0xFF);
    // Adler-32 starts from 1, not 0. Reducing after every byte is slow but cannot overflow, which
    // makes it a fair measure for the function.
    uint32_t a = 1, b = 0;
    for (uint8_t v : ones) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(platform::adler32_update(1, ones.data(), ones.size()), b << 16 | a);
    // Split input gives the same checksum as whole input.
    EXPECT_EQ(platform::crc32_update(platform::crc32_update(0, bytes, 4), bytes + 4, 5), 0xCBF43926u);
}

// Sizes around the 65535-byte limit of a stored block: one block, exactly
// full, one byte over, and the programs' modes.
TEST(PngStored, LibpngReadsBackEveryPixel) {
    struct Case {
        int width, height;
    };
    // PNG puts a filter byte before each row, so at one byte per pixel 65534 x 1 makes 65535
    // bytes, 65535 x 1 makes 65536, and 255 x 257 makes 256 * 257 = 65792.
    const Case cases[] = {{1, 1}, {255, 257}, {65534, 1}, {65535, 1}, {640, 400}, {800, 600}, {1024, 768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Picture picture = pattern(c.width, c.height);
        int width = 0, height = 0;
        std::vector<uint8_t> rgb = decoded_rgb(platform::encode_png_stored(picture), width, height);
        ASSERT_EQ(width, c.width);
        ASSERT_EQ(height, c.height);
        // Counted and checked once, so that a bad picture gives one failure and not one for each
        // of up to 786,432 pixels.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            differing += std::memcmp(&rgb[i * 3], picture.palette[picture.pixels[i]], 3) != 0;
        EXPECT_EQ(differing, 0u);
    }
}

}  // namespace
