// The shared set-up, palettes and flip: what the three programs that use
// them rely on.
#include <gtest/gtest.h>

#include <vector>

#include "display/frame_cycle.h"
#include "platform/machine/random.h"

namespace {

using platform::Machine;

struct Segment {
    int32_t x1, y1, x2, y2;
    bool operator==(const Segment&) const = default;
};

// Records what the flip asks to erase and which page was active then.
struct EraseLog {
    Machine* machine;
    std::vector<Segment> segments;
    std::vector<int> active_pages;
    std::vector<const uint8_t*> drawn_on;  // the bytes of the page each erase was given
    void operator()(platform::PageView page, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        segments.push_back({x1, y1, x2, y2});
        active_pages.push_back(machine->active_page());
        drawn_on.push_back(page.base);
    }
};

class DisplayTest : public ::testing::Test {
  protected:
    Machine machine;
    display::FrameState<20000> frame;
    void SetUp() override { ASSERT_TRUE(display::setup(machine, frame, display::mode_800x600)); }
};

TEST_F(DisplayTest, SetupLeavesBothPagesBackgroundAndEverythingBlack) {
    for (int page = 0; page < 2; ++page) {
        const uint8_t* bytes = machine.page_bytes(page);
        for (uint32_t i = 0; i < 800u * 600u; ++i) ASSERT_EQ(bytes[i], 0xFF) << "page " << page << " byte " << i;
    }
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(machine.dac()[i], 0) << i;
    EXPECT_EQ(frame.page_flag, 1);
    EXPECT_EQ(frame.list_a.next_slot, 1);
    EXPECT_EQ(frame.list_b.next_slot, 1);
    EXPECT_EQ(machine.visible_page(), 0);
    EXPECT_EQ(machine.active_page(), 0);
    EXPECT_EQ(frame.draw_page_address, platform::lfb_address);
    EXPECT_EQ(frame.bytes_per_scan_line, 800u);
    EXPECT_EQ(machine.dac_bits(), 8);
    EXPECT_EQ(machine.misc_output() & 0xC0, 0x80);  // hsync bit cleared, vsync bit set
}

TEST_F(DisplayTest, PagesArePlacedAtRoundedPageSize) {
    machine.set_active_page(1);
    EXPECT_EQ(machine.detect(0)->active_page_address, platform::lfb_address + 524288u);
    Machine big;
    display::FrameState<4000> big_frame;
    ASSERT_TRUE(display::setup(big, big_frame, display::mode_1024x768));
    big.set_active_page(1);
    EXPECT_EQ(big.detect(0)->active_page_address, platform::lfb_address + 786432u);
}

TEST_F(DisplayTest, GreyRampLeavesEntry255AsItWas) {
    display::load_grey_ramp_palette(machine);
    for (int i = 0; i < 255; ++i)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(machine.dac()[3 * i + c], i);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(machine.dac()[3 * 255 + c], 0);
}

TEST_F(DisplayTest, GreyRampOnA6BitDacRepeatsEvery64Entries) {
    machine.set_mode(0x4103, 0, 0, 1);  // the kit keeps a 6-bit DAC
    display::load_grey_ramp_palette(machine);
    EXPECT_EQ(machine.dac()[3 * 64], 0);
    EXPECT_EQ(machine.dac()[3 * 200], 200 & 0x3F);
}

// A page whose list holds everything drawn on it is cleared; one that got
// something past its list (here: told so) has its segments redrawn, last
// recorded first.
TEST_F(DisplayTest, FlipAlternatesPagesAndErasesTwoFramesLater) {
    for (bool past_list : {false, true}) {
        SCOPED_TRACE(past_list ? "drawn past the list" : "list holds the page");
        ASSERT_TRUE(display::setup(machine, frame, display::mode_800x600));
        EraseLog log{&machine, {}, {}, {}};
        display::flip(machine, frame, log);  // frame n: page flag 0, draw page 1
        EXPECT_EQ(frame.page_flag, 0);
        EXPECT_EQ(machine.visible_page(), 0);
        EXPECT_EQ(machine.active_page(), 1);
        EXPECT_EQ(frame.draw_page_address, platform::lfb_address + 524288u);
        EXPECT_TRUE(log.segments.empty());

        for (int i = 1; i <= 1000; ++i) frame.current_list().record(i, i + 1, i + 2, i + 3);
        if (past_list) frame.current_list().drawn_past();
        EXPECT_EQ(frame.list_b.count(), 1000);
        machine.page_bytes(1)[12345] = 7;  // stands for what was drawn

        display::flip(machine, frame, log);  // frame n + 1: draw page 0
        EXPECT_EQ(frame.draw_page_address, platform::lfb_address);
        EXPECT_TRUE(log.segments.empty());
        frame.current_list().record(7, 7, 8, 8);
        machine.page_bytes(0)[54321] = 9;

        display::flip(machine, frame, log);  // frame n + 2: page 1 again, its 1000 segments go
        EXPECT_EQ(frame.draw_page_address, platform::lfb_address + 524288u);
        if (past_list) {
            ASSERT_EQ(log.segments.size(), 1000u);
            EXPECT_EQ(log.segments.front(), (Segment{1000, 1001, 1002, 1003}));  // last recorded first
            EXPECT_EQ(log.segments.back(), (Segment{1, 2, 3, 4}));
            EXPECT_EQ(machine.page_bytes(1)[12345], 7) << "the redraw is the erase's, not a clear";
        } else {
            EXPECT_TRUE(log.segments.empty());
            EXPECT_EQ(machine.page_bytes(1)[12345], display::background);
        }
        for (int page : log.active_pages) ASSERT_EQ(page, 1);  // never the page on show
        for (const uint8_t* bytes : log.drawn_on) ASSERT_EQ(bytes, machine.page_bytes(1));
        EXPECT_EQ(machine.page_bytes(0)[54321], 9) << "the page on show is left alone";
        EXPECT_EQ(frame.list_b.next_slot, 1);
        EXPECT_EQ(frame.list_a.count(), 1);  // the other page's segment is untouched
        // What a list missed may still be on its page: it never clears again.
        EXPECT_EQ(frame.list_b.holds_page, !past_list);
        EXPECT_TRUE(frame.list_a.holds_page);
    }
}

TEST(EraseList, HoldsOneLessThanItsSlotsAndNeverOverruns) {
    static display::EraseList<20000> list;
    for (int i = 0; i < 19999; ++i) list.record(i, 0, 0, 0);
    EXPECT_EQ(list.count(), 19999);
    EXPECT_EQ(list.x1[19999], 19998);
    EXPECT_TRUE(list.holds_page);
    list.record(-1, -1, -1, -1);
    EXPECT_EQ(list.count(), 19999);
    EXPECT_EQ(list.x1[19999], 19998);
    EXPECT_FALSE(list.holds_page) << "the segment that found no slot stays on the page";
}

TEST(EraseList, KeepsCoordinatesBeyond16Bits) {
    display::EraseList<8> list;
    list.record(100000, -70000, 32768, -32769);
    EXPECT_EQ(list.x1[1], 100000);
    EXPECT_EQ(list.y1[1], -70000);
    EXPECT_EQ(list.x2[1], 32768);
    EXPECT_EQ(list.y2[1], -32769);
}

TEST(Setup, WithoutVesaBiosReportsFailureAndTouchesNothing) {
    Machine machine;
    machine.set_vbe_version(0, false);
    display::FrameState<16> frame;
    EXPECT_FALSE(display::setup(machine, frame, display::mode_800x600));
    EXPECT_TRUE(machine.text_mode());
}

TEST(Random, FollowsTheLinearCongruentialRule) {
    platform::Random random;
    // state 1 -> 1103527590, whose bits 16-30 are 16838
    EXPECT_EQ(random.next(), 16838);
    EXPECT_EQ(random.next(), 5758);
    EXPECT_EQ(random.next(), 10113);
    random.seed(1);
    EXPECT_EQ(random.next(), 16838);
}

TEST(Random, AJumpOfKDrawsLeavesTheStateKDrawsLeave) {
    for (uint32_t seed : {1u, 0u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        for (int draws : {0, 1, 2, 15, 16, 1000}) {
            platform::Random random;
            random.seed(seed);
            for (int i = 0; i < draws; ++i) random.next();
            EXPECT_EQ(platform::random_jump(draws).applied(seed), random.state) << seed << " " << draws;
        }
        for (int k = 0; k < 16; ++k) {
            const platform::RandomJump jump = platform::random_jumps[k];
            EXPECT_EQ(jump.applied(seed), platform::random_jump(k + 1).applied(seed)) << k;
        }
    }
    EXPECT_EQ(platform::Random::number(1103527590u), 16838);
}

}  // namespace
