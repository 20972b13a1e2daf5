// The store trace: a traced view stores and loads exactly as a plain one,
// the trace holds each store once with its width, and playing one frame's
// trace onto a copy of the page as it was before rebuilds the frame byte
// for byte, for every program, kit drawing included.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bench/store_trace.h"
#include "platform/machine.h"
#include "tests/timedemo/programs.h"

namespace {

using platform::Machine;
using platform::PageView;
using platform::StoreTrace;

constexpr uint32_t page_800x600 = 800 * 600;

struct Access {
    int width;  // 1, 2, 4
    uint32_t offset;
    uint32_t value;
};

// Inside, at both ends (partly outside), and far outside, where offsets
// that stand for negative ones wrap.
const Access accesses[] = {
    {4, 0, 0x11223344u},       {4, 1000, 0xA1B2C3D4u},      {2, 1234, 0xBEEF},
    {1, 77, 0x5A},             {4, page_800x600 - 4, 0x01020304u}, {4, page_800x600 - 2, 0x0A0B0C0Du},
    {2, page_800x600 - 1, 0xCAFE}, {1, page_800x600, 0x99}, {4, 0xFFFFFFFEu, 0xF1F2F3F4u},
    {2, 0xFFFFFFFFu, 0xABCD},  {4, 0x80000000u, 0x12345678u}, {1, 0xFFFFFFFFu, 0x42},
};

void store(PageView& view, const Access& a) {
    if (a.width == 4) view.store32(a.offset, a.value);
    else if (a.width == 2) view.store16(a.offset, static_cast<uint16_t>(a.value));
    else view.store8(a.offset, static_cast<uint8_t>(a.value));
}

TEST(StoreTrace, TracedViewStoresAndLoadsLikeAPlainOne) {
    Machine machine;
    ASSERT_TRUE(machine.set_mode(0x4103, 1, 1, 2));
    std::vector<uint8_t> plain_page(page_800x600, 0);
    PageView plain{plain_page.data(), page_800x600};
    StoreTrace trace;
    trace.begin();
    machine.set_store_observer(&trace);
    PageView traced = machine.page_view(platform::lfb_address);

    uint64_t bytes = 0;
    for (const Access& a : accesses) {
        store(plain, a);
        store(traced, a);
        bytes += static_cast<uint64_t>(a.width);
    }
    trace.end();
    machine.set_store_observer(nullptr);
    EXPECT_EQ(0, std::memcmp(plain_page.data(), machine.page_bytes(0), page_800x600));
    EXPECT_EQ(trace.stores(), std::size(accesses));
    EXPECT_EQ(trace.bytes(), bytes);
    for (const Access& a : accesses) {
        SCOPED_TRACE(a.offset);
        EXPECT_EQ(traced.load8(a.offset), plain.load8(a.offset));
        EXPECT_EQ(traced.load16(a.offset), plain.load16(a.offset));
    }

    // Played onto a fresh page, the trace gives the same bytes.
    std::vector<uint8_t> again(page_800x600, 0);
    trace.replay_into(machine.page_bytes(0), PageView{again.data(), page_800x600});
    EXPECT_EQ(again, plain_page);
}

// Only views taken while the observer is attached report; one that
// outlives the observer goes on storing, unreported.
TEST(StoreTrace, OnlyViewsTakenWhileAttachedReport) {
    Machine machine;
    ASSERT_TRUE(machine.set_mode(0x4103, 1, 1, 2));
    StoreTrace trace;
    trace.begin();
    PageView before = machine.page_view(platform::lfb_address);
    machine.set_store_observer(&trace);
    PageView during = machine.page_view(platform::lfb_address);
    before.store32(8, 0x01010101u);
    during.store32(12, 0x02020202u);
    machine.set_store_observer(nullptr);
    during.store32(16, 0x03030303u);
    PageView after = machine.page_view(platform::lfb_address);
    after.store32(20, 0x04040404u);
    EXPECT_EQ(trace.stores(), 1u);
    EXPECT_EQ(after.base, machine.page_bytes(0));
    EXPECT_EQ(after.size, page_800x600);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(machine.page_bytes(0)[8 + 4 * i], i + 1) << i;
}

// The kit's own drawing (clear, put pixel, line, text) is part of a frame.
TEST(StoreTrace, KitDrawingIsTraced) {
    Machine machine;
    ASSERT_TRUE(machine.set_mode(0x4103, 1, 1, 2));
    machine.set_active_page(1);
    machine.clear(9);
    std::vector<uint8_t> before(machine.page_bytes(1), machine.page_bytes(1) + page_800x600);
    StoreTrace trace;
    trace.begin();
    machine.set_store_observer(&trace);
    machine.put_pixel(5, 5, 200);
    machine.clear(3);
    machine.line(0, 0, 799, 599, 17);
    machine.text(100, 100, "FPS: 60", 63);
    machine.put_pixel(799, 599, 4);
    machine.set_store_observer(nullptr);
    trace.end();
    trace.replay_into(machine.page_bytes(1), PageView{before.data(), page_800x600});
    EXPECT_EQ(0, std::memcmp(before.data(), machine.page_bytes(1), page_800x600));
    EXPECT_GT(trace.stores(), 800u);
    EXPECT_GE(trace.bytes(), static_cast<uint64_t>(page_800x600));
}

// Takes the trace of the drawing that ends at shown frame `traced`, and
// both pages as they were when it began and when it ended.
class TracingFrontEnd : public platform::NullFrontEnd {
  public:
    explicit TracingFrontEnd(uint64_t traced) : traced_(traced) {}
    void frame_shown(Machine& machine, uint64_t k, bool wait) override {
        platform::NullFrontEnd::frame_shown(machine, k, wait);
        if (k + 1 == traced_) {
            snapshot(machine, before);
            trace.begin();
            machine.set_store_observer(&trace);
        } else if (k == traced_) {
            trace.end();
            machine.set_store_observer(nullptr);
            snapshot(machine, after);
        }
    }

    StoreTrace trace;
    std::vector<uint8_t> before[2], after[2];

  private:
    static void snapshot(Machine& machine, std::vector<uint8_t> (&pages)[2]) {
        const std::size_t size = machine.pitch() * static_cast<std::size_t>(machine.height());
        for (int p = 0; p < 2; ++p) pages[p].assign(machine.page_bytes(p), machine.page_bytes(p) + size);
    }
    uint64_t traced_;
};

class EveryProgram : public testing::TestWithParam<const char*> {};

TEST_P(EveryProgram, OneFramesTraceRebuildsThatFrame) {
    constexpr uint64_t traced_frame = 12;
    TracingFrontEnd front_end(traced_frame);
    Machine machine(&front_end);
    timedemo_test::use_build_data(machine);
    auto program = timedemo_test::make_program(GetParam());
    ASSERT_TRUE(timedemo_test::run_until_shown(machine, *program, traced_frame));
    ASSERT_FALSE(front_end.after[0].empty());
    EXPECT_GT(front_end.trace.stores(), 1000u);
    const uint32_t size = static_cast<uint32_t>(front_end.after[0].size());
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        std::vector<uint8_t> page = front_end.before[p];
        front_end.trace.replay_into(machine.page_bytes(p), PageView{page.data(), size});
        EXPECT_TRUE(page == front_end.after[p]) << "the trace misses or misorders stores";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, EveryProgram, testing::ValuesIn(timedemo_test::program_names),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
