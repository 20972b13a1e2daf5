// Costs of dorvex's two heavy pieces, each next to a memset of the 800 x 600
// page in the same run: building the height and colour maps (once at
// start-up) and one landscape frame (clear, projection, mesh, overlays),
// then each of the frame's parts on its own.
// Compare the times by hand: a frame should cost no more than 25 memsets.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dorvex/dorvex.h"

namespace {

// A machine with dorvex set up on it, fixed seed.
struct Flying {
    platform::Machine machine;
    dorvex::Dorvex program;
    Flying() {
        machine.set_data_folder(DORVEX_DATA_DIR);
        program.start(machine);
    }
    dorvex::State& state() { return program.state(); }
    dorvex::Raster raster() {
        return dorvex::active_raster(machine, state().rows);
    }
};

Flying& flying() {
    static Flying f;  // 100 KB of state: not on the stack
    return f;
}

void page_memset(benchmark::State& state) {
    std::vector<uint8_t> page(dorvex::screen_width * dorvex::screen_height);
    uint8_t value = 0;
    for (auto _ : state) {
        std::memset(page.data(), value++, page.size());
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(page_memset);

void build_maps(benchmark::State& state) {
    std::vector<uint8_t> height(dorvex::height_map_bytes);
    std::vector<uint16_t> colour(dorvex::map_cells);
    platform::Random random;
    for (auto _ : state) {
        random.seed(1234);
        dorvex::build_height_map(height.data(), random);
        dorvex::build_colour_map(height.data(), colour.data());
        benchmark::DoNotOptimize(colour.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(build_maps)->Unit(benchmark::kMillisecond);

// The two maps apart.
void height_map(benchmark::State& state) {
    std::vector<uint8_t> height(dorvex::height_map_bytes);
    platform::Random random;
    for (auto _ : state) {
        random.seed(1234);
        dorvex::build_height_map(height.data(), random);
        benchmark::DoNotOptimize(height.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(height_map)->Unit(benchmark::kMicrosecond);

void colour_map(benchmark::State& state) {
    std::vector<uint8_t> height(dorvex::height_map_bytes);
    std::vector<uint16_t> colour(dorvex::map_cells);
    platform::Random random;
    random.seed(1234);
    dorvex::build_height_map(height.data(), random);
    for (auto _ : state) {
        dorvex::build_colour_map(height.data(), colour.data());
        benchmark::DoNotOptimize(colour.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(colour_map)->Unit(benchmark::kMicrosecond);

void one_frame(benchmark::State& state) {
    Flying& f = flying();
    for (auto _ : state) {
        dorvex::draw_landscape_frame(f.state(), f.machine);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(one_frame)->Unit(benchmark::kMicrosecond);

// The frame's parts, to see where its time goes: the page's clear, the
// projection, the mesh and the overlays.
void frame_clear(benchmark::State& state) {
    Flying& f = flying();
    for (auto _ : state) {
        f.machine.clear(f.state().loop.clear_colour);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frame_clear)->Unit(benchmark::kMicrosecond);

void frame_projection(benchmark::State& state) {
    Flying& f = flying();
    dorvex::State& s = f.state();
    for (auto _ : state) {
        dorvex::project_grid(s.meshes[0], dorvex::map_bytes(f.machine, s.maps), s.trig, 256, 256, 11, 600);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frame_projection)->Unit(benchmark::kMicrosecond);

void frame_mesh(benchmark::State& state) {
    Flying& f = flying();
    dorvex::State& s = f.state();
    dorvex::project_grid(s.meshes[0], dorvex::map_bytes(f.machine, s.maps), s.trig, 256, 256, 11, 600);
    dorvex::Raster raster = f.raster();
    for (auto _ : state) {
        dorvex::reset_horizons(s.meshes[0].horizons);
        dorvex::draw_mesh(s.meshes[0], raster);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frame_mesh)->Unit(benchmark::kMicrosecond);

void frame_overlays(benchmark::State& state) {
    Flying& f = flying();
    dorvex::State& s = f.state();
    dorvex::reset_horizons(s.meshes[0].horizons);
    dorvex::project_grid(s.meshes[0], dorvex::map_bytes(f.machine, s.maps), s.trig, 256, 256, 11, 600);
    dorvex::Raster raster = f.raster();
    dorvex::draw_mesh(s.meshes[0], raster);
    for (auto _ : state) {
        dorvex::draw_mini_map(f.machine, raster, dorvex::map_bytes(f.machine, s.maps).colour, 16, 16, s.trig.sin[11], s.trig.cos[11]);
        dorvex::draw_sky_fill(f.machine, raster, s.meshes[0].horizons);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(frame_overlays)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
