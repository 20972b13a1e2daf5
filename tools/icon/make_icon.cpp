// Makes a square icon from a program's screenshot: the centred square of the
// picture, each icon pixel the mean of the picture pixels it covers.
//   make_icon IN.png SIZE OUT.png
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

// Box filter over the centred square of side min(width, height).
Picture square_icon(const Picture& in, uint32_t size) {
    const uint32_t side = std::min(in.width, in.height);
    const uint32_t left = (in.width - side) / 2, top = (in.height - side) / 2;
    Picture out;
    out.width = out.height = size;
    out.rgba.resize(std::size_t{size} * size * 4);
    for (uint32_t y = 0; y < size; ++y) {
        // With size at most side, as main ensures, neighbouring boxes meet without gap or overlap:
        // side 5 and size 2 give rows 0-1 and 2-4. The max keeps a box at least one row high, so
        // count cannot be 0.
        const uint32_t y0 = top + y * side / size, y1 = std::max(y0 + 1, top + (y + 1) * side / size);
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t x0 = left + x * side / size, x1 = std::max(x0 + 1, left + (x + 1) * side / size);
            uint64_t sum[4] = {};
            for (uint32_t sy = y0; sy < y1; ++sy)
                for (uint32_t sx = x0; sx < x1; ++sx)
                    for (int c = 0; c < 4; ++c) sum[c] += in.rgba[(std::size_t{sy} * in.width + sx) * 4 + c];
            const uint64_t count = uint64_t{y1 - y0} * (x1 - x0);
            // Half the count is added to round to nearest: a sum of 7 over 4 pixels gives (7 + 2)
            // / 4 = 2, not 1.
            for (int c = 0; c < 4; ++c)
                out.rgba[(std::size_t{y} * size + x) * 4 + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_icon IN.png SIZE OUT.png\n");
        return 2;
    }
    const long size = std::strtol(argv[2], nullptr, 10);
    Picture in;
    if (!read_png(argv[1], in) || in.width == 0 || in.height == 0) {
        std::fprintf(stderr, "make_icon: %s: cannot be read as a PNG\n", argv[1]);
        return 1;
    }
    // Checked after reading because the upper bound comes from the picture; text that is no number
    // parses as 0 and is refused here too.
    if (size < 1 || size > static_cast<long>(std::min(in.width, in.height))) {
        std::fprintf(stderr, "make_icon: size '%s' is not from 1 to %u\n", argv[2], std::min(in.width, in.height));
        return 2;
    }
    if (!write_png(argv[3], square_icon(in, static_cast<uint32_t>(size)))) {
        std::fprintf(stderr, "make_icon: %s: cannot be written\n", argv[3]);
        return 1;
    }
    return 0;
}
