// brenna's entry: the platform runner drives the program.
#include "brenna/brenna.h"
#include "platform/run.h"

namespace {

// The keys come from the program's own table (controls()), as the window's help does.
const platform::ProgramHelp help{
    .summary = "a wireframe aircraft with back-face culling over a net of random relief that streams toward you",
    .files = "  X29.geo  the aircraft model: vertices, then polygons of vertex numbers\n",
    .statuses = "  0  Esc, or the frame --frames names\n",
};

}  // namespace

int main(int argc, char** argv) {
    static brenna::Brenna program;  // large fixed tables: kept off the stack
    return platform::run(argc, argv, program, help);
}
