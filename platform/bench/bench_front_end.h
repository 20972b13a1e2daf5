// The timedemo (--bench N): N shown frames headless, with no pacing, the
// scripted input if any, and one summary line on standard output:
//
//   bench PROGRAM frames=N fps=F draw_us_median=D draw_us_p99=D
//         show_us_median=S show_us_p99=S floor_ratio=R memset_ratio=M show_ratio=Q
//
// Drawing is everything the program does between two shown frames; showing
// is the visible page through the DAC into a 32-bit frame, done exactly as
// the window does it. floor_ratio is the median drawing time over the
// median time of playing a frame's own store trace back into the page;
// memset_ratio the median drawing time over a memset of the page;
// show_ratio the median showing time over a memcpy of the 32-bit frame;
// fps the frames a second that drawing and showing at their medians allow.
// All of it is measured in the same run, side by side.
//
// The program still sees virtual time: this front end is the headless one
// with a host clock read around the program, never handed to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bench/store_trace.h"
#include "platform/frame_convert.h"
#include "platform/headless/headless_front_end.h"

namespace platform {

struct BenchSummary {
    uint64_t frames = 0;  // shown
    double fps = 0;
    double draw_us_median = 0, draw_us_p99 = 0;
    double show_us_median = 0, show_us_p99 = 0;
    double floor_ratio = 0, memset_ratio = 0, show_ratio = 0;
    // The medians behind the ratios, in microseconds.
    double floor_us = 0, memset_us = 0, memcpy_us = 0;
    std::size_t traced_stores = 0;  // of the last traced frame
};

// The one line above, for the program named.
std::string bench_line(const char* program, const BenchSummary& summary);

// The value at fraction q (0 to 1) of the samples, nearest rank; 0 for none.
double quantile(std::vector<double> samples, double q);

class BenchFrontEnd : public HeadlessFrontEnd {
  public:
    // Every trace_every-th frame is drawn with the store trace on; it and
    // the frame after it are left out of the drawing times.
    static constexpr uint64_t trace_every = 8;

    BenchFrontEnd(const RunOptions& options, std::vector<InputEvent> script);

    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
    // The program is about to start: the clock starts for the first frame.
    void start_clock();
    // Stops any trace; the summary of the frames shown so far.
    BenchSummary finish_bench(Machine& machine);

  private:
    using Clock = std::chrono::steady_clock;
    static double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

    void show(Machine& machine);
    void measure_floors(Machine& machine);

    Clock::time_point frame_start_{};
    StoreTrace trace_;
    uint64_t traced_frame_ = 0;  // the frame whose drawing the trace holds; 0 none
    std::vector<double> draw_us_, show_us_, floor_us_, memset_us_, memcpy_us_;
    FrameConverter converter_;
    std::vector<uint32_t> frame_, frame_copy_;
    std::vector<uint8_t> scratch_page_;
    std::size_t traced_stores_ = 0;
};

// Drives the program as the headless runner does, for options.bench_frames
// frames, and prints the line. Returns the exit status.
int run_bench(Machine& machine, Program& program, const RunOptions& options, std::vector<InputEvent> script);

}  // namespace platform
