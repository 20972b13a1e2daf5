// brenna's start-up and its passes: the key table, F1's palette toggle,
// the mouse, Esc, the 16-bit frame counter and the rotation-only passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "brenna/brenna.h"
#include "platform/machine/keys.h"
#include "tests/support/state_copy.h"

namespace {

using platform::Step;

// Runs the whole program on an emulated machine one pass at a time and checks what each pass
// leaves in the program's state, the DAC, the pages and the count of shown frames. A run is a data
// folder, then start, which must answer running, then one step per pass with any input put into
// the machine beforehand. The fixture does this set-up for most tests; those that need a fresh run
// per case or a failing start build their own machine and program. Expected values are absolute,
// so they rest on the start-up defaults, such as roll 3.0 and column offset 230.
std::string source_data_folder() { return std::filesystem::path(BRENNA_MODEL_FILE).parent_path().string(); }

class MainLoop : public ::testing::Test {
  protected:
    // The folder has to be set before start, which reads the model. A failed assertion here makes
    // gtest skip the test body, so no test steps a program that did not start.
    void SetUp() override {
        machine.set_data_folder(source_data_folder());
        ASSERT_EQ(program->start(machine).kind, Step::Kind::running);
    }
    brenna::State& state() { return program->state(); }
    Step pass() { return program->step(machine); }
    // The second argument is the BIOS key word: scan code in the high byte, no character in the
    // low one. No release is ever sent, so the key is still down after the pass.
    Step pass_with_key(uint8_t scan) {
        machine.key_down(scan, static_cast<uint16_t>(scan << 8));
        return pass();
    }
    uint8_t dac_red(int entry) const { return machine.dac()[entry * 3]; }

    platform::Machine machine;
    std::unique_ptr<brenna::Brenna> program = std::make_unique<brenna::Brenna>();
};

TEST_F(MainLoop, StartUpLeavesBlankPagesABlackPaletteAndTheModelUnrotated) {
    // The stride of 997 moves one row down and 197 columns right each time, so 482 samples per
    // page spread over the columns.
    for (int page = 0; page < 2; ++page)
        for (int i = 0; i < 800 * 600; i += 997) ASSERT_EQ(machine.page_bytes(page)[i], 0xFF);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(dac_red(i), 0);
    EXPECT_EQ(machine.dac_bits(), 8);
    EXPECT_EQ(machine.misc_output() & 0xC0, 0x80);
    // With the flag at 1 the draw page is page 0; the first flip turns it to 0 and drawing moves
    // to page 1.
    EXPECT_EQ(state().raster.frame.page_flag, 1);
    EXPECT_EQ(state().loop.frame_counter, 0);
    // Pattern table (507 draws), then the grid (2048): from state 1 the
    // generator's rule leaves 0xBDC5AFFC after draw 2555.
    EXPECT_EQ(state().random.state, 0xBDC5AFFCu);
    ASSERT_GT(state().model.vertex_count, 0);
    EXPECT_EQ(state().view.view_vertices[5].x, state().model.file_vertices[5].x);
    EXPECT_EQ(state().view.view_vertices[5].z, state().model.file_vertices[5].z);
}

// There is no wait for a release: every pass that finds F1 down flips the toggle, which starts at
// 0. Toggle 1 means black, and 0 loads the ramp in which entry n has level n.
TEST_F(MainLoop, F1HeldAcrossThreeFramesGivesBlackThenGreyThenBlack) {
    const int toggles[3] = {1, 0, 1};
    const int grey_100[3] = {0, 100, 0};
    for (int frame = 0; frame < 3; ++frame) {
        pass_with_key(platform::make_code::f1);
        EXPECT_EQ(state().loop.palette_toggle, toggles[frame]);
        EXPECT_EQ(dac_red(100), grey_100[frame]);
        EXPECT_EQ(dac_red(254), frame == 1 ? 254 : 0);
        EXPECT_EQ(dac_red(255), 0);  // the background stays black
    }
}

TEST_F(MainLoop, HoldingLeftForTenFramesRollsTenStepsAndSlidesTheTerrainTen) {
    // The expected roll is built by the same ten float additions as the program's, because the
    // comparison is exact and 3.0f + 10 * angle_step could round differently.
    float roll = 3.0f;
    for (int i = 0; i < 10; ++i) {
        pass_with_key(platform::make_code::left);
        roll += brenna::angle_step;
    }
    EXPECT_EQ(state().view.roll_angle, roll);
    EXPECT_EQ(state().terrain.column_offset, 240);
    // Rotating a copy with the final angles must give the vertices the pass left, so the tenth
    // step has to be applied before that pass rotates the model.
    auto rotated = std::make_unique<brenna::View>(state().view);
    brenna::rotate_model(*rotated, state().model);
    // Vertices are numbered from 1, hence the inclusive upper bound.
    for (int i = 1; i <= state().model.vertex_count; ++i) {
        ASSERT_EQ(state().view.view_vertices[i].x, rotated->view_vertices[i].x) << i;
        ASSERT_EQ(state().view.view_vertices[i].y, rotated->view_vertices[i].y) << i;
    }
}

TEST(KeyTable, EachKeyChangesItsOwnParameterOnce) {
    struct Case {
        const char* name;
        uint8_t scan;
        int32_t selected;
        float depth, height, roll, pitch;
        int16_t column;
    };
    const float s = brenna::angle_step;
    // Each row lists the full result of one pass from selected 0, depth -50, height 20, roll 3,
    // pitch 0 and column 230. Left and Right change two values, roll and column. The last row is
    // Up's code with the release bit set, 72 + 128 = 200, and must not act as Up.
    for (Case c : {Case{"keypad +", 78, 1, -50, 20, 3, 0, 230}, Case{"keypad -", 74, -1, -50, 20, 3, 0, 230},
                   Case{"Up", 72, 0, -30, 20, 3, 0, 230}, Case{"Down", 80, 0, -70, 20, 3, 0, 230},
                   Case{"Left", 75, 0, -50, 20, 3.0f + s, 0, 231}, Case{"Right", 77, 0, -50, 20, 3.0f - s, 0, 229},
                   Case{"Home", 71, 0, -50, 20, 3, s, 230}, Case{"End", 79, 0, -50, 20, 3, -s, 230},
                   Case{"PgUp", 73, 0, -50, 24, 3, 0, 230}, Case{"PgDn", 81, 0, -50, 16, 3, 0, 230},
                   Case{"a key with no action", 30, 0, -50, 20, 3, 0, 230},
                   Case{"a released key", 72 + 128, 0, -50, 20, 3, 0, 230}}) {
        // A fresh run per case keeps changes from adding up; on a shared one, keypad - would bring
        // the selection from 1 back to 0 instead of to -1.
        platform::Machine machine;
        machine.set_data_folder(source_data_folder());
        auto program = std::make_unique<brenna::Brenna>();
        ASSERT_EQ(program->start(machine).kind, Step::Kind::running);
        // The key word is 0, so the change can come only from the scan code.
        machine.key_down(c.scan, 0);
        EXPECT_EQ(program->step(machine).kind, Step::Kind::running) << c.name;
        const brenna::View& v = program->state().view;
        EXPECT_EQ(v.selected_polygon, c.selected) << c.name;
        EXPECT_EQ(v.depth_offset, c.depth) << c.name;
        EXPECT_EQ(v.height_offset, c.height) << c.name;
        EXPECT_EQ(v.roll_angle, c.roll) << c.name;
        EXPECT_EQ(v.pitch_angle, c.pitch) << c.name;
        EXPECT_EQ(program->state().terrain.column_offset, c.column) << c.name;
    }
}

TEST_F(MainLoop, HorizontalMickeysDividedByFourSlideTheTerrain) {
    struct Case { int dx; int16_t moved; };
    // Division truncates toward zero: -7 gives -1, where an arithmetic shift would give -2. The
    // remainder is dropped, not carried: 7 leaves 3, yet the next 3 moves nothing, although 6 / 4
    // would be 1.
    for (Case c : {Case{7, 1}, Case{3, 0}, Case{-7, -1}, Case{-3, 0}, Case{8, 2}, Case{-400, -100}}) {
        int16_t before = state().terrain.column_offset;
        machine.mouse_move(c.dx, 55);
        pass();
        EXPECT_EQ(state().terrain.column_offset - before, c.moved) << c.dx;
        EXPECT_EQ(state().loop.mouse_dy, 55);  // read, but moves nothing
    }
}

// The count of 1 shows that the pass still flips its finished frame before it returns exit.
TEST_F(MainLoop, EscEndsADrawnFrameWithStatusZero) {
    Step step = pass_with_key(platform::make_code::esc);
    EXPECT_EQ(step.kind, Step::Kind::exit);
    EXPECT_EQ(step.status, 0);
    EXPECT_EQ(machine.shown_frames(), 1u);
}

TEST_F(MainLoop, TheTypeAheadBufferIsEmptiedEveryPass) {
    // Scan code 30 has no action, so the buffer must be emptied even when no key does anything.
    machine.key_down(30, 'a');
    ASSERT_TRUE(machine.key_waiting());
    pass();
    EXPECT_FALSE(machine.key_waiting());
}

TEST_F(MainLoop, ThirtyThousandDrawnPassesThen2768RotationOnlyOnesThenDrawingResumes) {
    // Setting the counter directly replaces 29,999 real passes.
    state().loop.frame_counter = 29999;
    pass();
    EXPECT_EQ(machine.shown_frames(), 1u);  // the last drawn pass before 30000
    EXPECT_EQ(state().loop.frame_counter, 30000);

    // The view is still the unrotated copy; the first rotation-only pass
    // applies roll 3.0. Esc is not read, the terrain stands still.
    const int16_t scroll = state().terrain.row_scroll;
    // Taken before the loop as the result of a single rotation. That it still matches after 2,768
    // passes shows each one rotates from the file's vertices and not from the last result.
    auto rotated = std::make_unique<brenna::View>(state().view);
    brenna::rotate_model(*rotated, state().model);
    machine.key_down(platform::make_code::esc, 27);
    // The counter goes from 30000 to 32767 in 2,767 passes, and the last one wraps it to -32768,
    // which is below 30000 again.
    for (int i = 0; i < 2768; ++i) ASSERT_EQ(pass().kind, Step::Kind::running) << i;
    EXPECT_EQ(machine.shown_frames(), 1u);
    EXPECT_EQ(state().terrain.row_scroll, scroll);
    EXPECT_EQ(state().view.view_vertices[3].x, rotated->view_vertices[3].x);
    EXPECT_EQ(state().loop.frame_counter, -32768);

    // Esc was pressed before the loop and never released, so the first drawn pass finds it still
    // down.
    Step step = pass();  // drawing has resumed, and so has Esc
    EXPECT_EQ(machine.shown_frames(), 2u);
    EXPECT_EQ(step.kind, Step::Kind::exit);
}

TEST_F(MainLoop, TheMouseStillMovesTheTerrainDuringRotationOnlyPasses) {
    state().loop.frame_counter = 30000;
    machine.mouse_move(40, 0);
    pass();
    // 230 + 40 / 4 = 240.
    EXPECT_EQ(state().terrain.column_offset, 240);
    EXPECT_EQ(machine.shown_frames(), 0u);
}

// ---- a model that cannot be read ends the run before anything is drawn --------------

TEST(StartUp, AMissingOrBrokenModelEndsWithStatusOneAndOneLineOnStderr) {
    const std::string folder = std::string(BRENNA_TEST_OUTPUT_DIR) + "/start-up-model";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/X29.geo";
    // A file left by an earlier run would spoil the first case, which needs the model missing. The
    // current folder must not hold an X29.geo either.
    std::filesystem::remove(path);
    struct Case { const char* content; std::string message; };
    // Not found anywhere: every place looked in is named.
    for (const Case& c : {Case{nullptr, "X29.geo: not found in the current folder, nor in " + folder},
                          Case{"2 1 0\n0 0 0\n1 1 1\n3 1 2 3\n",
                               path + ": polygon 0 (line 4): vertex number 3 of corner 3 is outside 1-2"}}) {
        if (c.content) std::ofstream(path) << c.content;
        platform::Machine machine;
        machine.set_data_folder(folder);
        auto program = std::make_unique<brenna::Brenna>();
        ::testing::internal::CaptureStderr();
        Step step = program->start(machine);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(step.kind, Step::Kind::exit);
        EXPECT_EQ(step.status, 1);
        EXPECT_EQ(err, "brenna: " + c.message + "\n");
        EXPECT_EQ(program->state().model.vertex_count, 0);  // nothing of the half-read file
        EXPECT_EQ(machine.shown_frames(), 0u);
    }
    std::filesystem::remove_all(folder);
}

TEST(StartUp, NoVesaBiosEndsWithStatusOne) {
    platform::Machine machine;
    machine.set_vbe_version(0, false);
    auto program = std::make_unique<brenna::Brenna>();
    ::testing::internal::CaptureStderr();
    Step step = program->start(machine);
    // The whole output is compared, so a second message after this one would fail the test too.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "brenna: no VESA BIOS found\n");
    EXPECT_EQ(step.kind, Step::Kind::exit);
    EXPECT_EQ(step.status, 1);
}

// The state holds addresses, never the machine's memory: a copy taken
// mid-run draws on a second machine what the original draws on the first.
TEST_F(MainLoop, ACopiedStateDrawsTheSameFramesOnAnotherMachine) {
    // The helper gets the state and the free function brenna::step, not the program object, so the
    // copy has to manage with what State holds.
    test_support::expect_copy_draws_alike(machine, state(), brenna::step, display::mode_800x600,
                                          platform::make_code::left, 30, 3);
}

}  // namespace
