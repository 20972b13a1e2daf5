// The run: start, steps, the outputs of every shown frame, the end.
#include "platform/run/session.h"

#include <cstdio>

#include "platform/run/stop_signal.h"

namespace platform {

namespace {

constexpr int output_failed = 2;

}  // namespace

void Session::Binding::frame_shown(Machine& machine, uint64_t k, bool wait_retrace) {
    bool ended_before = machine.end_requested();
    session_.host_.frame_shown(machine, k, wait_retrace);
    if (ended_before) return;
    // Looked at only here, so a stopped run's outputs all end at one frame.
    if (session_.end_.stop_signal == 0) {
        if (int signal = caught_stop_signal()) {
            session_.end_.stop_signal = signal;
            machine.request_end(128 + signal);
        }
    }
    for (FrameSink* sink : session_.sinks_) sink->frame_shown(machine, k);
}

Session::Session(Machine& machine, Program& program, Host& host)
    : machine_(machine), program_(program), host_(host) {}

Session::~Session() {
    if (started_ && !finished_) machine_.set_host(nullptr);
}

void Session::start() {
    started_ = true;
    machine_.set_host(&binding_);
    step_ = program_.start(machine_);
    host_.between_steps(machine_);
    settle();
}

void Session::resume(const Step& last) {
    if (!started_) {
        started_ = true;
        machine_.set_host(&binding_);
    }
    step_ = last;
    over_ = false;
    settle();
}

bool Session::advance() {
    if (!started_) {
        start();
        return !over_;
    }
    if (over_) return false;
    if (step_.kind == Step::Kind::wait_key && !machine_.key_waiting()) {
        host_.deliver_key(machine_);
        if (machine_.end_requested()) return settle();
    }
    step_ = program_.step(machine_);
    host_.between_steps(machine_);
    return settle();
}

bool Session::settle() {
    for (StepWatcher* watcher : watchers_) watcher->step_ended(machine_, program_, step_);
    if (machine_.end_requested()) {
        end_.exited = false;
        end_.status = machine_.end_status();
        // A host that ended the run for a stop signal while it waited
        // between frames (the window, paused or waiting for a key).
        if (int signal = caught_stop_signal(); end_.stop_signal == 0 && signal != 0 && end_.status == 128 + signal)
            end_.stop_signal = signal;
        over_ = true;
    } else if (step_.kind == Step::Kind::exit) {
        end_.exited = true;
        end_.status = dos_exit_status(step_.status);
        over_ = true;
    }
    return !over_;
}

int Session::finish() {
    if (!finished_) {
        finished_ = true;
        // A stop that came after the last frame's look (while an output
        // wrote it, or as the run ended) still stops the run.
        if (end_.stop_signal == 0 && caught_stop_signal() != 0) end_.stop_signal = caught_stop_signal();
        for (FrameSink* sink : sinks_) sink->finish(machine_, end_, errors_);
        machine_.set_host(nullptr);
        const char* name = program_.name();
        for (const std::string& error : errors_) std::fprintf(stderr, "%s: %s\n", name, error.c_str());
        if (end_.stop_signal != 0)
            std::fprintf(stderr, "%s: stopped by %s at frame %llu\n", name,
                         stop_signal_name(end_.stop_signal).c_str(),
                         static_cast<unsigned long long>(machine_.shown_frames()));
    }
    if (end_.stop_signal != 0) return 128 + end_.stop_signal;
    return errors_.empty() ? end_.status : output_failed;
}

int Session::run_to_end() {
    start();
    while (advance()) {
    }
    return finish();
}

int drive(Machine& machine, Program& program, Host& host) {
    Session run(machine, program, host);
    return run.run_to_end();
}

}  // namespace platform
