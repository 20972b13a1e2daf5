// talpin's entry: the platform's runner drives the program.
#include "platform/run.h"
#include "talpin/talpin.h"

int main(int argc, char** argv) {
    talpin::Talpin program;
    return platform::run(argc, argv, program);
}
