// Start-up to the first shown frame, headless, for each program: a new
// machine and program, start, and steps until set_visual_page is first
// called, data files read from the build's data folder as a run reads
// them. Goals: dorvex (which builds its 512 x 512 map) at most 20 ms, the
// others at most 5 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "brenna/brenna.h"
#include "dorvex/dorvex.h"
#include "platform/headless/headless_host.h"
#include "platform/run/session.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"

namespace {

template <class Program>
void start_up(benchmark::State& state) {
    platform::RunOptions options;
    options.headless = true;
    options.frames = 1;
    for (auto _ : state) {
        platform::HeadlessHost host(options, {});
        auto machine = std::make_unique<platform::Machine>();
        machine->set_data_folder(BENCH_SUITE_DATA_DIR);
        auto program = std::make_unique<Program>();
        const int status = platform::drive(*machine, *program, host);
        if (status != 0 || machine->shown_frames() != 1) {
            state.SkipWithError("the program did not reach its first frame");
            break;
        }
        benchmark::DoNotOptimize(machine->page_bytes(0));
    }
}

BENCHMARK(start_up<brenna::Brenna>)->Name("start_up/brenna")->Unit(benchmark::kMillisecond);
BENCHMARK(start_up<quillo::Quillo>)->Name("start_up/quillo")->Unit(benchmark::kMillisecond);
BENCHMARK(start_up<dorvex::Dorvex>)->Name("start_up/dorvex")->Unit(benchmark::kMillisecond);
BENCHMARK(start_up<talpin::Talpin>)->Name("start_up/talpin")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
