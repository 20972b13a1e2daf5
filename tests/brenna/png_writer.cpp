// Indexed PNG output with libpng.
#include "tests/brenna/png_writer.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace brenna_test {

// Copies one page's bytes unchanged into a PNG as palette indices, with the machine's current DAC
// colours as the palette, so the header and palette must be written before the rows.
bool write_page_png(const platform::Machine& machine, int page, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A libpng error in any later call jumps back here with a nonzero value, so this one branch
    // cleans up for them all; png is tested first because png_jmpbuf dereferences it.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    const int width = machine.width(), height = machine.height();
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    uint8_t rgb[256][3];
    machine.dac_rgb8(rgb);
    png_color palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = png_color{rgb[i][0], rgb[i][1], rgb[i][2]};
    png_set_PLTE(png, info, palette, 256);
    png_write_info(png, info);
    const uint8_t* bytes = machine.page_bytes(page);
    // Rows start pitch() bytes apart, but libpng reads just width bytes from each.
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(bytes + static_cast<size_t>(y) * machine.pitch()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a full disk may only show up here.
    return std::fclose(file) == 0;
}

}  // namespace brenna_test
