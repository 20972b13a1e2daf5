// The timedemo front end: the headless runner with a stopwatch around the
// program, the window's frame conversion, and the store-trace floor.
#include "platform/bench/bench_front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/drive.h"

namespace platform {

namespace {

// Each floor is timed a few times per traced frame; the medians over the
// whole run go into the ratios.
constexpr int floor_repeats = 3;

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

double quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    double rank = std::ceil(q * static_cast<double>(samples.size()));
    std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return samples[std::min(index, samples.size() - 1)];
}

std::string bench_line(const char* program, const BenchSummary& s) {
    char line[512];
    std::snprintf(line, sizeof line,
                  "bench %s frames=%llu fps=%.1f draw_us_median=%.1f draw_us_p99=%.1f show_us_median=%.1f "
                  "show_us_p99=%.1f floor_ratio=%.2f memset_ratio=%.2f show_ratio=%.2f",
                  program, static_cast<unsigned long long>(s.frames), s.fps, s.draw_us_median, s.draw_us_p99,
                  s.show_us_median, s.show_us_p99, s.floor_ratio, s.memset_ratio, s.show_ratio);
    return line;
}

namespace {

RunOptions bench_options(const RunOptions& options) {
    RunOptions o = options;
    o.frames = options.bench_frames;
    return o;
}

}  // namespace

BenchFrontEnd::BenchFrontEnd(const RunOptions& options, std::vector<InputEvent> script)
    : HeadlessFrontEnd(bench_options(options), std::move(script)) {
    std::size_t expected = options.bench_frames;
    draw_us_.reserve(expected);
    show_us_.reserve(expected);
    std::size_t floors = (expected / trace_every + 1) * floor_repeats;
    floor_us_.reserve(floors);
    memset_us_.reserve(floors);
    memcpy_us_.reserve(floors);
}

void BenchFrontEnd::start_clock() { frame_start_ = Clock::now(); }

void BenchFrontEnd::frame_shown(Machine& machine, uint64_t k, bool wait_retrace) {
    const Clock::time_point drawn = Clock::now();
    // Frame 1 includes the start-up; a traced frame and the one after it
    // (which may still store through a traced view) are not plain drawing.
    if (k >= 2 && k != traced_frame_ && k != traced_frame_ + 1) draw_us_.push_back(micros(drawn - frame_start_));
    if (k == traced_frame_) {
        trace_.end();
        machine.set_store_observer(nullptr);
        traced_stores_ = trace_.stores();
        measure_floors(machine);
    }
    HeadlessFrontEnd::frame_shown(machine, k, wait_retrace);
    if (!machine.text_mode()) show(machine);
    if (!machine.end_requested() && (k + 1) % trace_every == 3 % trace_every) {
        traced_frame_ = k + 1;
        trace_.begin();
        machine.set_store_observer(&trace_);
    }
    frame_start_ = Clock::now();
}

// What the window does for each frame it presents, into a plain buffer in
// place of the locked texture.
void BenchFrontEnd::show(Machine& machine) {
    const int width = machine.width(), height = machine.height();
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (frame_.size() != pixels) {
        frame_.assign(pixels, 0);
        frame_copy_.assign(pixels, 0);
    }
    const Clock::time_point begin = Clock::now();
    ColourTable table;
    dac_colour_table(machine, table);
    converter_.set_palette(table);
    converter_.convert(machine.page_bytes(machine.visible_page()), machine.pitch(), width, height, frame_.data(),
                       static_cast<uint32_t>(width) * 4u);
    show_us_.push_back(micros(Clock::now() - begin));
}

// The trace played back, a memset of a page-sized buffer and a memcpy of
// the 32-bit frame, each timed a few times.
void BenchFrontEnd::measure_floors(Machine& machine) {
    const std::size_t page = static_cast<std::size_t>(machine.width()) * static_cast<std::size_t>(machine.height());
    if (page == 0) return;
    if (scratch_page_.size() != page) scratch_page_.assign(page, 0);
    if (frame_.size() != page) {
        frame_.assign(page, 0);
        frame_copy_.assign(page, 0);
    }
    for (int i = 0; i < floor_repeats; ++i) {
        Clock::time_point begin = Clock::now();
        trace_.replay();  // into the page it was made on: the page ends as the frame left it
        floor_us_.push_back(micros(Clock::now() - begin));

        begin = Clock::now();
        std::memset(scratch_page_.data(), 0xFF - i, page);
        asm volatile("" : : "r"(scratch_page_.data()) : "memory");
        memset_us_.push_back(micros(Clock::now() - begin));

        begin = Clock::now();
        std::memcpy(frame_copy_.data(), frame_.data(), page * 4);
        asm volatile("" : : "r"(frame_copy_.data()) : "memory");
        memcpy_us_.push_back(micros(Clock::now() - begin));
    }
}

BenchSummary BenchFrontEnd::finish_bench(Machine& machine) {
    if (trace_.recording()) {
        trace_.end();
        machine.set_store_observer(nullptr);
    }
    BenchSummary s;
    s.frames = machine.shown_frames();
    s.draw_us_median = quantile(draw_us_, 0.5);
    s.draw_us_p99 = quantile(draw_us_, 0.99);
    s.show_us_median = quantile(show_us_, 0.5);
    s.show_us_p99 = quantile(show_us_, 0.99);
    s.floor_us = quantile(floor_us_, 0.5);
    s.memset_us = quantile(memset_us_, 0.5);
    s.memcpy_us = quantile(memcpy_us_, 0.5);
    s.floor_ratio = ratio(s.draw_us_median, s.floor_us);
    s.memset_ratio = ratio(s.draw_us_median, s.memset_us);
    s.show_ratio = ratio(s.show_us_median, s.memcpy_us);
    s.fps = ratio(1e6, s.draw_us_median + s.show_us_median);
    s.traced_stores = traced_stores_;
    return s;
}

int run_bench(Machine& machine, Program& program, const RunOptions& options, std::vector<InputEvent> script) {
    BenchFrontEnd front_end(options, std::move(script));
    machine.set_front_end(&front_end);
    KeySourceDriver driver(front_end);
    front_end.start_clock();
    int status = drive(machine, program, driver);
    BenchSummary summary = front_end.finish_bench(machine);
    front_end.finish(machine, status);
    machine.set_front_end(nullptr);
    std::printf("%s\n", bench_line(program.name(), summary).c_str());
    std::fflush(stdout);
    for (const std::string& error : front_end.errors())
        std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
    if (front_end.stopped_by() != 0) {
        std::fprintf(stderr, "%s: %s\n", program.name(), front_end.stop_line(machine).c_str());
        return status;  // 128 + the signal's number
    }
    return front_end.errors().empty() ? status : 2;
}

}  // namespace platform
