// Every program allocates at start-up only: once the first frame is shown,
// no frame allocates, with or without input. The count comes from the
// global operator new of this executable, which counts while asked to and
// otherwise behaves as the library's. (The C allocator is not counted: no
// code of ours calls it directly.)
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/run/input_script.h"
#include "platform/run/session.h"
#include "tests/timedemo/programs.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* counted_allocation(std::size_t bytes) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) { return counted_allocation(bytes); }
void* operator new[](std::size_t bytes) { return counted_allocation(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using platform::Machine;

// An output of the run that counts from the first shown frame to the end.
struct CountFromFirstFrame : platform::FrameSink {
    void frame_shown(Machine& machine, uint64_t k) override {
        if (k == 1) counting = true;
        if (machine.end_requested()) counting = false;
    }
    void finish(const Machine&, const platform::RunEnd&, std::vector<std::string>&) override { counting = false; }
};

// Keys each program reads (held and released, so the key buffer fills and
// drains), mouse motion and a button; no Esc, so every run lasts.
const char* const busy_session = R"(
5 down Left
9 up Left
12 down Up
20 up Up
22 down Home
26 up Home
30 mouse 40 -12
31 mouse -90 30
33 button left down
40 button left up
44 down KpPlus
45 up KpPlus
50 down PgUp
58 up PgUp
60 down a
61 up a
70 down Right
80 up Right
90 mouse 7 7
)";

struct Case {
    const char* program;
    bool with_input;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.program << (c.with_input ? " with input" : " alone"); }

class FrameAllocation : public testing::TestWithParam<Case> {};

TEST_P(FrameAllocation, NoFrameAfterStartUpAllocates) {
    const Case c = GetParam();
    platform::RunOptions options;
    options.headless = true;
    options.frames = 150;
    std::vector<platform::InputEvent> script;
    if (c.with_input) {
        platform::ParsedScript parsed = platform::parse_input_script(busy_session, "session");
        ASSERT_EQ(parsed.error, "");
        script = parsed.events;
    }
    platform::HeadlessHost host(options, script);
    Machine machine;
    timedemo_test::use_build_data(machine);
    auto program = timedemo_test::make_program(c.program);
    CountFromFirstFrame counter;
    platform::Session run(machine, *program, host);
    run.add_output(counter);
    allocations = 0;
    const int status = run.run_to_end();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(machine.shown_frames(), options.frames);
    EXPECT_EQ(allocations.load(), 0) << c.program << " allocated during its frames";
}

// The counter counts: a frame that allocates is seen.
TEST(FrameAllocationCounter, SeesAnAllocation) {
    allocations = 0;
    counting = true;
    auto* kept = new std::vector<int>(100);
    counting = false;
    delete kept;
    EXPECT_EQ(allocations.load(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FrameAllocation,
    testing::Values(Case{"brenna", false}, Case{"brenna", true}, Case{"quillo", false}, Case{"quillo", true},
                    Case{"dorvex", false}, Case{"dorvex", true}, Case{"talpin", false}, Case{"talpin", true}),
    [](const testing::TestParamInfo<Case>& info) {
        return std::string(info.param.program) + (info.param.with_input ? "_with_input" : "_alone");
    });

}  // namespace
