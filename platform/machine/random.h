// The programs' random generator, the one their C library gave them: a
// 32-bit linear congruential state that starts at 1 and yields 15-bit
// numbers. The order of draws decides every random landscape, so callers
// draw in a fixed order.
#pragma once

#include <cstdint>

namespace platform {

struct Random {
    static constexpr uint32_t multiplier = 1103515245u;
    static constexpr uint32_t increment = 12345u;

    uint32_t state = 1;

    void seed(uint32_t value) { state = value; }
    // 0 to 32767. The multiply wraps modulo 2^32 on purpose.
    int32_t next() {
        state = state * multiplier + increment;
        return number(state);
    }
    // The number a draw that leaves this state returns.
    static constexpr int32_t number(uint32_t state) { return static_cast<int32_t>((state >> 16) & 0x7FFF); }
};

// k draws at once: the state k draws on is state * multiplier + increment,
// modulo 2^32 like each draw. Lets a caller that knows how many draws lie
// between two of its numbers take them without waiting on each draw.
struct RandomJump {
    uint32_t multiplier = 1, increment = 0;

    constexpr uint32_t applied(uint32_t state) const { return state * multiplier + increment; }
    // This jump, then one draw.
    constexpr RandomJump then_draw() const {
        return {multiplier * Random::multiplier, increment * Random::multiplier + Random::increment};
    }
};

constexpr RandomJump random_jump(int draws) {
    RandomJump jump;
    for (int i = 0; i < draws; ++i) jump = jump.then_draw();
    return jump;
}

// random_jumps[k] jumps k + 1 draws.
inline constexpr RandomJump random_jumps[16] = {
    random_jump(1),  random_jump(2),  random_jump(3),  random_jump(4),  random_jump(5),  random_jump(6),
    random_jump(7),  random_jump(8),  random_jump(9),  random_jump(10), random_jump(11), random_jump(12),
    random_jump(13), random_jump(14), random_jump(15), random_jump(16),
};

}  // namespace platform
