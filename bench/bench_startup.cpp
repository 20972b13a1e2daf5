// Start-up to the first shown frame, headless, for each program: a new
// machine and program, start, and steps until set_visual_page is first
// called, data files read from the build's data folder as a run reads
// them. Goals: dorvex (which builds its 512 x 512 map) at most 20 ms, the
// others at most 5 ms.
//
// And the same from exec, as a person's run meets it: the executable
// started with --headless --frames 1 until it has exited (loading its
// libraries, reading its options, the first frame, and ending). Goal: every
// program under 3 ms; no SDL is loaded on the way. A fresh process maps
// every page it writes, so what a program touches before its first frame
// (video memory, its maps, its state) counts here as it does not in the
// loop above, which gets memory the C library hands out again.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <memory>
#include <string>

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

extern "C" char** environ;

void start_up_from_exec(benchmark::State& state, const char* exe) {
    char headless[] = "--headless", frames[] = "--frames", one[] = "1";
    std::string program = exe;
    char* argv[] = {program.data(), headless, frames, one, nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawn(&pid, exe, &quiet, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program did not run to its first frame");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
}

BENCHMARK_CAPTURE(start_up_from_exec, brenna, BRENNA_EXE)->Name("start_up_from_exec/brenna")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(start_up_from_exec, quillo, QUILLO_EXE)->Name("start_up_from_exec/quillo")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(start_up_from_exec, dorvex, DORVEX_EXE)->Name("start_up_from_exec/dorvex")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(start_up_from_exec, talpin, TALPIN_EXE)->Name("start_up_from_exec/talpin")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
