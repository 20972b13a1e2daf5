// The loop every front end runs: start the program, then step it until it
// exits or the front end ends the run. A key wait is handed to the front
// end, which delivers a key and lets the program go on.
#pragma once

#include "platform/machine.h"

namespace platform {

class Driver {
  public:
    virtual ~Driver() = default;
    // The program waits for a key and none is waiting: deliver one (or ask
    // the machine to end the run).
    virtual void deliver_key(Machine& machine) = 0;
    // Called after every start or step, for front ends that keep a window
    // alive between frames.
    virtual void after_step(Machine& machine) { (void)machine; }
};

// A driver whose key waits go to a front end that can deliver keys on its
// own (the headless runner, the benchmark, the verifier).
template <class KeySource>
class KeySourceDriver : public Driver {
  public:
    explicit KeySourceDriver(KeySource& source) : source_(source) {}
    void deliver_key(Machine& machine) override { source_.deliver_key(machine); }

  private:
    KeySource& source_;
};

// Runs the program to its end; returns the exit status as DOS reports it:
// the low byte of the program's status (so -1 becomes 255), or the status
// the front end asked for when it ended the run (0 when the window was
// closed or the last frame asked for was shown).
int drive(Machine& machine, Program& program, Driver& driver);

// The low byte of a program's exit status, as DOS passes it on.
inline int dos_exit_status(int status) { return status & 0xFF; }

}  // namespace platform
