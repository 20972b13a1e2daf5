// What the C++ side of the page calls in the page's script
// (page_glue.js, linked as an emscripten JS library).
#pragma once

#include <cstdint>

extern "C" {
// Draws width x height pixels, 4 bytes each (red, green, blue, alpha).
void page_present(const uint8_t* rgba, int width, int height);
// Whether the canvas takes the picture indexed (page_present_indexed, by
// WebGL) rather than as RGBA (page_present); asked at every frame, since a
// lost WebGL context turns the page back to RGBA.
int page_presents_indexed(void);
// Draws width x height palette indices (rows width apart) through the
// palette (256 x red, green, blue, 8 bits each). Only rows in the spans
// (span_count pairs of first and end row) and a palette marked changed
// differ from the last call; all is new when resized is set. The page may
// upload everything again (a new context), so both stay whole and current.
void page_present_indexed(const uint8_t* indices, const uint8_t* palette, int width, int height, const int32_t* spans,
                          int span_count, int palette_changed, int resized);
// The program's state for people and tests: "running", "paused",
// "waiting for a key", "ended with status N".
void page_state(const char* text);
// The outcome of a verification: the words --verify prints.
void page_verified(const char* text, int status);
// The picture on the screen at shown frame k, for a PNG the page makes:
// width x height palette indices and the 256 x 3 palette (8 bits a colour).
void page_screenshot(const uint8_t* pixels, const uint8_t* palette, int width, int height, double frame);
// Shown frame k while the page records a video: as page_screenshot, each
// frame once, in order.
void page_video_frame(const uint8_t* pixels, const uint8_t* palette, int width, int height, double frame);
// What to press to see a picture, from where the program stands.
void page_hint(const char* text);
// The x-ray's line while it is on (xray_replay.h), "" once it is off.
void page_xray(const char* text);
// A line for people, shown over the picture for a while.
void page_notice(const char* text);
// How far a verification has got, 0 to 1.
void page_progress(double fraction);
// The program's keys for the page's help and hint, from the table --help
// lists: what to press first, then one "KEYS\tWHAT THEY DO\tNAME:CODE ..." a
// line (the keys the row names and their make codes, see key_rows.h).
void page_keys(const char* text);
}
