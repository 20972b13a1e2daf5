// brenna's terrain start-up: the pattern table's fixed entries, its runs of
// random values and their order of draws, and the pattern start per cell.
#include <gtest/gtest.h>

#include <memory>

#include "brenna/terrain_startup.h"

namespace {

uint32_t top_byte(uint8_t b) { return static_cast<uint32_t>(b) << 24; }

TEST(PatternTable, StartsWithTheFixedBytesThenRunsOfTwoThreeAndFourThenSingles) {
    uint32_t table[brenna::pattern_entries];
    display::Random random;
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

    // Replay the draws: 16 runs of 2, 11 runs of 3 (the last reaching 96,
    // which the first run of 4 rewrites), 8 runs of 4, 472 singles.
    display::Random replay;
    auto value = [&] { return top_byte(static_cast<uint8_t>((replay.next() >> 8) & 0x7F)); };
    uint32_t expected[brenna::pattern_entries] = {};
    for (int i = 0; i < 24; ++i) expected[i] = top_byte(fixed[i % 8]);
    for (int i = 32; i <= 62; i += 2) expected[i] = expected[i + 1] = value();
    for (int i = 64; i <= 94; i += 3) expected[i] = expected[i + 1] = expected[i + 2] = value();
    for (int i = 96; i <= 124; i += 4) expected[i] = expected[i + 1] = expected[i + 2] = expected[i + 3] = value();
    for (int i = 128; i < 600; ++i) expected[i] = value();
    for (int i = 0; i < 600; ++i) {
        EXPECT_EQ(table[i], expected[i]) << i;
        EXPECT_EQ(table[i] & 0x80FFFFFFu, 0u) << "only bits 24-30 may be set, entry " << i;
    }
    EXPECT_EQ(random.state, replay.state);
}

TEST(TerrainStartup, PatternFirstThenTheGridAndThePointerAtEntryZero) {
    auto raster = std::make_unique<brenna::Raster>();
    terrain::Terrain ground;
    display::Random random;
    raster->pattern_pointer = 77;
    brenna::terrain_startup(*raster, ground, random);
    EXPECT_EQ(raster->pattern_pointer, 0);

    display::Random replay;
    for (int i = 0; i < 16 + 11 + 8 + 472; ++i) replay.next();
    // Column by column, two draws a cell, jitter first.
    EXPECT_EQ(ground.grid[0][0].jitter, replay.next() >> 12);
    replay.next();
    EXPECT_EQ(ground.grid[1][0].jitter, replay.next() >> 12);
    for (int i = 3; i < 2 * 32 * 32; ++i) replay.next();
    EXPECT_EQ(random.state, replay.state);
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
