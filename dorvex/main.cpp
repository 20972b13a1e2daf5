// dorvex's entry: the platform runner drives the program.
#include "dorvex/dorvex.h"
#include "platform/run.h"

namespace {

// The keys come from the program's own table (controls()), as the window's help does.
const platform::ProgramHelp help{
    .summary = "a flight over a fractal landscape made at every start, with a mini-map and an FPS counter",
    .files = "  sin.tab, cos.tab  the sine and cosine tables (computed instead when missing)\n",
    .statuses = "  N  the code of the key that ended the program, or 0 at the frame --frames names\n",
};

}  // namespace

int main(int argc, char** argv) {
    dorvex::Dorvex program;
    return platform::run(argc, argv, program, help);
}
