// Inputs for the routine benchmarks, recorded from real frames by
// record_bench_fixtures and kept under bench/data: the segments one frame
// of a line-drawing program passes its rasterizer, and the viewpoints of a
// few frames of a flight over dorvex's map.
//
// Files are text, one record a line, '#' lines are comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace bench_fixtures {

struct Segment {
    int32_t x1, y1, x2, y2;
    uint32_t colour;
    int16_t mode;             // as drawn in the frame
    int32_t pattern_pointer;  // the rasterizer's, when the segment was drawn
};

struct Viewpoint {
    int32_t cell_x, cell_y, index, altitude;
};

// Returns false (with a one-line message) when the file cannot be read or
// a line is malformed.
bool read_segments(const std::string& path, std::vector<Segment>& out, std::string& error);
bool write_segments(const std::string& path, const std::string& comment, const std::vector<Segment>& segments);
bool read_viewpoints(const std::string& path, std::vector<Viewpoint>& out, std::string& error);
bool write_viewpoints(const std::string& path, const std::string& comment, const std::vector<Viewpoint>& views);

// bench/data in the source tree.
std::string data_file(const std::string& name);

// Starts the program and steps it until the given frame has been shown;
// false when it ended or waited for a key before that.
inline bool step_to(platform::Machine& machine, platform::Program& program, uint64_t frames) {
    platform::Step step = program.start(machine);
    while (machine.shown_frames() < frames) {
        if (step.kind != platform::Step::Kind::running) return false;
        step = program.step(machine);
    }
    return true;
}

}  // namespace bench_fixtures
