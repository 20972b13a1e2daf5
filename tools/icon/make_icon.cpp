// Makes a square icon from a program's screenshot: a square of the picture
// (the centred one unless named), each icon pixel the mean of the picture
// pixels it covers, brightened by GAIN. The programs draw lines one pixel
// wide on black: scaled down by ten, a mean alone leaves a near-black
// square, so a gain brings the lines back (a channel stops at 255).
//   make_icon IN.png SIZE OUT.png [X Y SIDE [GAIN]]
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Crops a picture to its centred square and shrinks it by averaging. main reads the PNG into a
// Picture, checks the requested size against the shorter side, and passes what square_icon returns
// to write_png. Both PNG functions use libpng's simplified interface with 8-bit RGBA in tightly
// packed rows, top row first, the layout that square_icon's index arithmetic relies on.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The part of the picture the icon shows.
struct Square {
    uint32_t left = 0, top = 0, side = 0;
};

bool read_png(const char* path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    // Set before PNG_IMAGE_SIZE, which works out the buffer's bytes from the format; libpng
    // converts the file's own pixel format to this one.
    image.format = PNG_FORMAT_RGBA;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

bool write_png(const char* path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path, 0, picture.rgba.data(), 0, nullptr) != 0;
}

// Box filter over the square; colour channels times gain, alpha as it is.
Picture square_icon(const Picture& in, Square square, uint32_t size, double gain) {
    const uint32_t side = square.side, left = square.left, top = square.top;
    Picture out;
    out.width = out.height = size;
    out.rgba.resize(std::size_t{size} * size * 4);
    for (uint32_t y = 0; y < size; ++y) {
        const uint32_t y0 = top + y * side / size, y1 = std::max(y0 + 1, top + (y + 1) * side / size);
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t x0 = left + x * side / size, x1 = std::max(x0 + 1, left + (x + 1) * side / size);
            uint64_t sum[4] = {};
            for (uint32_t sy = y0; sy < y1; ++sy)
                for (uint32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += in.rgba[(std::size_t{sy} * in.width + sx) * 4 + c];
            const uint64_t count = uint64_t{y1 - y0} * (x1 - x0);
            for (int c = 0; c < 4; ++c) {
                const double mean = static_cast<double>(sum[c]) / static_cast<double>(count);
                const double value = c == 3 ? mean : std::min(255.0, mean * gain);
                out.rgba[(std::size_t{y} * size + x) * 4 + c] = static_cast<uint8_t>(value + 0.5);
            }
        }
    }
    return out;
}

bool whole(const char* text, long low, long high, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: make_icon IN.png SIZE OUT.png [X Y SIDE [GAIN]]\n");
        return 2;
    }
    Picture in;
    if (!read_png(argv[1], in) || in.width == 0 || in.height == 0) {
        std::fprintf(stderr, "make_icon: %s: cannot be read as a PNG\n", argv[1]);
        return 1;
    }
    Square square;
    square.side = std::min(in.width, in.height);
    square.left = (in.width - square.side) / 2;
    square.top = (in.height - square.side) / 2;
    if (argc >= 7) {
        long x = 0, y = 0, side = 0;
        if (!whole(argv[4], 0, in.width - 1, x) || !whole(argv[5], 0, in.height - 1, y) ||
            !whole(argv[6], 1, std::min(in.width - x, in.height - y), side)) {
            std::fprintf(stderr, "make_icon: the square %s %s %s is not within the %u x %u picture\n", argv[4],
                         argv[5], argv[6], in.width, in.height);
            return 2;
        }
        square = {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(side)};
    }
    double gain = 1.0;
    if (argc == 8) {
        char* end = nullptr;
        gain = std::strtod(argv[7], &end);
        if (end == argv[7] || *end != '\0' || !(gain >= 1.0 && gain <= 64.0)) {
            std::fprintf(stderr, "make_icon: gain '%s' is not a number from 1 to 64\n", argv[7]);
            return 2;
        }
    }
    long size = 0;
    if (!whole(argv[2], 1, square.side, size)) {
        std::fprintf(stderr, "make_icon: size '%s' is not from 1 to %u\n", argv[2], square.side);
        return 2;
    }
    if (!write_png(argv[3], square_icon(in, square, static_cast<uint32_t>(size), gain))) {
        std::fprintf(stderr, "make_icon: %s: cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
