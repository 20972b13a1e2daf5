// The stop signals' handler: one flag, set and never cleared.
#include "platform/run/stop_signal.h"

#include <signal.h>

#include <csignal>
#include <cstdio>

#include "platform/machine/file_read.h"

namespace platform {

namespace {

// Notes the first stop signal in a flag that ordinary code polls, so a run can still finish its
// outputs after a stop. The handler does no more than set this flag, whose type is one a handler
// may write; naming the signal and printing happen outside it. One table, stop_signals, serves
// catching, releasing and naming.
volatile std::sig_atomic_t caught = 0;

extern "C" void note_stop_signal(int signal) {
    // The first signal wins: a SIGTERM after a SIGINT is still reported as SIGINT.
    if (caught == 0) caught = signal;
}

struct Named {
    int signal;
    const char* name;
};

constexpr Named stop_signals[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                                  {SIGTERM, "SIGTERM"}, {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"},
                                  {SIGUSR2, "SIGUSR2"}, {SIGXCPU, "SIGXCPU"}};

}  // namespace

void ignore_write_signals() {
    struct sigaction action = {};
    // With these two ignored, a write to a closed pipe or past the file size limit fails with an
    // error instead of killing the process.
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGXFSZ, &action, nullptr);
}

void catch_stop_signals(bool with_interrupt) {
    struct sigaction action = {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a write under way goes on; the run stops at its next frame
    for (const Named& s : stop_signals) {
        if (!with_interrupt && (s.signal == SIGINT || s.signal == SIGTERM)) continue;
        sigaction(s.signal, &action, nullptr);
    }
    set_stream_stop(caught_stop_signal);
}

void release_stop_signals() {
    // The flag keeps its value, so a stop noted earlier is still reported.
    for (const Named& s : stop_signals) std::signal(s.signal, SIG_DFL);
}

int caught_stop_signal() { return caught; }

std::string stop_signal_name(int signal) {
    for (const Named& s : stop_signals)
        if (s.signal == signal) return s.name;
    return "signal " + std::to_string(signal);
}

int stopped_while(const char* program, const std::string& doing) {
    int signal = caught_stop_signal();
    std::fprintf(stderr, "%s: stopped by %s while %s\n", program, stop_signal_name(signal).c_str(), doing.c_str());
    // The shell's convention: SIGINT is 2 and gives 130.
    return 128 + signal;
}

}  // namespace platform
