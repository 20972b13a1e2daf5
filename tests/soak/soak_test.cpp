// Long runs of brenna, quillo and talpin inside the test process, driven by
// the soak scripts (keys held for thousands of frames, a mouse that turns
// one way for ever, bursts of +/-32767 mickeys):
// - brenna's whole 65,536-pass cycle: 30,000 drawn passes, 2,768 passes
//   that only rotate (no frame shown), drawing resumed after the 16-bit
//   wrap, and the counter back at 0;
// - talpin's whole 30,000 frames and its normal end;
// - counters and grid cells stay in range on every pass;
// - no stale pixel: the state after a long run, copied onto a fresh machine
//   whose pages are blank, draws the next two frames byte for byte as the
//   long-run machine draws them over its old pages;
// - the flip's clear of a page leaves it as redrawing the page's erase list
//   in the background colour does, frame after frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "brenna/brenna.h"
#include "platform/run/input_script.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"
#include "tools/soak/soak_script.h"

namespace {

// Plays a script at each shown frame, like the headless runner, until told
// to stop; time stands at the shown frame count.
class ScriptedHost : public platform::Host {
  public:
    explicit ScriptedHost(const std::string& script) {
        platform::ParsedScript parsed = platform::parse_input_script(script, "soak script");
        EXPECT_EQ(parsed.error, "");
        player_ = platform::ScriptPlayer(std::move(parsed.events));
    }
    void frame_shown(platform::Machine& machine, uint64_t k, bool) override {
        if (playing_) player_.apply_due(machine, k);
    }
    uint32_t clock_ticks(const platform::Machine& m) override { return static_cast<uint32_t>(m.shown_frames() * 100 / 60); }
    uint32_t time_of_day(const platform::Machine& m) override { return static_cast<uint32_t>(m.shown_frames() / 60); }
    bool in_retrace(platform::Machine&) override { return retrace_ = !retrace_; }

    void stop() { playing_ = false; }
    // Events stamped while stopped come at the next shown frame.
    void resume() { playing_ = true; }
    // The rest of the script until a key arrives; false when it ran out.
    bool play_until_key(platform::Machine& machine) { return player_.apply_until_key(machine); }
    void deliver_key(platform::Machine& machine) override { play_until_key(machine); }

  private:
    platform::ScriptPlayer player_;
    bool playing_ = true;
    bool retrace_ = false;
};

// A machine in the long-run machine's mode with both pages blank, the same
// page active and the same key at the keyboard port.
void prepare_fresh(platform::Machine& fresh, platform::Machine& long_run, uint16_t mode) {
    fresh.set_mode(mode, 1, 1, 2);
    for (int page = 1; page >= 0; --page) {
        fresh.set_active_page(page);
        fresh.clear(display::background);
    }
    fresh.set_active_page(long_run.active_page());
    const uint8_t key = long_run.inp(platform::port::keyboard_data);
    if (key & 0x80) fresh.key_up(key & 0x7F);
    else if (key != 0) fresh.key_down(key, 0);
}

// Both pages byte for byte; the first difference is named.
void expect_same_pages(const platform::Machine& long_run, const platform::Machine& fresh,
                       const char* long_run_is = "after the long run", const char* fresh_is = "fresh") {
    const std::size_t bytes = static_cast<std::size_t>(long_run.width()) * long_run.height();
    for (int page = 0; page < 2; ++page) {
        const uint8_t* a = long_run.page_bytes(page);
        const uint8_t* b = fresh.page_bytes(page);
        if (std::memcmp(a, b, bytes) == 0) continue;
        std::size_t first = 0, count = 0;
        for (std::size_t i = bytes; i-- > 0;)
            if (a[i] != b[i]) first = i, ++count;
        ADD_FAILURE() << "page " << page << ": " << count << " pixels differ, the first at column "
                      << first % long_run.width() << ", row " << first / long_run.width() << " ("
                      << int{a[first]} << " " << long_run_is << ", " << int{b[first]} << " " << fresh_is << ")";
    }
}

void expect_cells_in_range(const terrain::Terrain& t, int16_t highest_height) {
    int bad = 0;
    for (const auto& row : t.grid)
        for (const terrain::Cell& cell : row)
            bad += cell.jitter < 0 || cell.jitter > 7 || cell.height < 10 || cell.height > highest_height;
    EXPECT_EQ(bad, 0) << "terrain cells with jitter or height out of range";
}

// ---- brenna -------------------------------------------------------------------

TEST(BrennaSoak, RunsItsWholeCycleOfPassesAndLeavesNoStalePixel) {
    constexpr int64_t cycle = 65536;
    constexpr uint64_t drawn_per_cycle = 65536 - 2768;
    ScriptedHost front_end(soak::make_script(soak::plan_for("brenna", drawn_per_cycle + 10)));
    platform::Machine machine(&front_end);
    machine.set_data_folder(SOAK_DATA_DIR);
    auto program = std::make_unique<brenna::Brenna>();
    ASSERT_EQ(program->start(machine).kind, platform::Step::Kind::running);

    int64_t wrong_passes = 0, rotation_only = 0, first_wrong = -1;
    for (int64_t pass = 0; pass < cycle; ++pass) {
        const uint64_t shown_before = machine.shown_frames();
        const int16_t counter = program->state().loop.frame_counter;
        ASSERT_EQ(counter, static_cast<int16_t>(pass));
        ASSERT_EQ(program->step(machine).kind, platform::Step::Kind::running) << "pass " << pass;
        const bool drawn = counter < brenna::drawn_passes;
        rotation_only += !drawn;
        if ((machine.shown_frames() - shown_before) != (drawn ? 1u : 0u)) {
            ++wrong_passes;
            if (first_wrong < 0) first_wrong = pass;
        }
        const brenna::State& s = program->state();
        ASSERT_GE(s.raster.frame.list_a.next_slot, 1);
        ASSERT_GE(s.raster.frame.list_b.next_slot, 1);
        ASSERT_EQ(s.terrain.eye_distance, 1);
        if (pass % 4096 == 0) expect_cells_in_range(s.terrain, 11);
    }
    EXPECT_EQ(wrong_passes, 0) << "passes that showed the wrong number of frames, the first " << first_wrong;
    EXPECT_EQ(rotation_only, 2768);
    EXPECT_EQ(machine.shown_frames(), drawn_per_cycle);
    EXPECT_EQ(program->state().loop.frame_counter, 0) << "a whole cycle brings the counter back to 0";

    // Drawing resumes; the state is copied onto a fresh machine and both
    // draw two more frames without further input.
    front_end.stop();
    auto fresh = std::make_unique<brenna::Brenna>();
    fresh->state() = program->state();
    platform::Machine fresh_machine;
    prepare_fresh(fresh_machine, machine, display::mode_800x600);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(program->step(machine).kind, platform::Step::Kind::running);
        ASSERT_EQ(fresh->step(fresh_machine).kind, platform::Step::Kind::running);
    }
    expect_same_pages(machine, fresh_machine);
}

// ---- quillo -------------------------------------------------------------------

TEST(QuilloSoak, LongRunUnderHeldKeysAndBurstsLeavesNoStalePixel) {
    constexpr uint64_t frames = 40000;
    ScriptedHost front_end(soak::make_script(soak::plan_for("quillo", frames)));
    platform::Machine machine(&front_end);
    auto program = std::make_unique<quillo::Quillo>();
    ASSERT_EQ(program->start(machine).kind, platform::Step::Kind::running);
    while (machine.shown_frames() < frames) {
        ASSERT_EQ(program->step(machine).kind, platform::Step::Kind::running) << "frame " << machine.shown_frames();
        const quillo::State& s = program->state();
        ASSERT_GE(s.raster.frame.list_a.next_slot, 1);
        ASSERT_GE(s.raster.frame.list_b.next_slot, 1);
    }

    front_end.stop();
    auto fresh = std::make_unique<quillo::Quillo>();
    fresh->state() = program->state();
    platform::Machine fresh_machine;
    prepare_fresh(fresh_machine, machine, display::mode_1024x768);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(program->step(machine).kind, platform::Step::Kind::running);
        ASSERT_EQ(fresh->step(fresh_machine).kind, platform::Step::Kind::running);
    }
    expect_same_pages(machine, fresh_machine);
}

// ---- talpin -------------------------------------------------------------------

TEST(TalpinSoak, RunsAllItsFramesLeavesNoStalePixelAndEndsWithTheKeyRead) {
    constexpr uint64_t compare_at = 29000;
    ScriptedHost front_end(soak::make_script(soak::plan_for("talpin", talpin::frames_to_run)));
    platform::Machine machine(&front_end);
    auto state = std::make_unique<talpin::State>();
    ASSERT_EQ(talpin::start(*state, machine).kind, platform::Step::Kind::running);

    // Every frame shows one page, and the eye distance stays within 1-5.
    auto run_one = [](talpin::State& s, platform::Machine& m) {
        const uint64_t before = m.shown_frames();
        const platform::Step step = talpin::step(s, m);
        EXPECT_EQ(m.shown_frames(), before + 1);
        EXPECT_GE(s.terrain.eye_distance, 1);
        EXPECT_LE(s.terrain.eye_distance, 5);
        return step;
    };
    while (machine.shown_frames() < compare_at)
        ASSERT_EQ(run_one(*state, machine).kind, platform::Step::Kind::running);
    expect_cells_in_range(state->terrain, 11);

    // A copy on a fresh machine draws the next two frames alike; the long
    // run's script is held back meanwhile and then goes on.
    front_end.stop();
    auto fresh = std::make_unique<talpin::State>(*state);
    platform::Machine fresh_machine;
    prepare_fresh(fresh_machine, machine, display::mode_1024x768);
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(run_one(*state, machine).kind, platform::Step::Kind::running);
        ASSERT_EQ(run_one(*fresh, fresh_machine).kind, platform::Step::Kind::running);
    }
    expect_same_pages(machine, fresh_machine);

    // The rest of the 30,000 frames, then the normal end: text mode, and the
    // script's last key (Enter, 13) read by the key wait is the exit status.
    front_end.resume();
    platform::Step step = platform::Step::run();
    while (step.kind == platform::Step::Kind::running) step = talpin::step(*state, machine);
    EXPECT_EQ(machine.shown_frames(), static_cast<uint64_t>(talpin::frames_to_run));
    EXPECT_EQ(state->frame_counter, talpin::frames_to_run);
    EXPECT_TRUE(machine.text_mode());
    ASSERT_EQ(step.kind, platform::Step::Kind::wait_key);
    ASSERT_TRUE(front_end.play_until_key(machine));
    step = talpin::step(*state, machine);
    ASSERT_EQ(step.kind, platform::Step::Kind::exit);
    EXPECT_EQ(step.status, 13);
}

// ---- erase by clearing ------------------------------------------------------

// The same run twice: once as it is, where every flip clears the new draw
// page, and once with both erase lists told from the start that the page
// holds more than they do, so every flip redraws the recorded segments in
// the background colour instead. Every page must match after every frame.
struct EraseCase {
    const char* name;
    std::unique_ptr<platform::Program> (*make)();
    // Both lists of the program's frame state.
    void (*redraw_always)(platform::Program&);
    bool (*clears)(const platform::Program&);
    uint64_t frames;
};

template <class P>
auto& frame_of(platform::Program& p) {
    return static_cast<P&>(p).state().raster.frame;
}
template <class P>
const auto& frame_of(const platform::Program& p) {
    return static_cast<const P&>(p).state().raster.frame;
}
template <class P>
void redraw_always(platform::Program& p) {
    frame_of<P>(p).list_a.drawn_past();
    frame_of<P>(p).list_b.drawn_past();
}
template <class P>
bool clears(const platform::Program& p) {
    return frame_of<P>(p).list_a.holds_page && frame_of<P>(p).list_b.holds_page;
}

const EraseCase erase_cases[] = {
    {"brenna", [] { return std::unique_ptr<platform::Program>(new brenna::Brenna); }, redraw_always<brenna::Brenna>,
     clears<brenna::Brenna>, 10000},
    {"quillo", [] { return std::unique_ptr<platform::Program>(new quillo::Quillo); }, redraw_always<quillo::Quillo>,
     clears<quillo::Quillo>, 10000},
    {"talpin", [] { return std::unique_ptr<platform::Program>(new talpin::Talpin); }, redraw_always<talpin::Talpin>,
     clears<talpin::Talpin>, 10000},
};

void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.name; }

class EraseByClearing : public ::testing::TestWithParam<EraseCase> {};

TEST_P(EraseByClearing, LeavesEveryPageAsRedrawingTheListDoes) {
    const EraseCase& c = GetParam();
    const std::string script = soak::make_script(soak::plan_for(c.name, c.frames));
    ScriptedHost clearing_input(script), redrawing_input(script);
    platform::Machine clearing(&clearing_input), redrawing(&redrawing_input);
    clearing.set_data_folder(SOAK_DATA_DIR);
    redrawing.set_data_folder(SOAK_DATA_DIR);
    auto cleared = c.make(), redrawn = c.make();
    ASSERT_EQ(cleared->start(clearing).kind, platform::Step::Kind::running);
    ASSERT_EQ(redrawn->start(redrawing).kind, platform::Step::Kind::running);
    c.redraw_always(*redrawn);
    while (clearing.shown_frames() < c.frames) {
        ASSERT_EQ(cleared->step(clearing).kind, platform::Step::Kind::running);
        ASSERT_EQ(redrawn->step(redrawing).kind, platform::Step::Kind::running);
        ASSERT_EQ(clearing.shown_frames(), redrawing.shown_frames());
        expect_same_pages(redrawing, clearing, "redrawn", "cleared");
        if (HasFailure()) FAIL() << "after shown frame " << clearing.shown_frames();
    }
    EXPECT_TRUE(c.clears(*cleared)) << "the run fell back to redrawing, so it compared nothing";
    EXPECT_FALSE(c.clears(*redrawn));
}

INSTANTIATE_TEST_SUITE_P(Programs, EraseByClearing, ::testing::ValuesIn(erase_cases),
                         [](const ::testing::TestParamInfo<EraseCase>& info) { return std::string(info.param.name); });

}  // namespace
