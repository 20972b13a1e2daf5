// The one run every front end uses: how it ends (the program exits, the
// host ends it at a frame or in a key wait, an output ends it), which
// frames each output gets, that the outputs are finished once with that
// end, that a failed output makes the status 2, and that stepping the run
// one advance() at a time ends exactly as run_to_end() does.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run/session.h"

namespace {

using platform::Machine;
using platform::Step;

constexpr uint64_t never = 0;

// Shows one frame a step; after frame wait_after it waits for a key; at
// frame exit_at it exits with status 300 (the run reports its low byte).
struct Probe : platform::Program {
    uint64_t wait_after = never, exit_at = never;
    const char* name() const override { return "probe"; }
    Step start(Machine& m) override {
        m.set_mode(0x4103, 1, 1, 2);
        return Step::run();
    }
    Step step(Machine& m) override {
        if (wait_after != never && m.shown_frames() == wait_after && !m.key_waiting()) return Step::wait_key();
        m.read_key();
        m.set_visual_page(static_cast<int>(m.shown_frames() & 1), true);
        if (m.shown_frames() == exit_at) return Step::exit(300);
        return Step::run();
    }
};

// Ends the run with status 5 at frame ends_at; a key wait gets a key, or
// ends the run with status 7.
struct TestHost : platform::NullHost {
    uint64_t ends_at = never;
    bool gives_key = true;
    int between = 0;
    void frame_shown(Machine& m, uint64_t k, bool) override {
        if (k == ends_at) m.request_end(5);
    }
    uint32_t clock_ticks(const Machine&) override { return 42; }
    void deliver_key(Machine& m) override {
        if (gives_key) m.key_down(0x1E, 0x1E61);
        else m.request_end(7);
    }
    void between_steps(Machine&) override { ++between; }
};

// Notes its frames and its end; ends the run with status 9 at frame
// ends_at; reports a failure at the end when asked to.
struct Sink : platform::FrameSink {
    uint64_t ends_at = never;
    bool fails = false;
    std::vector<uint64_t> frames;
    std::vector<platform::RunEnd> ends;
    void frame_shown(Machine& m, uint64_t k) override {
        frames.push_back(k);
        if (k == ends_at) m.request_end(9);
    }
    void finish(const Machine&, const platform::RunEnd& end, std::vector<std::string>& errors) override {
        ends.push_back(end);
        if (fails) errors.push_back("sink: cannot write");
    }
};

struct Case {
    const char* name;
    uint64_t wait_after, exit_at, host_ends_at, sink_ends_at;
    bool gives_key, sink_fails;
    bool exited;
    int status;         // the run's
    int process;        // finish()'s
    uint64_t frames;    // the last frame every output got
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    {"ProgramExits", never, 4, never, never, true, false, true, 44, 44, 4},
    {"HostEndsAtAFrame", never, 10, 3, never, true, false, false, 5, 5, 3},
    {"OutputEndsAtAFrameAndTheNextOutputStillGetsIt", never, 10, never, 2, true, false, false, 9, 9, 2},
    {"KeyWaitGetsAKey", 2, 4, never, never, true, false, true, 44, 44, 4},
    {"KeyWaitEndsTheRun", 2, 4, never, never, false, false, false, 7, 7, 2},
    {"FailedOutputMakesTheStatusTwo", never, 3, never, never, true, true, true, 44, 2, 3},
};

struct Outcome {
    platform::RunEnd end;
    int process = 0;
    std::vector<Sink> sinks;
    int between = 0;
    uint32_t clock_after = 0;
};

Outcome run_case(const Case& c, bool one_step_at_a_time) {
    Probe probe;
    probe.wait_after = c.wait_after;
    probe.exit_at = c.exit_at;
    TestHost host;
    host.ends_at = c.host_ends_at;
    host.gives_key = c.gives_key;
    Outcome out;
    out.sinks.resize(2);
    out.sinks[0].ends_at = c.sink_ends_at;
    out.sinks[1].fails = c.sink_fails;
    Machine machine;
    platform::Session run(machine, probe, host);
    for (Sink& sink : out.sinks) run.add_output(sink);
    if (one_step_at_a_time) {
        run.start();
        int steps = 0;
        while (run.advance()) EXPECT_LT(++steps, 100) << "the run does not end";
        EXPECT_TRUE(run.over());
        EXPECT_FALSE(run.advance()) << "an ended run steps no more";
        out.process = run.finish();
    } else {
        out.process = run.run_to_end();
    }
    out.end = run.end();
    out.between = host.between;
    out.clock_after = machine.clock_ticks();
    return out;
}

class SessionEnds : public testing::TestWithParam<Case> {};

TEST_P(SessionEnds, AsTheCaseSaysWhetherSteppedOrRunToTheEnd) {
    const Case& c = GetParam();
    std::vector<uint64_t> every_frame;
    for (uint64_t k = 1; k <= c.frames; ++k) every_frame.push_back(k);
    for (bool stepped : {false, true}) {
        SCOPED_TRACE(stepped ? "one advance() at a time" : "run_to_end()");
        Outcome out = run_case(c, stepped);
        EXPECT_EQ(out.end.exited, c.exited);
        EXPECT_EQ(out.end.status, c.status);
        EXPECT_EQ(out.end.stop_signal, 0);
        EXPECT_EQ(out.process, c.process);
        for (const Sink& sink : out.sinks) {
            EXPECT_EQ(sink.frames, every_frame);
            ASSERT_EQ(sink.ends.size(), 1u) << "finished once";
            EXPECT_EQ(sink.ends[0].exited, c.exited);
            EXPECT_EQ(sink.ends[0].status, c.status);
        }
        // The start and every step, the one in a key wait included.
        EXPECT_GE(out.between, static_cast<int>(c.frames) + 1);
        EXPECT_EQ(out.clock_after, 0u) << "the machine is let go of its host at the end";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionEnds, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
