// The whole program on a machine: the VESA checks and their messages, the
// allocation failures, the set-up, frames, keys, the exit picture and the
// final key, and the determinism of a run with a given seed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "dorvex/dorvex.h"
#include "platform/machine/keys.h"
#include "test_support.h"
#include "tests/support/state_copy.h"

namespace {

using dorvex_test::pixel;
using platform::Step;

// One key press as the tests feed it: scan goes to both key_down and key_up, dos is the 16-bit
// word handed over with the key going down.
struct Key {
    uint8_t scan;
    uint16_t dos;
};
// The high byte of dos repeats the scan code and the low byte is the character. Both w keys share
// scan 0x11 and differ only in 0x77 against 0x57, so telling the cases apart depends on the low
// byte.
constexpr Key esc{0x01, 0x011B}, w_lower{0x11, 0x1177}, w_upper{0x11, 0x1157};
// Function keys have a low byte of 0, while q carries 0x71; the final-key tests below rest on this
// difference.
constexpr Key f1{0x3B, 0x3B00}, f2{0x3C, 0x3C00}, q{0x10, 0x1071};

// Builds a program and a machine but does not start them, so that each test can first set the BIOS
// version, the clock or a failing allocation, which start then meets.
class Program : public ::testing::Test {
  protected:
    Program() {
        machine.set_data_folder(DORVEX_DATA_DIR);
        // Seeds the landscape; the set-up test repeats 1234 to rebuild the same height map.
        front.seconds = 1234;
    }
    dorvex::State& state() { return program->state(); }
    // The key is already up again when the next frame runs, so the tests rely on the press being
    // kept until a step reads it.
    void press(Key k) {
        machine.key_down(k.scan, k.dos);
        machine.key_up(k.scan);
    }
    Step frame() { return program->step(machine); }
    // Pixels of page p with the sky fill's pair at an even offset.
    int sky_pixels(int p) const {
        int n = 0;
        const uint8_t* bytes = machine.page_bytes(p);
        // Stepping by 2 counts each pair once and ignores pairs at odd offsets. Rows are 800
        // bytes, so an even offset is also an even x.
        for (int i = 0; i < 800 * 600; i += 2) n += bytes[i] == 0x71 && bytes[i + 1] == 0xF7;
        return n;
    }
    // Declared before the machine, which is constructed with its address; members are destroyed in
    // reverse order, so the host also outlives the machine.
    dorvex_test::TestHost front;
    platform::Machine machine{&front};
    std::unique_ptr<dorvex::Dorvex> program = std::make_unique<dorvex::Dorvex>();
};

// One emulated BIOS and the console text expected from it. The version has its major number in the
// high byte and its minor in the low one: 0x0102 is 1.2.
struct VesaCase {
    bool present;
    uint16_t version;
    const char* console;  // nullptr: the program runs
};

// "none", "1.2", ...: what the emulated BIOS reports.
std::string vesa_name(const VesaCase& c) {
    if (!c.present) return "none";
    // 0x0102 becomes 1_2. The result ends up in a test name, where googletest accepts only
    // letters, digits and underscores, so a dot would not do.
    return std::to_string(c.version >> 8) + "_" + std::to_string(c.version & 0xFF);
}
// Found by googletest through argument-dependent lookup, so a failing case is reported by its
// version and not as raw bytes.
void PrintTo(const VesaCase& c, std::ostream* os) { *os << vesa_name(c); }

class VesaCheck : public Program, public ::testing::WithParamInterface<VesaCase> {};

TEST_P(VesaCheck, MessagesAndStatusBeforeAnyChangeToTheDisplay) {
    const VesaCase& c = GetParam();
    // Has to come before start, which does the check and, on a refusal, returns exit itself
    // without a single step.
    machine.set_vbe_version(c.version, c.present);
    const Step step = program->start(machine);
    if (c.console == nullptr) {
        EXPECT_EQ(step.kind, Step::Kind::running);
        EXPECT_EQ(front.console, "");
        EXPECT_FALSE(machine.text_mode());
        return;
    }
    EXPECT_EQ(step.kind, Step::Kind::exit);
    EXPECT_EQ(step.status, 0);
    EXPECT_EQ(front.console, c.console);
    EXPECT_TRUE(machine.text_mode());
    // The refusal leaves this register at 0x63; a start that gets past the check turns it into
    // 0xA3, as the next tests show.
    EXPECT_EQ(machine.misc_output(), 0x63);
}

// The first case reports 0x0300 yet counts as absent, so presence must decide before the version
// does. 0x0200 is the lowest version that runs.
INSTANTIATE_TEST_SUITE_P(
    Program, VesaCheck,
    ::testing::Values(
        VesaCase{false, 0x0300, "\n\n FATAL ERROR!!!"},
        VesaCase{true, 0x0102,
                 "\n\nThis program requires VESA version 2.0 or higher\nYour VESA version is 1.2.\nTry UniVBE\n"},
        VesaCase{true, 0x0100,
                 "\n\nThis program requires VESA version 2.0 or higher\nYour VESA version is 1.0.\nTry UniVBE\n"},
        VesaCase{true, 0x0200, nullptr}, VesaCase{true, 0x0300, nullptr}),
    [](const ::testing::TestParamInfo<VesaCase>& info) { return "vbe_" + vesa_name(info.param); });

TEST_F(Program, FailedAllocationsEndWithMinusOneOrMinusTwoInGraphicsMode) {
    struct Case { int failing, status; };
    for (const Case c : {Case{1, -1}, Case{2, -2}}) {
        // A fresh machine and program for each case, so the first failure leaves nothing behind
        // for the second.
        platform::Machine m{&front};
        m.fail_allocation(c.failing);
        auto p = std::make_unique<dorvex::Dorvex>();
        const Step step = p->start(m);
        EXPECT_EQ(step.kind, Step::Kind::exit) << c.failing;
        EXPECT_EQ(step.status, c.status) << c.failing;
        EXPECT_FALSE(m.text_mode());
        // 0x63 & 0xBF clears bit 6 and gives 0x23; | 0x80 then gives 0xA3. The mode and the black
        // palette are thus already set when the allocation fails.
        EXPECT_EQ(m.misc_output(), 0xA3);  // 0x63 & 0xBF | 0x80
        for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(m.dac()[i], 0) << i;
    }
}

TEST_F(Program, SetUpLeavesBothPagesClearedPageOneShownAndTheLandscapeSeeded) {
    // Set before start, which takes the clock as the beginning of the frame count (fps_start
    // below).
    front.clock = 77;
    ASSERT_EQ(program->start(machine).kind, Step::Kind::running);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 800 * 600; ++i) ASSERT_EQ(machine.page_bytes(p)[i], 255) << p << " " << i;
    EXPECT_EQ(machine.visible_page(), 1);
    EXPECT_EQ(machine.active_page(), 1);
    EXPECT_TRUE(front.last_wait);
    EXPECT_EQ(machine.dac_bits(), 6);
    EXPECT_EQ(machine.misc_output(), 0xA3);
    EXPECT_EQ(state().loop.fps_start, 77u);
    EXPECT_EQ(state().trig.sin[90], 256);
    EXPECT_EQ(state().rows.offset[599], 599 * 800);
    for (const dorvex::PageMesh& mesh : state().meshes)
        for (uint32_t h : mesh.horizons.row) ASSERT_EQ(h, 600u);

    std::vector<uint8_t> expected(dorvex::height_map_bytes);
    platform::Random random;
    // Must equal front.seconds from the fixture. The map is rebuilt here from the same seed and
    // compared byte by byte with the program's own.
    random.seed(1234);
    dorvex::build_height_map(expected.data(), random);
    const dorvex::Maps maps = dorvex::map_bytes(machine, state().maps);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), maps.height));
    // Samples the colour map. 101 shares no factor with the row length of 512, so the samples move
    // through the columns instead of staying in a few.
    for (int i = 0; i < dorvex::map_cells; i += 101)
        ASSERT_EQ(maps.colour[i], dorvex::colour_entry(maps.height[i]));
}

TEST_F(Program, FramesAlternatePagesAndCarryEdgeLineCounterAndSky) {
    ASSERT_EQ(program->start(machine).kind, Step::Kind::running);
    // Reset after start, so that only the reads made by this one frame are counted.
    front.retrace_reads = 0;
    EXPECT_EQ(frame().kind, Step::Kind::running);
    EXPECT_EQ(state().loop.page, 1);
    EXPECT_EQ(machine.visible_page(), 1);
    EXPECT_FALSE(front.last_wait);
    EXPECT_GE(front.retrace_reads, 2);
    // One frame at an unchanged clock: 1 * 100 / (0 + 1). The 1 added to the elapsed ticks keeps
    // the divisor from being zero.
    EXPECT_STREQ(state().loop.fps_text, "FPS: 100");
    EXPECT_EQ(state().meshes[1].row_start[60], 2580);
    for (int y = 0; y < 600; ++y) ASSERT_EQ(pixel(machine, 1, 0, y), 64) << y;
    EXPECT_GT(sky_pixels(1), 0);
    int counter_pixels = 0;
    for (int y = 10; y < 26; ++y)
        for (int x = 720; x < 800; ++x) counter_pixels += pixel(machine, 1, x, y) == 63;
    EXPECT_GT(counter_pixels, 0);
    // At rest the viewer stays where it started.
    EXPECT_EQ(state().flight.x, 256);
    EXPECT_EQ(state().flight.y, 256);
    EXPECT_EQ(state().flight.heading, 180);

    frame();
    EXPECT_EQ(state().loop.page, 0);
    EXPECT_EQ(machine.visible_page(), 0);
    EXPECT_EQ(pixel(machine, 0, 0, 300), 64);
}

TEST_F(Program, MouseTurnsAndWithTheLeftButtonClimbs) {
    program->start(machine);
    machine.mouse_move(1000, 0);
    frame();
    EXPECT_EQ(state().flight.turn_rate, 295);
    // The turn rate is added in the same frame that sees the movement, and the sum of 475 is kept
    // as it is, not reduced to below 360.
    EXPECT_EQ(state().flight.heading, 180 + 295);
    // With the button held, vertical movement changes the altitude and leaves speed at 0; once it
    // is released, the same axis sets the speed and the altitude stays at 500.
    machine.mouse_button(0, true);
    machine.mouse_move(0, 100);
    frame();
    EXPECT_EQ(state().flight.altitude, 500);
    EXPECT_EQ(state().flight.speed, 0);
    machine.mouse_button(0, false);
    machine.mouse_move(0, -100);
    frame();
    EXPECT_EQ(state().flight.altitude, 500);
    EXPECT_EQ(state().flight.speed, -95);
}

TEST_F(Program, F1TogglesGreyModeAndF2LoadsGreyOnly) {
    program->start(machine);
    press(f1);
    frame();
    EXPECT_TRUE(state().loop.grey_mode);
    EXPECT_EQ(state().loop.clear_colour, 0);
    EXPECT_EQ(machine.dac()[2], 32);  // entry 0 is dark blue
    // The key takes effect on the palette at once, but the missing sky and the new clear colour
    // are checked one frame later. That second frame is drawn on page 0.
    frame();
    EXPECT_EQ(sky_pixels(0), 0);
    EXPECT_EQ(pixel(machine, 0, 799, 599), 0);  // cleared with 0

    press(f1);
    frame();
    EXPECT_FALSE(state().loop.grey_mode);
    EXPECT_EQ(state().loop.clear_colour, 255);
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(machine.dac()[i], 0) << i;

    // F2 loads the grey palette without touching the mode, so the clear colour stays 255 and the
    // sky is still filled. Entry 200 has its red at byte 600, and 200 >> 2 is 50.
    press(f2);
    frame();
    EXPECT_FALSE(state().loop.grey_mode);
    EXPECT_EQ(state().loop.clear_colour, 255);
    EXPECT_EQ(machine.dac()[3 * 200], 50);
    frame();
    EXPECT_GT(sky_pixels(state().loop.page), 0);
}

TEST_F(Program, LowerCaseWTogglesTheRetraceWaitAndRestartsTheCount) {
    program->start(machine);
    for (uint32_t t : {2u, 4u, 6u}) {
        front.clock = t;
        frame();
    }
    // Frames * 100 / (clock - fps_start + 1), rounded down: three frames from tick 0 to tick 6
    // give 300 / 7 = 42.
    EXPECT_EQ(state().loop.fps_value, 42u);  // 3 * 100 / 7

    // The capital letter does nothing here: the frame is simply counted as the fourth.
    press(w_upper);
    frame();
    EXPECT_TRUE(state().loop.retrace_wait);
    EXPECT_EQ(state().loop.frame_count, 4u);

    press(w_lower);
    frame();
    EXPECT_FALSE(state().loop.retrace_wait);
    EXPECT_EQ(state().loop.frame_count, 0u);
    // The restart takes the current clock, 6, as its new origin. The next frame is number 1 at
    // elapsed 0, hence 100, and the one at tick 16 gives 200 / 11 = 18.
    EXPECT_EQ(state().loop.fps_start, 6u);
    front.retrace_reads = 0;
    frame();
    EXPECT_EQ(state().loop.fps_value, 100u);
    EXPECT_EQ(front.retrace_reads, 0);
    front.clock = 16;
    frame();
    EXPECT_EQ(state().loop.fps_value, 18u);  // 2 * 100 / 11
    EXPECT_STREQ(state().loop.fps_text, "FPS: 18");

    press(w_lower);
    frame();  // the key is read after this frame's (skipped) wait
    EXPECT_TRUE(state().loop.retrace_wait);
    EXPECT_EQ(front.retrace_reads, 0);
    frame();
    EXPECT_GE(front.retrace_reads, 2);
}

TEST_F(Program, EscShowsTheExitPictureAndTheNextKeyIsTheStatus) {
    program->start(machine);
    frame();
    press(esc);
    // The frame that reads Esc is still drawn in full, and the picture then goes over it on the
    // same page.
    EXPECT_EQ(frame().kind, Step::Kind::wait_key);
    const int page = state().loop.page;
    EXPECT_EQ(page, 0);
    EXPECT_EQ(machine.visible_page(), page);
    // Column 0 lies outside the picture, which covers columns 288 to 799 and rows 0 to 511, so the
    // edge line of the frame must still be there.
    EXPECT_EQ(pixel(machine, page, 0, 550), 64);  // the frame itself is whole
    const uint16_t* colour = dorvex::map_bytes(machine, state().maps).colour;
    for (int r = 0; r < 512; ++r)
        for (int c = 0; c < 512; ++c)
            ASSERT_EQ(pixel(machine, page, 288 + c, r), colour[r * 512 + c] & 0xFF)
                << c << "," << r;
    const uint64_t shown = machine.shown_frames();
    // While waiting, a step without a key may be repeated: it changes neither the state nor, as
    // shown_frames proves, the display.
    EXPECT_EQ(frame().kind, Step::Kind::wait_key);  // no key yet
    press(q);
    const Step end = frame();
    EXPECT_EQ(end.kind, Step::Kind::exit);
    // The status is the low byte of the key's word: 0x1071 gives 0x71, which is 'q'.
    EXPECT_EQ(end.status, 'q');
    EXPECT_EQ(machine.shown_frames(), shown);
    EXPECT_FALSE(machine.text_mode());
}

TEST_F(Program, ExtendedFinalKeyEndsWithStatusZero) {
    program->start(machine);
    press(esc);
    frame();
    press(f1);
    const Step end = frame();
    EXPECT_EQ(end.kind, Step::Kind::exit);
    // F1 is 0x3B00, so its low byte, and with it the status, is 0.
    EXPECT_EQ(end.status, 0);
}

// The state holds the maps' addresses, never the machine's memory: a copy
// taken mid-flight draws on a second machine, from that machine's maps, what
// the original drew on the first. (dorvex reads no held key.)
TEST_F(Program, ACopiedStateDrawsTheSameFramesOnAnotherMachine) {
    ASSERT_EQ(program->start(machine).kind, Step::Kind::running);
    test_support::expect_copy_draws_alike(machine, state(), dorvex::step, display::mode_800x600,
                                          platform::make_code::up, 30, 3);
}

// Runs 30 frames of a fixed mouse script; returns both pages.
std::vector<uint8_t> scripted_run(uint32_t seed, dorvex::Flight& flight) {
    // Host, machine and program are local, so two calls share nothing but their arguments and the
    // data folder.
    dorvex_test::TestHost front;
    front.seconds = seed;
    platform::Machine machine{&front};
    machine.set_data_folder(DORVEX_DATA_DIR);
    auto program = std::make_unique<dorvex::Dorvex>();
    program->start(machine);
    for (int k = 0; k < 30; ++k) {
        // Both signs occur on each axis, and the button is down for the last ten frames, so
        // turning, speed and altitude all get input.
        machine.mouse_move(k % 3 == 0 ? 40 : -5, k < 15 ? -20 : 7);
        machine.mouse_button(0, k >= 20);
        program->step(machine);
    }
    flight = program->state().flight;
    std::vector<uint8_t> pages(2 * 800 * 600);
    std::memcpy(pages.data(), machine.page_bytes(0), 800 * 600);
    std::memcpy(pages.data() + 800 * 600, machine.page_bytes(1), 800 * 600);
    return pages;
}

TEST(Determinism, SameSeedAndInputGiveTheSameFramesAnotherSeedOthers) {
    dorvex::Flight a, b, c;
    const std::vector<uint8_t> first = scripted_run(99, a);
    const std::vector<uint8_t> second = scripted_run(99, b);
    const std::vector<uint8_t> other = scripted_run(100, c);
    EXPECT_TRUE(first == second);
    EXPECT_FALSE(first == other);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.heading, b.heading);
    // Guards against an empty comparison: the script must really have moved the viewer for equal
    // runs to mean something.
    EXPECT_NE(a.speed, 0);
}

}  // namespace
