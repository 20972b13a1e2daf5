// The cost of one quillo frame, set against a memset of the 1024 x 768 page
// measured in the same run, and of the start-up's cell map. The frame runs
// on a machine whose front end does nothing, so only the program's own work
// is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

#include "platform/machine/machine.h"
#include "quillo/quillo.h"

namespace {

using seconds = std::chrono::duration<double>;
constexpr std::size_t page_bytes = 1024 * 768;

// Seconds per memset of the page, measured here so that the frame's cost
// can be given in memsets of the same run (the counter page_memsets).
double memset_seconds() {
    auto page = std::make_unique<uint8_t[]>(page_bytes);
    constexpr int rounds = 400;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        std::memset(page.get(), i, page_bytes);
        benchmark::DoNotOptimize(page.get());
        benchmark::ClobberMemory();
    }
    return seconds(std::chrono::steady_clock::now() - start).count() / rounds;
}

// Frames of a started program; hold_key is kept down throughout (0: none).
void run_frames(benchmark::State& bench, uint8_t hold_key) {
    platform::Machine machine;
    auto program = std::make_unique<quillo::Quillo>();
    program->start(machine);
    if (hold_key != 0) machine.key_down(hold_key, 0);
    // Reach the steady state: both pages carry a picture to erase.
    for (int i = 0; i < 4; ++i) program->step(machine);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        program->step(machine);
        program->state().view.bank = 0.0f;  // a held arrow would bank the picture without bound
    }
    double frame = seconds(std::chrono::steady_clock::now() - start).count() / bench.iterations();
    bench.counters["page_memsets"] = frame / memset_seconds();
}

void quillo_frame(benchmark::State& bench) { run_frames(bench, 0); }
BENCHMARK(quillo_frame);

// The same while turning, where the grid swings and more lines cross the
// page's edges.
void quillo_frame_turning(benchmark::State& bench) { run_frames(bench, platform::make_code::left); }
BENCHMARK(quillo_frame_turning);

// The start-up's cell map, filled again and again in one warm map.
void cell_map(benchmark::State& bench) {
    auto map = std::make_unique<quillo::CellMap>();
    platform::Random random;
    for (auto _ : bench) {
        quillo::fill_cell_map(*map, random);
        benchmark::DoNotOptimize(map->cells);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(cell_map)->Unit(benchmark::kMicrosecond);

void memset_page(benchmark::State& bench) {
    auto page = std::make_unique<uint8_t[]>(page_bytes);
    uint8_t value = 0;
    for (auto _ : bench) {
        std::memset(page.get(), value++, page_bytes);
        benchmark::DoNotOptimize(page.get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(memset_page);

}  // namespace

BENCHMARK_MAIN();
