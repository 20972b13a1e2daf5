// The timedemo host: the headless host with a stopwatch around the
// program, the window's frame conversion, the page diff and the yardsticks.
#include "platform/bench/bench_front_end.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/run/recording/frame_outputs.h"
#include "platform/run/session.h"
#include "platform/run/input_script.h"

namespace platform {

namespace {

// The page and frame yardsticks are timed a few times per diffed frame;
// the medians over the whole run go into the ratios.
constexpr int yardstick_repeats = 3;

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// A conversion runs through the caches, but a page-sized buffer may still
// sit in the last level: written back and dropped from every level, its
// memset starts from memory, as a page nobody touched for a while would.
void flush_from_caches(const uint8_t* bytes, std::size_t size) {
#if defined(__SSE2__)
    for (std::size_t i = 0; i < size; i += 64) _mm_clflush(bytes + i);
    _mm_mfence();
#else
    (void)bytes;
    (void)size;
#endif
}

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
                  "show_us_p99=%.1f changed_ratio=%.2f memset_ratio=%.2f show_ratio=%.2f page_ratio=%.2f "
                  "show_write_ratio=%.2f",
                  program, static_cast<unsigned long long>(s.frames), s.fps, s.draw_us_median, s.draw_us_p99,
                  s.show_us_median, s.show_us_p99, s.changed_ratio, s.memset_ratio, s.show_ratio, s.page_ratio,
                  s.show_write_ratio);
    return line;
}

std::vector<InputEvent> bench_flight(const BenchFlight& flight, uint64_t frames) {
    if (flight.key[0] == '\0') return {};
    constexpr uint64_t first = 4;  // after the palette toggle
    const std::string key = flight.key, back_key = flight.back_key[0] ? flight.back_key : flight.key;
    std::string script = "1 down F1\n3 up F1\n4 down " + key + "\n";
    bool back = false;
    for (uint64_t k = first; k <= frames; ++k) {
        if (flight.swing != 0 && k > first && (k - first) % flight.swing == 0) {
            script += std::to_string(k) + " up " + (back ? back_key : key) + "\n";
            back = !back;
            script += std::to_string(k) + " down " + (back ? back_key : key) + "\n";
        }
        const int sign = back ? -1 : 1;
        script += std::to_string(k) + " mouse " + std::to_string(sign * flight.dx) + " " + std::to_string(flight.dy) + "\n";
    }
    return parse_input_script(script, "bench flight").events;
}

namespace {

RunOptions bench_options(const RunOptions& options) {
    RunOptions o = options;
    o.frames = options.bench_frames;
    return o;
}

}  // namespace

BenchHost::BenchHost(const RunOptions& options, std::vector<InputEvent> script)
    : HeadlessHost(bench_options(options), std::move(script)) {
    std::size_t expected = options.bench_frames;
    draw_us_.reserve(expected);
    show_us_.reserve(expected);
    std::size_t yardsticks = (expected / diff_every + 1) * yardstick_repeats;
    for (std::vector<double>* v : {&changed_us_, &memset_us_, &memcpy_us_, &cold_memset_us_, &frame_memset_us_})
        v->reserve(yardsticks);
}

void BenchHost::start_clock() { frame_start_ = Clock::now(); }

void BenchHost::frame_shown(Machine& machine, uint64_t k, bool wait_retrace) {
    const Clock::time_point drawn = Clock::now();
    // Frame 1 includes the start-up; a diffed frame (copied first) and the
    // two after it (after the yardsticks, after the stores) are not plain drawing.
    if (k >= 2 && (k < diffed_frame_ || k > diffed_frame_ + 2)) draw_us_.push_back(micros(drawn - frame_start_));
    const bool diffed = k == diffed_frame_ && !machine.text_mode();
    if (diffed) {
        diff_.end(machine.page_bytes(diffed_page_));
        changed_bytes_ = diff_.bytes();
        changed_runs_ = diff_.runs();
        measure_yardsticks(machine);
    }
    HeadlessHost::frame_shown(machine, k, wait_retrace);
    if (!machine.text_mode()) show(machine, !diffed);
    if (k == diffed_frame_ + 1) store_changed_runs(machine);
    // The shown page stays as it is; the other one is drawn next.
    if (!machine.end_requested() && !machine.text_mode() && (k + 1) % diff_every == 3 % diff_every) {
        diffed_frame_ = k + 1;
        diffed_page_ = 1 - machine.visible_page();
        diff_.begin(machine.page_bytes(diffed_page_), machine.pitch() * static_cast<uint32_t>(machine.height()));
    }
}

// What the window does for each frame it presents: the frame kept from the
// last one, converted where the page changed (update), or all of it
// (after the frame memset, which leaves the kept frame as update would).
void BenchHost::convert(Machine& machine, bool changes_only) {
    const int width = machine.width(), height = machine.height();
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (frame_.size() != pixels) {
        frame_.assign(pixels, 0);
        frame_copy_.assign(pixels, 0);
    }
    ColourTable table;
    dac_colour_table(machine, table);
    converter_.set_palette(table);
    const uint8_t* page = machine.page_bytes(machine.visible_page());
    const uint32_t frame_pitch = static_cast<uint32_t>(width) * 4u;
    if (changes_only) converter_.update(page, machine.pitch(), width, height, frame_.data(), frame_pitch);
    else converter_.convert(page, machine.pitch(), width, height, frame_.data(), frame_pitch);
}

void BenchHost::show(Machine& machine, bool timed) {
    const Clock::time_point begin = Clock::now();
    convert(machine, true);
    if (timed) show_us_.push_back(micros(Clock::now() - begin));
}

// The frame memset first, on the kept frame just where its conversion
// would start; then a memset of a page-sized buffer just used, one of a
// buffer flushed from the caches after a conversion, and a memcpy of the
// 32-bit frame, each a few times.
void BenchHost::measure_yardsticks(Machine& machine) {
    const std::size_t page = static_cast<std::size_t>(machine.width()) * static_cast<std::size_t>(machine.height());
    if (page == 0) return;
    auto time = [](std::vector<double>& samples, auto&& what) {
        const Clock::time_point begin = Clock::now();
        what();
        samples.push_back(micros(Clock::now() - begin));
    };
    if (frame_.size() == page) {
        time(frame_memset_us_, [&] {
            std::memset(frame_.data(), 0, page * 4);
            asm volatile("" : : "r"(frame_.data()) : "memory");
        });
    }
    if (scratch_page_.size() != page) {
        scratch_page_.assign(page, 0);
        cold_page_.assign(page, 0);
    }
    convert(machine, false);  // also sizes the frame buffers
    for (int i = 0; i < yardstick_repeats; ++i) {
        time(memset_us_, [&] {
            std::memset(scratch_page_.data(), 0xFF - i, page);
            asm volatile("" : : "r"(scratch_page_.data()) : "memory");
        });
        convert(machine, false);
        flush_from_caches(cold_page_.data(), page);
        time(cold_memset_us_, [&] {
            std::memset(cold_page_.data(), 0xFF - i, page);
            asm volatile("" : : "r"(cold_page_.data()) : "memory");
        });
        time(memcpy_us_, [&] {
            std::memcpy(frame_copy_.data(), frame_.data(), page * 4);
            asm volatile("" : : "r"(frame_copy_.data()) : "memory");
        });
    }
}

// The diffed frame's page, about to be the draw page again, still holds
// that frame's picture: its changed runs are stored into it as they are,
// once, in the cache state the next drawing finds.
void BenchHost::store_changed_runs(Machine& machine) {
    const uint32_t size = machine.pitch() * static_cast<uint32_t>(machine.height());
    if (machine.text_mode() || machine.end_requested() || 1 - machine.visible_page() != diffed_page_ ||
        diff_.size() != size)
        return;
    uint8_t* page = machine.page_bytes(diffed_page_);
    const Clock::time_point begin = Clock::now();
    diff_.store(page);
    asm volatile("" : : "r"(page) : "memory");
    changed_us_.push_back(micros(Clock::now() - begin));
}

BenchSummary BenchHost::finish_bench(Machine& machine) {
    BenchSummary s;
    s.frames = machine.shown_frames();
    s.draw_us_median = quantile(draw_us_, 0.5);
    s.draw_us_p99 = quantile(draw_us_, 0.99);
    s.show_us_median = quantile(show_us_, 0.5);
    s.show_us_p99 = quantile(show_us_, 0.99);
    s.changed_us = quantile(changed_us_, 0.5);
    s.memset_us = quantile(memset_us_, 0.5);
    s.memcpy_us = quantile(memcpy_us_, 0.5);
    s.cold_memset_us = quantile(cold_memset_us_, 0.5);
    s.frame_memset_us = quantile(frame_memset_us_, 0.5);
    s.changed_ratio = ratio(s.draw_us_median, s.changed_us);
    s.memset_ratio = ratio(s.draw_us_median, s.memset_us);
    s.show_ratio = ratio(s.show_us_median, s.memcpy_us);
    s.page_ratio = ratio(s.draw_us_median, s.cold_memset_us);
    s.show_write_ratio = ratio(s.show_us_median, s.frame_memset_us);
    s.fps = ratio(1e6, s.draw_us_median + s.show_us_median);
    s.changed_bytes = changed_bytes_;
    s.changed_runs = changed_runs_;
    return s;
}

namespace {

// The last output of the run: the next frame's drawing starts once every
// output (a screenshot) has had this one.
class RestartClock : public FrameSink {
  public:
    explicit RestartClock(BenchHost& host) : host_(host) {}
    void frame_shown(Machine&, uint64_t) override { host_.start_clock(); }

  private:
    BenchHost& host_;
};

}  // namespace

int run_bench(Machine& machine, Program& program, const RunOptions& options, std::vector<InputEvent> script) {
    if (options.input_path.empty()) script = bench_flight(program.bench_flight(), options.bench_frames);
    BenchHost host(options, std::move(script));
    Screenshots screenshots(options.screenshots);
    Session run(machine, program, host);
    RestartClock restart_clock(host);
    run.add_output(screenshots);
    run.add_output(restart_clock);
    host.start_clock();
    run.start();
    while (run.advance()) {
    }
    // Flushed by the runner, which names the reason when the line cannot be written.
    std::printf("%s\n", bench_line(program.name(), host.finish_bench(machine)).c_str());
    return run.finish();
}

}  // namespace platform
