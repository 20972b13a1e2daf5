// The one run every front end uses: it binds the machine to a host, starts
// the program, steps it until it exits or the run is ended, hands every
// shown frame to the run's outputs, and finishes them at the end.
//
// At shown frame k, in this order: the host's frame_shown (pacing, input,
// perhaps the end of the run); a stop signal, if one was caught
// (stop_signal.h), ends the run with 128 + its number; then each output's
// frame_shown, in the order they were added, unless the run had ended
// before frame k. Once the run has ended the machine keeps the picture
// shown then, so the last frame any output gets, the screenshots asked for
// "last" and the recording's end all show the same screen.
//
// A host with its own loop (a browser's animation frames) calls start(),
// then advance() once per turn until it returns false, then finish();
// everything else calls run_to_end().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/host.h"
#include "platform/machine/machine.h"

namespace platform {

// How a run ended.
struct RunEnd {
    bool exited = false;  // the program ended by itself; status is its exit status
    int status = 0;       // the low byte of the program's status, or the status the run was ended with
    int stop_signal = 0;  // the stop signal that ended the run; 0 none
};

// Something written for every shown frame: a recording, PNG captures, a GIF,
// screenshots, the verifier's check.
class FrameSink {
  public:
    virtual ~FrameSink() = default;
    // Frame k was shown and the host has done its part. May end the run
    // (machine.request_end); later outputs still get frame k.
    virtual void frame_shown(Machine& machine, uint64_t k) = 0;
    // The run is over; the machine still shows its last picture. Adds a
    // line to errors for everything that could not be written.
    virtual void finish(const Machine& machine, const RunEnd& end, std::vector<std::string>& errors) {
        (void)machine, (void)end, (void)errors;
    }
};

// Told at every boundary between two steps (after the start and after
// each step), where the program's state is whole: a save state or the
// rewind timeline takes it here.
class StepWatcher {
  public:
    virtual ~StepWatcher() = default;
    // last: what the start or step just returned. A watcher that puts the
    // machine and program back in another state (a load, a rewind) sets it
    // to what that state's last step returned, and the run goes on from there.
    virtual void step_ended(Machine& machine, Program& program, Step& last) = 0;
};

class Session {
  public:
    Session(Machine& machine, Program& program, Host& host);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Before start: an output of every shown frame, finished in finish().
    void add_output(FrameSink& sink) { sinks_.push_back(&sink); }
    void add_step_watcher(StepWatcher& watcher) { watchers_.push_back(&watcher); }

    // Binds the machine to the host and runs the program's start.
    void start();
    // In place of start, or during the run: the machine and the program
    // were put back as they stood after a step that returned last (a save
    // state, a rewind), and the run goes on from there.
    void resume(const Step& last);
    // Runs one step of the program (first delivering a key if it waits for
    // one); false once the run is over.
    bool advance();
    // Finishes every output, unbinds the machine, and prints each error
    // line and the stop line ("stopped by SIGINT at frame K") on standard
    // error after the program's name. Returns the process status: 128 + N
    // when stop signal N ended the run, else 2 when an output failed, else
    // the run's status.
    int finish();
    // start, advance until over, finish.
    int run_to_end();

    bool over() const { return over_; }
    // The program waits for a key and none is waiting: the next advance()
    // asks the host for one.
    bool waiting_for_key() const {
        return started_ && !over_ && step_.kind == Step::Kind::wait_key && !machine_.key_waiting();
    }
    const RunEnd& end() const { return end_; }
    const std::vector<std::string>& errors() const { return errors_; }

  private:
    // The machine's host while the run lasts: the real host plus the outputs.
    class Binding : public Host {
      public:
        explicit Binding(Session& session) : session_(session) {}
        void frame_shown(Machine& machine, uint64_t k, bool wait_retrace) override;
        uint32_t clock_ticks(const Machine& machine) override { return session_.host_.clock_ticks(machine); }
        uint32_t time_of_day(const Machine& machine) override { return session_.host_.time_of_day(machine); }
        bool in_retrace(Machine& machine) override { return session_.host_.in_retrace(machine); }
        void deliver_key(Machine& machine) override { session_.host_.deliver_key(machine); }
        void between_steps(Machine& machine) override { session_.host_.between_steps(machine); }
        void console_output(std::string_view text) override { session_.host_.console_output(text); }

      private:
        Session& session_;
    };

    // After a start or step: the watchers see it; is the run over, and how did it end?
    bool settle();

    Machine& machine_;
    Program& program_;
    Host& host_;
    Binding binding_{*this};
    std::vector<FrameSink*> sinks_;
    std::vector<StepWatcher*> watchers_;
    Step step_;
    bool started_ = false, over_ = false, finished_ = false;
    RunEnd end_;
    std::vector<std::string> errors_;
};

// A run with no outputs, to its end; returns its status.
int drive(Machine& machine, Program& program, Host& host);

// The low byte of a program's exit status, as DOS passes it on.
inline int dos_exit_status(int status) { return status & 0xFF; }

}  // namespace platform
