// dorvex's table-file reader fed files of any length and content (through
// an in-memory file, so nothing is written to disk).
//
// What must hold:
// - a file of 1440 bytes or more fills all 360 entries with its first 1440
//   bytes as little-endian signed 32-bit values;
// - a shorter file fills the entries it has (a partial last entry keeps
//   the bytes it has) and leaves every later entry 0, whatever the table
//   held before;
// - the reader reports which of the two it was;
// - unless an entry so read lies outside -256..256: then the whole table is
//   the computed one, and the reader says so.
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "dorvex/tables.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

int32_t expected_entry(const uint8_t* data, std::size_t size, int k) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) {
        const std::size_t at = static_cast<std::size_t>(4 * k + b);
        if (at < size) v |= static_cast<uint32_t>(data[at]) << (8 * b);
    }
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const int fd = memfd_create("table", 0);
    FUZZ_CHECK(fd >= 0, "no in-memory file");
    FUZZ_CHECK(size == 0 || write(fd, data, size) == static_cast<ssize_t>(size), "could not fill the file");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    int32_t table[dorvex::table_entries];
    for (int32_t& entry : table) entry = 0x7E7E7E7E;  // what a previous load could have left
    const dorvex::TableSource source = dorvex::load_table_file(path, "sin.tab", dorvex::Wave::sine, table);
    close(fd);

    bool in_range = true;
    for (int k = 0; k < dorvex::table_entries; ++k) {
        const int32_t entry = expected_entry(data, size, k);
        in_range = in_range && entry >= -256 && entry <= 256;
    }
    if (!in_range) {
        int32_t computed[dorvex::table_entries];
        dorvex::compute_table(dorvex::Wave::sine, computed);
        FUZZ_CHECK(source == dorvex::TableSource::computed, "a table out of range was used");
        for (int k = 0; k < dorvex::table_entries; ++k)
            FUZZ_CHECK(table[k] == computed[k], "entry " + std::to_string(k) + " is not the computed one");
        return 0;
    }
    const bool whole = size >= dorvex::table_file_bytes;
    FUZZ_CHECK(source == (whole ? dorvex::TableSource::file : dorvex::TableSource::short_file),
               "a file of " + std::to_string(size) + " bytes was read as the wrong kind");
    for (int k = 0; k < dorvex::table_entries; ++k)
        FUZZ_CHECK(table[k] == expected_entry(data, size, k), "entry " + std::to_string(k) + " is wrong");
    return 0;
}
