// The picture on the screen as an indexed image, and writing it as a PNG.
//
// A graphics mode shows the visible page's bytes through the DAC; the text
// screen (before any mode is set, or after restore_text_mode) is drawn as
// 80 x 25 glyphs of 8 x 16 on a black background.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run/options.h"

namespace platform {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height palette indices, rows top first
    uint8_t palette[256][3] = {};  // red, green, blue, 8 bits each
};

// Text screen colours: index 0 is the background, 7 the characters.
inline constexpr uint8_t text_background = 0;
inline constexpr uint8_t text_foreground = 7;
inline constexpr int text_screen_width = Machine::text_columns * 8;   // 640
inline constexpr int text_screen_height = Machine::text_rows * 16;    // 400

// What is on the screen at this instant; once the run has been ended, the
// picture shown when it ended (Machine::request_end).
Picture capture_screen(const Machine& machine);
// The 80 x 25 text screen alone, into pixels of text_screen_width x
// text_screen_height, with the text palette.
void render_text_screen(const char* screen, uint8_t* pixels);
void text_palette(uint8_t palette[256][3]);

// Writes an 8-bit indexed PNG with a 256-entry palette, as OutputFile
// writes any output: a regular file appears whole or not at all, a device
// or FIFO is written straight through. Returns an error message, empty on
// success.
std::string write_png(const std::string& path, const Picture& picture);
// As write_png, but never replaces an existing file; false when path exists.
std::string write_png_new(const std::string& path, const Picture& picture, bool& existed);

// Writes the screenshots asked for this frame (0: those asked for "last"),
// adding a line to errors for each that fails.
void write_requested_screenshots(const Machine& machine, const std::vector<ScreenshotRequest>& requests,
                                 uint64_t frame, std::vector<std::string>& errors);
// At the end of a run: a line for each screenshot whose frame never came.
// A program that ended on its own with a failure status has said why, and
// keeps that status: nothing is reported on top of it.
void report_unreached_screenshots(const Machine& machine, const std::vector<ScreenshotRequest>& requests,
                                  int status, std::vector<std::string>& errors);

}  // namespace platform
