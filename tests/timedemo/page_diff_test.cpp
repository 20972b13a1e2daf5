// The page diff behind the replay floor: it finds every changed word, and
// its words stored onto the page as it was before rebuild the page as it
// is after, for hand-made changes and for a real frame of every program.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bench/bench_front_end.h"
#include "platform/bench/page_diff.h"
#include "platform/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "tests/timedemo/programs.h"

namespace {

using platform::Machine;
using platform::PageDiff;
using platform::PageView;

constexpr uint32_t page_800x600 = 800 * 600;

struct Change {
    uint32_t offset, bytes;
};
struct DiffCase {
    const char* what;
    std::vector<Change> changes;
    std::size_t words;
};

const DiffCase diff_cases[] = {
    {"nothing", {}, 0},
    {"the first byte", {{0, 1}}, 1},
    {"the last byte", {{page_800x600 - 1, 1}}, 1},
    {"a run across word boundaries", {{1002, 9}}, 3},
    {"two bytes of one word", {{400, 1}, {403, 1}}, 1},
    {"every byte", {{0, page_800x600}}, page_800x600 / 4},
};

TEST(PageDiff, ReplayRebuildsThePageFromItsCopyBefore) {
    PageDiff diff;
    for (const DiffCase& c : diff_cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> page(page_800x600, 0xFF);
        diff.begin(page.data(), page_800x600);
        const std::vector<uint8_t> before = page;
        for (const Change& change : c.changes)
            for (uint32_t i = 0; i < change.bytes; ++i) page[change.offset + i] = static_cast<uint8_t>(i * 7);
        diff.end(page.data());
        EXPECT_EQ(diff.words(), c.words);
        std::vector<uint8_t> rebuilt = before;
        diff.replay(PageView{rebuilt.data(), page_800x600});
        EXPECT_TRUE(rebuilt == page);
    }
}

// Flies the bench's flight and, when frame `diffed` - 1 is shown, copies
// the page the next frame draws, before and after.
class DiffingHost : public platform::HeadlessHost {
  public:
    DiffingHost(const char* program, uint64_t diffed)
        : HeadlessHost(options(), platform::bench_flight(timedemo_test::make_program(program)->bench_flight(), diffed)), diffed_(diffed) {}
    void frame_shown(Machine& machine, uint64_t k, bool wait) override {
        HeadlessHost::frame_shown(machine, k, wait);
        const uint32_t size = machine.pitch() * static_cast<uint32_t>(machine.height());
        if (k + 1 == diffed_) {
            page = 1 - machine.visible_page();
            before.assign(machine.page_bytes(page), machine.page_bytes(page) + size);
            diff.begin(machine.page_bytes(page), size);
        } else if (k == diffed_) {
            diff.end(machine.page_bytes(page));
            after.assign(machine.page_bytes(page), machine.page_bytes(page) + size);
        }
    }

    PageDiff diff;
    int page = 0;
    std::vector<uint8_t> before, after;

  private:
    static platform::RunOptions options() {
        platform::RunOptions o;
        o.headless = true;
        return o;
    }
    uint64_t diffed_;
};

class EveryProgram : public testing::TestWithParam<const char*> {};

TEST_P(EveryProgram, OneFramesDiffRebuildsThatFrame) {
    constexpr uint64_t diffed_frame = 12;
    DiffingHost front_end(GetParam(), diffed_frame);
    Machine machine(&front_end);
    timedemo_test::use_build_data(machine);
    auto program = timedemo_test::make_program(GetParam());
    ASSERT_TRUE(timedemo_test::run_until_shown(machine, *program, diffed_frame));
    ASSERT_FALSE(front_end.after.empty());
    EXPECT_GT(front_end.diff.words(), 100u);
    std::vector<uint8_t> page = front_end.before;
    front_end.diff.replay(PageView{page.data(), static_cast<uint32_t>(page.size())});
    EXPECT_TRUE(page == front_end.after) << "the diff misses a changed word";
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, testing::ValuesIn(timedemo_test::program_names),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
