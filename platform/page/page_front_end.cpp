// The browser front end: the page's canvas, keyboard and pointer in place
// of the window, and platform::run for the browser build.
//
// Time: the page's animation frames only tick the loop; the program runs
// one shown frame per period of the emulated refresh (60 Hz unless the
// page says otherwise), counted from the page's clock, so a 144 Hz monitor
// runs it no faster. A hidden tab, or the pause key, holds it between
// frames. The machine's clock follows shown frames, as when the window
// records, so every session replays headless to the same pictures.
//
// Input: the page's events are queued and reach the machine only at a
// shown frame (stamped with it) or during a key wait, the points where the
// headless runner applies scripted input. The recording is the native
// hosts' (recording_log.h), kept in memory with every event and the hash of
// every shown frame, so the session so far can be saved at any time.
//
// The x-ray: F8 logs the next frame and holds the program at its show, as
// in the window (platform/xray/xray_replay.h); each animation frame then
// steps the replay and shows its picture, until F8 or Esc lets the program
// go on.
//
// Save states and rewinding (platform/states): the page saves the state
// between two steps into a file the page keeps in the browser, and loads
// one back; while rewinding is held each animation frame shows the picture
// of one shown frame earlier, re-run from the timeline's snapshots, and on
// release the run goes on from there with the recording cut to match.
//
// Video: while the page records one, every shown frame's picture goes to
// the page as it is shown (page_video_frame), each frame once and in
// order, as --video takes them; the page holds the run while its encoder
// has too many waiting.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/bench/bench_front_end.h"
#include "platform/machine/keys.h"
#include "platform/page/dom_key_map.h"
#include "platform/page/indexed_picture.h"
#include "platform/page/page_glue.h"
#include "platform/page/page_verify.h"
#include "platform/run/frame_convert.h"
#include "platform/run.h"
#include "platform/run/key_rows.h"
#include "platform/run/options.h"
#include "platform/run/pending_input.h"
#include "platform/run/picture.h"
#include "platform/run/recording/recording_log.h"
#include "platform/run/session.h"
#include "platform/run/toggle_taps.h"
#include "platform/run/virtual_clock.h"
#include "platform/run/window_keys.h"
#include "platform/states/record_hook.h"
#include "platform/states/save_state.h"
#include "platform/states/state_saver.h"
#include "platform/states/timeline.h"
#include "platform/xray/xray_replay.h"

namespace platform {

namespace {

constexpr const char* data_folder = "/data";
constexpr int bad_usage = 2;
// After a stall (a busy machine, a debugger, a tab coming back) of more
// than this the run goes on from now rather than racing through the frames
// it missed; below it every frame the clock asks for is run, however high
// the emulated rate.
constexpr double longest_catch_up_ms = 70.0;
// A program pass that shows no frame is cheap; this many without one hands
// control back to the page so it stays responsive.
constexpr int most_steps_per_frame = 100000;

// Pixels (rows pitch apart) through rgb into RGBA bytes in rgba, as the
// canvas takes them; false when nothing changed since the last call.
bool present_rgba(FrameConverter& converter, std::vector<uint32_t>& rgba, const uint8_t* pixels, uint32_t pitch,
                  int width, int height, const uint8_t rgb[256][3]) {
    ColourTable table;  // each entry's bytes in memory: red, green, blue, alpha
    for (int i = 0; i < 256; ++i)
        table[i] = 0xFF000000u | static_cast<uint32_t>(rgb[i][2]) << 16 | static_cast<uint32_t>(rgb[i][1]) << 8 |
                   rgb[i][0];
    converter.set_palette(table);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (rgba.size() != count) rgba.assign(count, 0);
    const FrameConverter::Rows rows =
        converter.update(pixels, pitch, width, height, rgba.data(), static_cast<uint32_t>(width) * 4u);
    return rows.end > rows.first;
}

// The canvas's picture: indices and palette, only what changed, where the
// page draws by WebGL; else RGBA bytes by the window's converter.
class PagePicture {
  public:
    // The frame converted for the canvas; false when nothing changed since the last frame.
    bool convert(const uint8_t* pixels, uint32_t pitch, int width, int height, const uint8_t rgb[256][3]) {
        indexed_ = page_presents_indexed() != 0;
        width_ = width;
        height_ = height;
        if (!indexed_) return present_rgba(converter_, rgba_, pixels, pitch, width, height, rgb);
        const IndexedPicture::Changes changes = picture_.update(pixels, pitch, width, height, rgb);
        spans_ = changes.spans;
        palette_changed_ = changes.palette;
        resized_ = changes.resized;
        return !spans_.empty() || palette_changed_;
    }
    // Hands the frame last converted to the canvas.
    void hand_over() const {
        if (!indexed_) return page_present(reinterpret_cast<const uint8_t*>(rgba_.data()), width_, height_);
        page_present_indexed(picture_.indices(), picture_.palette(), width_, height_,
                             spans_.empty() ? nullptr : &spans_[0].first, static_cast<int>(spans_.size()),
                             palette_changed_ ? 1 : 0, resized_ ? 1 : 0);
    }

  private:
    bool indexed_ = false;
    int width_ = 0, height_ = 0;
    FrameConverter converter_;
    std::vector<uint32_t> rgba_;
    IndexedPicture picture_;
    std::vector<IndexedPicture::Span> spans_;
    bool palette_changed_ = false, resized_ = false;
};

class PageSession : public Host, public StepWatcher {
  public:
    PageSession(Program& program, const RunOptions& options)
        : program_(program), hz_(options.refresh_hz), clock_{static_cast<uint64_t>(options.refresh_hz), options.seed},
          run_(machine_, program, *this), settings_(state_settings_from(options)),
          timeline_(TimelineLimits{}, timeline_clock()), taps_(program.controls(), options.raw_keys) {
        run_.add_step_watcher(*this);
        machine_.set_vbe_version(options.vbe_version, options.vbe_present);
        machine_.set_data_folder(data_folder);
        // The page hands each shown frame to the recording itself, before
        // the input that goes in with it (frame_shown).
        recording_.open_in_memory(recording_header_for(program.name(), options, options.seed),
                                  RecordingLog::Order::as_recorded);
        recording_.hold_back(TimelineLimits{}.frames);
    }

    void tick(double now_ms);

    // ---- from the page ----------------------------------------------------
    bool key(const char* dom_code, bool down, bool shifted);
    // A key by its make code (the page's on-screen keys).
    void key_scan(uint8_t scan, bool down, bool shifted);
    void mouse_move(int dx, int dy) { push({0, InputEvent::Kind::mouse_move, 0, 0, dx, dy, 0, false}); }
    void mouse_button(int bit, bool down);
    void set_paused(bool paused);
    void advance() { advance_ = paused_ && !ended_; }
    void set_hidden(bool hidden) {
        hidden_ = hidden;
        counting_ = false;
    }
    // A video from the next frame shown on (on), or no more frames for it.
    void set_video(bool on) {
        video_ = on;
        video_last_ = machine_.shown_frames();
    }
    // Holds the run (the video's encoder is behind) or lets it go on from now.
    void set_video_held(bool held) {
        video_held_ = held;
        counting_ = false;
    }
    int refresh_hz() const { return hz_; }
    // The picture on the screen now, whatever the state: running, paused or ended.
    void take_screenshot();
    // Writes the session so far as a recording; returns an error or "".
    std::string save_recording(const std::string& path) const;
    bool palette_black() const;
    // A key for the x-ray: F8, or any while it replays; true when it took it.
    bool xray_key(const char* dom_code, bool repeat);
    std::vector<LegendEntry> xray_legend() const { return xray_.legend(); }
    // The state now, as a state file at path; "" or what is wrong.
    std::string save_state(const std::string& path);
    // Goes on from the state file at path; "" or the line that refuses it.
    std::string load_state(const std::string& path);
    // Rewinding is held (down) or let go.
    void rewind(bool down);
    uint64_t shown_frames() const { return machine_.shown_frames(); }
    bool ended() const { return ended_; }

    // ---- Host: the run calls these ---------------------------------------------
    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
    uint32_t clock_ticks(const Machine& machine) override {
        return clock_.clock_ticks(machine);
    }
    uint32_t time_of_day(const Machine& machine) override {
        return clock_.time_of_day(machine);
    }
    bool in_retrace(Machine&) override { return retrace_ = !retrace_; }
    // The page never blocks: input that came during the wait goes in, and
    // without a key the page gets control back until more input comes.
    void deliver_key(Machine&) override { apply_pending(machine_.shown_frames() + 1, true); }

    // ---- StepWatcher: at every boundary between two steps ---------------------
    void step_ended(Machine& machine, Program& program, Step& last) override {
        last_ = last;
        timeline_.step_ended(machine, program, last);
    }

  private:
    void run_frame();
    void end();
    void present();
    void report_state();
    void push(InputEvent event);
    void push_key(InputEvent event);
    void apply_pending(uint64_t stamp, bool stop_at_key);
    void rewind_frame();
    void end_rewind();
    TimelineClock timeline_clock() const { return {true, hz_, clock_.time_of_day_at_start}; }

    void note(const char* word) { recording_.record_note(word, machine_.shown_frames()); }

    Program& program_;
    Machine machine_;
    int hz_;
    VirtualClock clock_;  // time follows shown frames, as headless
    Session run_;
    bool retrace_ = false;

    bool ended_ = false;
    int status_ = 0;
    RecordingEnd end_;  // the recording's end line, once the program has ended

    bool counting_ = false;    // false: frame slots are counted afresh from the next tick
    double epoch_ms_ = 0;      // when frame slot 0 began
    int64_t slots_run_ = 0;    // frame slots run since epoch_ms_
    bool hidden_ = false, paused_ = false, advance_ = false;
    bool video_ = false, video_held_ = false;
    uint64_t video_last_ = 0;  // the last shown frame the video took
    std::string last_state_, last_hint_, last_xray_;
    XrayReplay xray_;

    StateSettings settings_;  // what a saved state names beside the machine
    Step last_;               // what the last step returned
    Timeline timeline_;
    bool rewind_held_ = false, rewinding_ = false;
    uint64_t rewind_from_ = 0, rewound_ = 0;  // the frame the rewind began at, the frame shown
    Picture rewound_picture_;

    PendingInput pending_;
    ToggleTaps taps_;
    KeysDown keys_down_;
    RecordingLog recording_;  // the session so far, saved whenever asked
    RecordHook record_{&recording_, &timeline_};
    PagePicture picture_;
};

void PageSession::tick(double now_ms) {
    if (rewinding_) {
        if (rewind_held_) rewind_frame();
        else end_rewind();
        counting_ = false;
        present();
        report_state();
        return;
    }
    if (xray_.replaying()) {
        xray_.tick();
        counting_ = false;  // as after a pause: the run goes on from when the x-ray ends
        present();
        report_state();
        return;
    }
    bool running = !hidden_ && !video_held_ && !ended_ && (!paused_ || advance_);
    if (running && paused_) {
        advance_ = false;
        note("advance");
        run_frame();
    } else if (running) {
        if (!counting_) {
            counting_ = true;
            // Frame slots start half a period before the animation frames,
            // so a monitor at the emulated rate runs one frame per tick
            // however its ticks jitter.
            epoch_ms_ = now_ms - 500.0 / hz_;
            slots_run_ = 0;
        }
        int64_t due = static_cast<int64_t>((now_ms - epoch_ms_) * hz_ / 1000.0) + 1 - slots_run_;
        const int64_t most = std::max<int64_t>(4, static_cast<int64_t>(longest_catch_up_ms * hz_ / 1000.0));
        if (due > most) {
            slots_run_ += due - 1;
            due = 1;
        }
        for (; due > 0 && !ended_ && !xray_.replaying() && !video_held_; --due, ++slots_run_) run_frame();
    }
    present();
    report_state();
}

// Runs the program until it shows one more frame, waits for a key that has
// not come, or ends.
void PageSession::run_frame() {
    uint64_t before = machine_.shown_frames();
    for (int i = 0; i < most_steps_per_frame && !ended_ && machine_.shown_frames() == before; ++i) {
        if (run_.waiting_for_key()) {
            // As the window does: input arriving during the wait is
            // stamped with the frame after the last one shown.
            apply_pending(before + 1, true);
            if (!machine_.key_waiting()) return;
        }
        if (!run_.advance()) end();
    }
}

void PageSession::end() {
    ended_ = true;
    run_.finish();
    status_ = run_.end().status;
    end_ = recording_.end_of(machine_, true, status_);
}

void PageSession::frame_shown(Machine& machine, uint64_t k, bool) {
    recording_.frame_shown(machine, k);
    apply_pending(k, false);
    // A replay that begins here holds the program after this step (tick).
    xray_.frame_shown(machine, k);
    // After a rewind or a state loaded from earlier, the video goes on once
    // the run passes the frame it had reached.
    if (video_ && k > video_last_) {
        video_last_ = k;
        const Picture picture = capture_screen(machine);
        page_video_frame(picture.pixels.data(), &picture.palette[0][0], picture.width, picture.height,
                         static_cast<double>(k));
    }
}

bool PageSession::xray_key(const char* dom_code, bool repeat) {
    if (ended_ || rewinding_) return false;
    return xray_.on_key_down(set1_make_code_for_dom(dom_code), repeat);
}

// The page makes the PNG (its deflate is the browser's).
void PageSession::take_screenshot() {
    Picture picture = capture_screen(machine_);
    page_screenshot(picture.pixels.data(), &picture.palette[0][0], picture.width, picture.height,
                    static_cast<double>(machine_.shown_frames()));
}

void PageSession::set_paused(bool paused) {
    if (paused == paused_ || ended_) return;
    paused_ = paused;
    advance_ = false;
    counting_ = false;
    note(paused ? "pause" : "resume");
}

bool PageSession::palette_black() const {
    if (machine_.text_mode()) return false;
    const uint8_t* dac = machine_.dac();
    for (int i = 0; i < 256 * 3; ++i)
        if (dac[i] != 0) return false;
    return true;
}

std::string PageSession::save_recording(const std::string& path) const {
    return recording_.save(path, ended_ ? end_ : recording_.end_of(machine_, false, 0));
}

// ---- picture ---------------------------------------------------------------

// The shown page through the DAC into the canvas's RGBA bytes, by the
// window's converter (only what changed since the last time).
void PageSession::present() {
    const Machine::ScreenView screen = machine_.shown_screen();
    Picture text;
    const uint8_t* pixels = screen.page;
    uint32_t pitch = screen.pitch;
    int width = screen.width, height = screen.height;
    uint8_t rgb[256][3];
    // A rewound frame's picture, or the x-ray's, in place of the screen.
    const Picture* shown = rewinding_ ? &rewound_picture_ : xray_.replaying() ? &xray_.picture() : nullptr;
    if (shown || screen.text_mode) {
        if (!shown) text = capture_screen(machine_);
        const Picture& picture = shown ? *shown : text;
        pixels = picture.pixels.data();
        pitch = static_cast<uint32_t>(picture.width);
        width = picture.width;
        height = picture.height;
        std::memcpy(rgb, picture.palette, sizeof rgb);
    } else {
        Machine::expand_dac(screen.dac, screen.dac_bits, rgb);
    }
    // Handed over every tick all the same: the page checks its hint then.
    picture_.convert(pixels, pitch, width, height, rgb);
    picture_.hand_over();
}

void PageSession::report_state() {
    std::string state = ended_ ? "ended with status " + std::to_string(status_)
                        : rewinding_ ? "rewinding"
                        : xray_.replaying() ? "x-ray"
                        : paused_ ? "paused"
                        : run_.waiting_for_key() ? "waiting for a key"
                                                                                                    : "running";
    if (state != last_state_) {
        last_state_ = state;
        page_state(state.c_str());
    }
    // The x-ray's line, "" when it is off.
    std::string xray = xray_.info();
    if (xray != last_xray_) {
        last_xray_ = xray;
        page_xray(xray.c_str());
    }
    // What to press to see a picture, from where the program stands.
    std::string hint = program_.first_step();
    if (hint != last_hint_) {
        last_hint_ = hint;
        page_hint(hint.c_str());
    }
}

// ---- save states and rewinding ------------------------------------------------

std::string PageSession::save_state(const std::string& path) {
    if (ended_ || last_.kind == Step::Kind::exit || machine_.end_requested()) return "no state: the program has ended";
    if (rewinding_ || xray_.replaying() || machine_.shown_frames() == 0) return "";
    StateFile file = state_file_for(machine_, program_, last_, settings_);
    return write_state_file(path, file);
}

std::string PageSession::load_state(const std::string& path) {
    if (ended_ || rewinding_ || xray_.replaying()) return "";
    LoadedState loaded = read_state_file(path, program_.name());
    const StateFile& state = loaded.state;
    if (loaded.error.empty() && (state.refresh_hz != settings_.refresh_hz || state.vbe_present != settings_.vbe_present ||
                                 (state.vbe_present && state.vbe_version != settings_.vbe_version)))
        loaded.error = path + ": a state of a run at " + std::to_string(state.refresh_hz) + " Hz" +
                       (state.vbe_present ? "" : " without VBE") + ", not of this page's (&refresh= and &vbe= set it)";
    if (!loaded.error.empty()) return loaded.error;
    Step last;
    if (std::string error = platform::load_state(state, machine_, program_, last); !error.empty())
        return path + ": " + error;
    // Time goes on from the state's start, and the recording and the
    // timeline begin at the state.
    clock_.time_of_day_at_start = state.seed;
    settings_.seed = state.seed;
    RecordingHeader header = recording_.header();
    header.seed = state.seed;
    header.from_state = true;
    header.state_checksum = state.checksum;
    header.state_frame = state.frame;
    recording_.open_in_memory(header, RecordingLog::Order::as_recorded);
    timeline_ = Timeline(TimelineLimits{}, timeline_clock());
    counting_ = false;
    run_.resume(last);
    return "";
}

void PageSession::rewind(bool down) {
    rewind_held_ = down;
    if (!down || rewinding_ || ended_ || xray_.replaying() || xray_.waiting()) return;
    rewinding_ = true;
    rewind_from_ = rewound_ = machine_.shown_frames();
    rewound_picture_ = capture_screen(machine_);
}

// One shown frame back, while there is one to go back to: the picture then
// is shown; the machine holds the re-run until the rewind ends.
void PageSession::rewind_frame() {
    const uint64_t frames = TimelineLimits{}.frames;
    const uint64_t oldest_kept = rewind_from_ > frames ? rewind_from_ - frames + 1 : 1;
    const uint64_t oldest = std::max(oldest_kept, timeline_.first_frame() + 1);
    if (timeline_.empty() || rewound_ <= oldest) return;
    if (timeline_.picture_at(rewound_ - 1, machine_, program_, rewound_picture_)) --rewound_;
}

// Goes on from the frame on the screen: the machine and the program as
// they were then, what came after it gone from the recording.
void PageSession::end_rewind() {
    rewinding_ = false;
    if (rewound_ == rewind_from_) return page_notice("nothing to rewind yet");
    Step last;
    if (!timeline_.rewind_to(rewound_, machine_, program_, last)) {
        // The machine holds a re-run: put it back where the rewind began.
        if (!timeline_.rewind_to(rewind_from_, machine_, program_, last)) return end();
        run_.resume(last);
        return page_notice(("the rewind failed; the run goes on from frame " + std::to_string(rewind_from_)).c_str());
    }
    recording_.drop_after(rewound_);
    run_.resume(last);
    page_notice(("rewound " + std::to_string(rewind_from_ - rewound_) + " frames, to frame " + std::to_string(rewound_))
                    .c_str());
}

// ---- input -------------------------------------------------------------------

void PageSession::push(InputEvent event) {
    if (!ended_) pending_.push(event);
}

bool PageSession::key(const char* dom_code, bool down, bool shifted) {
    uint8_t scan = set1_make_code_for_dom(dom_code);
    if (scan == 0) return false;
    key_scan(scan, down, shifted);
    return true;
}

void PageSession::key_scan(uint8_t scan, bool down, bool shifted) {
    scan &= 0x7F;
    if (!keys_down_.goes_in(scan, down)) return;
    if (down) push_key({0, InputEvent::Kind::key_down, scan, dos_code_for(scan, shifted), 0, 0, 0, false});
    else push_key({0, InputEvent::Kind::key_up, scan, 0, 0, 0, 0, false});
}

// A person's key, after one press of a toggle key became one tap.
void PageSession::push_key(InputEvent event) {
    ToggleTaps::Given given = taps_.given(event);
    for (int i = 0; i < given.count; ++i) push(given.events[i]);
}

void PageSession::mouse_button(int bit, bool down) {
    if (bit < 0 || bit > 2) return;
    push({0, InputEvent::Kind::mouse_button, 0, 0, 0, 0, bit, down});
}

// The page's input goes in as the window's does (pending_input.h), to the
// recording and the timeline by the same hook.
void PageSession::apply_pending(uint64_t stamp, bool stop_at_key) { pending_.apply(machine_, stamp, stop_at_key, record_); }

std::unique_ptr<PageSession> session;
std::unique_ptr<PageVerify> verifying;
// The longest the page is kept from its events by one slice of a replay.
constexpr double verify_slice_ms = 40;

// Once the program has ended the picture stands: the loop stops, the
// session stays for a recording to be saved.
// What page_keys hands the page: the program's first step and its key table.
std::string page_keys_text(const Program& program) {
    std::string text = program.first_step();
    for (const KeyHelp& key : program.controls()) {
        text += std::string("\n") + key.keys + "\t" + key.does + "\t";
        for (const RowKey& named : keys_on_row(key)) text += named.name + ":" + std::to_string(named.scan) + " ";
    }
    return text;
}

void verify_slice() {
    // Between slices the page has its events: timeouts, not animation
    // frames, so a hidden tab goes on verifying.
    static bool timed = false;
    if (!timed) timed = emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, 0) == 0;
    bool done = verifying->run_slice(verify_slice_ms);
    page_progress(verifying->progress());
    if (!done) return;
    emscripten_cancel_main_loop();
    page_verified(verifying->verdict().text.c_str(), verifying->verdict().status);
}

// The timedemo in the page (?bench=N): the program's bench flight for N
// shown frames, unpaced, each converted and handed to the canvas as play
// does it, with no hash (nothing asks for one). Drawing is the program's
// step, showing the conversion, uploading the canvas's draw; the frame is
// all three, and the input between them.
class PageBench : public HeadlessHost {
  public:
    PageBench(const Program& program, const RunOptions& options)
        : HeadlessHost(frames_of(options), bench_flight(program.bench_flight(), options.bench_frames)) {}

    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override {
        const double drawn = emscripten_get_now();
        HeadlessHost::frame_shown(machine, k, wait_retrace);
        double converted = drawn, uploaded = drawn;
        const Machine::ScreenView screen = machine.shown_screen();
        if (!screen.text_mode) {
            uint8_t rgb[256][3];
            Machine::expand_dac(screen.dac, screen.dac_bits, rgb);
            const bool changed = picture_.convert(screen.page, screen.pitch, screen.width, screen.height, rgb);
            converted = emscripten_get_now();
            if (changed) picture_.hand_over();
            uploaded = emscripten_get_now();
        }
        if (k >= 2) {  // frame 1 holds the start-up
            draw_us_.push_back(1000 * (drawn - last_));
            show_us_.push_back(1000 * (converted - drawn));
            upload_us_.push_back(1000 * (uploaded - converted));
            frame_us_.push_back(1000 * (uploaded - last_));
        }
        last_ = emscripten_get_now();
    }
    void start_clock() { last_ = emscripten_get_now(); }

    std::string line(const char* program, uint64_t frames) const {
        const double frame = quantile(frame_us_, 0.5);
        char text[400];
        std::snprintf(text, sizeof text,
                      "bench %s frames=%llu fps=%.1f frame_us_median=%.1f frame_us_p95=%.1f draw_us_median=%.1f "
                      "draw_us_p99=%.1f show_us_median=%.1f show_us_p99=%.1f upload_us_median=%.1f frame_us_mean=%.1f",
                      program, static_cast<unsigned long long>(frames), frame > 0 ? 1e6 / frame : 0.0, frame,
                      quantile(frame_us_, 0.95), quantile(draw_us_, 0.5), quantile(draw_us_, 0.99),
                      quantile(show_us_, 0.5), quantile(show_us_, 0.99), quantile(upload_us_, 0.5), mean(frame_us_));
        return text;
    }

  private:
    static double mean(const std::vector<double>& values) {
        double sum = 0;
        for (double v : values) sum += v;
        return values.empty() ? 0.0 : sum / static_cast<double>(values.size());
    }
    static RunOptions frames_of(const RunOptions& options) {
        RunOptions o = options;
        o.frames = options.bench_frames;
        return o;
    }
    PagePicture picture_;
    std::vector<double> draw_us_, show_us_, upload_us_, frame_us_;
    double last_ = 0;
};

std::string page_bench(Program& program, const RunOptions& options) {
    Machine machine;
    machine.set_vbe_version(options.vbe_version, options.vbe_present);
    machine.set_data_folder(data_folder);
    PageBench host(program, options);
    Session run(machine, program, host);
    host.start_clock();
    run.run_to_end();
    return host.line(program.name(), machine.shown_frames());
}

void tick_session() {
    session->tick(emscripten_get_now());
    if (session->ended()) emscripten_cancel_main_loop();
}

}  // namespace

// The page passes its settings as options (the URL's refresh, seed, vbe,
// verify); the program's main hands over here.
int run(int argc, char** argv, Program& program, const ProgramHelp& help) {
    ParsedOptions parsed = parse_options(argc, argv, program.name(), with_program_keys(help, program));
    if (parsed.exit_status >= 0) {
        page_verified(parsed.message.c_str(), parsed.exit_status == 0 ? 0 : bad_usage);
        return parsed.exit_status;
    }
    const RunOptions& options = parsed.options;
    if (!options.verify_path.empty()) {
        verifying = std::make_unique<PageVerify>(program, options.verify_path, data_folder);
        // As the session below: main's frame, and the program, stay alive.
        emscripten_set_main_loop(verify_slice, 0, 1);
        return 0;
    }
    if (options.bench_frames > 0) {
        page_verified(page_bench(program, options).c_str(), 0);
        return 0;
    }
    page_keys(page_keys_text(program).c_str());
    session = std::make_unique<PageSession>(program, options);
    // Never returns: main's frame, and the program in it, stay alive while
    // the page runs the loop.
    emscripten_set_main_loop(tick_session, 0, 1);
    return 0;
}

}  // namespace platform

// ---- what the page's script calls ------------------------------------------

extern "C" {
EMSCRIPTEN_KEEPALIVE int page_key(const char* dom_code, int down, int shifted) {
    return platform::session && platform::session->key(dom_code, down != 0, shifted != 0) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void page_mouse_move(int dx, int dy) {
    if (platform::session) platform::session->mouse_move(dx, dy);
}
EMSCRIPTEN_KEEPALIVE void page_mouse_button(int bit, int down) {
    if (platform::session) platform::session->mouse_button(bit, down != 0);
}
EMSCRIPTEN_KEEPALIVE void page_set_paused(int paused) {
    if (platform::session) platform::session->set_paused(paused != 0);
}
EMSCRIPTEN_KEEPALIVE void page_advance() {
    if (platform::session) platform::session->advance();
}
EMSCRIPTEN_KEEPALIVE void page_set_hidden(int hidden) {
    if (platform::session) platform::session->set_hidden(hidden != 0);
}
EMSCRIPTEN_KEEPALIVE void page_request_screenshot() {
    if (platform::session) platform::session->take_screenshot();
}
EMSCRIPTEN_KEEPALIVE void page_key_scan(int scan, int down) {
    if (platform::session && scan > 0 && scan < 0x80) platform::session->key_scan(static_cast<uint8_t>(scan), down != 0, false);
}
// The video: on from the next shown frame, or off; the run held or let go.
EMSCRIPTEN_KEEPALIVE void page_video(int on) {
    if (platform::session) platform::session->set_video(on != 0);
}
EMSCRIPTEN_KEEPALIVE void page_video_hold(int held) {
    if (platform::session) platform::session->set_video_held(held != 0);
}
EMSCRIPTEN_KEEPALIVE int page_refresh_hz() { return platform::session ? platform::session->refresh_hz() : 60; }
EMSCRIPTEN_KEEPALIVE double page_shown_frames() {
    return platform::session ? static_cast<double>(platform::session->shown_frames()) : 0;
}
// Save states: "" or the one line that says why not.
EMSCRIPTEN_KEEPALIVE const char* page_save_state(const char* path) {
    static std::string error;
    error = platform::session ? platform::session->save_state(path) : "";
    return error.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* page_load_state(const char* path) {
    static std::string error;
    error = platform::session ? platform::session->load_state(path) : "";
    return error.c_str();
}
EMSCRIPTEN_KEEPALIVE void page_rewind(int down) {
    if (platform::session) platform::session->rewind(down != 0);
}
EMSCRIPTEN_KEEPALIVE int page_xray_key(const char* dom_code, int repeat) {
    return platform::session && platform::session->xray_key(dom_code, repeat != 0) ? 1 : 0;
}
// For the page's help: the window's F8 row, then the x-ray's keys while it
// replays, "KEYS\tWHAT\tMORE" a line.
EMSCRIPTEN_KEEPALIVE const char* page_xray_help() {
    static std::string text;
    if (text.empty()) {
        for (const platform::KeyHelp& row : platform::window_key_table)
            if (std::string(row.keys) == "F8") text = std::string(row.keys) + "\t" + row.does + "\t" + row.detail;
        for (const platform::KeyHelp& row : platform::xray_key_table)
            text += std::string("\n") + row.keys + "\t" + row.does + "\t" + row.detail;
    }
    return text.c_str();
}
// The colours of the frame the x-ray replays and what they mark,
// "NAME\tMEANING\t#RRGGBB" a line; "" when it is off.
EMSCRIPTEN_KEEPALIVE const char* page_xray_legend() {
    static std::string text;
    text.clear();
    if (platform::session)
        for (const platform::LegendEntry& entry : platform::session->xray_legend()) {
            char colour[8];
            std::snprintf(colour, sizeof colour, "#%02x%02x%02x", entry.rgb[0], entry.rgb[1], entry.rgb[2]);
            text += std::string(text.empty() ? "" : "\n") + entry.name + "\t" + entry.means + "\t" + colour;
        }
    return text.c_str();
}
EMSCRIPTEN_KEEPALIVE int page_palette_black() { return platform::session && platform::session->palette_black(); }
// Writes the recording at path in the page's file system; 0 on success.
EMSCRIPTEN_KEEPALIVE int page_save_recording(const char* path) {
    return platform::session && platform::session->save_recording(path).empty() ? 0 : 1;
}
}
