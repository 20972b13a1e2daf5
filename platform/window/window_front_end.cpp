// The window front end (SDL2).
//
// Time: the vertical retrace is emulated on a fixed schedule, HZ times a
// second of emulated time (--speed times real time) from the start,
// whatever the monitor does. A frame shown with the retrace wait sleeps
// until the next retrace start, so frames come evenly; a program that
// polls port 0x3DA sleeps the same way inside the poll. The picture is
// presented at each retrace the run reaches, but no more often than the
// monitor shows pictures, so palette writes show at once, as they would on
// the hardware. Fast forward (F9 held) turns every such sleep into a jump
// of the emulated clock.
//
// Input: SDL events are collected whenever the window is pumped, but they
// reach the machine only inside set_visual_page (stamped with that shown
// frame) or during a key wait, the same points where the headless runner
// applies scripted input. That is what makes a recorded session replay
// headless to the same frames.
//
// Pause (the Pause key or F11) holds the program inside set_visual_page,
// after its page became visible: the picture stays, the emulated clock
// stops, and the program's keys pressed meanwhile are not kept for later
// (one still held when the program runs again goes in then). While
// paused, the full stop key (.) lets exactly one frame run, and Esc ends
// the run at the paused frame, as closing the window does. Both keys stay out of
// the program and the recording; the recording only notes where they were
// used, since a replay runs the same frames either way.
//
// For people the window adds boxes of text over its picture (the opening
// hint, F10's help, notices); they are drawn after the picture is copied
// to the window and never touch a page, a screenshot or a recording.
#include "platform/window/window_front_end.h"

#include <SDL2/SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>
#include <thread>

#include "platform/machine/font.h"
#include "platform/run/frame_convert.h"
#include "platform/run/picture.h"
#include "platform/run/recording/frame_outputs.h"
#include "platform/run/session.h"
#include "platform/run/virtual_clock.h"
#include "platform/states/record_hook.h"
#include "platform/states/state_keys.h"
#include "platform/window/gif_capture.h"
#include "platform/window/input_collector.h"
#include "platform/window/key_map.h"
#include "platform/window/overlay.h"
#include "platform/window/pacing_clock.h"
#include "platform/window/presenter.h"
#include "platform/window/window_manager.h"
#include "platform/window/xray_view.h"
#include "platform/video/video_writer.h"
#include "platform/run/stop_signal.h"
#include "platform/machine/keys.h"
#include "platform/run/pending_input.h"
#include "platform/window/display_loss.h"
#include "platform/window/mouse_motion.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int bad_usage = 2;

class Window : public Host {
  public:
    Window(const RunOptions& options, std::vector<InputEvent> script, const Program& program, FrameOutputs& outputs)
        : options_(options), script_(std::move(script)), name_(program.name()), controls_(program.controls()),
          program_(program),
          clock_(static_cast<int64_t>(options.refresh_hz)), virtual_time_(!options.record_path.empty()),
          outputs_(outputs), record_{&outputs.recording()} {}
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::string open();

    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
    uint32_t clock_ticks(const Machine& machine) override;
    uint32_t time_of_day(const Machine& machine) override;
    bool in_retrace(Machine& machine) override;
    void deliver_key(Machine& machine) override;
    void between_steps(Machine& machine) override;
    void console_output(std::string_view text) override;
    // A program that ends on the text screen with words no one has had
    // time to read (dorvex's VESA messages) leaves the window open on them
    // until a key, as the screen stood at the DOS prompt.
    void linger_on_messages(Machine& machine);
    // The run is over: a GIF being captured is finished.
    void stop_capture() {
        report_gif_result(gif_capture_.stop_and_wait());
        if (video_.is_open()) report_gif_result(video_.finish());
    }
    // F5, F7 and a held F6 (platform/states/state_keys.h): the keys go to
    // keys, and so do the input and the clock's answers its re-runs need.
    StateKeys::Setup state_keys_setup(const Program& program) const;
    void use_state_keys(StateKeys& keys, Machine& machine);

  private:
    // ---- time: the pacing clock, and where a frame waits on it ---------
    // Presents no more often than the monitor shows pictures.
    bool present_due() const { return Clock::now() - last_present_real_ >= present_interval_; }
    void wait_for_retrace(Machine& machine);
    // Pause: holds the program at shown frame k until resumed or advanced.
    void hold_while_paused(Machine& machine, uint64_t k);
    // F8: holds the program at shown frame k while its strokes replay.
    void hold_in_xray(Machine& machine, uint64_t k);
    // The phases of a shown frame besides the holds.
    void pace_and_present(Machine& machine, bool wait_retrace);
    void take_events(Machine& machine);
    bool end_if_closed(Machine& machine);
    void capture_gif_frame(Machine& machine, uint64_t k);
    void apply_input(Machine& machine, uint64_t k);
    void end_at_last_frame(Machine& machine, uint64_t k);

    // ---- picture ---------------------------------------------------------
    void present(Machine& machine);
    void fit_window(int width, int height);
    SDL_Point room_on_desktop() const;
    void toggle_fullscreen();
    void apply_fullscreen();
    std::string scaling() const;
    void cycle_scaling();  // Ctrl+Enter
    void take_screenshot(const Machine& machine);
    // The next PROGRAM-NNNN.EXTENSION not taken in the current folder,
    // from number `next` on; empty when all are taken.
    std::string next_free_name(const char* extension, int& next) const;
    void toggle_gif_capture();
    void toggle_video();
    void report_gif_result(std::string result);

    // ---- what the window adds for people, over the picture only ----------
    struct Layer {  // one overlay box as a texture, remade when its text changes
        std::string text;
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    enum class Place { centre, top, bottom_left };
    void draw_overlays(const Machine& machine, int out_w, int out_h);
    void draw_layer(Layer& layer, const std::vector<std::string>& lines, Place place, int factor, int out_w,
                    int out_h, const std::vector<OverlaySwatch>& swatches = {});
    // The x-ray's keys and colours, at the top, on its first replay in a
    // run: for some seconds or until a key.
    bool xray_hint_wanted() const { return Clock::now() < xray_hint_until_; }
    bool hint_wanted(const Machine& machine) const;
    std::string hint_text() const;
    std::string notice_text() const;
    std::string overlay_state(const Machine& machine) const;
    void notify(std::string text);

    // ---- input -----------------------------------------------------------
    void pump_events(Machine& machine);
    void on_key(const SDL_KeyboardEvent& key, bool down, Machine& machine);
    void on_button(const SDL_MouseButtonEvent& button, bool down);
    void on_motion(const SDL_MouseMotionEvent& motion);
    void capture_mouse(bool on);
    bool is_window_key(SDL_Scancode code, uint16_t mod) const;
    uint8_t make_code_for(SDL_Scancode code) const;
    void on_window_key(SDL_Scancode code, uint16_t mod, bool repeat, Machine& machine);
    // Applies collected events stamped `stamp`; with stop_at_key, stops as
    // soon as the key buffer holds a key.
    void apply_pending(Machine& machine, uint64_t stamp, bool stop_at_key);
    void update_title();
    // One frame of a held rewind: the picture of frame k, shown for one
    // period in place of the pages (which hold the re-run); false once F6
    // is up or the window closed.
    bool show_rewound(Machine& machine, uint64_t k, const Picture& picture);

    RunOptions options_;
    ScriptPlayer script_;
    std::string name_;
    KeyTable controls_;
    const Program& program_;  // its first_step() is read live: it changes as the program goes
    PacingClock clock_;
    bool virtual_time_;  // recording: time follows shown frames, as headless
    uint32_t time_of_day_at_start_ =
        options_.seed_given ? options_.seed : static_cast<uint32_t>(std::time(nullptr));
    VirtualClock virtual_clock_{static_cast<uint64_t>(clock_.hz()), time_of_day_at_start_};
    int64_t last_presented_tick_ = -1;
    Clock::time_point last_present_real_;
    Clock::duration present_interval_ = std::chrono::microseconds(15000);  // 90 % of the monitor's period
    bool retrace_read_ = false;  // what the previous read of port 0x3DA said

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    Presenter presenter_;
    bool shown_ = false, fullscreen_ = false;
    bool own_fullscreen_ = false;  // no window manager: fullscreen is a window covering the screen
    std::string scaling_chosen_ = options_.scaling;
    bool scale_clamp_noted_ = false;  // --scale too large: said once
    int next_screenshot_ = 1;         // F12 names are probed from here on
    int next_gif_ = 1;                // and Ctrl+F12 names
    GifCapture gif_capture_;
    VideoWriter video_;               // Shift+F12
    std::string video_path_;
    int next_video_ = 1;
    std::string gif_path_;

    InputCollector input_{options_.mouse_scale, controls_, options_.raw_keys};
    bool focused_ = true, captured_ = false;
    bool swallow_up_[8] = {};       // clicks that captured or released the mouse

    FrameOutputs& outputs_;  // --record, --capture, --gif: opened here, written by the run
    RecordHook record_;      // each event applied: to the recording and the rewind timeline
    XrayView xray_;          // F8
    StateKeys* state_keys_ = nullptr;   // F5, F7, F6
    bool rewind_held_ = false;          // F6 is down
    const Picture* rewound_ = nullptr;  // the picture a held rewind shows
    uint64_t rewound_frame_ = 0;        // its frame, named in the title; 0 when not rewinding
    bool paused_ = false, advance_ = false;
    // The window was closed (or Ctrl+C). The run ends at a frame boundary
    // or in a key wait, so that its last picture is one that was shown.
    bool closed_ = false;
    bool pause_noted_ = false;  // the recording says paused and not yet resumed
    uint64_t held_frame_ = 0;   // the shown frame a pause holds, named in the title
    bool waiting_for_key_ = false;  // the program waits for a key; the title says so
    bool console_unread_ = false;   // console text written since the program last took a key
    bool lingering_ = false, linger_key_ = false;  // the program ended: any key closes

    Clock::time_point hint_until_ = Clock::now() + std::chrono::seconds(10);
    bool help_shown_ = false;
    bool xray_hint_given_ = false;
    Clock::time_point xray_hint_until_;
    bool key_pressed_ = false;  // a key went to the program: the opening hint has done its work
    std::string notice_;
    Clock::time_point notice_until_;
    Layer hint_layer_, help_layer_, notice_layer_;
    std::string presented_overlays_;  // what the last present showed over the picture
    bool capture_on_focus_ = false;  // a click asked for the mouse before the focus came
};

Window::~Window() {
    if (display_lost()) return;  // nothing to tear down on a dead display
    for (Layer* layer : {&hint_layer_, &help_layer_, &notice_layer_})
        if (layer->texture) SDL_DestroyTexture(layer->texture);
    presenter_.release();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// SDL falls back on drivers that draw nowhere ("offscreen", "dummy") when
// there is no display; those count as no display unless asked for by name
// through SDL_VIDEODRIVER, which is also how a console without X or
// Wayland chooses kmsdrm.
std::string Window::open() {
    bool driver_named = std::getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driver_named && std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        return "no display (DISPLAY and WAYLAND_DISPLAY are not set); run with --headless";
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("no display (") + SDL_GetError() + "); run with --headless";
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driver_named && (driver == "offscreen" || driver == "dummy"))
        return "no display (only SDL's " + driver + " driver is available); run with --headless";
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window_ = SDL_CreateWindow(name_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, text_screen_width,
                               text_screen_height, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) return std::string("cannot open a window (") + SDL_GetError() + "); run with --headless";
    renderer_ = SDL_CreateRenderer(window_, -1, options_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (renderer_ == nullptr) return std::string("cannot draw in the window (") + SDL_GetError() + ")";
    presenter_.attach(renderer_);
    watch_display(window_);
    RecordingHeader header = recording_header_for(name_.c_str(), options_, time_of_day_at_start_);
    std::string error = outputs_.open(output_request_from(options_), header);
    if (!error.empty()) return error;
    fullscreen_ = options_.fullscreen;
    own_fullscreen_ = x11_without_window_manager(window_);
    clock_.set_speed(options_.speed);
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0)
        present_interval_ = std::chrono::microseconds(900'000 / mode.refresh_rate);
    return {};
}

// ---- time ---------------------------------------------------------------

void Window::wait_for_retrace(Machine& machine) {
    clock_.wait_for_next_tick();
    if (present_due()) present(machine);
}

// Real time is told to the rewind timeline, which gives the same answers
// again when it re-runs these frames.
uint32_t Window::clock_ticks(const Machine& machine) {
    if (virtual_time_) return virtual_clock_.clock_ticks(machine);
    const auto ticks = static_cast<uint32_t>(clock_.emulated_ns(Clock::now()) / 10'000'000);
    if (state_keys_) state_keys_->timeline().record_clock(ticks);
    return ticks;
}

uint32_t Window::time_of_day(const Machine& machine) {
    if (virtual_time_) return virtual_clock_.time_of_day(machine);
    // Emulated time: it stood still while paused, as the clock did.
    const uint32_t seconds =
        time_of_day_at_start_ + static_cast<uint32_t>(clock_.emulated_ns(Clock::now()) / 1'000'000'000);
    if (state_keys_) state_keys_->timeline().record_time_of_day(seconds);
    return seconds;
}

// Polling loops read the bit over and over; each read that would not
// change the answer sleeps until the emulated retrace does change it, so
// a "wait while set, then until set" loop costs one sleep, not a spin.
bool Window::in_retrace(Machine& machine) {
    Clock::time_point now = Clock::now();
    if (retrace_read_) {
        if (clock_.in_active_retrace(now)) clock_.wait_until(clock_.retrace_end(clock_.tick_at(now)));
        retrace_read_ = false;
    } else {
        if (!clock_.in_active_retrace(now)) wait_for_retrace(machine);
        else if (last_presented_tick_ < clock_.tick_at(now) && present_due()) present(machine);
        retrace_read_ = true;
    }
    return retrace_read_;
}

// ---- the host's calls ---------------------------------------------------

// A shown frame, phase by phase.
void Window::frame_shown(Machine& machine, uint64_t k, bool wait_retrace) {
    if (machine.end_requested()) return;
    pace_and_present(machine, wait_retrace);
    take_events(machine);
    capture_gif_frame(machine, k);
    hold_in_xray(machine, k);
    hold_while_paused(machine, k);
    apply_input(machine, k);
    end_at_last_frame(machine, k);
}

void Window::pace_and_present(Machine& machine, bool wait_retrace) {
    if (wait_retrace) wait_for_retrace(machine);
    else if (last_presented_tick_ < clock_.tick_now() && present_due()) present(machine);
}

// A close (or Ctrl+C) seen here ends the run; the run ends at a frame
// boundary or in a key wait, so that its last picture is one that was shown.
void Window::take_events(Machine& machine) {
    pump_events(machine);
    end_if_closed(machine);
}

bool Window::end_if_closed(Machine& machine) {
    if (closed_) machine.request_end(0);
    return closed_;
}

void Window::capture_gif_frame(Machine& machine, uint64_t k) {
    if (gif_capture_.active()) gif_capture_.add(k, capture_screen(machine));
    report_gif_result(gif_capture_.take_result());
    if (video_.is_open()) video_.add(k, capture_screen(machine));
}

// The input collected since the last frame, then the script's, both
// stamped with this frame.
void Window::apply_input(Machine& machine, uint64_t k) {
    apply_pending(machine, k, false);
    script_.apply_due(machine, k, record_);
}

void Window::end_at_last_frame(Machine& machine, uint64_t k) {
    if (options_.frames != 0 && k == options_.frames) machine.request_end(0);
}

void Window::console_output(std::string_view text) {
    if (!text.empty()) console_unread_ = true;
}

void Window::linger_on_messages(Machine& machine) {
    if (machine.end_requested() || !machine.text_mode() || !console_unread_) return;
    lingering_ = waiting_for_key_ = true;
    update_title();
    while (!linger_key_ && !display_lost() && caught_stop_signal() == 0) {
        present(machine);
        SDL_WaitEventTimeout(nullptr, 100);
        pump_events(machine);
    }
}

// A close seen here ends the run at the next shown frame (or key wait).
void Window::between_steps(Machine& machine) {
    if (last_presented_tick_ >= clock_.tick_now() || !present_due()) return;
    present(machine);
    pump_events(machine);
}

// The program waits for a key: the rest of a script plays first, then the
// window keeps showing the screen and taking input until a key arrives.
// Events applied here are stamped with the frame after the last one shown,
// so a replay applies them during the same wait.
void Window::deliver_key(Machine& machine) {
    if (end_if_closed(machine)) return;
    uint64_t stamp = machine.shown_frames() + 1;
    console_unread_ = false;  // whatever the screen says, the program now waits for its reader
    if (script_.apply_until_key(machine, record_.stamped(stamp))) return;
    apply_pending(machine, stamp, true);
    if (machine.key_waiting()) return;
    waiting_for_key_ = true;
    update_title();
    while (!machine.key_waiting() && !machine.end_requested()) {
        wait_for_retrace(machine);
        take_events(machine);
        apply_pending(machine, stamp, true);
    }
    waiting_for_key_ = false;
    console_unread_ = false;
    update_title();
}

void Window::hold_while_paused(Machine& machine, uint64_t k) {
    if (!paused_ || machine.end_requested()) {
        if (pause_noted_) outputs_.recording().record_note("resume", k);  // resumed while a frame ran
        pause_noted_ = false;
        return;
    }
    if (!pause_noted_) outputs_.recording().record_note("pause", k);
    pause_noted_ = true;
    held_frame_ = k;
    update_title();
    Clock::time_point began = Clock::now();
    present(machine);  // the pause notice
    input_.hold(true);
    while (paused_ && !advance_ && !machine.end_requested()) {
        // Asleep until an event comes, or a notice or the hint runs out:
        // nothing is drawn while nothing changes.
        SDL_WaitEventTimeout(nullptr, 100);
        take_events(machine);
        if (overlay_state(machine) != presented_overlays_) present(machine);
    }
    input_.hold(false);  // the keys still held go in with this frame
    // The emulated clock and the retrace schedule skip the time spent here.
    clock_.skip_since(began);
    last_presented_tick_ = clock_.tick_now();
    if (advance_) {
        advance_ = false;
        outputs_.recording().record_note("advance", k);
    } else if (!machine.end_requested()) {
        outputs_.recording().record_note("resume", k);
        pause_noted_ = false;
    }
    update_title();
}

void Window::hold_in_xray(Machine& machine, uint64_t k) {
    if (!xray_.frame_shown(machine, k)) return;
    if (!xray_hint_given_) xray_hint_until_ = Clock::now() + std::chrono::seconds(10);  // the run's first replay
    xray_hint_given_ = true;
    update_title();
    Clock::time_point began = Clock::now();
    while (xray_.replaying() && !machine.end_requested()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 / clock_.hz()));
        xray_.tick();
        present(machine);
        update_title();
        take_events(machine);
    }
    // As after a pause: the emulated clock skips the time spent here.
    clock_.skip_since(began);
    last_presented_tick_ = clock_.tick_now();
    present(machine);
    update_title();
}

// ---- picture -------------------------------------------------------------


// The largest whole factor that fits the desktop (or --scale), in logical
// units; the renderer then scales by whole real pixels.
void Window::fit_window(int width, int height) {
    if (!shown_) {
        apply_fullscreen();
        SDL_ShowWindow(window_);
        shown_ = true;
        update_title();  // the mouse stays free until a click in the window
    }
    if (fullscreen_) return;
    SDL_Point room = room_on_desktop();
    int fits = std::min(room.x / width, room.y / height);
    int scale = options_.scale == 0 ? fits : std::min(options_.scale, fits);
    int window_w = width * scale, window_h = height * scale;
    if (scale < 1) {  // not even at 1: a smaller window, the picture fitted into it
        double f = std::min(static_cast<double>(room.x) / width, static_cast<double>(room.y) / height);
        window_w = std::max(1, static_cast<int>(width * f));
        window_h = std::max(1, static_cast<int>(height * f));
    }
    if (scale < std::max(options_.scale, 1) && !scale_clamp_noted_) {
        std::string used = scale >= 1 ? std::to_string(scale)
                                      : "a " + std::to_string(window_w) + " x " + std::to_string(window_h) + " window";
        if (options_.scale > 0)
            std::fprintf(stderr, "%s: --scale %d does not fit the desktop; using %s\n", name_.c_str(), options_.scale,
                         used.c_str());
        scale_clamp_noted_ = true;
    }
    SDL_SetWindowSize(window_, window_w, window_h);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// The room a window's inside has on the usable desktop once its frame is
// drawn around it. Before the window manager has framed the window its
// frame is not known: a usual title bar and edges are allowed for.
SDL_Point Window::room_on_desktop() const {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) != 0) return {1 << 16, 1 << 16};
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0 || top == 0) {
        top = 40;
        left = right = bottom = 8;
    }
    return {std::max(1, usable.w - left - right), std::max(1, usable.h - top - bottom)};
}

// What --scaling or the config chose, or Ctrl+Enter since; else the
// largest picture in fullscreen, and whole factors in a window, which is
// sized to one (a 720 x 400 text screen stays sharp there, not 4:3).
std::string Window::scaling() const {
    if (!scaling_chosen_.empty()) return scaling_chosen_;
    return fullscreen_ ? "fit" : "integer";
}

void Window::cycle_scaling() {
    const std::string now = scaling();
    scaling_chosen_ = now == "integer" ? "fit" : now == "fit" ? "stretch" : "integer";
    const char* what = scaling_chosen_ == "integer" ? "whole factors"
                       : scaling_chosen_ == "fit"   ? "the largest 4:3 picture"
                                                    : "the whole window";
    notify("Scaling: " + scaling_chosen_ + ", " + what + " (Ctrl+Enter: integer / fit / stretch)");
}

void Window::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    apply_fullscreen();
    if (!fullscreen_) fit_window(presenter_.width(), presenter_.height());
}

// Through the window manager, or without one by covering the display
// with the window (there is no frame to take away); leaving it, the window
// is fitted to the picture again.
void Window::apply_fullscreen() {
    if (!own_fullscreen_) {
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    SDL_Rect bounds;
    if (!fullscreen_ || SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) != 0) return;
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
}


void Window::present(Machine& machine) {
    last_presented_tick_ = clock_.tick_now();
    last_present_real_ = Clock::now();
    bool text = machine.text_mode();
    int width = rewound_ ? rewound_->width : text ? text_screen_width : machine.width();
    int height = rewound_ ? rewound_->height : text ? text_screen_height : machine.height();
    if (presenter_.resize(width, height)) fit_window(width, height);
    if (!presenter_.ready()) return;
    presenter_.set_scaling(scaling());
    const Picture* shown = rewound_ ? rewound_ : xray_.replaying() ? &xray_.picture() : nullptr;
    if (!presenter_.upload(machine, shown)) return;
    int out_w, out_h;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    presenter_.draw(out_w, out_h);
    draw_overlays(machine, out_w, out_h);
    SDL_RenderPresent(renderer_);
}

// F12: the screen as an indexed PNG in the current folder, named after the
// program and numbered; an existing file is never replaced. Taken names
// are skipped with a look at the folder, so only one PNG is ever encoded.
std::string Window::next_free_name(const char* extension, int& next) const {
    constexpr int last_number = 99999;
    for (; next <= last_number; ++next) {
        char path[64];
        std::snprintf(path, sizeof path, "%s-%04d.%s", name_.c_str(), next, extension);
        struct stat taken;
        if (lstat(path, &taken) != 0) return path;
    }
    return {};
}

void Window::take_screenshot(const Machine& machine) {
    for (;;) {
        std::string path = next_free_name("png", next_screenshot_);
        if (path.empty()) break;
        bool existed;
        std::string error = write_png_new(path, capture_screen(machine), existed);
        if (existed) continue;  // made by someone else since the look
        if (error.empty()) std::fprintf(stderr, "%s: screenshot written to %s\n", name_.c_str(), path.c_str());
        else std::fprintf(stderr, "%s: %s\n", name_.c_str(), error.c_str());
        notify(error.empty() ? "Screenshot written to " + path : error);
        if (error.empty()) ++next_screenshot_;
        return;
    }
    std::fprintf(stderr, "%s: no screenshot written: %s-0001.png to %s-99999.png are all taken\n", name_.c_str(),
                 name_.c_str(), name_.c_str());
}

// Ctrl+F12: a GIF from the next shown frame until Ctrl+F12 again (or the
// end), beside the screenshots.
void Window::toggle_gif_capture() {
    if (gif_capture_.active()) {
        gif_capture_.stop();
        notify("Finishing the GIF ...");
        return;
    }
    std::string path = next_free_name("gif", next_gif_);
    std::string error = path.empty() ? "no GIF name left" : gif_capture_.start(path, static_cast<int>(clock_.hz()));
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", name_.c_str(), error.c_str());
        notify(error);
        return;
    }
    ++next_gif_;
    gif_path_ = path;
}

// Shift+F12: a lossless video of the pictures from the next frame on,
// PROGRAM-0001.mkv, ... beside the screenshots; encoded on its own thread.
void Window::toggle_video() {
    if (video_.is_open()) {
        std::string error = video_.finish();
        report_gif_result(error.empty() ? "Video written: " + video_path_ : error);
        return;
    }
    std::string path = next_free_name("mkv", next_video_);
    std::string error = path.empty() ? "no video name left"
                                     : video_.open({path, static_cast<int>(clock_.hz()), -1, 1, 0});
    if (!error.empty()) {
        report_gif_result(error);
        return;
    }
    ++next_video_;
    video_path_ = path;
}

void Window::report_gif_result(std::string result) {
    if (result.empty()) return;
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), result.c_str());
    notify(std::move(result));
}

// ---- what the window adds for people ---------------------------------

// For the first seconds, until a key goes to the program, and whenever
// the palette is all black, so that a black window always says something.
bool Window::hint_wanted(const Machine& machine) const {
    // The text screen speaks for itself; the x-ray shows its own box.
    if (machine.text_mode() || waiting_for_key_ || xray_.replaying()) return false;
    if (!key_pressed_ && Clock::now() < hint_until_) return true;
    const uint8_t* dac = machine.dac();
    return std::all_of(dac, dac + 256 * 3, [](uint8_t v) { return v == 0; });
}

std::string Window::hint_text() const {
    std::string text = name_ + "\n";
    std::string first_step = program_.first_step();
    if (!first_step.empty()) text += first_step + "\n";
    return text + "F10: keys and help.  Click in the window to capture the mouse.";
}

// A fresh notice (a screenshot's name) above the lasting state (paused).
std::string Window::notice_text() const {
    std::string text = !notice_.empty() && Clock::now() < notice_until_ ? notice_ : "";
    if (clock_.fast_forward()) text += std::string(text.empty() ? "" : "\n") + "Fast forward (F9 held)";
    if (waiting_for_key_) text += std::string(text.empty() ? "" : "\n") + "Press a key";
    if (gif_capture_.active()) text += std::string(text.empty() ? "" : "\n") + "Recording " + gif_path_ + " (Ctrl+F12 stops)";
    if (video_.is_open()) text += std::string(text.empty() ? "" : "\n") + "Recording " + video_path_ + " (Shift+F12 stops)";
    if (paused_) {
        if (!text.empty()) text += "\n";
        text += "Paused at frame " + std::to_string(held_frame_) +
                "\nPause or F11 resumes, . runs one frame, Esc quits, F12 takes a screenshot";
    }
    return text;
}

void Window::notify(std::string text) {
    notice_ = std::move(text);
    notice_until_ = Clock::now() + std::chrono::seconds(3);
}

// A summary of what the overlays show; a present is due when it changes.
std::string Window::overlay_state(const Machine& machine) const {
    std::string state = help_shown_ ? "help" : hint_wanted(machine) ? hint_text() : "";
    if (xray_.replaying() && xray_hint_wanted()) state += "|x-ray hint";
    return state + "|" + notice_text();
}

// Scaled with the window (a whole factor, so the font stays sharp) and
// drawn after the picture: only the window shows them.
void Window::draw_overlays(const Machine& machine, int out_w, int out_h) {
    presented_overlays_ = overlay_state(machine);
    int factor = std::max(1, std::min(out_w / 800, out_h / 600));
    std::size_t columns = static_cast<std::size_t>(std::max(8, out_w / factor / glyph_width - 4));
    if (xray_.replaying() && (help_shown_ || xray_hint_wanted())) {
        XrayHelp help = xray_help_box(xray_key_table, xray_.legend(), columns);
        draw_layer(help_layer_, help.lines, help_shown_ ? Place::centre : Place::top, factor, out_w, out_h,
                   help.swatches);
    } else if (help_shown_) {
        draw_layer(help_layer_, help_box_lines(name_, controls_, columns), Place::centre, factor, out_w, out_h);
    } else if (hint_wanted(machine))
        draw_layer(hint_layer_, wrap_lines(hint_text(), columns), Place::top, factor, out_w, out_h);
    std::string notice = notice_text();
    if (!notice.empty()) draw_layer(notice_layer_, wrap_lines(notice, columns), Place::bottom_left, factor, out_w, out_h);
}

void Window::draw_layer(Layer& layer, const std::vector<std::string>& lines, Place place, int factor, int out_w,
                        int out_h, const std::vector<OverlaySwatch>& swatches) {
    std::string key;
    for (const std::string& line : lines) key += line + "\n";
    if (layer.texture == nullptr || layer.text != key) {
        if (layer.texture) SDL_DestroyTexture(layer.texture);
        OverlayImage image = render_overlay(lines, swatches);
        layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width,
                                          image.height);
        if (layer.texture == nullptr) return;
        SDL_UpdateTexture(layer.texture, nullptr, image.argb.data(), image.width * 4);
        SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_BLEND);
        layer.text = key;
        layer.width = image.width;
        layer.height = image.height;
    }
    int w = layer.width * factor, h = layer.height * factor, gap = glyph_width * factor;
    SDL_Rect dest = place == Place::centre ? SDL_Rect{(out_w - w) / 2, (out_h - h) / 2, w, h}
                    : place == Place::top  ? SDL_Rect{(out_w - w) / 2, gap, w, h}
                                           : SDL_Rect{gap, out_h - h - gap, w, h};
    SDL_RenderCopy(renderer_, layer.texture, nullptr, &dest);
}

// ---- input ---------------------------------------------------------------

void Window::update_title() {
    std::string held = "  paused at frame " + std::to_string(held_frame_) +
                       " (Pause or F11 resumes, . runs one frame, Esc quits)";
    std::string rewinding = rewound_frame_ != 0 ? "  rewinding, frame " + std::to_string(rewound_frame_) : "";
    std::string title = name_ + (paused_ ? held : "") + rewinding + (waiting_for_key_ ? "  press a key" : "") +
                        xray_.title() + (captured_ ? "  (Ctrl+F10 or middle button releases the mouse)"
                                   : "  (click to capture the mouse)");
    SDL_SetWindowTitle(window_, title.c_str());
}

void Window::capture_mouse(bool on) {
    captured_ = on && SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
    if (!on) SDL_SetRelativeMouseMode(SDL_FALSE);
    capture_on_focus_ = on && !captured_;
    if (captured_) notify("Mouse captured: Ctrl+F10 or the middle button releases it");
    input_.forget_motion_carry();
    update_title();
}


void Window::pump_events(Machine& machine) {
    // The display went away, or a stop signal came (display_loss.h, stop_signal.h).
    if (display_lost()) closed_ = true;
    if (int signal = caught_stop_signal(); signal != 0 && !machine.end_requested()) machine.request_end(128 + signal);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                if (lingering_) linger_key_ = true;  // the program's end already stands
                else closed_ = true;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET: presenter_.contents_lost(); break;
            case SDL_KEYDOWN: on_key(e.key, true, machine); break;
            case SDL_KEYUP: on_key(e.key, false, machine); break;
            case SDL_MOUSEMOTION: on_motion(e.motion); break;
            case SDL_MOUSEBUTTONDOWN: on_button(e.button, true); break;
            case SDL_MOUSEBUTTONUP: on_button(e.button, false); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focused_ = false;
                    clock_.set_fast_forward(false);  // its key-up goes elsewhere
                    capture_mouse(false);
                    input_.forget_modifiers();  // Alt+Tab: the window's
                    input_.release_buttons();
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    focused_ = true;
                    if (capture_on_focus_) capture_mouse(true);
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    present(machine);
                }
                break;
            default: break;
        }
    }
}

// Where the keyboard sends this key: its own make code, or what --key says.
uint8_t Window::make_code_for(SDL_Scancode code) const {
    for (const KeyRemap& remap : options_.key_remaps)
        if (remap.host_scancode == code) return remap.scan;
    return set1_make_code(code);
}

bool Window::is_window_key(SDL_Scancode code, uint16_t mod) const {
    switch (code) {
        case SDL_SCANCODE_RETURN: return (mod & (KMOD_ALT | KMOD_CTRL)) != 0;
        case SDL_SCANCODE_F9: case SDL_SCANCODE_F10: case SDL_SCANCODE_F12: case SDL_SCANCODE_PAUSE:
        case SDL_SCANCODE_F11: return true;
        case SDL_SCANCODE_F5: case SDL_SCANCODE_F6: case SDL_SCANCODE_F7: return state_keys_ != nullptr;
        case SDL_SCANCODE_PERIOD: return paused_;
        default: return false;
    }
}

void Window::on_window_key(SDL_Scancode code, uint16_t mod, bool repeat, Machine& machine) {
    // The Alt or Ctrl held with a window key was the window's too.
    input_.forget_modifiers();
    if (code == SDL_SCANCODE_PERIOD) {
        advance_ = true;  // held keys repeat: each repeat is one more frame
        return;
    }
    if (repeat) return;
    if (code == SDL_SCANCODE_F9) clock_.set_fast_forward(true);
    else if (code == SDL_SCANCODE_F5) state_keys_->request_save();
    else if (code == SDL_SCANCODE_F7) state_keys_->request_load();
    else if (code == SDL_SCANCODE_F6) {
        rewind_held_ = true;
        state_keys_->request_rewind();
    }
    else if (code == SDL_SCANCODE_RETURN && (mod & KMOD_ALT)) toggle_fullscreen();
    else if (code == SDL_SCANCODE_RETURN) cycle_scaling();
    else if (code == SDL_SCANCODE_F10 && (mod & KMOD_CTRL)) capture_mouse(false);
    else if (code == SDL_SCANCODE_F10) help_shown_ = !help_shown_;
    else if (code == SDL_SCANCODE_F12 && (mod & KMOD_CTRL)) toggle_gif_capture();
    else if (code == SDL_SCANCODE_F12 && (mod & KMOD_SHIFT)) toggle_video();
    else if (code == SDL_SCANCODE_F12) take_screenshot(machine);
    else {  // Pause or F11
        paused_ = !paused_;
        advance_ = false;
    }
}

void Window::on_key(const SDL_KeyboardEvent& key, bool down, Machine& machine) {
    SDL_Scancode code = key.keysym.scancode;
    uint16_t mod = key.keysym.mod;
    if (lingering_) {
        linger_key_ = linger_key_ || down;  // the program has ended: the key is the window's
        return;
    }
    if (!down && code == SDL_SCANCODE_F9) {
        clock_.set_fast_forward(false);
        return;
    }
    if (!down && code == SDL_SCANCODE_F6) {
        rewind_held_ = false;
        return;
    }
    if (down && is_window_key(code, mod)) {
        on_window_key(code, mod, key.repeat != 0, machine);
        return;
    }
    if (down && xray_.replaying() && code != SDL_SCANCODE_F10) xray_hint_until_ = Clock::now();  // found the keys
    if (down && xray_.on_key_down(code, key.repeat != 0)) {
        input_.forget_modifiers();  // an Alt or Ctrl with it was the x-ray's
        update_title();
        return;
    }
    uint8_t scan = make_code_for(code);
    if (scan == 0) return;
    if (down && scan == 0x01 && input_.holding()) {  // Esc while paused: the run ends here, as on a close
        closed_ = true;
        return;
    }
    bool modifier = scan == 0x38 || scan == 0x1D;  // Alt, Ctrl
    if (down && modifier) input_.modifier_down(scan);
    if (!down) input_.key_up(scan);
    if (modifier || !down) return;
    key_pressed_ = true;
    // Shift or Caps Lock make a letter a capital, as on the PC.
    input_.key_down(scan, ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0));
}

void Window::on_motion(const SDL_MouseMotionEvent& motion) {
    if (!captured_ || !focused_) return;
    input_.motion(motion.xrel, motion.yrel);
}

void Window::on_button(const SDL_MouseButtonEvent& button, bool down) {
    int index = button.button & 7;
    if (!down) {
        if (swallow_up_[index]) {
            swallow_up_[index] = false;
            return;
        }
    } else if (!captured_ || button.button == SDL_BUTTON_MIDDLE) {
        // A click on a free mouse captures it; the middle button lets it go.
        capture_mouse(!captured_);
        swallow_up_[index] = true;
        return;
    }
    int bit = button.button == SDL_BUTTON_LEFT ? 0 : button.button == SDL_BUTTON_RIGHT ? 1 : -1;
    if (bit < 0) return;
    input_.button(bit, down);
}

// Every press is seen by at least one frame (input_collector.h); what goes in
// is recorded as it goes in.
void Window::apply_pending(Machine& machine, uint64_t stamp, bool stop_at_key) {
    input_.apply(machine, stamp, stop_at_key, record_);
}

// States name the window's time of day at the start as their seed; a
// recording's virtual time is the timeline's too.
StateKeys::Setup Window::state_keys_setup(const Program& program) const {
    StateKeys::Setup setup;
    setup.program = program.name();
    setup.settings = {time_of_day_at_start_, options_.refresh_hz, options_.vbe_present, options_.vbe_version};
    setup.clock = {virtual_time_, options_.refresh_hz, time_of_day_at_start_};
    setup.recording_log = &outputs_.recording();
    setup.recording = outputs_.recording().is_open();
    // The pictures file keeps frames in order, and cannot take back those rewound over.
    if (outputs_.keeps_pictures())
        setup.no_rewind = "F6 does not rewind while pictures are kept beside the recording (--record-pictures)";
    return setup;
}

void Window::use_state_keys(StateKeys& keys, Machine& machine) {
    state_keys_ = &keys;
    keys.notice = [this](const std::string& text) { notify(text); };
    keys.frame_back = [this, &machine](uint64_t k, const Picture& picture) { return show_rewound(machine, k, picture); };
    // Real time goes on from the time of the state gone to (dorvex's FPS
    // counter divides by it); a recording's virtual time follows the frames.
    keys.clock_from = [this](uint32_t ticks) {
        if (virtual_time_) return;
        clock_.go_on_from(int64_t{ticks} * 10'000'000);
        last_presented_tick_ = clock_.tick_now();
    };
    record_.timeline = &keys.timeline();
    if (outputs_.recording().is_open()) outputs_.recording().hold_back(keys.frames_kept());
}

// One shown frame back per period; the emulated clock skips the time spent
// here, as after a pause.
bool Window::show_rewound(Machine& machine, uint64_t k, const Picture& picture) {
    const Clock::time_point began = Clock::now();
    std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 / clock_.hz()));
    rewound_ = &picture;
    if (rewound_frame_ == 0 || k % 10 == 0) {  // the title changes a few times a second, not every frame
        rewound_frame_ = k;
        update_title();
    }
    present(machine);
    rewound_ = nullptr;
    pump_events(machine);
    clock_.skip_since(began);
    last_presented_tick_ = clock_.tick_now();
    const bool go_on = rewind_held_ && !closed_;
    if (!go_on) {
        rewound_frame_ = 0;
        update_title();
    }
    return go_on;
}

}  // namespace

int run_window(Machine& machine, Program& program, const RunOptions& options, std::vector<InputEvent> script) {
    FrameOutputs outputs;
    Window window(options, std::move(script), program, outputs);
    std::string error = window.open();
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
        return bad_usage;
    }
    VideoOutput video;  // --video: encoded on its own thread, so the window keeps its pace
    if (!options.video_path.empty()) {
        if (error = video.open(video_request_from(options)); !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
            return bad_usage;
        }
    }
    Screenshots screenshots(options.screenshots);
    StateKeys state_keys(window.state_keys_setup(program));  // F5, F7, F6
    window.use_state_keys(state_keys, machine);
    Session run(machine, program, window);
    run.add_output(screenshots);
    run.add_output(outputs);
    run.add_output(video);
    run.add_step_watcher(state_keys);
    run.start();
    while (run.advance()) {
    }
    window.linger_on_messages(machine);
    window.stop_capture();
    int status = run.finish();
    if (const char* lost = display_lost()) {
        std::fprintf(stderr, "%s: %s; the run ended at frame %llu\n", program.name(), lost,
                     static_cast<unsigned long long>(machine.shown_frames()));
        return status == 0 ? 1 : status;
    }
    return status;
}

}  // namespace platform
