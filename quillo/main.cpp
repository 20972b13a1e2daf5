// quillo's entry point: the platform runner drives the program.
#include "platform/run.h"
#include "quillo/quillo.h"

int main(int argc, char** argv) {
    quillo::Quillo program;
    return platform::run(argc, argv, program);
}
