// talpin's entry: the platform's runner drives the program.
#include "platform/run.h"
#include "talpin/talpin.h"

namespace {

const platform::ProgramHelp help{
    "the streaming relief of brenna alone, for 30,000 frames",
    "  F1  switch palette; nothing shows until the grey ramp is loaded\n"
    "  Left, Right  slide the relief one grid column a frame\n"
    "  mouse  slide the relief, one column per 4 mickeys\n"
    "  Up, Down  eye distance up, down, kept within 1 to 5\n"
    "  Esc  quit at once\n",
    "",
    "  0  Esc, or the frame --frames names\n"
    "  N  after 30,000 frames, the code of the key that ends the program (0 for an extended key)\n",
};

}  // namespace

int main(int argc, char** argv) {
    talpin::Talpin program;
    return platform::run(argc, argv, program, help);
}
