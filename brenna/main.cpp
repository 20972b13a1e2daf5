// brenna's entry: the platform runner drives the program.
#include "brenna/brenna.h"
#include "platform/run.h"

namespace {

const platform::ProgramHelp help{
    "a wireframe aircraft with back-face culling over a net of random relief that streams toward you",
    "  F1  switch palette; nothing shows until the grey ramp is loaded (hold it two frames, or tap it twice)\n"
    "  Left, Right (keypad 4, 6)  roll the aircraft and slide the ground\n"
    "  Home, End (keypad 7, 1)  pitch the aircraft\n"
    "  Up, Down (keypad 8, 2)  bring the aircraft closer, move it away\n"
    "  PgUp, PgDn (keypad 9, 3)  move the aircraft down, up on the screen\n"
    "  keypad +, -  pick the next, previous face, drawn in a colour fixed by its number\n"
    "  mouse left, right  slide the ground, one column per 4 mickeys\n"
    "  Esc  quit\n",
    "  X29.geo  the aircraft model: vertices, then polygons of vertex numbers\n",
    "  0  Esc, or the frame --frames names\n",
};

}  // namespace

int main(int argc, char** argv) {
    static brenna::Brenna program;  // large fixed tables: kept off the stack
    return platform::run(argc, argv, program, help);
}
