// The step loop every front end runs.
#include "platform/drive.h"

namespace platform {

int drive(Machine& machine, Program& program, Driver& driver) {
    Step step = program.start(machine);
    driver.after_step(machine);
    // An end requested during a step is seen before the step's own exit, so end_status wins.
    while (!machine.end_requested()) {
        if (step.kind == Step::Kind::exit) return dos_exit_status(step.status);
        if (step.kind == Step::Kind::wait_key && !machine.key_waiting()) {
            driver.deliver_key(machine);
            // Without this check the program would be stepped once more after the front end ended
            // the run.
            if (machine.end_requested()) break;
        }
        step = program.step(machine);
        driver.after_step(machine);
    }
    return machine.end_status();
}

}  // namespace platform
