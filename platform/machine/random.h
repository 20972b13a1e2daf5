// The programs' random generator, the one their C library gave them: a
// 32-bit linear congruential state that starts at 1 and yields 15-bit
// numbers. The order of draws decides every random landscape, so callers
// draw in a fixed order.
#pragma once

#include <cstdint>

namespace platform {

struct Random {
    uint32_t state = 1;

    void seed(uint32_t value) { state = value; }
    // 0 to 32767. The multiply wraps modulo 2^32 on purpose.
    int32_t next() {
        state = state * 1103515245u + 12345u;
        return static_cast<int32_t>((state >> 16) & 0x7FFF);
    }
};

}  // namespace platform
