// quillo's entry point: the platform runner drives the program.
#include "platform/run.h"
#include "quillo/quillo.h"

namespace {

const platform::ProgramHelp help{
    "a ground of square cells with small wireframe objects, hidden lines removed by a floating horizon",
    "  F1  switch palette (black, grey ramp); nothing shows until the grey ramp is loaded\n"
    "  Up, Down  travel forward, back one unit a frame\n"
    "  Left, Right  turn by 2 pi / 100 a frame; the picture banks with the turn\n"
    "  PgUp, PgDn  raise, lower the eye one unit a frame\n"
    "  mouse  forward and back travel (one unit per 4 counts); sideways turns and banks\n"
    "  Esc  quit\n",
    "",
    "  0  Esc, or the frame --frames names\n",
};

}  // namespace

int main(int argc, char** argv) {
    quillo::Quillo program;
    return platform::run(argc, argv, program, help);
}
