// Displacement and its clamps, the order of the random draws in the
// subdivision, the finished map's invariants, and the colour classes.
#include <gtest/gtest.h>

#include <vector>

#include "dorvex/height_map.h"

namespace {

TEST(Displace, FirstEdgeIsClampedAtBothEnds) {
    // displace(256, 1703, 2): 250 up to r = 1459, 5 from r = 1948 on.
    for (int32_t r = 0; r <= 1459; ++r) ASSERT_EQ(dorvex::displaced(256, 1703, 2, r), 250) << r;
    EXPECT_EQ(dorvex::displaced(256, 1703, 2, 1460), 249);
    EXPECT_EQ(dorvex::displaced(256, 1703, 2, 1947), 6);
    for (int32_t r = 1948; r < 2 * 1703; ++r) ASSERT_EQ(dorvex::displaced(256, 1703, 2, r), 5) << r;
}

TEST(Displace, FirstCentreIsClampedAtBothEnds) {
    for (int32_t r = 0; r <= 1215; ++r) ASSERT_EQ(dorvex::displaced(512, 1703, 4, r), 250) << r;
    EXPECT_EQ(dorvex::displaced(512, 1703, 4, 1216), 249);
    EXPECT_EQ(dorvex::displaced(512, 1703, 4, 2191), 6);
    for (int32_t r = 2192; r < 2 * 1703; ++r) ASSERT_EQ(dorvex::displaced(512, 1703, 4, r), 5) << r;
}

TEST(Displace, MeanPlusSpreadMinusDrawTruncated) {
    struct Case { int32_t sum, spread, n, r, v; };
    const Case cases[] = {
        {200, 10, 2, 15, 97},   // 195 / 2
        {400, 6, 4, 11, 98},    // 395 / 4
        {20, 5, 2, 9, 8},       // 16 / 2
        {12, 5, 2, 9, 5},       // 8 / 2 = 4, clamped up
    };
    for (const Case& c : cases) EXPECT_EQ(dorvex::displaced(c.sum, c.spread, c.n, c.r), c.v);
}

TEST(Displace, DrawIsTwiceTheSpreadScaledByA15BitNumber) {
    platform::Random random;  // state 1: the first number is 16838
    EXPECT_EQ(dorvex::displacement_draw(1703, random), 1750);  // 3406 * 16838 / 32768
    for (int i = 0; i < 10000; ++i) {
        const int32_t r = dorvex::displacement_draw(850, random);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 1700);
    }
}

class HeightMap : public ::testing::Test {
  protected:
    uint8_t at(int x, int y) const { return height[static_cast<std::size_t>(y) * 512 + x]; }
    std::vector<uint8_t> build(uint32_t seed) {
        std::vector<uint8_t> h(dorvex::height_map_bytes, 0xAA);
        platform::Random random;
        random.seed(seed);
        dorvex::build_height_map(h.data(), random);
        return h;
    }
    std::vector<uint8_t> height;
};

// With the border preset, the first square's edges are already set and draw
// nothing: the first draw goes to the centre, the next three to the first
// sub-square's inner edges and centre, in that order.
TEST_F(HeightMap, FirstDrawsGoWhereTheOrderSays) {
    height = build(1);
    platform::Random r;
    const int32_t centre = dorvex::displace(4 * 128, 1703, 4, r);
    EXPECT_EQ(centre, 116);  // (512 + 1703 - 1750) / 4
    EXPECT_EQ(at(255, 255), centre);
    const int32_t right_edge = dorvex::displace(128 + centre, 850, 2, r);
    const int32_t bottom_edge = dorvex::displace(128 + centre, 850, 2, r);
    const int32_t sub_centre = dorvex::displace(3 * 128 + centre, 850, 4, r);
    EXPECT_EQ(at(255, 127), right_edge);
    EXPECT_EQ(at(127, 255), bottom_edge);
    EXPECT_EQ(at(127, 127), sub_centre);
}

TEST_F(HeightMap, EveryCellIsSetWithinRangeAndTheFarBordersKeepTheirPreset) {
    for (uint32_t seed : {1u, 12345u, 0xDEADBEEFu}) {
        height = build(seed);
        for (uint8_t h : height) {
            ASSERT_GE(h, 5) << seed;
            ASSERT_LE(h, 250) << seed;
        }
        // A centre never falls on the last row or column.
        int overwritten_left = 0, overwritten_top = 0;
        for (int i = 0; i < 512; ++i) {
            ASSERT_EQ(at(511, i), 128) << seed << " " << i;
            ASSERT_EQ(at(i, 511), 128) << seed << " " << i;
            overwritten_left += at(0, i) != 128;
            overwritten_top += at(i, 0) != 128;
        }
        // One-cell-wide regions put their centre on the left or top edge.
        EXPECT_GT(overwritten_left, 0) << seed;
        EXPECT_GT(overwritten_top, 0) << seed;
        EXPECT_LT(overwritten_left, 256) << seed;
        EXPECT_LT(overwritten_top, 256) << seed;
        EXPECT_EQ(at(0, 0), 128);
    }
}

TEST_F(HeightMap, SameSeedSameLandscapeOtherSeedAnother) {
    EXPECT_EQ(build(777), build(777));
    EXPECT_NE(build(777), build(778));
}

// Whole maps for a few seeds, against the maps this code made before the
// subdivision and the colour map were rewritten for speed: every cell of
// both and the generator's state afterwards.
TEST_F(HeightMap, BothMapsAreTheSameCellForCellForEverySeed) {
    const struct {
        uint32_t seed;
        uint64_t height_hash, colour_hash;  // FNV-1a of the bytes
        uint32_t state_after;
    } cases[] = {
        {1, 14891007014522999513u, 12901679635066965596u, 2300417767u},
        {1234, 5995623455292990538u, 3121736480194986320u, 2495492768u},
        {0, 4766721885195362334u, 10772232074332693064u, 3986199678u},
        {0xDEADBEEFu, 12697597933543145417u, 8216240029014650501u, 2240070277u},
    };
    auto fnv = [](const uint8_t* bytes, std::size_t n) {
        uint64_t hash = 0xCBF29CE484222325u;
        for (std::size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3u;
        return hash;
    };
    std::vector<uint16_t> colour(dorvex::map_cells, 0xAAAA);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        std::vector<uint8_t> h(dorvex::height_map_bytes, 0xAA);
        platform::Random random;
        random.seed(c.seed);
        dorvex::build_height_map(h.data(), random);
        dorvex::build_colour_map(h.data(), colour.data());
        EXPECT_EQ(fnv(h.data(), h.size()), c.height_hash);
        EXPECT_EQ(fnv(reinterpret_cast<const uint8_t*>(colour.data()), 2 * colour.size()), c.colour_hash);
        EXPECT_EQ(random.state, c.state_after);
    }
}

TEST(ColourEntry, ClassesAndShadesAtTheirBounds) {
    struct Case { int height; uint16_t entry; };
    const Case cases[] = {
        {0, 0x0000},   {3, 0x0000},   {4, 0x0004},   {124, 0x007C},  // water: 4 * (32h / 125)
        {125, 0x2002}, {150, 0x5502}, {199, 0xE002},                  // land: shade, band
        {200, 0x0003}, {227, 0x0F3F}, {255, 0x2083},                  // high ground: q, 4q + 3
    };
    for (const Case& c : cases)
        EXPECT_EQ(dorvex::colour_entry(static_cast<uint8_t>(c.height)), c.entry) << c.height;
}

TEST(ColourEntry, ClassIsInTheLowTwoBitsAndNeverOne) {
    for (int h = 0; h < 256; ++h) {
        const uint16_t e = dorvex::colour_entry(static_cast<uint8_t>(h));
        const int expected_class = h < 125 ? 0 : h < 200 ? 2 : 3;
        ASSERT_EQ(e & 3, expected_class) << h;
        if (h < 125) {
            ASSERT_EQ(e % 4, 0) << h;
            ASSERT_LE(e, 124) << h;
        }
    }
}

TEST(ColourMap, EveryCellFromItsHeight) {
    std::vector<uint8_t> height(dorvex::height_map_bytes);
    for (std::size_t i = 0; i < height.size(); ++i) height[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint16_t> colour(dorvex::map_cells);
    dorvex::build_colour_map(height.data(), colour.data());
    // Cell i has height 7i mod 256; its entry worked out by hand.
    struct Case { std::size_t cell; uint16_t entry; };
    const Case cases[] = {
        {0, 0x0000},       // height 0: water, 4 * (0 / 125)
        {5, 0x0020},       // 35: water, 4 * (1120 / 125 = 8)
        {18, 0x1F02},      // 126: land, shade 2368 / 75 = 31, band 8 / 75 = 0
        {30, 0x0517},      // 210: high ground, q = 320 / 55 = 5: 5 * 256 + 4 * 5 + 3
        {262143, 0x1C73},  // the last cell, 249: q = 1568 / 55 = 28: 28 * 256 + 115
    };
    for (const Case& c : cases) EXPECT_EQ(colour[c.cell], c.entry) << "cell " << c.cell;
}

}  // namespace
