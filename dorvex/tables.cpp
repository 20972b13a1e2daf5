// Table files: little-endian signed 32-bit entries, decoded byte by byte so
// that the result does not depend on the host's byte order.
#include "dorvex/tables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/machine/file_read.h"

namespace dorvex {

namespace {

// Far above the 1440 bytes of a table: a longer file is read for its
// entries, with a word; a stream without end is cut here.
constexpr std::size_t table_file_limit = 1 << 20;
constexpr int32_t table_scale = 256;  // the largest magnitude of an entry

int32_t little_endian32(const uint8_t* bytes) {
    const uint32_t v = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(v);
}

}  // namespace

TableSource load_table_file(const std::string& path, const char* name, Wave wave,
                            int32_t (&table)[table_entries]) {
    const platform::FileBytes file = platform::read_data_file(path, table_file_limit);
    if (!file.error.empty()) {
        // A file refused opening (no permission, a loop of links) is "cannot
        // open"; one that opened but is no table file (a directory, a FIFO, a
        // device, far too long) "cannot read"; both say why.
        std::fprintf(stderr, "dorvex: cannot %s %s (%s): %s: computing the table instead\n",
                     file.opened ? "read" : "open", name, path.c_str(), file.error.c_str());
        compute_table(wave, table);
        return TableSource::computed;
    }
    // Unread bytes stay 0, so a short file leaves its trailing entries 0; a
    // partial last entry keeps the bytes it has, as a plain read would.
    uint8_t bytes[table_file_bytes] = {};
    const std::size_t got = std::min(file.bytes.size(), table_file_bytes);
    std::memcpy(bytes, file.bytes.data(), got);
    int32_t entries[table_entries];
    for (int k = 0; k < table_entries; ++k) entries[k] = little_endian32(bytes + 4 * k);
    // Entries outside the range of a sine scaled by 256 would overflow the
    // products they are used in: such a file is no table at all.
    for (int k = 0; k < table_entries; ++k) {
        if (entries[k] >= -table_scale && entries[k] <= table_scale) continue;
        std::fprintf(stderr, "dorvex: %s (%s): entry %d is %ld, outside -256 to 256: computing the table instead\n",
                     name, path.c_str(), k, static_cast<long>(entries[k]));
        compute_table(wave, table);
        return TableSource::computed;
    }
    std::memcpy(table, entries, sizeof entries);
    if (got < table_file_bytes) {
        std::fprintf(stderr, "dorvex: %s (%s) is %zu bytes long, not %zu: the missing entries are 0\n",
                     name, path.c_str(), got, table_file_bytes);
        return TableSource::short_file;
    }
    if (file.bytes.size() > table_file_bytes) {
        std::fprintf(stderr, "dorvex: %s (%s) is %zu bytes long, not %zu: only its first %d entries are read\n",
                     name, path.c_str(), file.bytes.size(), table_file_bytes, table_entries);
    }
    return TableSource::file;
}

namespace {

// A table file found nowhere is computed, with a word naming where it was
// looked for; one found is read (or computed if it cannot be).
void find_and_load_table(const platform::Machine& machine, const char* name, Wave wave,
                         int32_t (&table)[table_entries]) {
    if (!machine.data_found(name)) {
        std::fprintf(stderr, "dorvex: %s: computing the table instead\n", machine.data_not_found(name).c_str());
        compute_table(wave, table);
        return;
    }
    load_table_file(machine.data_path(name), name, wave, table);
}

}  // namespace

void load_tables(const platform::Machine& machine, TrigTables& tables) {
    find_and_load_table(machine, sin_table_name, Wave::sine, tables.sin);
    find_and_load_table(machine, cos_table_name, Wave::cosine, tables.cos);
}

}  // namespace dorvex
