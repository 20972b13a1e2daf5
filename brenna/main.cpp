// brenna's entry: the platform runner drives the program.
#include "brenna/brenna.h"
#include "platform/run.h"

int main(int argc, char** argv) {
    static brenna::Brenna program;  // large fixed tables: kept off the stack
    return platform::run(argc, argv, program);
}
