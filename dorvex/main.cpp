// dorvex's entry: the platform runner drives the program.
#include "dorvex/dorvex.h"
#include "platform/run.h"

namespace {

const platform::ProgramHelp help{
    "a flight over a fractal landscape made at every start, with a mini-map and an FPS counter",
    "  F1  switch between the black palette with the sky fill and the grey one without it\n"
    "  F2  load the grey palette and keep the current mode\n"
    "  mouse  sideways turns; forward speeds up, back slows and reverses\n"
    "  left button and mouse forward, back  climb, descend\n"
    "  w  toggle the retrace wait (and restart the FPS average)\n"
    "  Esc  end the flight and show the whole colour map; the next key ends the program\n",
    "  sin.tab, cos.tab  the sine and cosine tables (computed instead when missing)\n",
    "  N  the code of the key that ended the program, or 0 at the frame --frames names\n",
};

}  // namespace

int main(int argc, char** argv) {
    dorvex::Dorvex program;
    return platform::run(argc, argv, program, help);
}
