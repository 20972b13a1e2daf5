// What the C++ side of the page calls in the page's script
// (page_glue.js, linked as an emscripten JS library).
#pragma once

#include <cstdint>

extern "C" {
// Draws width x height pixels, 4 bytes each (red, green, blue, alpha).
void page_present(const uint8_t* rgba, int width, int height);
// The program's state for people and tests: "running", "paused",
// "waiting for a key", "ended with status N".
void page_state(const char* text);
// The outcome of a verification: the words --verify prints.
void page_verified(const char* text, int status);
// A screenshot taken at shown frame k: PNG bytes, handed to the page.
void page_screenshot(const uint8_t* png, int size, double frame);
// The program's keys for the page's help and hint, from the table --help
// lists: what to press first, then one "KEYS\tWHAT THEY DO" a line.
void page_keys(const char* text);
}
