// What rewinding costs, for each program, on a run of 4,000 frames with a
// held key and mouse motion (the timeline's defaults: the last 3,600 frames
// in at most 64 MB):
//   step_plain, step_rewinding
//               one frame of the run on the frame's own thread, without and
//               with the timeline (a snapshot's copy every interval
//               included; its packing, on the packing thread, is waited for
//               outside the time, as a window's frame has 16 ms for it),
//               and the frame that takes a snapshot (snapshot_frame_us)
//   step_flat_out
//               a frame with the timeline, frames back to back as fast as
//               they go (headless): the packing thread's waits included
//   capture     the frame thread's part of a snapshot: the state copied,
//               with its raw size
//   pack_zstd, pack_zlib
//               the packing thread's part, with the packed size: zstd's
//               level 1 (the timeline's) and zlib's level 1 (the state
//               files' packing, and the timeline's before)
//   held_frame  one frame of a held rewind (picture_at one frame back each
//               time, over the last 3,600), the slowest of them (the
//               first frame of a stretch between two snapshots, which
//               unpacks and re-runs the stretch), the timeline's bytes after
//               4,000 frames and the most while rewinding, its snapshots
//               and their interval
// Nothing here fails on a time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "brenna/brenna.h"
#include "dorvex/dorvex.h"
#include "platform/run/input_script.h"
#include "platform/run/picture.h"
#include "platform/run/session.h"
#include "platform/states/save_state.h"
#include "platform/states/snapshot_packer.h"
#include "platform/states/timeline.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"

namespace {

constexpr uint64_t run_frames = 4000;

std::vector<platform::InputEvent> flight(bool mouse_program) {
    std::string text = mouse_program ? "1 down F1\n2 up F1\n60 button left down\n900 button left up\n"
                                     : "1 down F1\n2 up F1\n3 down F1\n4 up F1\n60 down Left\n900 up Left\n";
    for (uint64_t k = 7; k < run_frames; k += 5) text += std::to_string(k) + " mouse 3 -2\n";
    return platform::parse_input_script(text, "flight").events;
}

// The host of a person's front end, headless: scripted input at each frame,
// told to the timeline; virtual time.
class Host : public platform::Host {
  public:
    Host(std::vector<platform::InputEvent> script, platform::Timeline& timeline)
        : player_(std::move(script)), timeline_(timeline) {}
    void frame_shown(platform::Machine& machine, uint64_t k, bool) override {
        player_.apply_due(machine, k, [this](const platform::InputEvent& e) { timeline_.record_input(e); });
    }
    uint32_t clock_ticks(const platform::Machine& m) override { return static_cast<uint32_t>(m.shown_frames() * 100 / 60); }
    uint32_t time_of_day(const platform::Machine& m) override { return static_cast<uint32_t>(m.shown_frames() / 60); }
    bool in_retrace(platform::Machine&) override { return retrace_ = !retrace_; }
    void deliver_key(platform::Machine& machine) override { machine.request_end(0); }

  private:
    platform::ScriptPlayer player_;
    platform::Timeline& timeline_;
    bool retrace_ = false;
};

template <class Program>
struct Flight {
    explicit Flight(bool rewinding = true)
        : program(std::make_unique<Program>()), timeline({}, {}),
          host(flight(std::is_same_v<Program, dorvex::Dorvex>), timeline), run(machine, *program, host) {
        machine.set_data_folder(BENCH_SUITE_DATA_DIR);
        if (rewinding) run.add_step_watcher(timeline);
    }
    bool run_to(uint64_t frames) {
        while (machine.shown_frames() < frames)
            if (!run.advance()) return false;
        return true;
    }
    platform::Machine machine;
    std::unique_ptr<Program> program;
    platform::Timeline timeline;
    Host host;
    platform::Session run;
};

template <class Program, bool rewinding>
void step(benchmark::State& state) {
    Flight<Program> f(rewinding);
    if (!f.run_to(100)) return state.SkipWithError("the program ended");
    double snapshot_frames_us = 0;
    int snapshot_frames = 0;
    for (auto _ : state) {
        const uint64_t newest = f.timeline.newest_snapshot();
        const auto before = std::chrono::steady_clock::now();
        if (!f.run.advance()) return state.SkipWithError("the program ended");
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - before;
        state.SetIterationTime(took.count());
        if (f.timeline.newest_snapshot() != newest) {
            snapshot_frames_us += took.count() * 1e6;
            ++snapshot_frames;
        }
        f.timeline.finish_packing();
    }
    if (snapshot_frames > 0) state.counters["snapshot_frame_us"] = snapshot_frames_us / snapshot_frames;
}

template <class Program>
void step_flat_out(benchmark::State& state) {
    Flight<Program> f;
    if (!f.run_to(100)) return state.SkipWithError("the program ended");
    for (auto _ : state)
        if (!f.run.advance()) return state.SkipWithError("the program ended");
}

template <class Program>
void capture(benchmark::State& state) {
    Flight<Program> f;
    if (!f.run_to(500)) return state.SkipWithError("the program ended");
    std::size_t raw = 0;
    for (auto _ : state) {
        const std::string image = platform::capture_state(f.machine, *f.program, platform::Step::run());
        raw = image.size();
        benchmark::DoNotOptimize(image.data());
    }
    state.counters["raw_KB"] = static_cast<double>(raw) / 1024;
}

template <class Program, bool zstd>
void pack(benchmark::State& state) {
    Flight<Program> f;
    if (!f.run_to(500)) return state.SkipWithError("the program ended");
    const std::string image = platform::capture_state(f.machine, *f.program, platform::Step::run());
    std::size_t packed = 0;
    platform::SnapshotPacker packer;
    for (auto _ : state) {
        std::string small;
        if constexpr (zstd) {
            auto job = std::make_shared<platform::PackJob>(image);
            packer.pack(job);
            packer.wait(*job);
            small = job->take_packed();
        } else {
            small = platform::pack_bytes(image, 1);
        }
        packed = small.size();
        benchmark::DoNotOptimize(small.data());
    }
    state.counters["packed_KB"] = static_cast<double>(packed) / 1024;
}

template <class Program>
void held_frame(benchmark::State& state) {
    Flight<Program> f;
    if (!f.run_to(run_frames)) return state.SkipWithError("the program ended");
    const std::size_t lived_bytes = f.timeline.bytes();
    const std::size_t snapshots = f.timeline.snapshots();
    const uint64_t interval = f.timeline.interval();
    uint64_t k = run_frames;
    platform::Picture picture;
    std::size_t most = 0;
    double slowest_us = 0;
    for (auto _ : state) {
        const auto before = std::chrono::steady_clock::now();
        if (!f.timeline.picture_at(k, f.machine, *f.program, picture)) return state.SkipWithError("not in the timeline");
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - before;
        slowest_us = std::max(slowest_us, took.count());
        most = std::max(most, f.timeline.bytes());
        k = k > run_frames - 3599 ? k - 1 : run_frames;
    }
    state.counters["MB_lived"] = static_cast<double>(lived_bytes) / (1 << 20);
    state.counters["MB_rewinding"] = static_cast<double>(most) / (1 << 20);
    state.counters["snapshots"] = static_cast<double>(snapshots);
    state.counters["interval"] = static_cast<double>(interval);
    state.counters["slowest_us"] = slowest_us;
}

#define PER_PROGRAM(bench, ...)                                                                               \
    BENCHMARK(bench<brenna::Brenna>)->Name(#bench "/brenna")->Unit(benchmark::kMicrosecond) __VA_ARGS__;     \
    BENCHMARK(bench<quillo::Quillo>)->Name(#bench "/quillo")->Unit(benchmark::kMicrosecond) __VA_ARGS__;     \
    BENCHMARK(bench<dorvex::Dorvex>)->Name(#bench "/dorvex")->Unit(benchmark::kMicrosecond) __VA_ARGS__;     \
    BENCHMARK(bench<talpin::Talpin>)->Name(#bench "/talpin")->Unit(benchmark::kMicrosecond) __VA_ARGS__;

template <class Program>
void step_plain(benchmark::State& state) { step<Program, false>(state); }
template <class Program>
void step_rewinding(benchmark::State& state) { step<Program, true>(state); }
template <class Program>
void pack_zstd(benchmark::State& state) { pack<Program, true>(state); }
template <class Program>
void pack_zlib(benchmark::State& state) { pack<Program, false>(state); }

PER_PROGRAM(step_plain, ->UseManualTime())
PER_PROGRAM(step_rewinding, ->UseManualTime())
PER_PROGRAM(step_flat_out)
PER_PROGRAM(capture)
PER_PROGRAM(pack_zstd)
PER_PROGRAM(pack_zlib)
PER_PROGRAM(held_frame)

}  // namespace

BENCHMARK_MAIN();
