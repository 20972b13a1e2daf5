// talpin's entry: the platform's runner drives the program.
#include "platform/run.h"
#include "talpin/talpin.h"

namespace {

// The keys come from the program's own table (controls()), as the window's help does.
const platform::ProgramHelp help{
    .summary = "the streaming relief of brenna alone, for 30,000 frames",
    .statuses = "  0  Esc, or the frame --frames names\n"
                "  N  after 30,000 frames, the code of the key that ends the program (0 for an extended key)\n",
};

}  // namespace

int main(int argc, char** argv) {
    talpin::Talpin program;
    return platform::run(argc, argv, program, help);
}
