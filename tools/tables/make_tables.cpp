// Writes "sin.tab" and "cos.tab" into the folder given as the only
// argument: 360 signed 32-bit little-endian values each, 256 * sin (or cos)
// of k whole degrees rounded to the nearest integer. Run by the build.
#include <cstdio>
#include <string>

#include "dorvex/trig.h"

namespace {

bool write_table(const std::string& path, dorvex::Wave wave) {
    int32_t table[dorvex::table_entries];
    dorvex::compute_table(wave, table);
    unsigned char bytes[dorvex::table_file_bytes];
    for (int k = 0; k < dorvex::table_entries; ++k) {
        const uint32_t v = static_cast<uint32_t>(table[k]);
        for (int b = 0; b < 4; ++b) bytes[4 * k + b] = static_cast<unsigned char>(v >> (8 * b));
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "make_tables: cannot create %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(bytes, sizeof bytes, 1, file) == 1;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "make_tables: cannot write %s\n", path.c_str());
        std::remove(path.c_str());  // nothing half-written is left behind
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tables FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!write_table(folder + "/sin.tab", dorvex::Wave::sine)) return 1;
    if (!write_table(folder + "/cos.tab", dorvex::Wave::cosine)) return 1;
    return 0;
}
