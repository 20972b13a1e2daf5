// quillo's entry point: the platform runner drives the program.
#include "platform/run.h"
#include "quillo/quillo.h"

namespace {

// The keys come from the program's own table (controls()), as the window's help does.
const platform::ProgramHelp help{
    .summary = "a ground of square cells with small wireframe objects, hidden lines removed by a floating horizon",
    .statuses = "  0  Esc, or the frame --frames names\n",
};

}  // namespace

int main(int argc, char** argv) {
    static quillo::Quillo program;  // zeroed by the loader, off the stack
    return platform::run(argc, argv, program, help);
}
