// fork, chdir, exec; the parent polls for the end so that it can kill a run
// that outlives its limit.
#include "tests/bad_input/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace bad_input {

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

Outcome run_program(const std::string& executable, const std::vector<std::string>& args,
                    const std::string& folder, int seconds, const std::string& stdin_path) {
    // Both files go beside the run folder, not in it, so a test that counts what the program left
    // there doesn't count them.
    const std::string out_path = folder + "/../" + "stdout.txt";
    const std::string err_path = folder + "/../" + "stderr.txt";
    // The pointers borrow from executable and args, which outlive the call; execv needs the null
    // at the end.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Outcome outcome;
    const pid_t child = fork();
    if (child == 0) {
        // Opened before chdir, so relative paths still resolve from the parent's current folder.
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int none = open(stdin_path.c_str(), O_RDONLY);
        // _exit, unlike exit, leaves the test process's copied stdio buffers and exit handlers
        // alone.
        if (out < 0 || err < 0 || none < 0 || chdir(folder.c_str()) != 0) _exit(126);
        dup2(none, 0);
        dup2(out, 1);
        dup2(err, 2);
        // A failed window run would show its message in a box on a display.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(executable.c_str(), argv.data());
        // Reached only when execv fails, since on success it doesn't return.
        _exit(127);
    }
    if (child < 0) return outcome;

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // With WNOHANG, 0 means the child is still running; its pid or an error ends the loop.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(child, SIGKILL);
            // Reaps the killed child and fills status, so a timed-out run also reports SIGKILL as
            // its signal.
            waitpid(child, &status, 0);
            outcome.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!outcome.timed_out && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.out = read_file(out_path);
    outcome.err = read_file(err_path);
    return outcome;
}

}  // namespace bad_input
