// The window's mouse sums: fractions carried, and every sum held at the
// int32 limits instead of wrapping to the other sign.
#include "platform/window/mouse_motion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int32_t top = std::numeric_limits<int32_t>::max();
constexpr int32_t bottom = std::numeric_limits<int32_t>::min();

TEST(MouseMotion, QueuedSumsSaturateInsteadOfWrapping) {
    struct Case { int32_t a, b, sum; };
    const Case cases[] = {
        {5, -7, -2},
        {top, 1, top},
        {top - 10, 100, top},
        {bottom, -1, bottom},
        {bottom + 10, -100, bottom},
        {top, bottom, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

// A long drag right while paused: 30,000 events of 1,000 counts at the
// largest scale would pass 2^31 many times over; it stays a drag right.
TEST(MouseMotion, ALongScaledDragKeepsItsDirection) {
    double carry = 0.0;
    int32_t queued = 0;
    for (int i = 0; i < 30000; ++i) queued = platform::saturating_add(queued, platform::whole_mickeys(carry, 1000, 100.0));
    EXPECT_EQ(queued, top);
    for (int i = 0; i < 30000; ++i) queued = platform::saturating_add(queued, platform::whole_mickeys(carry, -2000, 100.0));
    EXPECT_EQ(queued, bottom);
}

TEST(MouseMotion, FractionsCarryOverAndLargeCarriesAreHeld) {
    struct Case { double carry_before; int32_t counts; double scale; int32_t whole; double carry_after; };
    const Case cases[] = {
        {0.0, 1, 0.4, 0, 0.4},
        {0.4, 2, 0.4, 1, 0.2},
        {-0.5, -1, 0.75, -1, -0.25},
        {2e9, top, 100.0, top, 0.0},
        {-2e9, bottom, 100.0, bottom, 0.0},
    };
    for (const Case& c : cases) {
        double carry = c.carry_before;
        EXPECT_EQ(platform::whole_mickeys(carry, c.counts, c.scale), c.whole) << c.carry_before << " + " << c.counts;
        EXPECT_NEAR(carry, c.carry_after, 1e-9) << c.carry_before << " + " << c.counts;
    }
}

}  // namespace
