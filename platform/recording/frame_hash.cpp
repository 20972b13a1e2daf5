// The digest is XXH64 (Debian's libxxhash; in the browser its header,
// built in). It was first written here by hand as XXH64 without its 4-byte
// tail step, which gives XXH64's values on every input whose length is a
// multiple of 8: the size header, every page of every mode and the DAC, so
// the hashes of every kept recording are the same.
#include "platform/recording/frame_hash.h"

#include <cstring>

#include <xxhash.h>

namespace platform {

uint64_t hash_bytes(const uint8_t* bytes, std::size_t count, uint64_t seed) {
    return XXH64(bytes, count, seed);
}

namespace {

uint64_t size_hash(int width, int height) {
    uint8_t size[8];
    for (int i = 0; i < 4; ++i) {
        size[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * i));
        size[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    }
    return hash_bytes(size, sizeof size, 0);
}

}  // namespace

uint64_t picture_hash(const Picture& picture) {
    uint64_t h = size_hash(picture.width, picture.height);
    h = hash_bytes(picture.pixels.data(), picture.pixels.size(), h);
    return hash_bytes(&picture.palette[0][0], sizeof picture.palette, h);
}

// The page hashed where it lies, so nothing is copied; the text screen is
// drawn first, and a page with gaps between its rows captured, as for a
// screenshot.
uint64_t screen_hash(const Machine& machine) {
    const Machine::ScreenView screen = machine.shown_screen();
    if (screen.text_mode || screen.pitch != static_cast<uint32_t>(screen.width))
        return picture_hash(capture_screen(machine));
    uint64_t h = size_hash(screen.width, screen.height);
    h = hash_bytes(screen.page, static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height), h);
    uint8_t palette[256][3];
    Machine::expand_dac(screen.dac, screen.dac_bits, palette);
    return hash_bytes(&palette[0][0], sizeof palette, h);
}

std::string hash_text(uint64_t hash) {
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    // Filled from the lowest digit backwards, keeping leading zeros: 0x1f ends in "001f" and still
    // has the 16 characters parse_hash_text requires.
    for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = digits[hash & 0xF];
    return text;
}

bool parse_hash_text(std::string_view text, uint64_t& hash) {
    if (text.size() != 16) return false;
    uint64_t value = 0;
    for (char c : text) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    // Stored only once all 16 digits have passed, so a refused text leaves the caller's value
    // untouched.
    hash = value;
    return true;
}

}  // namespace platform
