// SIGINT and SIGTERM during a headless run, the timedemo or a --verify
// replay. The handler only notes the signal; the run (session.h) looks
// at it at every shown frame and ends the run there, so every output is
// finished as of that frame and the process exits with 128 + the signal's
// number. The window does not use this: its library turns Ctrl+C into a
// close, which ends the run with status 0.
#pragma once

#include <string>

namespace platform {

// Installs the handlers; from then on the two signals no longer end the
// process by themselves.
void catch_stop_signals();
// The signal caught since the handlers were installed, or 0.
int caught_stop_signal();
// "SIGINT", "SIGTERM", or the number.
std::string stop_signal_name(int signal);

}  // namespace platform
