// The pattern table fill and the terrain start-up order.
#include "brenna/terrain_startup.h"

namespace brenna {

namespace {

// Bits 8-14 of a draw, in the top byte: the pattern touches only the fourth
// pixel of each 4-pixel group.
uint32_t pattern_value(platform::Random& random) {
    return static_cast<uint32_t>((random.next() >> 8) & 0x7F) << 24;
}

// One value for each run of `length` entries starting at first, first +
// length, ... up to last_start; a run may reach past last_start.
void fill_runs(uint32_t (&table)[pattern_entries], platform::Random& random, int first, int last_start,
               int stride, int length) {
    for (int i = first; i <= last_start; i += stride) {
        uint32_t value = pattern_value(random);
        for (int j = 0; j < length; ++j) table[i + j] = value;
    }
}

}  // namespace

void fill_pattern_table(uint32_t (&table)[pattern_entries], platform::Random& random) {
    for (int i = 0; i < pattern_entries; ++i) table[i] = 0;
    for (int i = 0; i < 24; ++i) table[i] = static_cast<uint32_t>(fixed_pattern_bytes[i % 8]) << 24;
    fill_runs(table, random, 32, 62, 2, 2);
    fill_runs(table, random, 64, 94, 3, 3);   // the last run reaches entry 96
    fill_runs(table, random, 96, 124, 4, 4);  // and this one rewrites it
    for (int i = 128; i < pattern_entries; ++i) table[i] = pattern_value(random);
}

void terrain_startup(Raster& raster, terrain::Terrain& ground, platform::Random& random) {
    fill_pattern_table(raster.pattern_table, random);
    terrain::fill_grid(ground, random);
    raster.pattern_pointer = 0;
}

}  // namespace brenna
