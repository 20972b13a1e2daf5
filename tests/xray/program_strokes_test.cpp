// The four programs drawn with the log on: every byte of the shown page
// is accounted for by a stroke marked where the program draws, the
// technique's state is read after each stroke, and logging changes no
// pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "brenna/brenna.h"
#include "dorvex/dorvex.h"
#include "platform/machine/machine.h"
#include "platform/xray/stroke_log.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"

namespace {

using platform::Machine;
using platform::StrokeKind;
using platform::StrokeLog;

// Logs the drawing of shown frame k (from the show of k - 1 to the show of
// k), and keeps what the machine showed at every frame.
class LoggingHost : public platform::NullHost {
  public:
    explicit LoggingHost(uint64_t k) : k_(k) {}
    void frame_shown(Machine& machine, uint64_t k, bool) override {
        if (k_ != 0 && k == k_) {
            log.end(machine);
            machine.set_draw_observer(nullptr);
            shown_page = machine.visible_page();
            const uint8_t* page = machine.page_bytes(shown_page);
            shown.assign(page, page + static_cast<std::size_t>(machine.width()) * machine.height());
        }
        if (k_ != 0 && k + 1 == k_) {
            log.begin(machine);
            machine.set_draw_observer(&log);
        }
        const uint8_t* page = machine.page_bytes(machine.visible_page());
        frames.emplace_back(page, page + static_cast<std::size_t>(machine.width()) * machine.height());
    }
    StrokeLog log;
    int shown_page = -1;
    std::vector<uint8_t> shown;
    std::vector<std::vector<uint8_t>> frames;

  private:
    uint64_t k_;
};

struct ProgramCase {
    const char* name;
    std::function<std::unique_ptr<platform::Program>()> make;
    uint64_t frame;
    std::vector<StrokeKind> drawn;  // kinds the frame must have
    bool horizon, spans, erase_list;  // the state the x-ray shows
};

std::ostream& operator<<(std::ostream& os, const ProgramCase& c) { return os << c.name; }

const ProgramCase program_cases[] = {
    {"brenna", [] { return std::make_unique<brenna::Brenna>(); }, 12,
     {StrokeKind::clear, StrokeKind::model, StrokeKind::relief}, false, true, true},
    {"quillo", [] { return std::make_unique<quillo::Quillo>(); }, 12,
     {StrokeKind::clear, StrokeKind::overlay, StrokeKind::text, StrokeKind::horizon}, true, false, true},
    {"dorvex", [] { return std::make_unique<dorvex::Dorvex>(); }, 12,
     {StrokeKind::clear, StrokeKind::horizon, StrokeKind::fill, StrokeKind::overlay, StrokeKind::text}, true, false,
     false},
    {"talpin", [] { return std::make_unique<talpin::Talpin>(); }, 12,
     {StrokeKind::clear, StrokeKind::relief}, false, false, true},
};

// Steps the program until frame `until` has been shown.
void run_until(platform::Program& program, Machine& machine, uint64_t until) {
    ASSERT_EQ(program.start(machine).kind, platform::Step::Kind::running);
    while (machine.shown_frames() < until) ASSERT_EQ(program.step(machine).kind, platform::Step::Kind::running);
}

class ProgramStrokes : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramStrokes, AccountForEveryByteOfTheShownPage) {
    const ProgramCase& c = GetParam();
    LoggingHost host(c.frame);
    Machine machine(&host);
    machine.set_data_folder(DATA_DIR);
    auto program = c.make();
    run_until(*program, machine, c.frame);
    const StrokeLog& log = host.log;
    ASSERT_FALSE(log.strokes().empty());

    // The bytes the strokes kept, over the page as it was, give the page.
    std::vector<uint8_t> page;
    log.replay(host.shown_page, log.strokes().size(), page);
    ASSERT_EQ(page.size(), host.shown.size());
    EXPECT_TRUE(page == host.shown) << "the replayed page differs from the shown page";

    // Each stroke's count is the bytes it changed, and together they are
    // every change the page saw, one stroke after another.
    std::vector<uint8_t> then = log.before(host.shown_page), now;
    std::size_t counted = 0, changed = 0, stroke_bytes = 0;
    for (std::size_t n = 1; n <= log.strokes().size(); ++n) {
        const platform::StrokeRecord& r = log.strokes()[n - 1];
        if (r.page != host.shown_page) continue;
        log.replay(host.shown_page, n, now);
        std::size_t differ = 0;
        for (std::size_t i = 0; i < now.size(); ++i) differ += now[i] != then[i];
        EXPECT_EQ(r.change_count, differ) << "stroke " << n << " (" << stroke_kind_name(r.kind) << ")";
        counted += r.change_count;
        changed += differ;
        stroke_bytes += r.change_count;
        then.swap(now);
    }
    EXPECT_EQ(counted, changed);
    EXPECT_GT(stroke_bytes, 0u);

    // Every change is made by a stroke marked where the program draws.
    for (const platform::StrokeRecord& r : log.strokes())
        EXPECT_NE(r.kind, StrokeKind::unmarked) << r.change_count << " bytes drawn outside any marked stroke";
    for (StrokeKind kind : c.drawn) {
        bool seen = false;
        for (const platform::StrokeRecord& r : log.strokes()) seen |= r.kind == kind;
        EXPECT_TRUE(seen) << "no " << stroke_kind_name(kind) << " stroke";
    }

    // The state the technique keeps, as the last stroke left it.
    ASSERT_FALSE(log.states().empty());
    const platform::TechniqueState& state = log.states()[log.strokes().back().state];
    EXPECT_EQ(!state.horizon_rows.empty(), c.horizon);
    EXPECT_EQ(!state.span_left.empty(), c.spans);
    EXPECT_EQ(state.erase_list_used >= 0, c.erase_list);
    if (c.horizon) {
        std::size_t closed = 0;
        for (int16_t row : state.horizon_rows) closed += row >= 0;
        EXPECT_GT(closed, state.horizon_rows.size() / 2) << "the horizon stands in most columns";
    }
}

TEST_P(ProgramStrokes, LoggingChangesNoPixel) {
    const ProgramCase& c = GetParam();
    LoggingHost logged_host(c.frame), plain_host(0);
    Machine logged(&logged_host), plain(&plain_host);
    logged.set_data_folder(DATA_DIR);
    plain.set_data_folder(DATA_DIR);
    auto a = c.make(), b = c.make();
    run_until(*a, logged, c.frame + 3);
    run_until(*b, plain, c.frame + 3);
    ASSERT_EQ(logged_host.frames.size(), plain_host.frames.size());
    for (std::size_t k = 0; k < plain_host.frames.size(); ++k)
        EXPECT_TRUE(logged_host.frames[k] == plain_host.frames[k]) << "frame " << k + 1 << " differs";
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramStrokes, ::testing::ValuesIn(program_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
