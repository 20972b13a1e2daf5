// Stored blocks out; any deflate in (stb_image's inflate, the one part of
// it compiled in: zlib_inflate.cpp).
#include "platform/page/zlib_stored.h"

#include <algorithm>
#include <cstring>

namespace stored_zlib {

namespace {

constexpr std::size_t block = 65535;  // the most a stored block holds

uint32_t adler32(const uint8_t* bytes, std::size_t size) {
    uint32_t a = 1, b = 0;
    while (size > 0) {
        // 5552 bytes is the most that cannot overflow before the modulo.
        std::size_t run = std::min<std::size_t>(size, 5552);
        size -= run;
        for (; run > 0; --run) {
            a += *bytes++;
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return b << 16 | a;
}

}  // namespace

std::size_t bound(std::size_t size) { return 2 + 5 * std::max<std::size_t>(1, (size + block - 1) / block) + size + 4; }

std::size_t pack(const uint8_t* source, std::size_t size, uint8_t* out) {
    uint8_t* at = out;
    *at++ = 0x78;  // deflate, a 32 KB window
    *at++ = 0x01;  // no dictionary, the fastest level; 0x7801 is a multiple of 31
    std::size_t done = 0;
    do {
        const std::size_t run = std::min(block, size - done);
        const bool last = done + run == size;
        *at++ = last ? 1 : 0;  // BFINAL, BTYPE 00 (stored)
        *at++ = static_cast<uint8_t>(run);
        *at++ = static_cast<uint8_t>(run >> 8);
        *at++ = static_cast<uint8_t>(~run);
        *at++ = static_cast<uint8_t>(~run >> 8);
        if (run > 0) std::memcpy(at, source + done, run);
        at += run;
        done += run;
    } while (done < size);
    const uint32_t check = adler32(source, size);
    for (int shift = 24; shift >= 0; shift -= 8) *at++ = static_cast<uint8_t>(check >> shift);
    return static_cast<std::size_t>(at - out);
}

}  // namespace stored_zlib
