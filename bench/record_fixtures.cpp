// Records the routine benchmarks' inputs from real frames and writes them
// into the folder given (bench/data in the source tree):
//
//   brenna_segments.txt  one frame's model (mode 6) and terrain (mode 7) lines
//   quillo_segments.txt  one frame's landscape lines (mode 8)
//   talpin_segments.txt  one frame's terrain lines (modes 1 and 2)
//   dorvex_views.txt     the viewpoints of 16 frames of a flight
//
// Each program runs headless from its start, as it would with no input
// (dorvex with a short scripted flight), up to the recorded frame, which is
// drawn by the program's own routines with a recorder between the terrain
// and the rasterizer. Run by hand when a program's drawing changes:
//   record_bench_fixtures bench/data
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/fixtures.h"
#include "brenna/brenna.h"
#include "brenna/terrain_startup.h"
#include "dorvex/dorvex.h"
#include "platform/headless/headless_host.h"
#include "platform/run/input_script.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"

namespace {

using bench_fixtures::Segment;

constexpr uint64_t recorded_frame = 200;

// Between terrain::step and a program's own line sink: notes each line
// with the mode and pattern pointer the sink draws it with.
template <class Lines, class Describe>
struct RecordingLines {
    Lines& lines;
    Describe describe;  // (x1, y1, x2, y2, colour) -> Segment
    std::vector<Segment>& out;

    void begin_cell(uint32_t current_colour) { lines.begin_cell(current_colour); }
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        out.push_back(describe(x1, y1, x2, y2, colour));
        lines.draw(x1, y1, x2, y2, colour);
    }
};

template <std::size_t Capacity>
void append_list(const display::EraseList<Capacity>& list, int32_t from_slot, uint32_t colour, int16_t mode,
                 std::vector<Segment>& out) {
    for (int32_t slot = from_slot; slot < list.next_slot; ++slot)
        out.push_back(Segment{list.x1[slot], list.y1[slot], list.x2[slot], list.y2[slot], colour, mode, 0});
}

bool record_brenna(const std::string& data, const std::string& folder) {
    platform::Machine machine;
    machine.set_data_folder(data);
    auto program = std::make_unique<brenna::Brenna>();
    if (!bench_fixtures::step_to(machine, *program, recorded_frame)) return false;
    brenna::State& s = program->state();
    std::vector<Segment> segments;
    // brenna's draw_frame, with the recorder in the terrain's path.
    brenna::flip(s.raster, machine);
    const platform::PageView page = display::draw_page(machine, s.raster.frame);
    brenna::draw_model(s.view, s.model, s.raster, page, s.terrain.current_colour);
    append_list(s.raster.frame.current_list(), 1, s.terrain.current_colour, brenna::draw_mode::model, segments);
    brenna::TerrainLines lines{s.raster, page};
    auto describe = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        return Segment{x1, y1, x2, y2, colour, brenna::draw_mode::terrain, s.raster.pattern_pointer};
    };
    RecordingLines<brenna::TerrainLines, decltype(describe)> recorder{lines, describe, segments};
    terrain::step(s.terrain, s.random, brenna::terrain_colour_mask, recorder);
    return bench_fixtures::write_segments(folder + "/brenna_segments.txt",
                                          "brenna, frame " + std::to_string(recorded_frame + 1) +
                                              " of a run with no input: the model's lines, then the terrain's",
                                          segments);
}

bool record_quillo(const std::string& folder) {
    platform::Machine machine;
    auto program = std::make_unique<quillo::Quillo>();
    if (!bench_fixtures::step_to(machine, *program, recorded_frame)) return false;
    std::vector<Segment> segments;
    // The list of the page just drawn holds the frame's lines in order.
    append_list(program->state().raster.frame.current_list(), 1, quillo::cell_colour(1), quillo::mode_horizon,
                segments);
    return bench_fixtures::write_segments(folder + "/quillo_segments.txt",
                                          "quillo, frame " + std::to_string(recorded_frame) +
                                              " of a run with no input: the landscape's lines in drawing order "
                                              "(one cell colour for all)",
                                          segments);
}

bool record_talpin(const std::string& folder) {
    platform::Machine machine;
    auto state = std::make_unique<talpin::State>();
    if (talpin::start(*state, machine).kind != platform::Step::Kind::running) return false;
    while (machine.shown_frames() < recorded_frame)
        if (talpin::step(*state, machine).kind != platform::Step::Kind::running) return false;
    std::vector<Segment> segments;
    // talpin's frame up to its keys, with the recorder in the terrain's path.
    talpin::flip(state->raster, machine);
    talpin::TerrainLines lines{state->raster, display::draw_page(machine, state->raster.frame)};
    auto describe = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        return Segment{x1, y1, x2, y2, colour, lines.mode, state->raster.pattern_pointer};
    };
    RecordingLines<talpin::TerrainLines, decltype(describe)> recorder{lines, describe, segments};
    terrain::step(state->terrain, state->random, talpin::terrain_colour_mask, recorder);
    talpin::store_kept_runs(state->raster, lines.page);
    return bench_fixtures::write_segments(folder + "/talpin_segments.txt",
                                          "talpin, frame " + std::to_string(recorded_frame + 1) +
                                              " of a run with no input: the terrain's lines",
                                          segments);
}

// Speeding up, turning and climbing, as a pilot would.
const char* const flight = R"(
2 mouse 0 -150
20 mouse 90 -40
30 button left down
31 mouse 0 60
33 button left up
40 mouse -60 0
)";

bool record_dorvex(const std::string& data, const std::string& folder) {
    platform::RunOptions options;
    options.headless = true;
    platform::ParsedScript script = platform::parse_input_script(flight, "flight");
    platform::HeadlessHost host(options, script.events);
    platform::Machine machine(&host);
    machine.set_data_folder(data);
    auto program = std::make_unique<dorvex::Dorvex>();
    std::vector<bench_fixtures::Viewpoint> views;
    platform::Step step = program->start(machine);
    while (views.size() < 16) {
        if (step.kind != platform::Step::Kind::running) return false;
        step = program->step(machine);
        const uint64_t k = machine.shown_frames();
        const dorvex::Flight& f = program->state().flight;
        if (k >= 40 && k % 8 == 0 && views.size() < k / 8 - 4)
            views.push_back({f.x / 16, f.y / 16, dorvex::table_index(f.heading), f.altitude});
    }
    return bench_fixtures::write_viewpoints(folder + "/dorvex_views.txt",
                                            "dorvex: the viewpoint of every 8th frame from frame 40 of a short "
                                            "scripted flight (speed, turns, a climb)",
                                            views);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: record_bench_fixtures FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string data = BENCH_SUITE_DATA_DIR;
    struct Job {
        const char* name;
        bool ok;
    } jobs[] = {{"brenna", record_brenna(data, folder)},
                {"quillo", record_quillo(folder)},
                {"talpin", record_talpin(folder)},
                {"dorvex", record_dorvex(data, folder)}};
    int status = 0;
    for (const Job& job : jobs) {
        if (job.ok) continue;
        std::fprintf(stderr, "record_bench_fixtures: %s: could not record (data files, or the folder)\n", job.name);
        status = 1;
    }
    return status;
}
