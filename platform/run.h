// The runner every program's main calls: parses the platform's options,
// builds the machine with the window or the headless front end, and drives
// the program's start and step until it ends.
#pragma once

#include "platform/machine.h"
#include "platform/options.h"

namespace platform {

// Returns the process exit status.
int run(int argc, char** argv, Program& program, const ProgramHelp& help = {});

}  // namespace platform
