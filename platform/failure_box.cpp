#include "platform/failure_box.h"

#include "platform/run/stop_signal.h"
#include "platform/window_module.h"

#include <cstdio>

#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t longest_message = 4000;  // a box, not a log
constexpr std::size_t box_columns = 72;        // SDL's box wraps nothing

// Each line broken at spaces into lines of at most box_columns (a longer
// word stays whole).
std::string wrapped(const std::string& text) {
    std::string out;
    std::size_t line_start = 0, last_space = std::string::npos;
    for (char c : text) {
        if (c == '\n') {
            line_start = out.size() + 1;
            last_space = std::string::npos;
        } else if (c == ' ') {
            last_space = out.size();
        }
        out += c;
        if (out.size() - line_start > box_columns && last_space != std::string::npos) {
            out[last_space] = '\n';
            line_start = last_space + 1;
            last_space = std::string::npos;
        }
    }
    return out;
}

}  // namespace

FailureBox::FailureBox(const char* program_name, bool window_wanted) : title_(program_name) {
    if (!window_wanted || isatty(STDERR_FILENO)) return;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    std::fflush(stderr);
    saved_stderr_ = dup(STDERR_FILENO);
    if (saved_stderr_ < 0 || dup2(pipe_ends[1], STDERR_FILENO) < 0) {
        if (saved_stderr_ >= 0) close(saved_stderr_);
        saved_stderr_ = -1;
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        return;
    }
    close(pipe_ends[1]);  // standard error is now the only writer
    copier_ = std::thread([this, from = pipe_ends[0]] {
        char buffer[4096];
        for (ssize_t n; (n = read(from, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0, wrote; at < n; at += wrote)
                if ((wrote = write(saved_stderr_, buffer + at, static_cast<std::size_t>(n - at))) <= 0) break;
            std::lock_guard<std::mutex> hold(text_lock_);
            if (text_.size() < longest_message) text_.append(buffer, static_cast<std::size_t>(n));
        }
        close(from);
    });
}

FailureBox::~FailureBox() { stop_copying(); }

// Standard error goes straight where it went again, once the copier has
// passed on every byte written so far.
void FailureBox::stop_copying() {
    if (saved_stderr_ < 0) return;
    std::fflush(stderr);
    dup2(saved_stderr_, STDERR_FILENO);  // closes the pipe's last writer: the copier ends
    copier_.join();
    close(saved_stderr_);
    saved_stderr_ = -1;
}

void FailureBox::no_window() { stop_copying(); }

int FailureBox::finish(int status) {
    if (saved_stderr_ < 0) return status;
    stop_copying();
    std::string text = text_;
    if (text.size() > longest_message) text = text.substr(0, longest_message) + "...";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Without a display the box cannot show; the message went to standard error.
    if ((status == 1 || status == 2) && !text.empty()) {
        release_stop_signals();  // a kill while the box is up ends the process
        show_message_box_from_module(title_, wrapped(text));
    }
    return status;
}

}  // namespace platform
