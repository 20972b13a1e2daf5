// The flight model: clamps, decay, wraps, the move with arithmetic shifts,
// and the frames-per-second value.
#include <gtest/gtest.h>

#include "dorvex/dorvex.h"

namespace {

using dorvex::Flight;

// Both signs decay towards zero: 11 loses five and gives 6, while 10 is halved to 5. Halving
// truncates, so 3 gives 1 and -3 gives -1.
TEST(Decay, LosesFiveBeyondTenAndHalvesWithin) {
    struct Case { int32_t in, out; };
    const Case cases[] = {{23, 18}, {11, 6}, {10, 5}, {3, 1}, {1, 0}, {0, 0},
                          {-1, 0},  {-3, -1}, {-10, -5}, {-11, -6}, {-300, -295}};
    for (const Case& c : cases) EXPECT_EQ(dorvex::decayed(c.in), c.out) << c.in;
}

TEST(Decay, AtRestTurnAndSpeedDieAwayFrameByFrame) {
    Flight f;
    f.turn_rate = 23;
    f.speed = -11;
    // 23, 18 and 13 each lose five; from 8 on the value is halved. Since 1 halves to 0, the rate
    // reaches rest and doesn't stick at 1.
    const int32_t turns[] = {18, 13, 8, 4, 2, 1, 0};
    const int32_t speeds[] = {-6, -3, -1, 0, 0, 0, 0};
    for (int frame = 0; frame < 7; ++frame) {
        dorvex::steer(f, 0, 0, false);
        EXPECT_EQ(f.turn_rate, turns[frame]) << "frame " << frame;
        EXPECT_EQ(f.speed, speeds[frame]) << "frame " << frame;
    }
}

TEST(Steer, ClampsComeBeforeTheDecay) {
    Flight f;
    dorvex::steer(f, 1000, -1000, false);
    // The sum is first limited to 300, then decays by five. Decaying first would leave 300 here.
    // Speed goes the same way from -200 to -195.
    EXPECT_EQ(f.turn_rate, 295);
    EXPECT_EQ(f.speed, -195);
    // The heading starts at 180 and turns by the rate after its decay, in the same call.
    EXPECT_EQ(f.heading, 180 + 295);
    dorvex::steer(f, -32768, 32767, false);
    EXPECT_EQ(f.turn_rate, -295);
    EXPECT_EQ(f.speed, 195);
}

TEST(Steer, LeftButtonMovesAltitudeInsteadOfSpeedWithinItsLimits) {
    struct Case { bool left; int16_t dy; int32_t altitude, speed; };
    // Altitude starts at 600 and dy is subtracted: 100 gives 500 and -30 gives 630, with 250 and
    // 650 as the limits. Without the button dy is added to speed, which then decays: 100 becomes
    // 95, -7 becomes -3.
    const Case cases[] = {
        {true, 100, 500, 0},     {true, -30, 630, 0},   {true, -32768, 650, 0},
        {true, 32767, 250, 0},   {false, 100, 600, 95}, {false, -7, 600, -3},
    };
    for (const Case& c : cases) {
        Flight f;
        dorvex::steer(f, 0, c.dy, c.left);
        EXPECT_EQ(f.altitude, c.altitude) << c.left << " " << c.dy;
        EXPECT_EQ(f.speed, c.speed) << c.left << " " << c.dy;
    }
    Flight f;
    // Each step is far larger than the 400 between the limits, so the altitude is thrown from one
    // limit to the other.
    for (int frame = 0; frame < 40; ++frame) {
        dorvex::steer(f, 0, static_cast<int16_t>(frame % 2 ? 20000 : -15000), true);
        ASSERT_GE(f.altitude, 250);
        ASSERT_LE(f.altitude, 650);
        ASSERT_EQ(f.speed, 0);
    }
}

TEST(Wrap, HeadingAndPositionComeBackIntoRange) {
    EXPECT_EQ(dorvex::wrapped(5750 + 20, dorvex::heading_range), 10);
    EXPECT_EQ(dorvex::wrapped(5 - 20, dorvex::heading_range), 5745);
    EXPECT_EQ(dorvex::wrapped(8190 + 5, dorvex::position_range), 3);
    EXPECT_EQ(dorvex::wrapped(2 - 5, dorvex::position_range), 8189);
    // An exact negative multiple must give 0, not the range itself, which would be out of range.
    EXPECT_EQ(dorvex::wrapped(-5760, dorvex::heading_range), 0);

    Flight f;
    f.heading = 5750;
    f.turn_rate = 25;  // decays to 20 before it turns
    dorvex::steer(f, 0, 0, false);
    EXPECT_EQ(f.heading, 10);
    f.heading = 5;
    // Set again because the previous call left the decayed 20 here; -25 decays to -20, and 5 - 20
    // wraps to 5745.
    f.turn_rate = -25;
    dorvex::steer(f, 0, 0, false);
    EXPECT_EQ(f.heading, 5745);
}

// Headings count sixteenths of a degree, so 5759 / 16 truncates to 359, the last index.
TEST(TableIndex, IsTheHeadingInWholeDegrees) {
    EXPECT_EQ(dorvex::table_index(5759), 359);
    EXPECT_EQ(dorvex::table_index(15), 0);
    EXPECT_EQ(dorvex::table_index(16), 1);
}

class Move : public ::testing::Test {
  protected:
    void SetUp() override {
        dorvex::compute_table(dorvex::Wave::sine, trig.sin);
        dorvex::compute_table(dorvex::Wave::cosine, trig.cos);
    }
    dorvex::TrigTables trig;
};

TEST_F(Move, NegativeSpeedGoesAlongTheViewAndWraps) {
    struct Case { int32_t heading, speed, x, y, new_x, new_y; };
    // Speed times the table value is shifted right by 8, which rounds down: at 30 degrees, speed 1
    // moves a whole unit on both axes, while speed -1 stays put.
    const Case cases[] = {
        {90 * 16, -5, 8190, 100, 3, 100},     // looking along +X, forwards
        {90 * 16, 5, 2, 100, 8189, 100},      // backwards past 0
        {0, -16, 50, 8180, 50, 4},            // looking along +Y: one cell forwards
        {180 * 16, -16, 50, 8, 50, 8184},     // looking along -Y
        {30 * 16, 1, 100, 100, 99, 99},       // -128 >> 8 and -222 >> 8 are -1, not 0
        {30 * 16, -1, 100, 100, 100, 100},    // 128 >> 8 and 222 >> 8 are 0
    };
    for (const Case& c : cases) {
        Flight f;
        f.heading = c.heading;
        f.speed = c.speed;
        f.x = c.x;
        f.y = c.y;
        dorvex::move(f, trig);
        EXPECT_EQ(f.x, c.new_x) << c.heading << " " << c.speed;
        EXPECT_EQ(f.y, c.new_y) << c.heading << " " << c.speed;
    }
}

// The added one keeps the divisor from being zero when now equals start; 3 frames in 6 ticks give
// 300 / 7 = 42.
TEST(FpsValue, FramesTimesHundredOverTicksPlusOne) {
    struct Case { uint32_t frames, now, start, fps; };
    const Case cases[] = {
        {1, 0, 0, 100},                // less than a hundredth after w
        {1, 500, 500, 100},
        {50, 99, 0, 50},
        {3, 6, 0, 42},
        {120, 1999, 0, 6},             // truncated
        {50000000, 0, 0, 705032704},   // frames * 100 wraps at 2^32
        {10, 5, 0xFFFFFFFEu, 125},     // the clock wrapped since the reset: 8 ticks
    };
    for (const Case& c : cases)
        EXPECT_EQ(dorvex::fps_value(c.frames, c.now, c.start), c.fps) << c.frames << " " << c.now;
}

}  // namespace
