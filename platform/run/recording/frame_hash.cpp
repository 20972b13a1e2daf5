// The digest is XXH64 (Debian's libxxhash; in the browser its header,
// built in). It was first written here by hand as XXH64 without its 4-byte
// tail step, which gives XXH64's values on every input whose length is a
// multiple of 8: the size header, every page of every mode and the DAC, so
// the hashes of every kept recording are the same. XXH3 gives the same
// values whichever vector instructions it uses; the library's is built for
// any x86-64 (SSE2), so where the processor has AVX-512 or AVX2 it goes
// through a copy of the header built for those (frame_hash_wide.h).
#include "platform/run/recording/frame_hash.h"

#include <cstring>

#include <xxhash.h>

#include "platform/run/recording/frame_hash_wide.h"

namespace platform {

const char* hash_kind_name(HashKind kind) { return kind == HashKind::xxh3 ? "xxh3" : "xxh64"; }

bool parse_hash_kind(std::string_view text, HashKind& kind) {
    for (HashKind k : {HashKind::xxh64, HashKind::xxh3})
        if (text == hash_kind_name(k)) {
            kind = k;
            return true;
        }
    return false;
}

namespace {

using Xxh3 = uint64_t (*)(const void*, std::size_t, uint64_t);

uint64_t xxh3_portable(const void* bytes, std::size_t count, uint64_t seed) {
    return XXH3_64bits_withSeed(bytes, count, seed);
}

Xxh3 fastest_xxh3() {
#if FRAME_HASH_WIDE
    if (__builtin_cpu_supports("avx512f")) return xxh3_avx512;
    if (__builtin_cpu_supports("avx2")) return xxh3_avx2;
#endif
    return xxh3_portable;
}

}  // namespace

uint64_t hash_bytes(const uint8_t* bytes, std::size_t count, uint64_t seed, HashKind kind) {
    if (kind == HashKind::xxh64) return XXH64(bytes, count, seed);
    static const Xxh3 xxh3 = fastest_xxh3();
    return xxh3(bytes, count, seed);
}

namespace {

uint64_t size_hash(int width, int height, HashKind kind) {
    uint8_t size[8];
    for (int i = 0; i < 4; ++i) {
        size[i] = static_cast<uint8_t>(static_cast<uint32_t>(width) >> (8 * i));
        size[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(height) >> (8 * i));
    }
    return hash_bytes(size, sizeof size, 0, kind);
}

}  // namespace

uint64_t picture_hash(const Picture& picture, HashKind kind) {
    uint64_t h = size_hash(picture.width, picture.height, kind);
    h = hash_bytes(picture.pixels.data(), picture.pixels.size(), h, kind);
    return hash_bytes(&picture.palette[0][0], sizeof picture.palette, h, kind);
}

// The page hashed where it lies, so nothing is copied; the text screen is
// drawn first, and a page with gaps between its rows captured, as for a
// screenshot.
uint64_t screen_hash(const Machine& machine, HashKind kind) {
    const Machine::ScreenView screen = machine.shown_screen();
    if (screen.text_mode || screen.pitch != static_cast<uint32_t>(screen.width))
        return picture_hash(capture_screen(machine), kind);
    uint64_t h = size_hash(screen.width, screen.height, kind);
    const std::size_t pixels = static_cast<std::size_t>(screen.width) * static_cast<std::size_t>(screen.height);
    h = hash_bytes(screen.page, pixels, h, kind);
    uint8_t palette[256][3];
    Machine::expand_dac(screen.dac, screen.dac_bits, palette);
    return hash_bytes(&palette[0][0], sizeof palette, h, kind);
}

std::string hash_text(uint64_t hash) {
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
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
    hash = value;
    return true;
}

}  // namespace platform
