// Screen capture and PNG files.
#include "platform/run/picture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine/font.h"
#include "platform/run/output_file.h"
#include "platform/run/png_file.h"

namespace platform {

namespace {

// Writes the whole PNG to the output's descriptor; false when anything
// failed (errno tells why, when the system said).
bool write_png_to(OutputFile& output, const Picture& picture) {
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it, so OutputFile sees
    // only the result.
    int fd = output.take_descriptor();
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        // close may change errno, and the output's commit reads it for its message.
        int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    // Cleared so that an encoder failure with no system error behind it does not report a stale
    // reason.
    errno = 0;
    bool written = write_png_file(file, picture);
    int error = errno;
    bool closed = std::fclose(file) == 0;
    // fclose flushes the last bytes and can be the first to fail; its errno then stands. In the
    // other cases the value from the encoder is put back, because fclose may have overwritten it.
    if (written && !closed) return false;
    errno = error;
    return written;
}

}  // namespace

void text_palette(uint8_t palette[256][3]) {
    // The sixteen colours of a colour text screen; the rest stay black.
    static const uint8_t colours[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
    std::memset(palette, 0, 256 * 3);
    std::memcpy(palette, colours, sizeof colours);
}

void render_text_screen(const char* screen, uint8_t* pixels) {
    for (int row = 0; row < Machine::text_rows; ++row)
        for (int column = 0; column < Machine::text_columns; ++column) {
            // Without the cast, codes from 0x80 up would be negative where char is signed.
            uint8_t c = static_cast<uint8_t>(screen[row * Machine::text_columns + column]);
            const uint8_t* glyph = font_glyph(c);
            for (int gy = 0; gy < glyph_height; ++gy) {
                // The left edge of this glyph line: with 8 x 16 glyphs, row 1, column 2, gy 3
                // starts at (16 + 3) * 640 + 16 = 12176.
                uint8_t* out = pixels + (row * glyph_height + gy) * text_screen_width + column * glyph_width;
                for (int gx = 0; gx < glyph_width; ++gx)
                    out[gx] = (glyph[gy] & (0x80 >> gx)) ? text_foreground : text_background;
            }
        }
}

Picture capture_screen(const Machine& machine) {
    const Machine::ScreenView screen = machine.shown_screen();
    Picture picture;
    if (screen.text_mode) {
        picture.width = text_screen_width;
        picture.height = text_screen_height;
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
        render_text_screen(screen.text, picture.pixels.data());
        text_palette(picture.palette);
        return picture;
    }
    picture.width = screen.width;
    picture.height = screen.height;
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // Copied row by row because the page's pitch may exceed the width; the picture's own rows have
    // no gaps.
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                    screen.page + static_cast<std::size_t>(y) * screen.pitch, picture.width);
    Machine::expand_dac(screen.dac, screen.dac_bits, picture.palette);
    return picture;
}

std::string write_png(const std::string& path, const Picture& picture) {
    OutputFile output;
    std::string error = output.open(path);
    if (!error.empty()) return error;
    // The picture is written before commit is entered, as its argument, and a failure still goes
    // through commit, which removes the temporary.
    return output.commit(write_png_to(output, picture));
}

// When the name is taken, existed is set and the returned line is empty, so an empty line alone
// does not mean the file was written.
std::string write_png_new(const std::string& path, const Picture& picture, bool& existed) {
    existed = false;
    OutputFile output;
    std::string error = output.open(path);
    if (!error.empty()) return error;
    return output.commit_new(write_png_to(output, picture), existed);
}

void write_requested_screenshots(const Machine& machine, const std::vector<ScreenshotRequest>& requests,
                                 uint64_t frame, std::vector<std::string>& errors) {
    bool captured = false;
    Picture picture;
    for (const ScreenshotRequest& request : requests) {
        if (request.frame != frame) continue;
        // Taken at the first match and shared by later requests for this frame; with no match
        // nothing is captured.
        if (!captured) picture = capture_screen(machine);
        captured = true;
        std::string error = write_png(request.path, picture);
        if (!error.empty()) errors.push_back(error);
    }
}

void report_unreached_screenshots(const Machine& machine, const std::vector<ScreenshotRequest>& requests,
                                  int status, std::vector<std::string>& errors) {
    if (status != 0 && !machine.end_requested()) return;
    // A frame equal to the last one shown was reached; frame 0 is never above the count and so
    // gives no line.
    for (const ScreenshotRequest& request : requests)
        if (request.frame > machine.shown_frames())
            errors.push_back("frame " + std::to_string(request.frame) + " was never shown (the run ended at frame " +
                             std::to_string(machine.shown_frames()) + "): " + request.path + " not written");
}

}  // namespace platform
