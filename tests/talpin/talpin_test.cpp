// talpin as a program: the start-up tables in their order of draws, the
// per-cell line mode, the keys, the mouse, Esc, and the normal end after
// 30,000 frames with its console line and final key.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine/keys.h"
#include "talpin/talpin.h"
#include "tests/support/state_copy.h"

namespace {

using platform::Machine;
using platform::Step;

// Collects what the program prints.
class ConsoleHost : public platform::NullHost {
  public:
    std::string console;
    void console_output(std::string_view text) override { console += text; }
};

class TalpinTest : public ::testing::Test {
  protected:
    ConsoleHost front_end;
    Machine machine{&front_end};
    std::unique_ptr<talpin::State> state = std::make_unique<talpin::State>();

    void SetUp() override { ASSERT_EQ(talpin::start(*state, machine).kind, Step::Kind::running); }
    Step frame() { return talpin::step(*state, machine); }
    void hold(uint8_t scan_code) { machine.key_down(scan_code, 0); }
};

TEST_F(TalpinTest, StartUpLeavesBlackBackgroundPagesInThe1024x768Mode) {
    EXPECT_EQ(machine.width(), 1024);
    EXPECT_EQ(machine.height(), 768);
    EXPECT_EQ(state->raster.frame.bytes_per_scan_line, 1024u);
    EXPECT_EQ(state->raster.frame.draw_page_address, platform::lfb_address);
    EXPECT_EQ(state->raster.frame.page_flag, 1);
    for (int p = 0; p < 2; ++p)
        for (uint32_t i = 0; i < 1024u * 768u; i += 97) ASSERT_EQ(machine.page_bytes(p)[i], 0xFF);
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(machine.dac()[i], 0);
    EXPECT_EQ(state->terrain.row_scroll, 1);
    EXPECT_EQ(state->terrain.column_offset, 230);
    EXPECT_EQ(state->terrain.eye_distance, 1);
    EXPECT_EQ(state->frame_counter, 0);
}

// The generator's draws from state 1 are 16838, 5758, 10113, ...; draw 599
// is 13845, draws 600-602 are 25032, 1696, 18585, and after draw 2647
// (599 pattern entries and two for each of the 1024 cells) the state is
// 0x630D79F0, all worked out from state = state * 1103515245 + 12345.
TEST_F(TalpinTest, StartUpDrawsThePatternFirstThenTheGridColumnByColumn) {
    const talpin::Raster& raster = state->raster;
    // Bits 8-14 of a draw go to the top byte: 16838 -> 0x41, 5758 -> 0x16,
    // 10113 -> 0x27, 13845 -> 0x36.
    EXPECT_EQ(raster.pattern[0], 0x41000000u);
    EXPECT_EQ(raster.pattern[1], 0x16000000u);
    EXPECT_EQ(raster.pattern[2], 0x27000000u);
    EXPECT_EQ(raster.pattern[598], 0x36000000u);
    for (int32_t i = 0; i < 599; ++i) ASSERT_EQ(raster.pattern[i] & 0x80FFFFFFu, 0u) << "entry " << i;
    for (int32_t i = 599; i < 768; ++i) ASSERT_EQ(raster.pattern[i], 0u) << "entry " << i;
    // Column by column, jitter first: cell (0, 0) takes 25032 >> 12 = 6 and
    // 1696 >> 15 = 0 (height 10); cell (1, 0) takes 18585 >> 12 = 4.
    EXPECT_EQ(state->terrain.grid[0][0].jitter, 6);
    EXPECT_EQ(state->terrain.grid[1][0].jitter, 4);
    for (int c = 0; c < 32; ++c)
        for (int r = 0; r < 32; ++r) {
            const terrain::Cell& cell = state->terrain.grid[r][c];
            ASSERT_EQ(cell.height, 10) << r << "," << c;  // a 15-bit draw >> 15 is 0
            ASSERT_EQ(cell.colour, static_cast<uint32_t>(r + c + 64));
        }
    EXPECT_EQ(state->random.state, 0x630D79F0u);  // nothing else drew
    EXPECT_EQ(raster.pattern_pointer, 2);
}

TEST(TalpinStartUp, WithoutAVesaBiosEndsWithStatus1AndSaysWhy) {
    ConsoleHost fe;
    Machine m{&fe};
    m.set_vbe_version(0, false);
    auto s = std::make_unique<talpin::State>();
    ::testing::internal::CaptureStderr();
    Step step = talpin::start(*s, m);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "talpin: no VESA BIOS found\n");
    EXPECT_EQ(step.kind, Step::Kind::exit);
    EXPECT_EQ(step.status, 1);
    EXPECT_EQ(fe.console, "");
}

TEST(TerrainLines, ChoosesModeOneForAnEvenCurrentColourAndModeTwoForAnOdd) {
    struct Case { uint32_t current_colour; talpin::DrawMode mode; };
    const Case cases[] = {{0, 1}, {64, 1}, {65, 2}, {0x80FF7F01u, 2}, {0xFFFFFFFEu, 1}, {0xFFFFFFFFu, 2}};
    talpin::Raster raster;
    for (const Case& c : cases) {
        talpin::TerrainLines lines{raster, {}};  // begin_cell stores nothing
        lines.begin_cell(c.current_colour);
        EXPECT_EQ(lines.mode, c.mode) << c.current_colour;
    }
}

// Watches the terrain's calls: the mode each line is drawn in and its colour.
struct LineLog {
    talpin::TerrainLines lines;
    struct Call { talpin::DrawMode mode; uint32_t colour; int cell; };
    std::vector<Call> calls;
    int cells = 0;
    void begin_cell(uint32_t current_colour) {
        lines.begin_cell(current_colour);
        ++cells;
    }
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        calls.push_back({lines.mode, colour, cells});
        lines.draw(x1, y1, x2, y2, colour);
    }
};

TEST_F(TalpinTest, EachCellsLinesShareTheModeThatThePreviousRowLineLeft) {
    talpin::flip(state->raster, machine);
    LineLog log{talpin::TerrainLines{state->raster, display::draw_page(machine, state->raster.frame)}, {}, 0};
    terrain::step(state->terrain, state->random, talpin::terrain_colour_mask, log);

    ASSERT_EQ(log.cells, 25 * 31);
    ASSERT_EQ(log.calls.size(), 25u * 31u + 25u * 30u);
    EXPECT_EQ(log.calls.front().mode, 1);  // the current colour starts at 0
    int modes_seen[3] = {};
    for (std::size_t i = 1; i < log.calls.size(); ++i) {
        const LineLog::Call& call = log.calls[i];
        const LineLog::Call& before = log.calls[i - 1];
        ++modes_seen[call.mode];
        if (call.cell == before.cell) {
            ASSERT_EQ(call.mode, before.mode) << "call " << i;  // depth and row line of one cell
        } else if (call.cell == before.cell + 1 && i >= 2 && log.calls[i - 2].cell == before.cell) {
            // The previous cell drew a row line: its colour picks this cell's mode.
            ASSERT_EQ(call.mode, static_cast<talpin::DrawMode>(before.colour % 2 + 1)) << "call " << i;
        }
    }
    EXPECT_GT(modes_seen[1], 100);
    EXPECT_GT(modes_seen[2], 100);
    EXPECT_EQ(state->raster.frame.list_b.count(), 1525);
}

TEST_F(TalpinTest, AFrameDrawsTheNetOnTheHiddenPageOnly) {
    EXPECT_EQ(frame().kind, Step::Kind::running);
    EXPECT_EQ(machine.visible_page(), 0);
    EXPECT_EQ(state->raster.frame.list_b.count(), 1525);  // 25 x 31 depth lines, 25 x 30 row lines
    uint32_t drawn = 0;
    for (uint32_t i = 0; i < 1024u * 768u; ++i) {
        ASSERT_EQ(machine.page_bytes(0)[i], 0xFF) << i;
        drawn += machine.page_bytes(1)[i] != 0xFF;
    }
    EXPECT_GT(drawn, 10000u);
    EXPECT_EQ(frame().kind, Step::Kind::running);
    EXPECT_EQ(machine.visible_page(), 1);
    EXPECT_EQ(state->raster.frame.list_a.count(), 1525);
    EXPECT_EQ(state->frame_counter, 2);
}

// The terrain drawn the way a frame draws it (runs kept back, stored at the
// end) against one line at a time, over frames with every eye distance and
// sideways offsets: the pages match byte for byte.
struct LineByLine {
    talpin::Raster& raster;
    platform::PageView page;
    talpin::DrawMode mode = 1;
    void begin_cell(uint32_t current_colour) { mode = static_cast<talpin::DrawMode>(current_colour % 2 + 1); }
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        talpin::draw_line(raster, page, x1, y1, x2, y2, colour, mode);
    }
};

TEST(TalpinFrames, MatchTheTerrainDrawnOneLineAtATime) {
    Machine framed, plain;
    auto a = std::make_unique<talpin::State>();
    auto b = std::make_unique<talpin::State>();
    talpin::start(*a, framed);
    talpin::start(*b, plain);
    for (int f = 0; f < 240; ++f) {
        int16_t eye = static_cast<int16_t>(1 + (f / 12) % 5);
        int16_t offset = static_cast<int16_t>(230 + (f % 50) - 25);
        a->terrain.eye_distance = b->terrain.eye_distance = eye;
        a->terrain.column_offset = b->terrain.column_offset = offset;
        talpin::flip(a->raster, framed);
        talpin::TerrainLines lines{a->raster, display::draw_page(framed, a->raster.frame)};
        terrain::step(a->terrain, a->random, talpin::terrain_colour_mask, lines);
        talpin::store_kept_runs(a->raster, lines.page);
        talpin::flip(b->raster, plain);
        LineByLine one{b->raster, display::draw_page(plain, b->raster.frame)};
        terrain::step(b->terrain, b->random, talpin::terrain_colour_mask, one);
        int page = 1 - a->raster.frame.page_flag;
        ASSERT_EQ(std::memcmp(framed.page_bytes(page), plain.page_bytes(page), 1024 * 768), 0) << "frame " << f;
    }
}

struct KeyCase {
    const char* name;
    uint8_t scan_code;
    int16_t eye_before;
    int16_t eye_after;
    int16_t column_offset_after;
};

TEST_F(TalpinTest, ArrowKeysMoveTheEyeWithin1To5AndTheColumnOffset) {
    const KeyCase cases[] = {
        {"Up", platform::make_code::up, 3, 4, 230},
        {"Up at 5 stays 5", platform::make_code::up, 5, 5, 230},
        {"Down", platform::make_code::down, 3, 2, 230},
        {"Down at 1 stays 1", platform::make_code::down, 1, 1, 230},
        {"Left", platform::make_code::left, 1, 1, 229},
        {"Right", platform::make_code::right, 1, 1, 231},
        {"released Up", static_cast<uint8_t>(platform::make_code::up + 0x80), 3, 3, 230},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        state->terrain.eye_distance = c.eye_before;
        state->terrain.column_offset = 230;
        machine.key_down(c.scan_code, 0);
        EXPECT_EQ(frame().kind, Step::Kind::running);
        EXPECT_EQ(state->terrain.eye_distance, c.eye_after);
        EXPECT_EQ(state->terrain.column_offset, c.column_offset_after);
    }
}

TEST_F(TalpinTest, AHeldKeyActsEveryFrameAndOnlyTheMostRecentOne) {
    hold(platform::make_code::up);
    frame();
    frame();
    EXPECT_EQ(state->terrain.eye_distance, 3);
    hold(platform::make_code::left);  // Up is still down, but the port holds Left now
    frame();
    EXPECT_EQ(state->terrain.eye_distance, 3);
    EXPECT_EQ(state->terrain.column_offset, 229);
    machine.key_up(platform::make_code::left);
    frame();
    EXPECT_EQ(state->terrain.column_offset, 229);
}

TEST_F(TalpinTest, HoldingF1AlternatesBlackAndGreyStartingWithBlack) {
    hold(platform::make_code::f1);
    const uint8_t expected_entry_200[] = {0, 200, 0, 200};
    for (uint8_t grey : expected_entry_200) {
        frame();
        EXPECT_EQ(machine.dac()[3 * 200], grey);
        EXPECT_EQ(machine.dac()[3 * 255], 0);  // the background stays black
    }
    EXPECT_EQ(state->controls.palette_toggle, 0);
}

TEST_F(TalpinTest, MouseMovesTheColumnOffsetByAQuarterTruncated) {
    struct Case { int dx; int16_t moved; };
    const Case cases[] = {{-7, -1}, {3, 0}, {-3, 0}, {4, 1}, {8, 2}, {-9, -2}};
    for (const Case& c : cases) {
        int16_t before = state->terrain.column_offset;
        machine.mouse_move(c.dx, 13);  // the vertical count is ignored
        frame();
        EXPECT_EQ(state->terrain.column_offset - before, c.moved) << c.dx;
        EXPECT_EQ(state->controls.mouse_motion, c.dx);
        EXPECT_EQ(state->terrain.eye_distance, 1);
    }
}

TEST_F(TalpinTest, ColumnOffsetWrapsAt16BitsAndTheGridStaysInRange) {
    state->terrain.column_offset = -32767;
    hold(platform::make_code::left);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(state->terrain.column_offset, 32765);
    machine.key_up(platform::make_code::left);
    machine.mouse_move(-32768, 0);
    frame();
    EXPECT_EQ(state->terrain.column_offset, static_cast<int16_t>(32765 - 8192));
}

TEST_F(TalpinTest, TheTypeAheadBufferIsFlushedEveryFrame) {
    machine.key_down(platform::make_code::right, 0x4D00);
    machine.key_down(0x1E, 'a');
    ASSERT_TRUE(machine.key_waiting());
    frame();
    EXPECT_FALSE(machine.key_waiting());
}

TEST_F(TalpinTest, EscSetsBit6OfTheMiscOutputRegisterAndEndsAtOnceWithStatus0) {
    frame();
    uint8_t misc_before = machine.misc_output();
    hold(platform::make_code::esc);
    Step step = frame();
    EXPECT_EQ(step.kind, Step::Kind::exit);
    EXPECT_EQ(step.status, 0);
    EXPECT_EQ(machine.misc_output(), misc_before | 0x40);
    EXPECT_FALSE(machine.text_mode());  // the graphics mode stays on
    EXPECT_EQ(front_end.console, "");
    EXPECT_EQ(state->frame_counter, 1);
}

TEST_F(TalpinTest, TheNormalEndPrintsTheDrawPageAndScanLineThenTheKeyIsTheStatus) {
    struct Case { const char* name; uint8_t scan_code; uint16_t dos_code; int status; };
    const Case cases[] = {
        {"Esc", 0x01, 27, 27},
        {"a", 0x1E, 'a', 'a'},
        {"F1, an extended key", 0x3B, 0x3B00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleHost fe;
        Machine m{&fe};
        auto s = std::make_unique<talpin::State>();
        talpin::start(*s, m);
        s->frame_counter = 29998;  // two frames left: the last one draws on page 0
        EXPECT_EQ(talpin::step(*s, m).kind, Step::Kind::running);
        EXPECT_EQ(talpin::step(*s, m).kind, Step::Kind::wait_key);
        EXPECT_TRUE(m.text_mode());
        EXPECT_EQ(fe.console, "e0000000  400\n");
        EXPECT_EQ(std::string(m.text_screen(), 13), "e0000000  400");
        EXPECT_EQ(talpin::step(*s, m).kind, Step::Kind::wait_key);  // no key yet
        m.key_down(c.scan_code, c.dos_code);
        Step end = talpin::step(*s, m);
        EXPECT_EQ(end.kind, Step::Kind::exit);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(m.shown_frames(), 2u);  // the last frame's picture is never shown
    }
}

TEST(ConsoleLine, IsTwoLowerCaseHexValuesTwoBlanksApart) {
    EXPECT_EQ(talpin::console_line(0xE00C0000u, 1024), "e00c0000  400\n");
    EXPECT_EQ(talpin::console_line(0, 0), "0  0\n");
}

// What a whole run leaves behind, for comparing runs.
struct RunResult {
    int status = -1;
    uint64_t frames_shown = 0;
    std::string console;
    std::vector<uint8_t> video;
};

RunResult run_to_the_end() {
    RunResult result;
    ConsoleHost fe;
    Machine m{&fe};
    talpin::Talpin program;
    Step step = program.start(m);
    int steps = 0;
    while (step.kind == Step::Kind::running && steps < 40000) {
        step = program.step(m);
        ++steps;
    }
    EXPECT_EQ(step.kind, Step::Kind::wait_key);
    EXPECT_EQ(steps, 30000);
    m.key_down(0x01, 27);  // the key the headless runner gives a wait with no script
    step = program.step(m);
    EXPECT_EQ(step.kind, Step::Kind::exit);
    result.status = step.status;
    result.frames_shown = m.shown_frames();
    result.console = fe.console;
    result.video.assign(m.page_bytes(0), m.page_bytes(0) + 2 * 786432);
    EXPECT_EQ(program.state().frame_counter, 30000);
    return result;
}

// Byte-identical runs are checked on the executable itself, with a script
// (tests/talpin/headless_runs.cmake); this one checks the end in place.
TEST(TalpinRun, ThirtyThousandFramesEndNormally) {
    RunResult run = run_to_the_end();
    EXPECT_EQ(run.status, 27);
    EXPECT_EQ(run.frames_shown, 30000u);
    EXPECT_EQ(run.console, "e0000000  400\n");
    // The last frame drew on page 0; page 1, shown last, holds a net too.
    for (int p = 0; p < 2; ++p) {
        uint32_t drawn = 0;
        for (uint32_t i = 0; i < 786432u; ++i) drawn += run.video[p * 786432u + i] != 0xFF;
        EXPECT_GT(drawn, 10000u) << "page " << p;
    }
}

// The state holds addresses, never the machine's memory: a copy taken
// mid-run draws on a second machine what the original draws on the first.
TEST(TalpinState, ACopyDrawsTheSameFramesOnAnotherMachine) {
    platform::Machine machine;
    auto state = std::make_unique<talpin::State>();
    ASSERT_EQ(talpin::start(*state, machine).kind, platform::Step::Kind::running);
    test_support::expect_copy_draws_alike(machine, *state, talpin::step, display::mode_1024x768,
                                          platform::make_code::right, 30, 3);
}

}  // namespace
