// The four programs by name, each a fresh instance, for tests that run
// every one of them the same way.
#pragma once

#include <memory>
#include <string>

#include "platform/machine/machine.h"

namespace timedemo_test {

inline const char* const program_names[] = {"brenna", "quillo", "dorvex", "talpin"};

std::unique_ptr<platform::Program> make_program(const std::string& name);

// A machine whose data files come from the build's data folder.
void use_build_data(platform::Machine& machine);

// Starts the program and steps it until `frames` frames were shown; a key
// wait gets a space. False when the program ended first.
bool run_until_shown(platform::Machine& machine, platform::Program& program, uint64_t frames);

}  // namespace timedemo_test
