// The program as a whole on a machine with a null front end: the start-up
// tables, the frame order, the keys, the mouse, F1, Esc, the bank decay,
// the status line, and whole runs (deterministic, and never leaving a
// stale pixel behind).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/keys.h"
#include "platform/machine/machine.h"
#include "quillo/quillo.h"
#include "tests/support/state_copy.h"

namespace {

using platform::Machine;
using platform::Step;
using quillo::Quillo;

struct Session {
    Machine machine;
    std::unique_ptr<Quillo> program = std::make_unique<Quillo>();

    Session() { EXPECT_EQ(program->start(machine).kind, Step::Kind::running); }
    quillo::State& state() { return program->state(); }
    Step step() { return program->step(machine); }
    void steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(step().kind, Step::Kind::running);
    }
    // Page 1 is drawn in odd frames, page 0 in even ones.
    std::vector<uint8_t> page(int p) const {
        const uint8_t* bytes = machine.page_bytes(p);
        return std::vector<uint8_t>(bytes, bytes + 1024 * 768);
    }
    uint8_t dac_red(int entry) const { return machine.dac()[3 * entry]; }
};

TEST(QuilloStartUp, TablesFollowTheGeneratorInTheirOrderOfDraws) {
    Session run;
    const quillo::State& s = run.state();
    EXPECT_EQ(s.raster.pattern[0], 0x41000000u);
    EXPECT_EQ(s.raster.pattern[1], 0x16000000u);
    EXPECT_EQ(s.raster.pattern[2], 0x27000000u);
    for (uint32_t entry : s.raster.pattern) EXPECT_EQ(entry & 0x80FFFFFFu, 0u);
    const uint8_t row0[] = {8, 32, 25, 15, 28};
    for (int j = 0; j < 5; ++j) EXPECT_EQ(s.map.cells[j], row0[j]) << j;
    for (int i = 0; i < quillo::map_width; ++i) {
        EXPECT_EQ(s.map.cells[quillo::map_width * 511 + i], 0) << i;
        EXPECT_EQ(s.map.cells[quillo::map_width * i + 511], 0) << i;
    }
    EXPECT_EQ(s.camera.map_row_offset, 500);
}

TEST(QuilloStartUp, DisplayIsSetUpBlackWithBothPagesBackground) {
    Session run;
    EXPECT_EQ(run.machine.width(), 1024);
    EXPECT_EQ(run.machine.height(), 768);
    for (int p = 0; p < 2; ++p)
        for (uint8_t b : run.page(p)) ASSERT_EQ(b, 0xFF);
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(run.machine.dac()[i], 0) << i;
    EXPECT_EQ(run.state().raster.frame.page_flag, 1);
    EXPECT_EQ(run.machine.active_page(), 0);
}

TEST(QuilloStartUp, WithoutAVesaBiosTheProgramSaysSoAndEndsWithStatusOne) {
    Machine machine;
    machine.set_vbe_version(0, false);
    auto program = std::make_unique<Quillo>();
    ::testing::internal::CaptureStderr();
    Step step = program->start(machine);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quillo: no VESA BIOS found\n");
    EXPECT_EQ(step.kind, Step::Kind::exit);
    EXPECT_EQ(step.status, 1);
}

TEST(QuilloFrames, WithoutInputEveryFrameFromTheSecondIsTheSame) {
    Session run;
    run.steps(1);
    EXPECT_EQ(run.state().camera.map_row_offset, 0);
    run.steps(1);
    EXPECT_NE(run.page(1), run.page(0));  // the first frame looked at map rows 501-530
    run.steps(1);
    EXPECT_EQ(run.page(1), run.page(0));
    EXPECT_STREQ(run.state().status_line, "P=0.000000 x=0.000000 y=0.000000");
}

TEST(QuilloFrames, StatusLineIsBlankedThenWritten) {
    Session run;
    run.steps(1);
    const uint8_t* page = run.machine.page_bytes(1);
    int text_pixels = 0;
    for (int y = 1; y <= 17; ++y)
        for (int x = 700; x < 1024; ++x) {
            uint8_t p = page[1024 * y + x];
            ASSERT_TRUE(p == 0 || p == 3) << x << "," << y;  // blank in index 0, text in index 3
            text_pixels += p == 3 && x < 700 + 8 * 32;
        }
    EXPECT_GT(text_pixels, 100);
    EXPECT_EQ(page[1024 * 1 + 699], 0xFF);
    EXPECT_EQ(page[1024 * 0 + 800], 0xFF);
    EXPECT_EQ(page[1024 * 18 + 800], 0xFF);
    EXPECT_EQ(page[1024 * 1 + 700], 0);  // the text starts one row below the blank
}

// A heading too wide for the blank runs the text on into the rows below,
// from column 0, where only a redraw of the erase list leaves it as it was.
TEST(QuilloFrames, StatusLineLongerThanTheBlankKeepsItsPageFromBeingCleared) {
    for (float heading : {12.5f, 1e30f}) {
        Session run;
        run.state().view.heading = heading;
        run.steps(1);  // drawn on page 1, list B
        const bool fits = heading < 1e6f;
        EXPECT_EQ(run.state().raster.frame.list_b.holds_page, fits) << run.state().status_line;
        EXPECT_TRUE(run.state().raster.frame.list_a.holds_page);
    }
}

// A cell of every kind but the skipped triangle: 855 cells a frame.
TEST(QuilloFrames, EveryCellOutsideTheSkippedTriangleIsDrawnAndRecorded) {
    const struct {
        uint8_t kind;
        int lines;
    } cases[] = {{0, 1}, {1, 8}, {2, 4}, {3, 2}, {4, 5}, {63, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Session run;
        std::memset(run.state().map.cells, c.kind, sizeof run.state().map.cells);
        run.steps(1);
        EXPECT_EQ(run.state().raster.frame.list_b.count(), 855 * c.lines);
        EXPECT_EQ(run.state().raster.frame.list_a.count(), 0);
    }
}

struct KeyCase {
    const char* name;
    uint8_t scan;
    float heading, travel, bank, eye_height;
};

TEST(QuilloControls, EachKeyActsOnceAFrameWhileItIsTheLastCode) {
    const float d = quillo::bank_decay;
    const KeyCase cases[] = {
        {"Up", platform::make_code::up, 0.0f, 1.0f, 0.0f, 40.0f},
        {"Down", platform::make_code::down, 0.0f, -1.0f, 0.0f, 40.0f},
        {"Left", platform::make_code::left, 0.06283186f, 0.0f, 0.06283186f - d, 40.0f},
        {"Right", platform::make_code::right, -0.06283186f, 0.0f, -0.06283186f + d, 40.0f},
        {"Page Up", platform::make_code::page_up, 0.0f, 0.0f, 0.0f, 41.0f},
        {"Page Down", platform::make_code::page_down, 0.0f, 0.0f, 0.0f, 39.0f},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        run.machine.key_down(c.scan, 0);
        run.steps(1);
        const quillo::View& v = run.state().view;
        EXPECT_FLOAT_EQ(v.heading, c.heading);
        EXPECT_FLOAT_EQ(v.travel, c.travel);
        EXPECT_FLOAT_EQ(v.bank, c.bank);
        EXPECT_FLOAT_EQ(v.eye_height, c.eye_height);
        // Still held: it acts again. Released: nothing more.
        run.steps(1);
        EXPECT_FLOAT_EQ(run.state().view.heading, 2 * c.heading);
        run.machine.key_up(c.scan);
        float heading = run.state().view.heading, travel = run.state().view.travel;
        run.steps(1);
        EXPECT_EQ(run.state().view.heading, heading);
        EXPECT_EQ(run.state().view.travel, travel);
    }
}

TEST(QuilloControls, LeftForOneFrameThenTheBankDecaysToBelowAStep) {
    Session run;
    run.machine.key_down(platform::make_code::left, 0);
    run.steps(1);
    run.machine.key_up(platform::make_code::left);
    EXPECT_EQ(run.state().view.heading, 0.06283186f);
    EXPECT_FLOAT_EQ(run.state().view.bank, 0.06283186f - 0.01570796f);
    float previous = run.state().view.bank;
    for (int frame = 0; frame < 8; ++frame) {
        run.steps(1);
        float bank = run.state().view.bank;
        if (previous > quillo::bank_decay)
            EXPECT_EQ(bank, previous - quillo::bank_decay);
        else
            EXPECT_NEAR(bank, previous, 1e-7f);
        EXPECT_GE(bank, 0.0f);
        previous = bank;
    }
    EXPECT_LE(previous, quillo::bank_decay);
}

TEST(QuilloControls, BankCouplingAndDecay) {
    EXPECT_FLOAT_EQ(quillo::bank_decay, 0.01570796f);
    const float d = quillo::bank_decay;
    const struct {
        const char* name;
        float bank, previous_heading, heading, expected;
    } cases[] = {
        {"positive above a step falls by it", 0.05f, 0.0f, 0.0f, 0.05f - d},
        {"positive below a step stays", 0.01f, 0.0f, 0.0f, 0.01f},
        {"negative above a step rises by it", -0.05f, 0.0f, 0.0f, -0.05f + d},
        {"negative below a step becomes bank + step", -0.01f, 0.0f, 0.0f, -0.01f + d},
        {"zero stays", 0.0f, 0.0f, 0.0f, 0.0f},
        {"a mouse turn banks against it", 0.0f, 0.0f, 1.0f, -1.0f + d},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quillo::View view;
        view.bank = c.bank;
        view.previous_heading = c.previous_heading;
        view.heading = c.heading;
        quillo::couple_and_decay_bank(view);
        EXPECT_FLOAT_EQ(view.bank, c.expected);
    }
    quillo::View settled;
    settled.bank = -0.01f + d;
    quillo::couple_and_decay_bank(settled);
    EXPECT_FLOAT_EQ(settled.bank, -0.01f + d);  // and then it stays
}

TEST(QuilloControls, MouseTravelsByWholeQuartersAndTurns) {
    const struct {
        const char* name;
        int dx, dy;
        float travel, heading, bank;
    } cases[] = {
        {"forward 7 mickeys", 0, -7, 1.0f, 0.0f, 0.0f},
        {"3 back does nothing", 0, 3, 0.0f, 0.0f, 0.0f},
        {"3 forward does nothing", 0, -3, 0.0f, 0.0f, 0.0f},
        {"8 back", 0, 8, -2.0f, 0.0f, 0.0f},
        {"80 right turns a radian and banks against it", 80, 0, 0.0f, 1.0f, -1.0f + quillo::bank_decay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        run.machine.mouse_move(c.dx, c.dy);
        run.steps(1);
        EXPECT_EQ(run.state().view.travel, c.travel);
        EXPECT_EQ(run.state().view.heading, c.heading);
        EXPECT_FLOAT_EQ(run.state().view.bank, c.bank);
    }
}

// The turn is the count times the double 0.0125, added to the heading in
// double and rounded once to 32 bits; a turn worked out in float differs
// from it in the last bit for these counts.
TEST(QuilloControls, MouseTurnIsAddedInDoubleAndRoundedOnce) {
    const struct {
        float heading;  // before the frame
        int16_t cx;
        uint32_t heading_bits;  // after it
    } cases[] = {
        {0.0f, 23414, 0x43925666u},         // a float product gives 0x43925667
        {quillo::angle_step, -20484, 0xC37FFCB7u},  // a float product gives 0xC37FFCB8
        {quillo::angle_step, -20482, 0xC37FF651u},  // and 0xC37FF650 here
        {0.0f, -32768, 0xC3CCCCCDu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cx);
        Session run;
        run.state().view.heading = c.heading;
        run.machine.mouse_move(c.cx, 0);
        run.steps(1);
        uint32_t bits = 0;
        std::memcpy(&bits, &run.state().view.heading, 4);
        EXPECT_EQ(bits, c.heading_bits);
    }
}

TEST(QuilloControls, HoldingF1AlternatesThePaletteEveryFrame) {
    for (int frames = 1; frames <= 4; ++frames) {
        SCOPED_TRACE(frames);
        Session run;
        run.machine.key_down(platform::make_code::f1, 0);
        run.steps(frames);
        run.machine.key_up(platform::make_code::f1);
        run.steps(2);
        bool grey = frames % 2 == 0;
        EXPECT_EQ(run.dac_red(128), grey ? 128 : 0);
        EXPECT_EQ(run.dac_red(254), grey ? 254 : 0);
        EXPECT_EQ(run.dac_red(255), 0);
    }
}

TEST(QuilloControls, EscEndsTheFrameBeforeAnyOtherInput) {
    Session run;
    run.machine.mouse_move(80, -40);
    run.machine.key_down(platform::make_code::esc, 0x011B);
    Step step = run.step();
    EXPECT_EQ(step.kind, Step::Kind::exit);
    EXPECT_EQ(step.status, 0);
    EXPECT_EQ(run.state().view.heading, 0.0f);
    EXPECT_EQ(run.state().view.travel, 0.0f);
    EXPECT_EQ(run.state().camera.map_row_offset, 500);  // no camera update either
    int16_t dx = 0, dy = 0;
    run.machine.mouse_motion(dx, dy);
    EXPECT_EQ(dx, 80);  // the mouse was never read
    EXPECT_TRUE(run.machine.key_waiting());  // nor the DOS buffer flushed
}

// Input for a scripted run: what happens before frame k.
struct Script {
    std::function<void(Machine&, int)> before_frame;
};

uint64_t page_hash(const Machine& machine, int p) {
    uint64_t h = 1469598103934665603ull;
    const uint8_t* bytes = machine.page_bytes(p);
    for (int i = 0; i < 1024 * 768; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

std::vector<uint64_t> scripted_run(const Script& script, int frames) {
    Session run;
    std::vector<uint64_t> hashes;
    for (int k = 1; k <= frames; ++k) {
        script.before_frame(run.machine, k);
        run.steps(1);
        hashes.push_back(page_hash(run.machine, k % 2));
    }
    return hashes;
}

TEST(QuilloRuns, TheSameInputGivesTheSamePictures) {
    Script script{[](Machine& m, int k) {
        if (k == 1) m.key_down(platform::make_code::f1, 0);
        if (k == 3) m.key_down(platform::make_code::left, 0);
        if (k == 20) m.key_up(platform::make_code::left);
        if (k > 20) m.mouse_move(3, -9);
    }};
    EXPECT_EQ(scripted_run(script, 40), scripted_run(script, 40));
}

// Empty when the pages agree; else how many pixels differ and the first few.
std::string differing_pixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::ostringstream out;
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        if (++count <= 5) out << "(" << i % 1024 << "," << i / 1024 << "): " << +a[i] << " vs " << +b[i] << "; ";
    }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ: " + out.str();
}

// After a long run the draw page must hold exactly what one frame draws: a
// fresh program put in the same view draws the same page.
struct LongRun {
    const char* name;
    uint8_t key;
    int mouse_dx, mouse_dy;
    int frames;
};

TEST(QuilloRuns, LongTurningOrTravellingLeavesNoStalePixels) {
    const LongRun cases[] = {
        {"holding Left", platform::make_code::left, 0, 0, 600},
        {"holding Right", platform::make_code::right, 0, 0, 600},
        {"holding Up", platform::make_code::up, 0, 0, 600},
        {"turning and travelling with the mouse", 0, 7, -11, 600},
        {"turning against the mouse", platform::make_code::left, -5, 0, 600},
    };
    for (const LongRun& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        if (c.key != 0) run.machine.key_down(c.key, 0);
        for (int k = 1; k <= c.frames; ++k) {
            run.machine.mouse_move(c.mouse_dx, c.mouse_dy);
            run.steps(1);
        }
        ASSERT_EQ(c.frames % 2, 0);
        quillo::View view = run.state().view;
        quillo::Camera camera = run.state().camera;
        run.steps(1);  // an odd frame: drawn on page 1

        Session fresh;
        fresh.state().view = view;
        fresh.state().camera = camera;
        fresh.steps(1);
        EXPECT_EQ(differing_pixels(run.page(1), fresh.page(1)), "");
    }
}

// The state holds addresses, never the machine's memory: a copy taken
// mid-run draws on a second machine what the original draws on the first.
TEST(QuilloState, ACopyDrawsTheSameFramesOnAnotherMachine) {
    platform::Machine machine;
    auto state = std::make_unique<quillo::State>();
    ASSERT_EQ(quillo::start(*state, machine).kind, platform::Step::Kind::running);
    test_support::expect_copy_draws_alike(machine, *state, quillo::step, display::mode_1024x768,
                                          platform::make_code::up, 30, 3);
}

}  // namespace
