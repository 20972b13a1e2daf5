// The window front end (SDL2).
//
// Time: the vertical retrace is emulated on a fixed schedule, HZ times a
// second from the start, whatever the monitor does. A frame shown with the
// retrace wait sleeps until the next retrace start, so frames come evenly;
// a program that polls port 0x3DA sleeps the same way inside the poll. The
// picture is presented at each retrace the run reaches, so palette writes
// show at once, as they would on the hardware.
//
// Input: SDL events are collected whenever the window is pumped, but they
// reach the machine only inside set_visual_page (stamped with that shown
// frame) or during a key wait, the same points where the headless runner
// applies scripted input. That is what makes a recorded session replay
// headless to the same frames.
//
// Pause (the Pause key or F11) holds the program inside set_visual_page,
// after its page became visible: the picture stays, input waits in the
// queue, the emulated clock stops. While paused, the full stop key (.)
// lets exactly one frame run: the queued input goes in, the program runs
// to its next shown frame and is held there again. Both keys stay out of
// the program and the recording; the recording only notes where they were
// used, since a replay runs the same frames either way.
#include "platform/sdl/window_front_end.h"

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

#include "platform/drive.h"
#include "platform/frame_convert.h"
#include "platform/keys.h"
#include "platform/picture.h"
#include "platform/recording/frame_outputs.h"
#include "platform/sdl/key_map.h"
#include "platform/sdl/mouse_motion.h"
#include "platform/sdl/xray_view.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int bad_usage = 2;

// The system's sleep may overshoot by a millisecond or more on a busy
// machine, which shows as uneven frames; the last stretch is waited out
// yielding the processor instead.
void sleep_until_precisely(Clock::time_point when) {
    std::this_thread::sleep_until(when - std::chrono::microseconds(1500));
    while (Clock::now() < when) std::this_thread::yield();
}

class Window : public FrontEnd, public Driver {
  public:
    Window(const RunOptions& options, std::vector<InputEvent> script, const char* name)
        : options_(options), script_(std::move(script)), name_(name),
          hz_(static_cast<int64_t>(options.refresh_hz)), virtual_time_(!options.record_path.empty()) {}
    ~Window() override;

    std::string open();

    void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
    uint32_t clock_ticks(const Machine& machine) override;
    uint32_t time_of_day(const Machine& machine) override;
    bool in_retrace(Machine& machine) override;
    void deliver_key(Machine& machine) override;
    void after_step(Machine& machine) override;
    void finish(Machine& machine, int status);
    const std::vector<std::string>& errors() const { return errors_; }

  private:
    // ---- emulated retrace: tick n starts at start_ + n / HZ seconds -------
    int64_t tick_at(Clock::time_point t) const {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t - start_).count() * hz_ / 1'000'000'000;
    }
    Clock::time_point tick_start(int64_t n) const {
        return start_ + std::chrono::nanoseconds(n * 1'000'000'000 / hz_);
    }
    // The retrace lasts the first twentieth of each period.
    bool in_active_retrace(Clock::time_point t) const {
        int64_t n = tick_at(t);
        return t < tick_start(n) + std::chrono::nanoseconds(1'000'000'000 / hz_ / 20);
    }
    void wait_for_retrace(Machine& machine);
    // Pause: holds the program at shown frame k until resumed or advanced.
    void hold_while_paused(Machine& machine, uint64_t k);
    // F8: holds the program at shown frame k while its strokes replay.
    void hold_in_xray(Machine& machine, uint64_t k);

    // ---- picture ---------------------------------------------------------
    void present(Machine& machine);
    bool ensure_texture(int width, int height);
    void fit_window(int width, int height);
    int largest_fitting_scale(int width, int height) const;
    void toggle_fullscreen();
    void take_screenshot(const Machine& machine);

    // ---- input -----------------------------------------------------------
    void pump_events(Machine& machine);
    void on_key(const SDL_KeyboardEvent& key, bool down, Machine& machine);
    void on_button(const SDL_MouseButtonEvent& button, bool down);
    void on_motion(const SDL_MouseMotionEvent& motion);
    void capture_mouse(bool on);
    void push(InputEvent event);
    // Applies collected events stamped `stamp`; with stop_at_key, stops as
    // soon as the key buffer holds a key.
    void apply_pending(Machine& machine, uint64_t stamp, bool stop_at_key);
    void record(const InputEvent& event);
    void update_title();

    RunOptions options_;
    ScriptPlayer script_;
    std::string name_;
    int64_t hz_;
    bool virtual_time_;  // recording: time follows shown frames, as headless
    Clock::time_point start_ = Clock::now();
    uint32_t time_of_day_at_start_ = static_cast<uint32_t>(std::time(nullptr));
    int64_t last_presented_tick_ = -1;
    bool retrace_read_ = false;  // what the previous read of port 0x3DA said

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_width_ = 0, texture_height_ = 0;
    bool shown_ = false, fullscreen_ = false;
    bool scale_clamp_noted_ = false;  // --scale too large: said once
    int next_screenshot_ = 1;         // F12 names are probed from here on
    std::vector<uint8_t> text_pixels_ = std::vector<uint8_t>(text_screen_width * text_screen_height);
    FrameConverter converter_;

    std::deque<InputEvent> pending_;
    bool key_delivered_[128] = {};  // a key up goes in only after its key down did
    bool focused_ = true, captured_ = false;
    bool swallow_up_[8] = {};       // clicks that captured or released the mouse
    uint16_t buttons_down_ = 0;
    double carry_x_ = 0.0, carry_y_ = 0.0;  // fractions of a mickey left over

    FrameOutputs outputs_;  // --record, --capture, --gif
    XrayView xray_;         // F8
    bool paused_ = false, advance_ = false;
    // The window was closed (or Ctrl+C). The run ends at a frame boundary
    // or in a key wait, so that its last picture is one that was shown.
    bool closed_ = false;
    bool pause_noted_ = false;  // the recording says paused and not yet resumed
    uint64_t held_frame_ = 0;   // the shown frame a pause holds, named in the title
    bool waiting_for_key_ = false;  // the program waits for a key; the title says so
    std::vector<std::string> errors_;
};

Window::~Window() {
    if (texture_) SDL_DestroyTexture(texture_);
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
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) return std::string("cannot draw in the window (") + SDL_GetError() + ")";
    RecordingHeader header = recording_header_for(name_.c_str(), options_, time_of_day_at_start_);
    std::string error = outputs_.open(output_request_from(options_), header);
    if (!error.empty()) return error;
    fullscreen_ = options_.fullscreen;
    return {};
}

// ---- time ---------------------------------------------------------------

void Window::wait_for_retrace(Machine& machine) {
    sleep_until_precisely(tick_start(tick_at(Clock::now()) + 1));
    present(machine);
}

uint32_t Window::clock_ticks(const Machine& machine) {
    if (virtual_time_) return static_cast<uint32_t>(machine.shown_frames() * 100u / static_cast<uint64_t>(hz_));
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count() / 10);
}

uint32_t Window::time_of_day(const Machine& machine) {
    if (virtual_time_) return time_of_day_at_start_ + static_cast<uint32_t>(machine.shown_frames() / hz_);
    // Emulated time: it stood still while paused, as the clock did.
    return time_of_day_at_start_ +
           static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count());
}

// Polling loops read the bit over and over; each read that would not
// change the answer sleeps until the emulated retrace does change it, so
// a "wait while set, then until set" loop costs one sleep, not a spin.
bool Window::in_retrace(Machine& machine) {
    Clock::time_point now = Clock::now();
    if (retrace_read_) {
        if (in_active_retrace(now))
            sleep_until_precisely(tick_start(tick_at(now)) + std::chrono::nanoseconds(1'000'000'000 / hz_ / 20));
        retrace_read_ = false;
    } else {
        if (!in_active_retrace(now)) wait_for_retrace(machine);
        else if (last_presented_tick_ < tick_at(now)) present(machine);
        retrace_read_ = true;
    }
    return retrace_read_;
}

// ---- the front end's hooks ---------------------------------------------

void Window::frame_shown(Machine& machine, uint64_t k, bool wait_retrace) {
    if (machine.end_requested()) return;
    if (wait_retrace) wait_for_retrace(machine);
    else if (last_presented_tick_ < tick_at(Clock::now())) present(machine);
    pump_events(machine);
    if (closed_) machine.request_end(0);
    outputs_.frame_shown(machine, k);
    hold_in_xray(machine, k);
    hold_while_paused(machine, k);
    apply_pending(machine, k, false);
    script_.apply_due(machine, k, [this](const InputEvent& e) { record(e); });
    write_requested_screenshots(machine, options_.screenshots, k, errors_);
    if (options_.frames != 0 && k == options_.frames) machine.request_end(0);
}

// A close seen here ends the run at the next shown frame (or key wait).
void Window::after_step(Machine& machine) {
    if (last_presented_tick_ >= tick_at(Clock::now())) return;
    present(machine);
    pump_events(machine);
}

// The program waits for a key: the rest of a script plays first, then the
// window keeps showing the screen and taking input until a key arrives.
// Events applied here are stamped with the frame after the last one shown,
// so a replay applies them during the same wait.
void Window::deliver_key(Machine& machine) {
    if (closed_) {
        machine.request_end(0);
        return;
    }
    uint64_t stamp = machine.shown_frames() + 1;
    auto recorded = [this, stamp](const InputEvent& e) {
        InputEvent copy = e;
        copy.frame = stamp;
        record(copy);
    };
    if (script_.apply_until_key(machine, recorded)) return;
    apply_pending(machine, stamp, true);
    if (machine.key_waiting()) return;
    waiting_for_key_ = true;
    update_title();
    while (!machine.key_waiting() && !machine.end_requested()) {
        wait_for_retrace(machine);
        pump_events(machine);
        if (closed_) machine.request_end(0);
        apply_pending(machine, stamp, true);
    }
    waiting_for_key_ = false;
    update_title();
}

void Window::hold_while_paused(Machine& machine, uint64_t k) {
    if (!paused_ || machine.end_requested()) {
        if (pause_noted_) outputs_.record_note("resume", k);  // resumed while a frame ran
        pause_noted_ = false;
        return;
    }
    if (!pause_noted_) outputs_.record_note("pause", k);
    pause_noted_ = true;
    held_frame_ = k;
    update_title();
    Clock::time_point began = Clock::now();
    while (paused_ && !advance_ && !machine.end_requested()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 / hz_));
        present(machine);
        pump_events(machine);
        if (closed_) machine.request_end(0);
    }
    // The emulated clock and the retrace schedule skip the time spent here.
    start_ += Clock::now() - began;
    last_presented_tick_ = tick_at(Clock::now());
    if (advance_) {
        advance_ = false;
        outputs_.record_note("advance", k);
    } else if (!machine.end_requested()) {
        outputs_.record_note("resume", k);
        pause_noted_ = false;
    }
    update_title();
}

void Window::hold_in_xray(Machine& machine, uint64_t k) {
    if (!xray_.frame_shown(machine, k)) return;
    update_title();
    Clock::time_point began = Clock::now();
    while (xray_.replaying() && !machine.end_requested()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(1'000'000'000 / hz_));
        xray_.tick();
        present(machine);
        update_title();
        pump_events(machine);
        if (closed_) machine.request_end(0);
    }
    // As after a pause: the emulated clock skips the time spent here.
    start_ += Clock::now() - began;
    last_presented_tick_ = tick_at(Clock::now());
    present(machine);
    update_title();
}

void Window::finish(Machine& machine, int status) {
    write_requested_screenshots(machine, options_.screenshots, 0, errors_);
    report_unreached_screenshots(machine, options_.screenshots, status, errors_);
    outputs_.finish(machine, !machine.end_requested(), status, errors_);
}

// ---- picture -------------------------------------------------------------

bool Window::ensure_texture(int width, int height) {
    if (texture_ && width == texture_width_ && height == texture_height_) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    texture_width_ = width;
    texture_height_ = height;
    fit_window(width, height);
    return texture_ != nullptr;
}

// The largest whole factor that fits the desktop (or --scale), in logical
// units; the renderer then scales by whole real pixels.
void Window::fit_window(int width, int height) {
    if (!shown_) {
        SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_ShowWindow(window_);
        shown_ = true;
        capture_mouse(true);
    }
    if (fullscreen_) return;
    int fits = largest_fitting_scale(width, height);
    int scale = options_.scale == 0 ? fits : std::min(options_.scale, fits);
    if (scale < options_.scale && !scale_clamp_noted_) {
        std::fprintf(stderr, "%s: --scale %d does not fit the desktop; using %d\n", name_.c_str(), options_.scale,
                     scale);
        scale_clamp_noted_ = true;
    }
    SDL_SetWindowSize(window_, width * scale, height * scale);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// The largest whole factor whose window, frame included, fits the usable
// desktop; at least 1, and no limit when the desktop cannot be asked.
int Window::largest_fitting_scale(int width, int height) const {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) != 0) return 16;
    int top, left, bottom, right;  // room for the window's frame
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    return std::max(1, std::min((usable.w - left - right) / width, (usable.h - top - bottom) / height));
}

void Window::toggle_fullscreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!fullscreen_) fit_window(texture_width_, texture_height_);
}

void Window::present(Machine& machine) {
    last_presented_tick_ = tick_at(Clock::now());
    bool text = machine.text_mode();
    int width = text ? text_screen_width : machine.width();
    int height = text ? text_screen_height : machine.height();
    if (!ensure_texture(width, height)) return;
    void* pixels;
    int pitch;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    ColourTable table;
    if (xray_.replaying()) {
        const Picture& picture = xray_.picture();
        colour_table_from_rgb(picture.palette, table);
        converter_.set_palette(table);
        converter_.convert(picture.pixels.data(), static_cast<uint32_t>(picture.width), width, height,
                           static_cast<uint32_t*>(pixels), static_cast<uint32_t>(pitch));
    } else if (text) {
        uint8_t rgb[256][3];
        text_palette(rgb);
        colour_table_from_rgb(rgb, table);
        converter_.set_palette(table);
        render_text_screen(machine.text_screen(), text_pixels_.data());
        converter_.convert(text_pixels_.data(), text_screen_width, width, height, static_cast<uint32_t*>(pixels),
                           static_cast<uint32_t>(pitch));
    } else {
        dac_colour_table(machine, table);
        converter_.set_palette(table);
        converter_.convert(machine.page_bytes(machine.visible_page()), machine.pitch(), width, height,
                           static_cast<uint32_t*>(pixels), static_cast<uint32_t>(pitch));
    }
    SDL_UnlockTexture(texture_);

    int out_w, out_h;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    int factor = std::min(out_w / width, out_h / height);
    SDL_Rect dest;
    if (factor >= 1) {
        dest = {(out_w - width * factor) / 2, (out_h - height * factor) / 2, width * factor, height * factor};
    } else {  // a window smaller than the mode: fit it, keeping the shape
        double f = std::min(static_cast<double>(out_w) / width, static_cast<double>(out_h) / height);
        int w = static_cast<int>(width * f), h = static_cast<int>(height * f);
        dest = {(out_w - w) / 2, (out_h - h) / 2, w, h};
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
}

// F12: the screen as an indexed PNG in the current folder, named after the
// program and numbered; an existing file is never replaced. Taken names
// are skipped with a look at the folder, so only one PNG is ever encoded.
void Window::take_screenshot(const Machine& machine) {
    constexpr int last_number = 99999;
    char path[64];
    for (; next_screenshot_ <= last_number; ++next_screenshot_) {
        std::snprintf(path, sizeof path, "%s-%04d.png", name_.c_str(), next_screenshot_);
        struct stat taken;
        if (lstat(path, &taken) == 0) continue;
        bool existed;
        std::string error = write_png_new(path, capture_screen(machine), existed);
        if (existed) continue;  // made by someone else since the look
        if (error.empty()) std::fprintf(stderr, "%s: screenshot written to %s\n", name_.c_str(), path);
        else std::fprintf(stderr, "%s: %s\n", name_.c_str(), error.c_str());
        if (error.empty()) ++next_screenshot_;
        return;
    }
    std::fprintf(stderr, "%s: no screenshot written: %s-0001.png to %s-%d.png are all taken\n", name_.c_str(),
                 name_.c_str(), name_.c_str(), last_number);
}

// ---- input ---------------------------------------------------------------

void Window::update_title() {
    std::string held = "  paused at frame " + std::to_string(held_frame_) + " (Pause or F11 resumes, . runs one frame)";
    std::string title = name_ + (paused_ ? held : "") + (waiting_for_key_ ? "  press a key" : "") +
                        xray_.title() + (captured_ ? "  (Ctrl+F10 or middle button releases the mouse)"
                                   : "  (click to capture the mouse)");
    SDL_SetWindowTitle(window_, title.c_str());
}

void Window::capture_mouse(bool on) {
    captured_ = on && SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
    if (!on) SDL_SetRelativeMouseMode(SDL_FALSE);
    carry_x_ = carry_y_ = 0.0;
    update_title();
}

void Window::push(InputEvent event) {
    if (event.kind == InputEvent::Kind::mouse_move && !pending_.empty() &&
        pending_.back().kind == InputEvent::Kind::mouse_move) {
        pending_.back().dx = saturating_add(pending_.back().dx, event.dx);
        pending_.back().dy = saturating_add(pending_.back().dy, event.dy);
        return;
    }
    pending_.push_back(event);
}

void Window::pump_events(Machine& machine) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: closed_ = true; break;
            case SDL_KEYDOWN: on_key(e.key, true, machine); break;
            case SDL_KEYUP: on_key(e.key, false, machine); break;
            case SDL_MOUSEMOTION: on_motion(e.motion); break;
            case SDL_MOUSEBUTTONDOWN: on_button(e.button, true); break;
            case SDL_MOUSEBUTTONUP: on_button(e.button, false); break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focused_ = false;
                    capture_mouse(false);
                    // Buttons held when the focus went are let go, so none sticks.
                    for (int bit = 0; bit < 3; ++bit)
                        if (buttons_down_ & (1u << bit)) push({0, InputEvent::Kind::mouse_button, 0, 0, 0, 0, bit, false});
                    buttons_down_ = 0;
                } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    focused_ = true;
                } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                           e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    present(machine);
                }
                break;
            default: break;
        }
    }
}

void Window::on_key(const SDL_KeyboardEvent& key, bool down, Machine& machine) {
    SDL_Scancode code = key.keysym.scancode;
    uint16_t mod = key.keysym.mod;
    if (down && xray_.on_key_down(code, key.repeat != 0)) {
        update_title();
        return;
    }
    if (down) {
        if (code == SDL_SCANCODE_RETURN && (mod & KMOD_ALT)) {
            if (!key.repeat) toggle_fullscreen();
            return;
        }
        if (code == SDL_SCANCODE_F10 && (mod & KMOD_CTRL)) {
            capture_mouse(false);
            return;
        }
        if (code == SDL_SCANCODE_F12) {
            if (!key.repeat) take_screenshot(machine);
            return;
        }
        if (code == SDL_SCANCODE_PAUSE || code == SDL_SCANCODE_F11) {
            if (!key.repeat) {
                paused_ = !paused_;
                advance_ = false;
            }
            return;
        }
        if (code == SDL_SCANCODE_PERIOD && paused_) {
            advance_ = true;  // held keys repeat: each repeat is one more frame
            return;
        }
    }
    uint8_t scan = set1_make_code(code);
    if (scan == 0) return;
    if (!down) {
        if (!key_delivered_[scan]) return;
        key_delivered_[scan] = false;
        push({0, InputEvent::Kind::key_up, scan, 0, 0, 0, 0, false});
        return;
    }
    // Shift or Caps Lock make a letter a capital, as on the PC.
    bool shifted = ((mod & KMOD_SHIFT) != 0) != ((mod & KMOD_CAPS) != 0);
    key_delivered_[scan] = true;
    push({0, InputEvent::Kind::key_down, scan, dos_code_for(scan, shifted), 0, 0, 0, false});
}

void Window::on_motion(const SDL_MouseMotionEvent& motion) {
    if (!captured_ || !focused_) return;
    int32_t dx = whole_mickeys(carry_x_, motion.xrel, options_.mouse_scale);
    int32_t dy = whole_mickeys(carry_y_, motion.yrel, options_.mouse_scale);
    if (dx != 0 || dy != 0) push({0, InputEvent::Kind::mouse_move, 0, 0, dx, dy, 0, false});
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
    uint16_t mask = static_cast<uint16_t>(1u << bit);
    if (!down && !(buttons_down_ & mask)) return;
    buttons_down_ = down ? static_cast<uint16_t>(buttons_down_ | mask) : static_cast<uint16_t>(buttons_down_ & ~mask);
    push({0, InputEvent::Kind::mouse_button, 0, 0, 0, 0, bit, down});
}

// A key pressed and released between two frames would leave only its break
// code at port 0x60, and a program that polls the port once a frame would
// never see it. So a release of a key pressed in this same batch waits,
// with everything after it, for the next frame: every press is seen by at
// least one frame.
void Window::apply_pending(Machine& machine, uint64_t stamp, bool stop_at_key) {
    bool pressed_now[128] = {};
    while (!pending_.empty() && !(stop_at_key && machine.key_waiting())) {
        const InputEvent& next = pending_.front();
        if (next.kind == InputEvent::Kind::key_down) pressed_now[next.scan & 0x7F] = true;
        if (next.kind == InputEvent::Kind::key_up && pressed_now[next.scan & 0x7F] && !stop_at_key) break;
        InputEvent event = pending_.front();
        pending_.pop_front();
        event.frame = stamp;
        apply_event(machine, event);
        record(event);
    }
}

void Window::record(const InputEvent& event) { outputs_.record_event(event); }

}  // namespace

int run_window(Machine& machine, Program& program, const RunOptions& options, std::vector<InputEvent> script) {
    Window window(options, std::move(script), program.name());
    std::string error = window.open();
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", program.name(), error.c_str());
        return bad_usage;
    }
    machine.set_front_end(&window);
    int status = drive(machine, program, window);
    window.finish(machine, status);
    machine.set_front_end(nullptr);
    for (const std::string& e : window.errors()) std::fprintf(stderr, "%s: %s\n", program.name(), e.c_str());
    return window.errors().empty() ? status : bad_usage;
}

}  // namespace platform
