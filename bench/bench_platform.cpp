// Showing a frame against copying it: the window turns the visible
// 1024 x 768 page into 32-bit pixels through the DAC every frame; that
// should cost at most 1.5 times a plain copy of the 32-bit frame. Both are
// measured in the same run and the ratios are printed at the end.
//
// Two pages are shown: a frame like the programs draw (background, a few
// thousand thin lines, text, a grey ramp) and, as the worst case, a page
// of random indices, where the pair table no longer stays in the cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/frame_convert.h"
#include "platform/machine.h"

namespace {

constexpr int width = 1024, height = 768;

uint32_t next_random(uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7FFF;
}

void load_grey_ramp(platform::Machine& m) {
    m.outp(platform::port::dac_write_index, 0);
    for (int i = 0; i < 255; ++i)
        for (int c = 0; c < 3; ++c) m.outp(platform::port::dac_data, static_cast<uint8_t>(i));
}

void draw_program_frame(platform::Machine& m) {
    m.set_mode(0x4105, 1, 1, 2);
    load_grey_ramp(m);
    m.clear(255);
    uint32_t state = 1;
    for (int i = 0; i < 3000; ++i) {
        int x = static_cast<int>(next_random(state) % 1000), y = static_cast<int>(next_random(state) % 740);
        m.line(x, y, x + static_cast<int>(next_random(state) % 24), y + static_cast<int>(next_random(state) % 24),
               next_random(state) & 0xFE);
    }
    for (int row = 0; row < 5; ++row) m.text(8, 8 + 18 * row, "FPS: 60   status line of the program", 63);
}

void draw_noise(platform::Machine& m) {
    m.set_mode(0x4105, 1, 1, 2);
    load_grey_ramp(m);
    uint32_t state = 1;
    uint8_t* page = m.page_bytes(0);
    for (int i = 0; i < width * height; ++i) page[i] = static_cast<uint8_t>(next_random(state));
}

// What the window does for a frame where everything changed (a full
// conversion), into a plain buffer in place of its kept frame.
void show_frames(benchmark::State& state, void (*draw)(platform::Machine&)) {
    platform::Machine m;
    draw(m);
    platform::FrameConverter converter;
    std::vector<uint32_t> frame(width * height);
    for (auto _ : state) {
        platform::ColourTable table;
        platform::dac_colour_table(m, table);
        converter.set_palette(table);
        converter.convert(m.page_bytes(m.visible_page()), m.pitch(), width, height, frame.data(), width * 4);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}

void BM_ShowFrame(benchmark::State& state) { show_frames(state, draw_program_frame); }
BENCHMARK(BM_ShowFrame);

void BM_ShowFrameNoise(benchmark::State& state) { show_frames(state, draw_noise); }
BENCHMARK(BM_ShowFrameNoise);

void BM_CopyFrame(benchmark::State& state) {
    std::vector<uint32_t> source(width * height, 0xFF123456u), frame(width * height);
    for (auto _ : state) {
        std::memcpy(frame.data(), source.data(), frame.size() * 4);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_CopyFrame);

// The console report, then each show benchmark against the copy.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto copy = times_.find("BM_CopyFrame");
        if (copy == times_.end() || copy->second <= 0) return;
        for (const char* name : {"BM_ShowFrame", "BM_ShowFrameNoise"}) {
            auto show = times_.find(name);
            if (show == times_.end()) continue;
            double ratio = show->second / copy->second;
            std::printf("%s / BM_CopyFrame = %.2f (goal: at most 1.50)\n", name, ratio);
        }
    }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
