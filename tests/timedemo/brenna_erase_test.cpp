// brenna's flip erases a segment from the clipping kept when it was drawn;
// the page must end exactly as when every segment is clipped again, which
// is what the flip does for a slot whose kept clipping is missing or whose
// coordinates no longer match the list.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "brenna/raster.h"
#include "display/frame_cycle.h"

namespace {

struct Drawn {
    platform::Machine machine;
    std::unique_ptr<brenna::RasterState> raster = std::make_unique<brenna::RasterState>();
    Drawn() {
        display::setup(machine, raster->frame, display::mode_800x600);
        brenna::attach_draw_page(machine, *raster);
        for (int i = 0; i < brenna::pattern_entries; ++i) raster->pattern_table[i] = static_cast<uint32_t>(i % 7) << 24;
    }
    void forget_kept_clipping() {
        for (auto& c : raster->clipped_a) c.filled = false;
        for (auto& c : raster->clipped_b) c.filled = false;
    }
};

struct Line {
    int32_t x1, y1, x2, y2;
    brenna::DrawMode mode;
};

// Clipped at every side, leaving through the left edge (a left-edge run),
// off the page, flat, steep, in every mode including one that stores only
// the run.
std::vector<Line> frame_lines(int seed) {
    std::vector<Line> lines = {
        {100, 100, 300, 400, 1}, {-200, 50, 100, 500, 7}, {50, 50, -300, 550, 7}, {700, 10, 1200, 300, 2},
        {400, -100, 420, 700, 6}, {10, 300, 790, 300, 1}, {-50, -50, -10, 650, 3}, {20, 100, -900, 580, 9},
        {300, 200, 310, 599, 4},  {500, 590, 520, 650, 5}, {0, 0, 799, 599, 7},    {5, 10, -40, 700, 1},
    };
    uint32_t s = static_cast<uint32_t>(seed) * 2654435761u + 1;
    auto next = [&s](int range) {
        s = s * 1103515245u + 12345u;
        return static_cast<int32_t>((s >> 8) % static_cast<uint32_t>(range)) - range / 4;
    };
    for (int i = 0; i < 400; ++i)
        lines.push_back({next(1100), next(800), next(1100), next(800), static_cast<brenna::DrawMode>(1 + i % 7)});
    return lines;
}

TEST(BrennaErase, KeptClippingErasesExactlyAsClippingAgain) {
    Drawn kept, again;
    for (int frame = 0; frame < 6; ++frame) {
        for (Drawn* d : {&kept, &again}) {
            brenna::reset_spans(*d->raster);
            for (const Line& l : frame_lines(frame))
                brenna::draw_line(*d->raster, l.x1, l.y1, l.x2, l.y2, 0x01020304u * static_cast<uint32_t>(frame + 1),
                                  l.mode);
        }
        if (frame == 3) {
            // A slot whose coordinates changed after drawing is clipped again.
            for (Drawn* d : {&kept, &again}) d->raster->frame.current_list().x2[5] += 37;
        }
        again.forget_kept_clipping();
        brenna::flip(kept.machine, *kept.raster);
        brenna::flip(again.machine, *again.raster);
        for (int p = 0; p < 2; ++p)
            ASSERT_EQ(0, std::memcmp(kept.machine.page_bytes(p), again.machine.page_bytes(p), 800 * 600))
                << "frame " << frame << ", page " << p;
    }
}

}  // namespace
