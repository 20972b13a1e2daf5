// The hot routines of the four programs, each on inputs recorded from real
// frames (bench/data, see record_fixtures.cpp), next to a memset of an
// 800 x 600 page in the same run:
//   draw_line/brenna/<mode>     brenna's rasterizer, every mode, on one frame's terrain lines
//   draw_line/brenna/8_no_rows  a mode that stores no rows: the per-line cost alone
//   draw_line/brenna/frame      the frame's own mix: model lines (6), then terrain lines (7)
//   draw_line/quillo/<mode>     quillo's erase (0) and floating horizon (8), one frame's lines
//   draw_line/talpin/<mode>     talpin's modes 0-3 on one frame's terrain lines, kept runs stored
//   horizon_line/dorvex         dorvex's mesh of horizon lines, 16 viewpoints of a flight
//   mesh_projection/dorvex      the grid fan projected for the same viewpoints
//   height_map/dorvex           the 512 x 512 fractal map and its colour map (start-up)
//   terrain_step/<program>      the shared terrain's frame, lines counted, not drawn
//   model_view/brenna           rotate, project and draw the aircraft
//   dac_conversion/<program>    a real frame through the DAC into 32-bit pixels
// Times are per call of the whole set (a frame's worth), in microseconds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/fixtures.h"
#include "brenna/brenna.h"
#include "brenna/terrain_startup.h"
#include "dorvex/dorvex.h"
#include "dorvex/mesh.h"
#include "platform/run/frame_convert.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"

namespace {

using bench_fixtures::Segment;
using bench_fixtures::Viewpoint;

// Reads one recorded fixture. A failed read is not fatal here: the reason goes to stderr and the
// list comes back as far as it was filled. The run structs test for an empty list and leave ready
// false, so their benchmarks skip with an error instead of timing a loop over nothing.
std::vector<Segment> load_segments(const char* name) {
    std::vector<Segment> segments;
    std::string error;
    if (!bench_fixtures::read_segments(bench_fixtures::data_file(name), segments, error))
        std::fprintf(stderr, "bench_routines: %s\n", error.c_str());
    return segments;
}

// ---- brenna --------------------------------------------------------------

struct BrennaRun {
    platform::Machine machine;
    std::unique_ptr<brenna::Brenna> program = std::make_unique<brenna::Brenna>();
    std::vector<Segment> model, terrain;
    bool ready = false;

    BrennaRun() {
        machine.set_data_folder(BENCH_SUITE_DATA_DIR);
        // Lines recorded in model mode go to one list and all others to terrain, each keeping its
        // recorded order. The two lists can then be drawn apart, or one after the other as in the
        // frame mix.
        for (const Segment& s : load_segments("brenna_segments.txt"))
            (s.mode == brenna::draw_mode::model ? model : terrain).push_back(s);
        // The program runs ahead to frame 200 so that drawing meets the state of a running
        // program, not of a fresh start. An empty terrain list makes the run unusable; an empty
        // model list does not.
        ready = bench_fixtures::step_to(machine, *program, 200) && !terrain.empty();
    }
    // A reference into the program's own state: the slot, spans and pattern pointer set through it
    // are the ones draw_line then works with.
    brenna::Raster& raster() { return program->state().raster; }
    // A frame's lines are recorded from slot 1 on; each pass starts over.
    void restart_list() { raster().frame.current_list().next_slot = 1; }
    // Draws the lines in the given mode, whatever mode they were recorded in. Mode 0 replaces the
    // recorded colour by the erase colour; a line recorded with colour 40 is drawn with 40 in
    // modes 1 to 8.
    void draw(const std::vector<Segment>& segments, brenna::DrawMode mode) {
        brenna::Raster& r = raster();
        const platform::PageView page = display::draw_page(machine, r.frame);
        for (const Segment& s : segments) {
            // The pattern pointer is raster state, not an argument of draw_line, so the recorded
            // one has to be put back before each line. Without this a line would start its pattern
            // wherever the previous one left the pointer.
            r.pattern_pointer = s.pattern_pointer;
            brenna::draw_line(r, page, s.x1, s.y1, s.x2, s.y2, mode == 0 ? display::erase_colour : s.colour, mode);
        }
    }
};

// Built on the first call, so registering the benchmarks costs nothing and a filtered run pays
// only for the programs it uses. The library may call a benchmark function several times while it
// looks for an iteration count; the static keeps the 200 frames from being run again each time.
BrennaRun& brenna_run() {
    static BrennaRun run;
    return run;
}

void brenna_mode(benchmark::State& state, brenna::DrawMode mode) {
    BrennaRun& run = brenna_run();
    if (!run.ready) return state.SkipWithError("brenna did not start or no fixture");
    // Clears what an earlier benchmark left in the shared raster, so the result does not depend on
    // which benchmarks ran before. This and the model lines stand outside the loop and are not
    // timed.
    brenna::reset_spans(run.raster());
    run.draw(run.model, brenna::draw_mode::model);  // the spans mode 7 is pushed out of
    for (auto _ : state) {
        run.restart_list();
        // Only model mode clears the spans in each pass, as its own lines build them up. Clearing
        // them for mode 7 would take away the model spans drawn before the loop, and the terrain
        // lines would have nothing to be pushed out of.
        if (mode == brenna::draw_mode::model) brenna::reset_spans(run.raster());
        run.draw(run.terrain, mode);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(run.terrain.size()) + " lines");
}

void brenna_frame_mix(benchmark::State& state) {
    BrennaRun& run = brenna_run();
    if (!run.ready) return state.SkipWithError("brenna did not start or no fixture");
    for (auto _ : state) {
        run.restart_list();
        // The order matters: clear the spans, draw the model, then the terrain that is kept out of
        // it. Unlike in brenna_mode, the clearing and the model lines are inside the timed loop,
        // as they are part of a frame's cost.
        brenna::reset_spans(run.raster());
        run.draw(run.model, brenna::draw_mode::model);
        run.draw(run.terrain, brenna::draw_mode::terrain);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(run.model.size() + run.terrain.size()) + " lines");
}

// Counts the terrain's lines instead of drawing them.
struct CountedLines {
    int64_t lines = 0;
    void begin_cell(uint32_t) {}
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        // Folds all five arguments into the count, so that the compiler has to compute them.
        // Together with the DoNotOptimize on the total in terrain_step, this keeps the work that
        // produces the lines from being dropped.
        lines += (x1 ^ y1 ^ x2 ^ y2 ^ static_cast<int32_t>(colour)) != 12345;
    }
};

void terrain_step(benchmark::State& state, uint32_t mask) {
    BrennaRun& run = brenna_run();
    if (!run.ready) return state.SkipWithError("brenna did not start");
    // Terrain and random generator are copied, so stepping them leaves the shared brenna run where
    // it was for the other benchmarks. The copies move on from pass to pass, so successive passes
    // time successive terrain frames. Both registered variants start from brenna's terrain and
    // differ only in the colour mask.
    terrain::Terrain ground = run.program->state().terrain;
    platform::Random random = run.program->state().random;
    CountedLines lines;
    for (auto _ : state) terrain::step(ground, random, mask, lines);
    benchmark::DoNotOptimize(lines.lines);
}

void brenna_model_view(benchmark::State& state) {
    BrennaRun& run = brenna_run();
    if (!run.ready) return state.SkipWithError("brenna did not start");
    // Works on the program's live state, not on a copy as terrain_step does. The list is restarted
    // in each pass because drawing the model records its lines too.
    brenna::State& s = run.program->state();
    for (auto _ : state) {
        run.restart_list();
        brenna::rotate_model(s.view, s.model);
        brenna::draw_model(s.view, s.model, s.raster, display::draw_page(run.machine, s.raster.frame),
                           s.terrain.current_colour);
        benchmark::ClobberMemory();
    }
}

// ---- quillo --------------------------------------------------------------

struct QuilloRun {
    platform::Machine machine;
    std::unique_ptr<quillo::Quillo> program = std::make_unique<quillo::Quillo>();
    std::vector<Segment> segments = load_segments("quillo_segments.txt");
    bool ready = bench_fixtures::step_to(machine, *program, 200) && !segments.empty();
};

QuilloRun& quillo_run() {
    static QuilloRun run;
    return run;
}

void quillo_mode(benchmark::State& state, int16_t mode) {
    QuilloRun& run = quillo_run();
    if (!run.ready) return state.SkipWithError("quillo did not start or no fixture");
    quillo::Raster& raster = run.program->state().raster;
    const platform::PageView page = display::draw_page(run.machine, raster.frame);
    for (auto _ : state) {
        // Puts recording back to the first slot. Otherwise each pass would record behind the
        // entries of the one before and the list would keep growing.
        raster.frame.current_list().next_slot = 1;
        // A floating horizon hides what lies behind lines already drawn. Left from the previous
        // pass, it would hide much of the same frame drawn again, and later passes would time
        // fewer stored pixels than the first.
        if (mode == quillo::mode_horizon) quillo::reset_horizon(raster);
        for (const Segment& s : run.segments)
            quillo::draw_line(raster, page, s.x1, s.y1, s.x2, s.y2, mode == 0 ? display::erase_colour : s.colour,
                              mode);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(run.segments.size()) + " lines");
}

// ---- talpin --------------------------------------------------------------

struct TalpinRun {
    platform::Machine machine;
    std::unique_ptr<talpin::State> state = std::make_unique<talpin::State>();
    std::vector<Segment> segments = load_segments("talpin_segments.txt");
    bool ready = false;

    TalpinRun() {
        // Any early return leaves ready false, and the benchmarks then skip. The loop below counts
        // shown frames, not steps, so it does not matter how many steps a frame takes.
        if (talpin::start(*state, machine).kind != platform::Step::Kind::running) return;
        while (machine.shown_frames() < 200)
            if (talpin::step(*state, machine).kind != platform::Step::Kind::running) return;
        ready = !segments.empty();
    }
};

TalpinRun& talpin_run() {
    static TalpinRun run;
    return run;
}

// mode -1: each line in the mode the frame drew it in.
void talpin_mode(benchmark::State& state, talpin::DrawMode mode) {
    TalpinRun& run = talpin_run();
    if (!run.ready) return state.SkipWithError("talpin did not start or no fixture");
    talpin::Raster& raster = run.state->raster;
    const platform::PageView page = display::draw_page(run.machine, raster.frame);
    for (auto _ : state) {
        raster.frame.current_list().next_slot = 1;
        for (const Segment& s : run.segments) {
            raster.pattern_pointer = s.pattern_pointer;
            if (mode == talpin::draw_mode::erase)
                talpin::draw_line(raster, page, s.x1, s.y1, s.x2, s.y2, display::erase_colour, mode);
            else
                talpin::draw_frame_line(raster, page, s.x1, s.y1, s.x2, s.y2, s.colour,
                                        mode < 0 ? s.mode : mode);
        }
        // Runs kept back while the lines were drawn reach the page only here, after the last line.
        // The call belongs inside the timed loop: without it their stores would be missing from
        // the time and kept runs would carry over into the next pass.
        talpin::store_kept_runs(raster, page);
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::to_string(run.segments.size()) + " lines");
}

// ---- dorvex --------------------------------------------------------------

struct DorvexRun {
    platform::Machine machine;
    std::unique_ptr<dorvex::Dorvex> program = std::make_unique<dorvex::Dorvex>();
    std::vector<Viewpoint> views;
    std::vector<dorvex::PageMesh> meshes;  // projected, one per viewpoint
    bool ready = false;

    DorvexRun() {
        machine.set_data_folder(BENCH_SUITE_DATA_DIR);
        std::string error;
        if (!bench_fixtures::read_viewpoints(bench_fixtures::data_file("dorvex_views.txt"), views, error))
            std::fprintf(stderr, "bench_routines: %s\n", error.c_str());
        // Starting is enough here, with no frames stepped: the viewpoints come from the fixture,
        // and the projection needs only the maps and the trigonometry tables in the program's
        // state.
        if (views.empty() || program->start(machine).kind != platform::Step::Kind::running) return;
        meshes.resize(views.size());
        // Mesh i belongs to viewpoint i. Projecting them once here lets the horizon line benchmark
        // time the drawing alone, while dorvex_projection times this same project call.
        for (std::size_t i = 0; i < views.size(); ++i)
            project(meshes[i], views[i]);
        ready = true;
    }
    void project(dorvex::PageMesh& mesh, const Viewpoint& v) {
        dorvex::State& s = program->state();
        dorvex::project_grid(mesh, dorvex::map_bytes(machine, s.maps), s.trig, v.cell_x, v.cell_y, v.index, v.altitude);
    }
    dorvex::Raster raster() {
        dorvex::State& s = program->state();
        return dorvex::active_raster(machine, s.rows);
    }
};

DorvexRun& dorvex_run() {
    static DorvexRun run;
    return run;
}

void dorvex_horizon_lines(benchmark::State& state) {
    DorvexRun& run = dorvex_run();
    if (!run.ready) return state.SkipWithError("dorvex did not start or no fixture");
    dorvex::Raster raster = run.raster();
    int64_t lines = 0;
    for (auto _ : state) {
        for (dorvex::PageMesh& mesh : run.meshes) {
            // The projected points are reused in each pass, but the horizons change as the mesh is
            // drawn. They are reset per mesh so that each pass draws as much as the first.
            dorvex::reset_horizons(mesh.horizons);
            lines += dorvex::draw_mesh(mesh, raster);
        }
        benchmark::ClobberMemory();
    }
    // The count runs over all passes, so it is divided by their number: 30,000 lines in 10 passes
    // give 3,000. That is the sum over all the meshes of one pass, not the lines of a single
    // frame. The test avoids dividing by zero when no pass was run.
    const int64_t per_pass = state.iterations() > 0 ? lines / static_cast<int64_t>(state.iterations()) : 0;
    state.SetLabel(std::to_string(run.meshes.size()) + " frames of " + std::to_string(per_pass) + " lines");
}

void dorvex_projection(benchmark::State& state) {
    DorvexRun& run = dorvex_run();
    if (!run.ready) return state.SkipWithError("dorvex did not start or no fixture");
    // One mesh on the heap takes all the projections in turn, each overwriting the last, so no
    // allocation is timed.
    auto mesh = std::make_unique<dorvex::PageMesh>();
    for (auto _ : state) {
        for (const Viewpoint& v : run.views) run.project(*mesh, v);
        benchmark::DoNotOptimize(mesh->points[100]);
    }
    state.SetLabel(std::to_string(run.views.size()) + " frames");
}

void dorvex_height_map(benchmark::State& state) {
    std::vector<uint8_t> height(dorvex::map_cells);
    std::vector<uint16_t> colour(dorvex::map_cells);
    for (auto _ : state) {
        // A new generator in each pass, so that no pass continues the random sequence of the one
        // before and each builds its map from the same start.
        platform::Random random;
        dorvex::build_height_map(height.data(), random);
        dorvex::build_colour_map(height.data(), colour.data());
        benchmark::DoNotOptimize(colour.data());
    }
}

// ---- the DAC and the floors ----------------------------------------------

void dac_conversion(benchmark::State& state, platform::Machine& machine) {
    platform::FrameConverter converter;
    // The size comes from the machine's current mode, so one function serves both programs: at 800
    // x 600 the frame holds 480,000 pixels and its rows are 3,200 bytes apart. The source rows are
    // stepped by the machine's pitch, which need not equal the width.
    std::vector<uint32_t> frame(static_cast<std::size_t>(machine.width()) * static_cast<std::size_t>(machine.height()));
    for (auto _ : state) {
        // The colour table is read from the DAC again in each pass, so the time includes setting
        // the palette as well as converting the pixels.
        platform::ColourTable table;
        platform::dac_colour_table(machine, table);
        converter.set_palette(table);
        converter.convert(machine.page_bytes(machine.visible_page()), machine.pitch(), machine.width(),
                          machine.height(), frame.data(), static_cast<uint32_t>(machine.width()) * 4u);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
}

void page_memset(benchmark::State& state) {
    // The vector's constructor already writes the whole page, so the loop does not pay for the
    // system mapping it on first use.
    std::vector<uint8_t> page(800 * 600);
    int value = 0;
    for (auto _ : state) {
        std::memset(page.data(), value++ & 0xFF, page.size());
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
}

void frame_memcpy(benchmark::State& state, std::size_t pixels) {
    std::vector<uint32_t> from(pixels, 0xFF102030u), to(pixels);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), pixels * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void register_all() {
    using benchmark::RegisterBenchmark;
    // Sets the unit on the benchmark that RegisterBenchmark returns, so that all times are
    // reported in microseconds.
    auto us = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond); };
    // Indexed by mode number, so the order has to follow the draw modes: mode 2 becomes
    // "draw_line/brenna/2_pattern". The lambda captures mode by value, as it runs long after the
    // loop has ended.
    const char* brenna_modes[] = {"erase", "solid", "pattern", "pattern_on_background",
                                  "pair", "pair_on_background", "model", "terrain"};
    for (int16_t mode = 0; mode <= 7; ++mode)
        us(RegisterBenchmark((std::string("draw_line/brenna/") + std::to_string(mode) + "_" + brenna_modes[mode]).c_str(),
                             [mode](benchmark::State& s) { brenna_mode(s, mode); }));
    // Mode 8 stores no rows: what is left is recording, slope, clipping and
    // the left-edge runs, the cost of a line apart from its rows.
    us(RegisterBenchmark("draw_line/brenna/8_no_rows", [](benchmark::State& s) { brenna_mode(s, 8); }));
    us(RegisterBenchmark("draw_line/brenna/frame", brenna_frame_mix));
    us(RegisterBenchmark("draw_line/quillo/0_erase", [](benchmark::State& s) { quillo_mode(s, quillo::mode_erase); }));
    us(RegisterBenchmark("draw_line/quillo/8_horizon",
                         [](benchmark::State& s) { quillo_mode(s, quillo::mode_horizon); }));
    const char* talpin_modes[] = {"erase", "plain", "pattern", "pattern_on_background"};
    for (int16_t mode = 0; mode <= 3; ++mode)
        us(RegisterBenchmark((std::string("draw_line/talpin/") + std::to_string(mode) + "_" + talpin_modes[mode]).c_str(),
                             [mode](benchmark::State& s) { talpin_mode(s, mode); }));
    us(RegisterBenchmark("draw_line/talpin/frame", [](benchmark::State& s) { talpin_mode(s, -1); }));
    us(RegisterBenchmark("horizon_line/dorvex", dorvex_horizon_lines));
    us(RegisterBenchmark("mesh_projection/dorvex", dorvex_projection));
    us(RegisterBenchmark("height_map/dorvex", dorvex_height_map));
    us(RegisterBenchmark("terrain_step/brenna", [](benchmark::State& s) { terrain_step(s, brenna::terrain_colour_mask); }));
    us(RegisterBenchmark("terrain_step/talpin", [](benchmark::State& s) { terrain_step(s, talpin::terrain_colour_mask); }));
    us(RegisterBenchmark("model_view/brenna", brenna_model_view));
    us(RegisterBenchmark("dac_conversion/brenna_800x600",
                         [](benchmark::State& s) { dac_conversion(s, brenna_run().machine); }));
    us(RegisterBenchmark("dac_conversion/quillo_1024x768",
                         [](benchmark::State& s) { dac_conversion(s, quillo_run().machine); }));
    us(RegisterBenchmark("floor/page_memset_800x600", page_memset));
    us(RegisterBenchmark("floor/frame_memcpy_800x600", [](benchmark::State& s) { frame_memcpy(s, 800 * 600); }));
    us(RegisterBenchmark("floor/frame_memcpy_1024x768", [](benchmark::State& s) { frame_memcpy(s, 1024 * 768); }));
}

}  // namespace

// The benchmarks are registered at run time, so they have to be in place before the run starts.
// Initialize takes the options it knows out of argv; anything left over is reported and ends the
// program with status 1 before a benchmark runs.
int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
