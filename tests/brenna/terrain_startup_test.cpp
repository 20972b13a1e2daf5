// brenna's terrain start-up: the pattern table's fixed entries, its runs of
// random values and their order of draws, and the pattern start per cell.
#include <gtest/gtest.h>

#include <memory>

#include "brenna/terrain_startup.h"

namespace {

uint32_t top_byte(uint8_t b) { return static_cast<uint32_t>(b) << 24; }

TEST(PatternTable, StartsWithTheFixedBytesThenRunsOfTwoThreeAndFourThenSingles) {
    uint32_t table[brenna::pattern_entries];
    platform::Random random;
    brenna::fill_pattern_table(table, random);

    const uint8_t fixed[8] = {0x00, 0x02, 0x15, 0x2E, 0x7F, 0x3F, 0x6F, 0x7E};
    for (int i = 0; i < 24; ++i) EXPECT_EQ(table[i], top_byte(fixed[i % 8])) << i;
    for (int i = 24; i < 32; ++i) EXPECT_EQ(table[i], 0u) << i;

    // The generator's first draws from state 1 are 16838, 5758, 10113:
    // bits 8-14 are 0x41, 0x16, 0x27.
    EXPECT_EQ(table[32], top_byte(0x41));
    EXPECT_EQ(table[33], top_byte(0x41));
    EXPECT_EQ(table[34], top_byte(0x16));
    EXPECT_EQ(table[36], top_byte(0x27));

    // 16 runs of 2 take draws 1-16, 11 runs of 3 draws 17-27 (the last
    // reaching 96, which the first run of 4 rewrites), 8 runs of 4 draws
    // 28-35, 472 singles draws 36-507. Worked out from the generator's rule:
    // draw 16 is 17543, 17 is 25089, 27 is 17031, 28 is 13145, 35 is 24851,
    // 36 is 19067, 507 is 4144, and the state after draw 507 is 0x903097FC.
    struct Entry { int first, last; uint8_t top; };
    const Entry entries[] = {
        {62, 63, 0x44},    // 17543 >> 8 = 68
        {64, 66, 0x62},    // 25089 >> 8 = 98
        {94, 95, 0x42},    // 17031 >> 8 = 66 (bits 8-14)
        {96, 99, 0x33},    // 13145 >> 8 = 51, over the run of 3's last entry
        {124, 127, 0x61},  // 24851 >> 8 = 97
        {128, 128, 0x4A},  // 19067 >> 8 = 74
        {599, 599, 0x10},  // 4144 >> 8 = 16
    };
    for (const Entry& e : entries)
        for (int i = e.first; i <= e.last; ++i) EXPECT_EQ(table[i], top_byte(e.top)) << i;
    for (int i = 0; i < 600; ++i) EXPECT_EQ(table[i] & 0x80FFFFFFu, 0u) << "only bits 24-30 may be set, entry " << i;
    EXPECT_EQ(random.state, 0x903097FCu);
}

TEST(TerrainStartup, PatternFirstThenTheGridAndThePointerAtEntryZero) {
    auto raster = std::make_unique<brenna::Raster>();
    terrain::Terrain ground;
    platform::Random random;
    raster->pattern_pointer = 77;
    brenna::terrain_startup(*raster, ground, random);
    EXPECT_EQ(raster->pattern_pointer, 0);

    // The table takes draws 1-507; then column by column, two draws a cell,
    // jitter first: draw 508 is 15335 (jitter 15335 >> 12 = 3), draw 510 is
    // 32520 (7). After draw 507 + 2048 = 2555 the state is 0xBDC5AFFC.
    EXPECT_EQ(ground.grid[0][0].jitter, 3);
    EXPECT_EQ(ground.grid[1][0].jitter, 7);
    EXPECT_EQ(random.state, 0xBDC5AFFCu);
    EXPECT_EQ(ground.grid[5][7].colour, 5u + 7u + 64u);
}

TEST(TerrainLines, EachCellsPatternStartsAt32TimesTheCurrentColourModSeven) {
    auto raster = std::make_unique<brenna::Raster>();
    brenna::TerrainLines lines{*raster, {}};  // begin_cell stores nothing
    struct Case { uint32_t colour; int32_t entry; };
    for (Case c : {Case{0, 0}, Case{6, 192}, Case{7, 0}, Case{13, 192}, Case{3900, 32 * (3900 % 7)},
                   Case{0xFFFFFFFFu, 32 * static_cast<int32_t>(0xFFFFFFFFu % 7)}}) {
        lines.begin_cell(c.colour);
        EXPECT_EQ(raster->pattern_pointer, c.entry) << c.colour;
    }
}

}  // namespace
