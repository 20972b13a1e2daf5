// What one talpin frame costs (flip with its erase, terrain step, keys,
// mouse) next to a memset of the whole 1024 x 768 page, in the same run.
// The frame should cost at most 10 such memsets; BM_frame reports the
// ratio as the counter page_memsets.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "talpin/talpin.h"

namespace {

constexpr std::size_t page_bytes = 1024 * 768;

// Seconds per memset of one page, averaged over enough fills to be steady.
double seconds_per_page_memset() {
    constexpr int fills = 400;
    std::vector<uint8_t> buffer(page_bytes);
    uint8_t* page = buffer.data();
    auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < fills; ++i) {
        std::memset(page, i & 0xFF, page_bytes);
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    return spent.count() / fills;
}

void BM_memset_page(benchmark::State& bench) {
    std::vector<uint8_t> buffer(page_bytes);
    uint8_t* page = buffer.data();
    int value = 0;
    for (auto _ : bench) {
        std::memset(page, ++value & 0xFF, page_bytes);
        benchmark::ClobberMemory();
    }
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations()) * static_cast<int64_t>(page_bytes));
}
BENCHMARK(BM_memset_page);

void BM_frame(benchmark::State& bench) {
    platform::Machine machine;
    auto state = std::make_unique<talpin::State>();
    talpin::start(*state, machine);
    // Into the steady state: both pages carry a full net to erase.
    for (int i = 0; i < 100; ++i) talpin::step(*state, machine);

    double memset_seconds = seconds_per_page_memset();
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : bench) {
        state->frame_counter = 0;  // never reach the normal end
        talpin::step(*state, machine);
        benchmark::ClobberMemory();
    }
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    double frame_seconds = spent.count() / static_cast<double>(bench.iterations());
    bench.counters["page_memsets"] = frame_seconds / memset_seconds;
}
BENCHMARK(BM_frame);

}  // namespace

BENCHMARK_MAIN();
