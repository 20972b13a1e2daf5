// The signals that end a run. The handler only notes the signal; the run
// (session.h) looks at it at every shown frame and ends the run there, so
// every output is finished as of that frame and the process exits with
// 128 + the signal's number. A stream being read (LineReader) looks at it
// while it waits, so a stalled writer does not hold a stopped run.
//
// Caught: SIGHUP (the terminal closed), SIGINT, SIGQUIT, SIGTERM, SIGALRM,
// SIGUSR1, SIGUSR2, SIGXCPU (a CPU-time limit). Ignored, so that they turn
// into the write errors they stand for (one line, status 2) instead of
// ending the process with a half-written output: SIGPIPE (the reader of
// a pipe went away) and SIGXFSZ (a file size limit reached).
//
// The window leaves SIGINT and SIGTERM to its library, which turns them
// into a close (status 0), and takes the rest from here.
#pragma once

#include <string>

namespace platform {

// Ignores SIGPIPE and SIGXFSZ; done first thing in every run.
void ignore_write_signals();
// Installs the handlers; from then on those signals no longer end the
// process by themselves. with_interrupt false leaves SIGINT and SIGTERM
// as they are (the window's library has its own).
void catch_stop_signals(bool with_interrupt = true);
// Every stop signal ends the process again, as it would have by itself:
// for the wait in a failure's message box, when no run is left to stop.
void release_stop_signals();
// The signal caught since the handlers were installed, or 0.
int caught_stop_signal();
// "SIGINT", "SIGTERM", "SIGHUP", ..., or "signal N".
std::string stop_signal_name(int signal);
// A run stopped before its first frame, while it read or wrote something:
// prints "PROGRAM: stopped by SIGNAL while DOING" and returns 128 + N.
int stopped_while(const char* program, const std::string& doing);

}  // namespace platform
