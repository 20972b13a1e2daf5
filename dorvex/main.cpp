// dorvex's entry: the platform runner drives the program.
#include "dorvex/dorvex.h"
#include "platform/run.h"

int main(int argc, char** argv) {
    dorvex::Dorvex program;
    return platform::run(argc, argv, program);
}
