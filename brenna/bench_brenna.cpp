// What one drawn frame of brenna costs (flip with its erase, the model, the
// terrain), next to a memset of the whole 800 x 600 page, measured in the
// same run. The frame should stay within ten memsets.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "brenna/brenna.h"

namespace {

struct Running {
    platform::Machine machine;
    std::unique_ptr<brenna::Brenna> program = std::make_unique<brenna::Brenna>();
    bool started = false;

    Running() {
        machine.set_data_folder(BRENNA_DATA_DIR);
        started = program->start(machine).kind == platform::Step::Kind::running;
        // Two frames so both pages carry a full frame to erase.
        if (started)
            for (int i = 0; i < 2; ++i) brenna::draw_frame(program->state(), machine);
    }
};

void drawn_frame(benchmark::State& bench) {
    Running run;
    if (!run.started) {
        bench.SkipWithError("brenna did not start (is X29.geo in the data folder?)");
        return;
    }
    for (auto _ : bench) {
        brenna::draw_frame(run.program->state(), run.machine);
        benchmark::DoNotOptimize(run.machine.page_bytes(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(drawn_frame);

void page_memset(benchmark::State& bench) {
    platform::Machine machine;
    machine.set_mode(0x4103, 1, 1, 2);
    uint8_t* page = machine.page_bytes(0);
    int value = 0;
    for (auto _ : bench) {
        std::memset(page, value++ & 0xFF, 800 * 600);
        benchmark::DoNotOptimize(page);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(page_memset);

}  // namespace

BENCHMARK_MAIN();
