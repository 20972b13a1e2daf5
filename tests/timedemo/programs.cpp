// Building the four programs for the timedemo tests.
#include "tests/timedemo/programs.h"

#include "brenna/brenna.h"
#include "dorvex/dorvex.h"
#include "quillo/quillo.h"
#include "talpin/talpin.h"

namespace timedemo_test {

// The match is exact, and any other name gives a null pointer, so callers must test the result
// before they use it.
std::unique_ptr<platform::Program> make_program(const std::string& name) {
    if (name == "brenna") return std::make_unique<brenna::Brenna>();
    if (name == "quillo") return std::make_unique<quillo::Quillo>();
    if (name == "dorvex") return std::make_unique<dorvex::Dorvex>();
    if (name == "talpin") return std::make_unique<talpin::Talpin>();
    return nullptr;
}

void use_build_data(platform::Machine& machine) { machine.set_data_folder(SUITE_DATA_DIR); }

// With frames at 0 the loop is never entered, and the result is true even if start returned exit.
bool run_until_shown(platform::Machine& machine, platform::Program& program, uint64_t frames) {
    platform::Step step = program.start(machine);
    while (machine.shown_frames() < frames) {
        if (step.kind == platform::Step::Kind::exit) return false;
        // A key already waiting is left for the program to take, so repeated waits don't pile up
        // spaces.
        if (step.kind == platform::Step::Kind::wait_key && !machine.key_waiting()) machine.key_down(0x39, 32);
        step = program.step(machine);
    }
    return true;
}

}  // namespace timedemo_test
