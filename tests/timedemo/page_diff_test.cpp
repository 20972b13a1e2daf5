// The page diff behind changed_ratio: it finds every maximal run of changed
// bytes, and its runs stored onto the page as it was before rebuild the
// page as it is after, for hand-made changes and for a real frame of every
// program.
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

// One byte per pixel, so 480,000 bytes.
constexpr uint32_t page_800x600 = 800 * 600;

struct Change {
    uint32_t offset, bytes;
};
// runs and bytes are the totals the diff must report, which need not match the number of changes
// listed: two changes that touch count as one run.
struct DiffCase {
    const char* what;
    std::vector<Change> changes;
    std::size_t runs, bytes;
};

// The offsets are picked around word edges. 1002 to 1010 crosses the multiples of four at 1004 and
// 1008, while 400 and 403 share one four-byte word with two unchanged bytes between them. The
// short lengths each have a single unchanged byte between them and add up to 52.
const DiffCase diff_cases[] = {
    {"nothing", {}, 0, 0},
    {"the first byte", {{0, 1}}, 1, 1},
    {"the last byte", {{page_800x600 - 1, 1}}, 1, 1},
    {"a run across word boundaries", {{1002, 9}}, 1, 9},
    {"two bytes of one word", {{400, 1}, {403, 1}}, 2, 2},
    {"two runs that touch are one", {{600, 5}, {605, 20}}, 1, 25},
    {"runs of every short length", {{2000, 1}, {2002, 2}, {2005, 3}, {2009, 7}, {2017, 8}, {2026, 15}, {2042, 16}},
     7, 52},
    {"the last three bytes", {{page_800x600 - 3, 3}}, 1, 3},
    {"every byte", {{0, page_800x600}}, 1, page_800x600},
};

TEST(PageDiff, StoredRunsRebuildThePageFromItsCopyBefore) {
    // One diff serves all the cases, so begin must also drop the runs of the case before.
    PageDiff diff;
    for (const DiffCase& c : diff_cases) {
        SCOPED_TRACE(c.what);
        // The page starts as 0xFF and the changes write values up to 0x7F, so every byte written
        // really differs. Otherwise the expected byte counts would not hold.
        std::vector<uint8_t> page(page_800x600, 0xFF);
        diff.begin(page.data(), page_800x600);
        const std::vector<uint8_t> before = page;
        for (const Change& change : c.changes)
            for (uint32_t i = 0; i < change.bytes; ++i) page[change.offset + i] = static_cast<uint8_t>(i * 7 & 0x7F);
        diff.end(page.data());
        EXPECT_EQ(diff.runs(), c.runs);
        EXPECT_EQ(diff.bytes(), c.bytes);
        // Starts from the old page, so a changed byte the diff missed stays 0xFF here and the
        // comparison fails.
        std::vector<uint8_t> rebuilt = before;
        diff.store(rebuilt.data());
        EXPECT_TRUE(rebuilt == page);
    }
}

// Flies the bench's flight and, when frame `diffed` - 1 is shown, copies
// the page the next frame draws, before and after.
class DiffingHost : public platform::HeadlessHost {
  public:
    // options() is static because it is called for the base class, before this object's own
    // members exist. The flight is made just long enough to reach the diffed frame.
    DiffingHost(const char* program, uint64_t diffed)
        : HeadlessHost(options(), platform::bench_flight(timedemo_test::make_program(program)->bench_flight(), diffed)), diffed_(diffed) {}
    void frame_shown(Machine& machine, uint64_t k, bool wait) override {
        HeadlessHost::frame_shown(machine, k, wait);
        const uint32_t size = machine.pitch() * static_cast<uint32_t>(machine.height());
        // With diffed_ 12 this happens when frame 11 is shown: frame 12 will be drawn on the page
        // now hidden. Its number is kept in page, because by the time frame 12 is shown that page
        // is the visible one.
        if (k + 1 == diffed_) {
            page = 1 - machine.visible_page();
            before.assign(machine.page_bytes(page), machine.page_bytes(page) + size);
            diff.begin(machine.page_bytes(page), size);
        } else if (k == diffed_) {
            diff.end(machine.page_bytes(page));
            // Filled only here, so a test can tell from an empty after that the diffed frame was
            // never reached.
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
    // Declared before the machine that gets its address, so it is destroyed after it.
    DiffingHost front_end(GetParam(), diffed_frame);
    Machine machine(&front_end);
    timedemo_test::use_build_data(machine);
    auto program = timedemo_test::make_program(GetParam());
    ASSERT_TRUE(timedemo_test::run_until_shown(machine, *program, diffed_frame));
    ASSERT_FALSE(front_end.after.empty());
    // Keeps the test from passing on a frame that hardly changed, where an empty diff would
    // rebuild the page just as well.
    EXPECT_GT(front_end.diff.runs(), 100u);
    std::vector<uint8_t> page = front_end.before;
    front_end.diff.store(page.data());
    EXPECT_TRUE(page == front_end.after) << "the diff misses a changed byte";
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, testing::ValuesIn(timedemo_test::program_names),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
