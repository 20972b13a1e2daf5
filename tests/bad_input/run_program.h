// Runs one of the suite's executables the way a person would: in a folder
// of its own, with arguments, standard output and standard error captured,
// and a time limit after which it is killed (a hang is a fault like any
// other).
#pragma once

#include <string>
#include <vector>

namespace bad_input {

struct Outcome {
    int status = -1;        // exit status; -1 when killed by a signal or the time limit
    bool timed_out = false;
    int signal = 0;         // the signal that ended it, 0 if none
    std::string out, err;   // what it wrote to standard output and standard error
};

// stdin_path: what the program reads as standard input.
Outcome run_program(const std::string& executable, const std::vector<std::string>& args,
                    const std::string& folder, int seconds = 60, const std::string& stdin_path = "/dev/null");

}  // namespace bad_input
