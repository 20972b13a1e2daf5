// soak_script PROGRAM FRAMES [OFFSET] > script.txt: the input script of a
// soak run (see soak_script.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/soak/soak_script.h"

// Checks the arguments, has plan_for and make_script build the whole script in memory, and writes
// it to standard output, returning 1 on a short write.
int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: soak_script brenna|quillo|dorvex|talpin FRAMES [OFFSET]\n");
        return 2;
    }
    char* end = nullptr;
    const unsigned long long frames = std::strtoull(argv[2], &end, 10);
    // Text left after the digits is refused, as in "12x"; an empty argument parses as 0 and fails
    // the lower bound.
    if (*end != '\0' || frames < 10) {
        std::fprintf(stderr, "soak_script: FRAMES must be a whole number from 10, not '%s'\n", argv[2]);
        return 2;
    }
    const unsigned long long offset = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const std::string script = soak::make_script(soak::plan_for(argv[1], frames, offset));
    return std::fwrite(script.data(), 1, script.size(), stdout) == script.size() ? 0 : 1;
}
