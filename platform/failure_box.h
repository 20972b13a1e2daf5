// A failure a person would otherwise never see: started from a desktop
// launcher, a program's standard error goes nowhere, so a run that asked for
// a window and fails shows its message in a message box as well. The one
// place the suite's message box lives; a program's code never calls it.
#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace platform {

class FailureBox {
  public:
    // When a window is wanted and standard error is not a terminal, keeps a
    // copy of what is written to standard error from here on (which still
    // goes where it went, as it is written); otherwise does nothing.
    FailureBox(const char* program_name, bool window_wanted);
    FailureBox(const FailureBox&) = delete;
    FailureBox& operator=(const FailureBox&) = delete;
    ~FailureBox();

    // The run is over with status: when it is a failure (1: a data file,
    // 2: an option, a config line or an output) and something was written,
    // that is shown in a box, which the person closes. Returns status.
    int finish(int status);

    // The run turned out not to be a window's (a config file asked for
    // headless): its failures are for standard error alone.
    void no_window();

  private:
    void stop_copying();
    std::string title_;
    int saved_stderr_ = -1;  // where standard error went before
    std::thread copier_;     // from the pipe to saved_stderr_ and text_
    std::mutex text_lock_;
    std::string text_;
};

}  // namespace platform
