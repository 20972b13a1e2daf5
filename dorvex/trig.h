// The whole-degree sine and cosine tables, scaled by 256, and the rule that
// produces them. The table files hold exactly these values; the program
// computes them by the same rule when a file cannot be read, and the table
// generator in tools/tables writes them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace dorvex {

inline constexpr int table_entries = 360;
// 360 little-endian signed 32-bit values, no header.
inline constexpr std::size_t table_file_bytes = 4 * table_entries;

enum class Wave { sine, cosine };

// One per run, all 0 until loaded.
struct TrigTables {
    int32_t sin[table_entries] = {};
    int32_t cos[table_entries] = {};
};

// The integer nearest to 256 * sin (or cos) of k whole degrees.
inline int32_t scaled_wave(Wave wave, int degrees) {
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const double value = wave == Wave::sine ? std::sin(radians) : std::cos(radians);
    return static_cast<int32_t>(std::lround(256.0 * value));
}

inline void compute_table(Wave wave, int32_t (&table)[table_entries]) {
    for (int k = 0; k < table_entries; ++k) table[k] = scaled_wave(wave, k);
}

// Headings are kept in 1/16 degree; the tables are indexed by whole degrees.
inline int32_t table_index(int32_t heading) { return heading >> 4; }

}  // namespace dorvex
