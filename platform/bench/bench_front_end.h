// The timedemo (--bench N): N shown frames headless, with no pacing, and
// one summary line on standard output:
//
//   bench PROGRAM frames=N fps=F draw_us_median=D draw_us_p99=D
//         show_us_median=S show_us_p99=S changed_ratio=C memset_ratio=M show_ratio=Q
//         page_ratio=P show_write_ratio=W
//
// The input is the --input script, or else the program's own flight
// (bench_flight), so the picture changes from frame to frame. Drawing is
// everything the program does between two shown frames; showing is the
// visible page through the DAC into a 32-bit frame kept from the frame
// before, converted where the page changed, exactly as the window does it
// (the window then uploads the rows that changed). Every ratio is a median time over another median time:
//   changed_ratio     drawing / storing the bytes a frame changed on its
//                     page (the page diffed before and after it), each
//                     maximal run of changed bytes as 16-byte moves (one
//                     for a run of up to 16; see page_diff.h), into that
//                     page when it is next the draw page: in the cache
//                     state the drawing finds it in (the bytes stored are
//                     the ones it holds, so nothing drawn changes);
//   memset_ratio      drawing / a memset of a page-sized buffer just used;
//   page_ratio        drawing / a cold memset of a page-sized buffer: after a
//                     frame conversion, with the buffer flushed from the caches;
//   show_ratio        showing / a memcpy of the 32-bit frame;
//   show_write_ratio  showing / a memset of the 32-bit frame, timed on the
//                     kept frame where its conversion would start (then
//                     converted whole, that frame's showing left out).
// fps is the frames a second that drawing and showing at their medians
// allow. All of it is measured in the same run, side by side.
//
// The program still sees virtual time: this host is the headless one with
// a host clock read around the program, never handed to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bench/page_diff.h"
#include "platform/run/frame_convert.h"
#include "platform/headless/headless_host.h"

namespace platform {

struct BenchSummary {
    uint64_t frames = 0;  // shown
    double fps = 0;
    double draw_us_median = 0, draw_us_p99 = 0;
    double show_us_median = 0, show_us_p99 = 0;
    double changed_ratio = 0, memset_ratio = 0, show_ratio = 0;
    double page_ratio = 0, show_write_ratio = 0;
    // The medians behind the ratios, in microseconds.
    double changed_us = 0, memset_us = 0, memcpy_us = 0, cold_memset_us = 0, frame_memset_us = 0;
    std::size_t changed_bytes = 0, changed_runs = 0;  // of the last diffed frame
};

// The input --bench uses when no script is given: the program's own
// flight (Program::bench_flight), a held key and a mouse that moves every
// frame, so the program turns and travels throughout; none for a program
// without one.
std::vector<InputEvent> bench_flight(const BenchFlight& flight, uint64_t frames);

// The one line above, for the program named.
std::string bench_line(const char* program, const BenchSummary& summary);

// The value at fraction q (0 to 1) of the samples, nearest rank; 0 for none.
double quantile(std::vector<double> samples, double q);

class BenchHost : public HeadlessHost {
  public:
    // Every diff_every-th frame's page is diffed. It, the frame after it
    // (whose caches the yardsticks disturbed) and the one after that (whose
    // page the changed runs were stored into) are left out of the drawing
    // times; the diffed frame's showing (after a whole conversion) is left
    // out of the showing times.
    static constexpr uint64_t diff_every = 8;

    BenchHost(const RunOptions& options, std::vector<InputEvent> script);

    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
    // The clock starts for the next frame's drawing: before the program
    // starts, and once every output of the run has had a shown frame.
    void start_clock();
    // The summary of the frames shown so far.
    BenchSummary finish_bench(Machine& machine);

  private:
    using Clock = std::chrono::steady_clock;
    static double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

    void convert(Machine& machine, bool changes_only);
    void show(Machine& machine, bool timed);
    void measure_yardsticks(Machine& machine);
    void store_changed_runs(Machine& machine);

    Clock::time_point frame_start_{};
    PageDiff diff_;
    uint64_t diffed_frame_ = 0;  // the frame whose page diff_ holds; 0 none
    int diffed_page_ = 0;
    std::vector<double> draw_us_, show_us_, changed_us_, memset_us_, memcpy_us_, cold_memset_us_, frame_memset_us_;
    FrameConverter converter_;
    std::vector<uint32_t> frame_, frame_copy_;
    std::vector<uint8_t> scratch_page_, cold_page_;
    std::size_t changed_bytes_ = 0, changed_runs_ = 0;
};

// Runs the program as the headless runner does, for options.bench_frames
// frames, with the script or else bench_flight, and prints the line.
// Returns the exit status.
int run_bench(Machine& machine, Program& program, const RunOptions& options, std::vector<InputEvent> script);

}  // namespace platform
