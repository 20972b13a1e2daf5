// The rewind timeline in process, for each program: every frame of the
// stretch kept is given back with the picture it showed (the same hash),
// in the budget; a rewind to frame k and the same input again shows the
// same frames after k; and the budget holds by thinning the snapshots,
// never by losing frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_host.h"
#include "platform/run/recording/frame_outputs.h"
#include "platform/headless/verify.h"
#include "platform/run/input_script.h"
#include "platform/run/picture.h"
#include "platform/run/recording/frame_hash.h"
#include "platform/run/session.h"
#include "platform/states/record_hook.h"
#include "platform/states/state_keys.h"
#include "platform/states/timeline.h"
#include "tests/timedemo/programs.h"

namespace {

using platform::InputEvent;

constexpr uint64_t last_frame = 420;

// A key (dorvex: the left button) held across many snapshots, taps and
// mouse motion.
std::vector<InputEvent> script_for(const std::string& program) {
    std::string text = program == "dorvex" ? "1 down F1\n2 up F1\n60 button left down\n300 button left up\n"
                                           : "1 down F1\n2 up F1\n3 down F1\n4 up F1\n60 down Left\n300 up Left\n";
    for (int k = 7; k < static_cast<int>(last_frame); k += 23) text += std::to_string(k) + " mouse 9 -13\n";
    std::vector<InputEvent> events = platform::parse_input_script(text, "script").events;
    std::stable_sort(events.begin(), events.end(), [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    return events;
}

// The host a person's front end would be, headless: it applies the script
// at each frame and tells the timeline of every event it applied.
class RewindingHost : public platform::Host {
  public:
    RewindingHost(std::vector<InputEvent> script, platform::Timeline& timeline, platform::FrameOutputs& outputs)
        : script_(std::move(script)), timeline_(timeline), outputs_(outputs) {
        go_on_after(0);
    }
    // After a rewind to frame k: the script's events after k come again,
    // or those of another script.
    void go_on_after(uint64_t k) { go_on_after(k, script_); }
    void go_on_after(uint64_t k, const std::vector<InputEvent>& script) {
        std::vector<InputEvent> rest;
        for (const InputEvent& e : script)
            if (e.frame > k) rest.push_back(e);
        player_ = platform::ScriptPlayer(std::move(rest));
    }
    void frame_shown(platform::Machine& machine, uint64_t k, bool) override {
        player_.apply_due(machine, k, platform::RecordHook{&outputs_.recording(), &timeline_});
    }
    // A clock of real time: it does not follow shown frames, and jitters
    // from one read to the next; every answer is told to the timeline.
    bool real_time = false;
    uint32_t clock_ticks(const platform::Machine& m) override {
        const uint32_t ticks = static_cast<uint32_t>(m.shown_frames() * 100 / 60) + (real_time ? ++reads_ % 7 * 3 : 0);
        if (real_time) timeline_.record_clock(ticks);
        return last_ticks = ticks;
    }
    uint32_t time_of_day(const platform::Machine& m) override {
        const uint32_t seconds = static_cast<uint32_t>(m.shown_frames() / 60) + (real_time ? 1000 : 0);
        if (real_time) timeline_.record_time_of_day(seconds);
        return seconds;
    }
    bool in_retrace(platform::Machine&) override { return retrace_ = !retrace_; }
    void deliver_key(platform::Machine& machine) override { machine.request_end(0); }
    uint32_t last_ticks = 0;  // the clock answer given last

  private:
    uint32_t reads_ = 0;
    std::vector<InputEvent> script_;
    platform::Timeline& timeline_;
    platform::FrameOutputs& outputs_;
    platform::ScriptPlayer player_;
    bool retrace_ = false;
};

// The clock answer given last by the first boundary after each frame.
class ClockAtBoundaries : public platform::StepWatcher {
  public:
    explicit ClockAtBoundaries(const RewindingHost& host) : host_(host) {}
    void step_ended(platform::Machine& machine, platform::Program&, platform::Step&) override {
        by_frame.emplace(machine.shown_frames(), host_.last_ticks);
    }
    std::map<uint64_t, uint32_t> by_frame;

  private:
    const RewindingHost& host_;
};

// The hash of every frame shown, by frame.
class Hashes : public platform::FrameSink {
  public:
    void frame_shown(platform::Machine& machine, uint64_t k) override {
        by_frame[k] = platform::picture_hash(platform::capture_screen(machine));
    }
    std::map<uint64_t, uint64_t> by_frame;
};

struct Rig {
    explicit Rig(const std::string& name, platform::TimelineLimits limits, platform::TimelineClock clock = {})
        : program(timedemo_test::make_program(name)), timeline(limits, clock), host(script_for(name), timeline, outputs),
          run(machine, *program, host) {
        host.real_time = !clock.virtual_time;
        timedemo_test::use_build_data(machine);
        run.add_output(hashes);
        run.add_output(outputs);
        run.add_step_watcher(timeline);
    }
    void run_to(uint64_t frame) {
        while (machine.shown_frames() < frame) ASSERT_TRUE(run.advance()) << "frame " << machine.shown_frames();
    }
    platform::Machine machine;
    std::unique_ptr<platform::Program> program;
    platform::Timeline timeline;
    platform::FrameOutputs outputs;  // a recording when the test opens one
    RewindingHost host;
    Hashes hashes;
    platform::Session run;
};

class Rewind : public ::testing::TestWithParam<const char*> {};

TEST_P(Rewind, GivesBackEveryKeptFrameAndGoesOnAlike) {
    platform::TimelineLimits limits;
    limits.frames = 200;
    Rig rig(GetParam(), limits);
    rig.run_to(last_frame);
    const std::map<uint64_t, uint64_t> lived = rig.hashes.by_frame;
    ASSERT_LE(rig.timeline.first_frame(), last_frame - limits.frames);

    // Held rewind: one frame back at a time, each the picture shown then.
    platform::Picture picture;
    for (uint64_t k = last_frame; k > last_frame - limits.frames; --k) {
        ASSERT_TRUE(rig.timeline.picture_at(k, rig.machine, *rig.program, picture)) << "frame " << k;
        ASSERT_EQ(platform::picture_hash(picture), lived.at(k)) << "frame " << k;
    }
    EXPECT_LE(rig.timeline.bytes(), limits.bytes);

    // Released at frame 250, inside the held key: the same input again
    // shows the same frames, and the timeline holds only what was lived.
    constexpr uint64_t k = 250;
    platform::Step last;
    ASSERT_TRUE(rig.timeline.rewind_to(k, rig.machine, *rig.program, last));
    EXPECT_EQ(rig.timeline.last_frame(), k);
    EXPECT_EQ(rig.machine.shown_frames(), k);
    rig.host.go_on_after(k);
    rig.run.resume(last);
    rig.hashes.by_frame.clear();
    rig.run_to(last_frame);
    for (uint64_t frame = k + 1; frame <= last_frame; ++frame)
        ASSERT_EQ(rig.hashes.by_frame.at(frame), lived.at(frame)) << "frame " << frame << " after the rewind";
    ASSERT_TRUE(rig.timeline.picture_at(k + 10, rig.machine, *rig.program, picture));
    EXPECT_EQ(platform::picture_hash(picture), lived.at(k + 10));
}

INSTANTIATE_TEST_SUITE_P(Programs, Rewind, ::testing::Values("brenna", "quillo", "dorvex", "talpin"),
                         [](const auto& info) { return std::string(info.param); });

// A recording made while rewinding keeps the frames lived last: those
// rewound over are dropped (a file is cut back, a stream holds them back),
// and it verifies frame for frame.
class RewindRecording : public ::testing::TestWithParam<bool> {};

TEST_P(RewindRecording, KeepsTheTimelineLivedLastAndVerifies) {
    const bool to_pipe = GetParam();
    platform::TimelineLimits limits;
    limits.frames = 200;
    Rig rig("dorvex", limits);
    std::filesystem::create_directories(WORK_DIR);
    const std::string path = (std::filesystem::path(WORK_DIR) / (to_pipe ? "piped.rec" : "rewound.rec")).string();
    int ends[2] = {-1, -1};
    std::string piped;
    std::thread reader;
    if (to_pipe) {
        ASSERT_EQ(pipe(ends), 0);
        reader = std::thread([&] {
            char buffer[4096];
            for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) piped.append(buffer, static_cast<std::size_t>(n));
        });
    }
    platform::OutputRequest request;
    request.record_path = to_pipe ? "/dev/fd/" + std::to_string(ends[1]) : path;
    ASSERT_EQ(rig.outputs.open(request, {"dorvex", 0, 60, true, 0x0300, "test"}), "");
    rig.outputs.recording().hold_back(limits.frames);
    rig.run_to(300);
    platform::Step last;
    ASSERT_TRUE(rig.timeline.rewind_to(150, rig.machine, *rig.program, last));
    rig.outputs.recording().drop_after(150);
    // New input from frame 151: a turn the other way and a climb.
    rig.host.go_on_after(150, platform::parse_input_script("160 mouse -80 30\n170 button left down\n", "new").events);
    rig.run.resume(last);
    rig.run_to(260);
    rig.machine.request_end(0);
    ASSERT_EQ(rig.run.finish(), 0);
    if (to_pipe) {
        close(ends[1]);
        reader.join();
        close(ends[0]);
        std::ofstream(path, std::ios::binary) << piped;
    }

    platform::Machine machine;
    timedemo_test::use_build_data(machine);
    std::unique_ptr<platform::Program> program = timedemo_test::make_program("dorvex");
    platform::VerifyRequest verify;
    verify.recording_path = path;
    EXPECT_EQ(platform::verify_recording(machine, *program, verify), 0);
    EXPECT_EQ(machine.shown_frames(), 260u);
}

INSTANTIATE_TEST_SUITE_P(To, RewindRecording, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "a_pipe" : "a_file"); });

// A host whose time is real (the window when it does not record): the
// re-runs give dorvex the clock and time of day it was given, so its FPS
// counter and landscape are those that were shown.
TEST(RewindClock, AHostOfRealTimeIsAnsweredAgain) {
    platform::TimelineLimits limits;
    limits.frames = 150;
    platform::TimelineClock clock;
    clock.virtual_time = false;
    Rig rig("dorvex", limits, clock);
    rig.run_to(240);
    platform::Picture picture;
    for (uint64_t k = 240; k > 240 - limits.frames; k -= 7) {
        ASSERT_TRUE(rig.timeline.picture_at(k, rig.machine, *rig.program, picture)) << "frame " << k;
        ASSERT_EQ(platform::picture_hash(picture), rig.hashes.by_frame.at(k)) << "frame " << k;
    }
}

// The keys of a front end, at step boundaries: F5 saves the next numbered
// state, F7 loads it back, F6 held goes back one frame a display frame and
// the run goes on from the frame shown.
TEST(StateKeys, SaveLoadAndHeldRewind) {
    const std::filesystem::path folder = std::filesystem::path(WORK_DIR) / "keys";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    platform::StateKeys::Setup setup;
    setup.program = "quillo";
    setup.folder = folder.string();
    platform::StateKeys keys(setup);
    std::vector<std::string> notices;
    keys.notice = [&](const std::string& text) { notices.push_back(text); };
    std::vector<uint32_t> clock_from;
    keys.clock_from = [&](uint32_t ticks) { clock_from.push_back(ticks); };

    platform::Machine machine;
    timedemo_test::use_build_data(machine);
    std::unique_ptr<platform::Program> program = timedemo_test::make_program("quillo");
    platform::FrameOutputs outputs;
    RewindingHost host(script_for("quillo"), keys.timeline(), outputs);
    Hashes hashes;
    platform::Session run(machine, *program, host);
    run.add_output(hashes);
    run.add_step_watcher(keys);
    auto run_to = [&](uint64_t frame) {
        while (machine.shown_frames() < frame) ASSERT_TRUE(run.advance());
    };

    keys.request_load();
    run_to(100);
    EXPECT_EQ(notices.at(0), "no state to load: F5 saves one");
    keys.request_save();
    run_to(101);
    EXPECT_EQ(notices.at(1), "state saved after frame 101: " + (folder / "quillo-0001.state").string());
    run_to(200);
    const std::map<uint64_t, uint64_t> lived = hashes.by_frame;

    keys.request_load();
    ASSERT_TRUE(run.advance());
    EXPECT_EQ(notices.at(2), "state loaded: " + (folder / "quillo-0001.state").string() + ", after frame 101");
    EXPECT_EQ(machine.shown_frames(), 101u);
    // No clock answer logged (quillo reads none): the time frame 101 shows at.
    EXPECT_EQ(clock_from, std::vector<uint32_t>{101 * 100 / 60});
    host.go_on_after(101);
    run_to(200);
    for (uint64_t k = 102; k <= 200; ++k) ASSERT_EQ(hashes.by_frame.at(k), lived.at(k)) << "frame " << k << " after F7";

    std::vector<uint64_t> shown;
    keys.frame_back = [&](uint64_t k, const platform::Picture& picture) {
        EXPECT_EQ(platform::picture_hash(picture), lived.at(k)) << "frame " << k << " while rewinding";
        shown.push_back(k);
        return shown.size() < 40;
    };
    // Asked for at frame 200, acted on at the end of the next step.
    keys.request_rewind();
    ASSERT_TRUE(run.advance());
    ASSERT_EQ(shown.size(), 40u);
    EXPECT_EQ(shown.front(), 200u);
    EXPECT_EQ(machine.shown_frames(), 161u);
    EXPECT_EQ(notices.back(), "rewound 40 frames, to frame 161");
    EXPECT_EQ(clock_from.size(), 1u) << "a rewind with no clock answers logged leaves the clock";
    host.go_on_after(161);
    run_to(190);
    EXPECT_EQ(hashes.by_frame.at(190), lived.at(190));
}

// A front end whose clock is real (dorvex, whose FPS counter divides by
// it): after F7 of a state saved in this session, and after a held F6, the
// clock goes on from the answer given last before the point gone to, not
// from the time the run has been going.
TEST(StateKeys, TheClockGoesOnFromThePointGoneTo) {
    const std::filesystem::path folder = std::filesystem::path(WORK_DIR) / "keys-clock";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    platform::StateKeys::Setup setup;
    setup.program = "dorvex";
    setup.folder = folder.string();
    setup.clock.virtual_time = false;
    platform::StateKeys keys(setup);
    std::vector<uint32_t> clock_from;
    keys.clock_from = [&](uint32_t ticks) { clock_from.push_back(ticks); };

    platform::Machine machine;
    timedemo_test::use_build_data(machine);
    std::unique_ptr<platform::Program> program = timedemo_test::make_program("dorvex");
    platform::FrameOutputs outputs;
    RewindingHost host(script_for("dorvex"), keys.timeline(), outputs);
    host.real_time = true;
    ClockAtBoundaries clocks(host);
    platform::Session run(machine, *program, host);
    run.add_step_watcher(clocks);
    run.add_step_watcher(keys);
    auto run_to = [&](uint64_t frame) {
        while (machine.shown_frames() < frame) ASSERT_TRUE(run.advance());
    };

    run_to(100);
    keys.request_save();
    run_to(101);
    const uint32_t saved_at = clocks.by_frame.at(101);
    run_to(200);
    keys.request_load();
    ASSERT_TRUE(run.advance());
    ASSERT_EQ(machine.shown_frames(), 101u);
    EXPECT_EQ(clock_from, std::vector<uint32_t>{saved_at});

    host.go_on_after(101);
    clocks.by_frame.clear();
    run_to(200);
    int shown = 0;
    keys.frame_back = [&](uint64_t, const platform::Picture&) { return ++shown < 30; };
    keys.request_rewind();
    ASSERT_TRUE(run.advance());
    ASSERT_EQ(machine.shown_frames(), 171u);
    EXPECT_EQ(clock_from, (std::vector<uint32_t>{saved_at, clocks.by_frame.at(171)}));
}

// A budget too small for a snapshot every interval: the snapshots thin out
// (the interval doubles), the frames covered stay, and so do the pictures.
TEST(RewindBudget, ThinsTheSnapshotsAndKeepsTheFrames) {
    platform::TimelineLimits limits;
    limits.frames = 300;
    limits.interval = 10;
    limits.bytes = 12u << 20;
    Rig rig("quillo", limits);
    rig.run_to(last_frame);
    EXPECT_GT(rig.timeline.interval(), limits.interval);
    EXPECT_LE(rig.timeline.first_frame(), last_frame - limits.frames);
    platform::Picture picture;
    for (uint64_t k : {last_frame - limits.frames + 1, uint64_t{200}, last_frame}) {
        ASSERT_TRUE(rig.timeline.picture_at(k, rig.machine, *rig.program, picture)) << "frame " << k;
        EXPECT_EQ(platform::picture_hash(picture), rig.hashes.by_frame.at(k)) << "frame " << k;
        EXPECT_LE(rig.timeline.bytes(), limits.bytes) << "after frame " << k;
    }
}

}  // namespace
