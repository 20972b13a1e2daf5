// The window's pacing clock: the emulated retrace on a fixed schedule, HZ
// times a second of emulated time (--speed times real time) from the
// start, whatever the monitor does. Fast forward turns every wait into a
// jump of the emulated clock; a hold (pause, the x-ray replay) is skipped
// by the clock as if it never happened. No SDL here.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

class PacingClock {
  public:
    using Clock = std::chrono::steady_clock;

    explicit PacingClock(int64_t hz) : hz_(hz) {}

    void set_speed(double speed) { speed_ = speed; }
    void set_fast_forward(bool on) { fast_forward_ = on; }
    bool fast_forward() const { return fast_forward_; }
    int64_t hz() const { return hz_; }

    // Emulated time since the start, in nanoseconds.
    int64_t emulated_ns(Clock::time_point t) const {
        return static_cast<int64_t>(static_cast<double>(std::chrono::nanoseconds(t - start_).count()) * speed_);
    }
    // Tick n (a retrace) starts at emulated time n / HZ seconds.
    int64_t tick_at(Clock::time_point t) const { return emulated_ns(t) * hz_ / 1'000'000'000; }
    int64_t tick_now() const { return tick_at(Clock::now()); }
    Clock::time_point tick_start(int64_t n) const { return real_time_at(n * 1'000'000'000 / hz_); }
    // The retrace lasts the first twentieth of each period.
    Clock::time_point retrace_end(int64_t n) const {
        return real_time_at(n * 1'000'000'000 / hz_ + 1'000'000'000 / hz_ / 20);
    }
    bool in_active_retrace(Clock::time_point t) const { return t < retrace_end(tick_at(t)); }

    // Sleeps until `when`; in fast forward the emulated clock jumps there
    // instead, so the program runs as fast as the machine allows.
    void wait_until(Clock::time_point when) {
        if (!fast_forward_) {
            sleep_until_precisely(when);
            return;
        }
        Clock::time_point now = Clock::now();
        if (when > now) start_ -= when - now;
    }
    void wait_for_next_tick() { wait_until(tick_start(tick_now() + 1)); }

    // The clock skips the time since `began`: a hold stops emulated time.
    void skip_since(Clock::time_point began) { start_ += Clock::now() - began; }
    // The clock reads `emulated` nanoseconds now and goes on from there: a
    // load or a rewind put the program at another time.
    void go_on_from(int64_t emulated) {
        start_ = Clock::now() - std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(emulated) / speed_));
    }

  private:
    Clock::time_point real_time_at(int64_t emulated) const {
        return start_ + std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(emulated) / speed_));
    }
    // The system's sleep may overshoot by a millisecond or more on a busy
    // machine, which shows as uneven frames; the last stretch is waited out
    // yielding the processor instead.
    static void sleep_until_precisely(Clock::time_point when) {
        std::this_thread::sleep_until(when - std::chrono::microseconds(1500));
        while (Clock::now() < when) std::this_thread::yield();
    }

    int64_t hz_;
    double speed_ = 1.0;         // --speed
    bool fast_forward_ = false;  // F9 held
    Clock::time_point start_ = Clock::now();
};

}  // namespace platform
