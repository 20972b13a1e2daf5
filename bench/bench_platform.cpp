// Showing a frame against copying it: the window turns the visible
// 1024 x 768 page into 32-bit pixels through the DAC every frame; that
// should cost at most 1.5 times a plain copy of the 32-bit frame. Both are
// measured in the same run and the ratios are printed at the end.
//
// Two more yardsticks say what writing the frame costs at all: a memset
// of it, and the frame filled with computed pixels (a counter, nothing
// looked up). A memset's string stores may fill whole cache lines without
// reading them first; ordinary stores, which any conversion needs, read
// each line in before they write it, so the computed fill is the floor of
// a whole-frame conversion.
//
// Two pages are shown: a frame like the programs draw (background, a few
// thousand thin lines, text, a grey ramp) and, as the worst case, a page
// of random indices, where the pair table no longer stays in the cache.
#include <benchmark/benchmark.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/run/frame_convert.h"
#include "platform/machine/machine.h"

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

void BM_SetFrame(benchmark::State& state) {
    std::vector<uint32_t> frame(width * height);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++value, frame.size() * 4);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_SetFrame);

#if defined(__x86_64__) && defined(__GNUC__)
// 64 bytes a store, as the converter's widest path stores.
__attribute__((target("avx512f"))) void fill_computed(uint32_t* frame, std::size_t pixels, uint32_t first) {
    const __m512i step = _mm512_set1_epi32(16);
    __m512i value = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(first)),
                                     _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    for (std::size_t i = 0; i + 16 <= pixels; i += 16) {
        _mm512_storeu_si512(frame + i, value);
        value = _mm512_add_epi32(value, step);
    }
}
bool computed_fill_supported() { return __builtin_cpu_supports("avx512f"); }
#else
void fill_computed(uint32_t*, std::size_t, uint32_t) {}
bool computed_fill_supported() { return false; }
#endif

void BM_ComputedFrame(benchmark::State& state) {
    if (!computed_fill_supported()) {
        state.SkipWithError("needs AVX-512");
        return;
    }
    std::vector<uint32_t> frame(width * height);
    uint32_t first = 0;
    for (auto _ : state) {
        fill_computed(frame.data(), frame.size(), ++first);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(BM_ComputedFrame);

// The console report, then each show benchmark against the copy and the
// memset, and the computed fill against the memset.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char* name, const char* base, const char* goal) {
            auto a = times_.find(name), b = times_.find(base);
            if (a == times_.end() || b == times_.end() || b->second <= 0) return;
            std::printf("%s / %s = %.2f%s\n", name, base, a->second / b->second, goal);
        };
        ratio("BM_ShowFrame", "BM_CopyFrame", " (goal: at most 1.50)");
        ratio("BM_ShowFrameNoise", "BM_CopyFrame", " (goal: at most 1.50)");
        ratio("BM_ShowFrame", "BM_SetFrame", "");
        ratio("BM_ComputedFrame", "BM_SetFrame", " (what ordinary stores cost over a memset)");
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
