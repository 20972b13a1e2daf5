// Whole frames of scripted runs: the frame's road (model edges, then the
// 1,525 terrain lines starting where the terrain's projection puts them),
// pages that erase back to background, and byte-identical repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "brenna/brenna.h"
#include "tests/brenna/png_writer.h"

namespace {

using platform::Step;

// Input stamped with shown frame k is applied inside the k-th page flip,
// right after the page became visible, as the headless runner does.
struct Event {
    enum Kind { down, up, mouse } kind;
    int a, b;
};
class Script : public platform::NullHost {
  public:
    std::multimap<uint64_t, Event> events;
    void frame_shown(platform::Machine& machine, uint64_t k, bool) override {
        auto [first, last] = events.equal_range(k);
        for (auto it = first; it != last; ++it) {
            const Event& e = it->second;
            if (e.kind == Event::down) machine.key_down(static_cast<uint8_t>(e.a), static_cast<uint16_t>(e.a << 8));
            if (e.kind == Event::up) machine.key_up(static_cast<uint8_t>(e.a));
            if (e.kind == Event::mouse) machine.mouse_move(e.a, e.b);
        }
    }
};

struct ScriptedRun {
    Script script;
    platform::Machine machine{&script};
    std::unique_ptr<brenna::Brenna> program = std::make_unique<brenna::Brenna>();

    explicit ScriptedRun(const std::string& data_folder) { machine.set_data_folder(data_folder); }
    void passes(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(program->step(machine).kind, Step::Kind::running);
    }
    brenna::State& state() { return program->state(); }
};

std::string shipped_data() { return std::filesystem::path(BRENNA_MODEL_FILE).parent_path().string(); }

// F1 on frames 1 and 2 (black, then the grey ramp), a roll and a pitch,
// the mouse, keypad + and PgUp.
void demo_script(Script& s) {
    s.events = {{1, {Event::down, 59, 0}}, {3, {Event::up, 59, 0}},   {10, {Event::down, 75, 0}},
                {25, {Event::up, 75, 0}},  {30, {Event::down, 71, 0}}, {36, {Event::up, 71, 0}},
                {40, {Event::mouse, 37, 4}}, {45, {Event::down, 78, 0}}, {48, {Event::up, 78, 0}},
                {50, {Event::down, 73, 0}}, {52, {Event::up, 73, 0}}};
}

// The recorded model edges of the frame just drawn: front faces' upward edges.
int model_edges(const brenna::State& s) {
    int edges = 0;
    for (int32_t p = 0; p < s.model.polygon_count; ++p) {
        const brenna::Polygon& poly = s.model.polygons[p];
        const brenna::ScreenPoint* pt = s.view.screen_points;
        if (!brenna::faces_viewer(pt[poly.corners[0]], pt[poly.corners[1]], pt[poly.corners[2]])) continue;
        for (int j = 0; j < poly.corner_count; ++j)
            edges += pt[poly.corners[j]].y > pt[poly.corners[(j + 1) % poly.corner_count]].y;
    }
    return edges;
}

TEST(Frame, TheFirstFrameDrawsTheModelThenTheTerrainFromItsNearestRowLeftToRight) {
    ScriptedRun run(shipped_data());
    ASSERT_EQ(run.program->start(run.machine).kind, Step::Kind::running);
    run.passes(1);
    const brenna::State& s = run.state();
    const auto& list = s.raster.frame.list_b;  // the first frame draws page 1
    const int edges = model_edges(s);
    ASSERT_GT(edges, 20);
    EXPECT_EQ(list.count(), edges + 25 * 31 + 25 * 30);
    EXPECT_EQ(s.raster.frame.list_a.count(), 0);

    // The first terrain line: depth 1, screen column 0, grid column
    // (0 + 230) mod 32 = 6, from row 2 (regenerated this frame, at depth 0)
    // to row 3 (from the start-up fill: jitter only, height 10).
    // From the generator's rule: the regenerated cell's draws are 2580 and
    // 2581 (23549: jitter 23549 >> 12 = 5; 27534: height (27534 >> 14) + 10
    // = 11), the far cell's jitter draw is 898 (9707 >> 12 = 2).
    const int first = edges + 1;
    EXPECT_EQ(list.x1[first], -3024);  // (8 * 5 - 3464) / 1 + 400
    EXPECT_EQ(list.y1[first], 1038);   // (11 + 6) * 64 / 1 - 50
    EXPECT_EQ(list.x2[first], -1324);  // (8 * 2 - 3464) / 2 + 400
    EXPECT_EQ(list.y2[first], 464);    // (10 + 6) * 64 / 2 - 50 + 2
    EXPECT_EQ(s.terrain.row_scroll, 2);
}

TEST(Frame, EveryPageErasesBackToBackgroundAfterAScriptedRun) {
    ScriptedRun run(shipped_data());
    demo_script(run.script);
    ASSERT_EQ(run.program->start(run.machine).kind, Step::Kind::running);
    run.passes(60);
    // The grey ramp is on: F1 was read on frames 1 and 2.
    EXPECT_EQ(run.machine.dac()[100 * 3], 100);
    EXPECT_EQ(run.state().loop.palette_toggle, 0);
    EXPECT_EQ(run.state().view.selected_polygon, 3);
    EXPECT_EQ(run.state().view.height_offset, 28.0f);
    EXPECT_EQ(run.state().terrain.column_offset, 230 + 15 + 37 / 4);

    ASSERT_TRUE(brenna_test::write_page_png(run.machine, run.machine.visible_page(),
                                            std::string(BRENNA_TEST_OUTPUT_DIR) + "/frame-60.png"));
    // Replay both erase lists: no pixel of either page may survive.
    brenna::Raster& r = run.state().raster;
    for (int page = 0; page < 2; ++page) {
        const platform::PageView view =
            run.machine.page_view(platform::lfb_address + static_cast<uint32_t>(page) * run.machine.page_size());
        auto& list = page == 0 ? r.frame.list_a : r.frame.list_b;
        ASSERT_GT(list.count(), 1525);
        for (int32_t slot = list.next_slot - 1; slot >= 1; --slot)
            brenna::draw_line(r, view, list.x1[slot], list.y1[slot], list.x2[slot], list.y2[slot],
                              display::erase_colour, brenna::draw_mode::erase);
        size_t left = 0;
        for (int i = 0; i < 800 * 600; ++i) left += run.machine.page_bytes(page)[i] != 0xFF;
        EXPECT_EQ(left, 0u) << "page " << page;
    }
}

TEST(Frame, TheSameScriptGivesByteIdenticalFrames) {
    auto run_once = [](std::vector<uint8_t>& pages, std::vector<uint8_t>& dac) {
        ScriptedRun run(shipped_data());
        demo_script(run.script);
        ASSERT_EQ(run.program->start(run.machine).kind, Step::Kind::running);
        run.passes(70);
        pages.assign(run.machine.page_bytes(0), run.machine.page_bytes(0) + 2 * run.machine.page_size());
        dac.assign(run.machine.dac(), run.machine.dac() + 768);
    };
    std::vector<uint8_t> pages1, dac1, pages2, dac2;
    run_once(pages1, dac1);
    run_once(pages2, dac2);
    EXPECT_TRUE(pages1 == pages2);
    EXPECT_TRUE(dac1 == dac2);
    EXPECT_NE(std::count(pages1.begin(), pages1.end(), 0xFF), static_cast<long>(pages1.size()));
}

}  // namespace
