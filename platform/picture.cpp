// Screen capture and PNG files.
#include "platform/picture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/font.h"
#include "platform/png_file.h"

namespace platform {

namespace {

// Turns the machine's screen into a palette picture and puts pictures on disk as PNG files.
// capture_screen either draws the text cells through the font or copies the visible page, and adds
// the matching palette. Both writers first fill a temporary file beside the destination; write_png
// then renames it over the old file, while write_png_new links it so that an existing file stays.
// Errors travel as strings, empty meaning success. The two screenshot functions serve requests by
// frame number and report those the run never reached.
std::string temporary_name(const std::string& path) {
    // The same folder keeps the later rename or link within one file system, and the process id
    // keeps two running processes off each other's temporary file.
    return path + ".tmp-" + std::to_string(static_cast<long>(getpid()));
}

// Writes the picture to a temporary file beside path; returns an error.
std::string write_temporary(const std::string& temp, const std::string& path,
                            const Picture& picture) {
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr) return "cannot write " + path + ": " + std::strerror(errno);
    bool written = write_png_file(file, picture);
    // Closing flushes what is still buffered, so a full disk may show only here. It is done after
    // a failed write too, so the file is never left open.
    bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(temp.c_str());
        return "cannot write " + path + ": PNG output failed";
    }
    return {};
}

}  // namespace

void text_palette(uint8_t palette[256][3]) {
    // The sixteen colours of a colour text screen; the rest stay black.
    static const uint8_t colours[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
    // palette is a pointer here, so its size is spelled out; sizeof colours below is 48 bytes, the
    // first sixteen entries.
    std::memset(palette, 0, 256 * 3);
    std::memcpy(palette, colours, sizeof colours);
}

void render_text_screen(const char* screen, uint8_t* pixels) {
    for (int row = 0; row < Machine::text_rows; ++row)
        for (int column = 0; column < Machine::text_columns; ++column) {
            // Where char is signed, codes from 128 up would be negative without this cast.
            uint8_t c = static_cast<uint8_t>(screen[row * Machine::text_columns + column]);
            const uint8_t* glyph = font_glyph(c);
            for (int gy = 0; gy < glyph_height; ++gy) {
                // Successive lines of a glyph lie a full screen width apart; bit 7 of each glyph
                // byte is the leftmost pixel.
                uint8_t* out = pixels + (row * glyph_height + gy) * text_screen_width + column * glyph_width;
                for (int gx = 0; gx < glyph_width; ++gx)
                    out[gx] = (glyph[gy] & (0x80 >> gx)) ? text_foreground : text_background;
            }
        }
}

Picture capture_screen(const Machine& machine) {
    Picture picture;
    if (machine.text_mode()) {
        picture.width = text_screen_width;
        picture.height = text_screen_height;
        picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
        render_text_screen(machine.text_screen(), picture.pixels.data());
        text_palette(picture.palette);
        return picture;
    }
    picture.width = machine.width();
    picture.height = machine.height();
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
    // The page's rows lie pitch bytes apart, which may be more than the width, so they are copied
    // one by one and end up packed in the picture.
    const uint8_t* page = machine.page_bytes(machine.visible_page());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                    page + static_cast<std::size_t>(y) * machine.pitch(), picture.width);
    machine.dac_rgb8(picture.palette);
    return picture;
}

std::string write_png(const std::string& path, const Picture& picture) {
    std::string temp = temporary_name(path);
    std::string error = write_temporary(temp, path, picture);
    if (!error.empty()) return error;
    // The rename replaces an old file in one step, so path never names a half-written PNG.
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        // The message is built before the removal, which could change errno.
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
    }
    return error;
}

std::string write_png_new(const std::string& path, const Picture& picture, bool& existed) {
    existed = false;
    std::string temp = temporary_name(path);
    std::string error = write_temporary(temp, path, picture);
    if (!error.empty()) return error;
    // link() refuses to replace an existing name, so two screenshots taken
    // at once can never overwrite each other.
    if (link(temp.c_str(), path.c_str()) != 0) {
        // A name already taken is reported through existed alone and the error stays empty, so
        // callers must check both.
        existed = errno == EEXIST;
        if (!existed) error = "cannot write " + path + ": " + std::strerror(errno);
    }
    // After a successful link the file has two names and this drops the temporary one; after a
    // failure it deletes the unused picture.
    std::remove(temp.c_str());
    return error;
}

void write_requested_screenshots(const Machine& machine, const std::vector<ScreenshotRequest>& requests,
                                 uint64_t frame, std::vector<std::string>& errors) {
    bool captured = false;
    Picture picture;
    for (const ScreenshotRequest& request : requests) {
        if (request.frame != frame) continue;
        // The screen is captured at the first matching request and reused, so several requests for
        // one frame cost one capture.
        if (!captured) picture = capture_screen(machine);
        captured = true;
        std::string error = write_png(request.path, picture);
        if (!error.empty()) errors.push_back(error);
    }
}

void report_unreached_screenshots(const Machine& machine, const std::vector<ScreenshotRequest>& requests,
                                  int status, std::vector<std::string>& errors) {
    // A run that failed by itself gets no such reports; a nonzero status still does when an end
    // was requested.
    if (status != 0 && !machine.end_requested()) return;
    for (const ScreenshotRequest& request : requests)
        if (request.frame > machine.shown_frames())
            errors.push_back("frame " + std::to_string(request.frame) + " was never shown (the run ended at frame " +
                             std::to_string(machine.shown_frames()) + "): " + request.path + " not written");
}

}  // namespace platform
