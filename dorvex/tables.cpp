// Table files: little-endian signed 32-bit entries, decoded byte by byte so
// that the result does not depend on the host's byte order.
#include "dorvex/tables.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace dorvex {

namespace {

int32_t little_endian32(const uint8_t* bytes) {
    const uint32_t v = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                       static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(v);
}

}  // namespace

TableSource load_table_file(const std::string& path, const char* name, Wave wave,
                            int32_t (&table)[table_entries]) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "dorvex: cannot open %s (%s): computing the table instead\n", name,
                     path.c_str());
        compute_table(wave, table);
        return TableSource::computed;
    }
    // Unread bytes stay 0, so a short file leaves its trailing entries 0; a
    // partial last entry keeps the bytes it has, as a plain read would.
    uint8_t bytes[table_file_bytes] = {};
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    const bool longer = got == table_file_bytes && std::fgetc(file) != EOF;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::fprintf(stderr, "dorvex: cannot read %s (%s): computing the table instead\n", name,
                     path.c_str());
        compute_table(wave, table);
        return TableSource::computed;
    }
    for (int k = 0; k < table_entries; ++k) table[k] = little_endian32(bytes + 4 * k);
    if (got < table_file_bytes) {
        std::fprintf(stderr, "dorvex: %s (%s) is %zu bytes long, not %zu: the missing entries are 0\n",
                     name, path.c_str(), got, table_file_bytes);
        return TableSource::short_file;
    }
    if (longer) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        std::fprintf(stderr, "dorvex: %s (%s) is %llu bytes long, not %zu: only its first %d entries are read\n",
                     name, path.c_str(), static_cast<unsigned long long>(ec ? 0 : size), table_file_bytes,
                     table_entries);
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
    find_and_load_table(machine, "sin.tab", Wave::sine, tables.sin);
    find_and_load_table(machine, "cos.tab", Wave::cosine, tables.cos);
}

}  // namespace dorvex
