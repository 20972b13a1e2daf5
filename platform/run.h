// The runner every program's main calls: parses the platform's options,
// builds the machine and hands it to the window, the headless runner, the
// timedemo or the verifier, each of which runs the program through the one
// run (session.h).
#pragma once

#include "platform/machine/machine.h"
#include "platform/run/options.h"

namespace platform {

// Returns the process exit status.
int run(int argc, char** argv, Program& program, const ProgramHelp& help = {});

// help with the program's own keys and first step: --help lists the table
// the window's help box shows.
inline ProgramHelp with_program_keys(ProgramHelp help, const Program& program) {
    help.keys = program.controls();
    help.first_step = program.first_step();
    return help;
}

}  // namespace platform
