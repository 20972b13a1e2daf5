// Palettes through the 6-bit DAC, the mini-map window and its needle, the
// horizon bar's ramp and the sky fill.
#include <gtest/gtest.h>

#include <vector>

#include "dorvex/overlays.h"
#include "test_support.h"

namespace {

using dorvex_test::pixel;

// A machine in dorvex's mode (6-bit DAC), page 0 active and cleared to 0xFF.
class OnScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        machine.set_mode(0x6103, 0, 0, 1);
        machine.clear(0xFF);
        dorvex::build_row_address_table(rows, 800);
        raster = dorvex::active_raster(machine, rows);
    }
    uint8_t at(int x, int y) const { return pixel(machine, 0, x, y); }
    platform::Machine machine;
    dorvex::RowAddressTable rows;
    dorvex::Raster raster;
};

TEST_F(OnScreen, GreyPaletteAfterBlackThroughTheSixBitDac) {
    dorvex::PaletteTable table;
    dorvex::load_black_palette(machine, table);
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(machine.dac()[i], 0) << i;
    dorvex::load_grey_palette(machine, table);
    auto bgr = [&](int i) { return std::vector<int>{table.bgr0[4 * i], table.bgr0[4 * i + 1], table.bgr0[4 * i + 2]}; };
    EXPECT_EQ(bgr(0), (std::vector<int>{128, 0, 0}));
    EXPECT_EQ(bgr(200), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(bgr(255), (std::vector<int>{0, 0, 0}));
    auto dac = [&](int i) { return std::vector<int>{machine.dac()[3 * i], machine.dac()[3 * i + 1], machine.dac()[3 * i + 2]}; };
    EXPECT_EQ(dac(0), (std::vector<int>{0, 0, 32}));  // red, green, blue; 128 >> 2
    EXPECT_EQ(dac(1), (std::vector<int>{0, 0, 0}));   // 1 >> 2
    EXPECT_EQ(dac(200), (std::vector<int>{50, 50, 50}));
    EXPECT_EQ(dac(254), (std::vector<int>{63, 63, 63}));
    EXPECT_EQ(dac(255), (std::vector<int>{0, 0, 0}));
    dorvex::load_black_palette(machine, table);
    for (int i = 0; i < 256 * 3; ++i) ASSERT_EQ(machine.dac()[i], 0) << i;
}

class MiniMap : public OnScreen {
  protected:
    void put(int x, int y, uint16_t entry) { colour[static_cast<std::size_t>(y) * 512 + x] = entry; }
    void draw(int x, int y, int index) {
        dorvex::compute_table(dorvex::Wave::sine, trig.sin);
        dorvex::compute_table(dorvex::Wave::cosine, trig.cos);
        dorvex::draw_mini_map(machine, raster, colour.data(), x, y, trig.sin[index], trig.cos[index]);
    }
    std::vector<uint16_t> colour = std::vector<uint16_t>(dorvex::map_cells, 0);
    dorvex::TrigTables trig;
};

TEST_F(MiniMap, ViewerCellAtPixels40And41MirroredHighByteFirst) {
    // Screen row 40 is the viewer's map row, 41 the next; the needle points
    // up (index 180) and leaves both rows below its start alone.
    put(300, 200, 0x5014);
    put(300, 201, 0xA0B4);
    put(301, 201, 0x1C08);  // map X + 1 stands left of the viewer
    put(300, 161, 0xFCF8);  // map row 161 is screen row 1
    draw(300, 200, 180);
    EXPECT_EQ(at(41, 40), 0x14 >> 2);
    EXPECT_EQ(at(40, 41), 0xA0 >> 2);
    EXPECT_EQ(at(41, 41), 0xB4 >> 2);
    EXPECT_EQ(at(38, 41), 0x1C >> 2);
    EXPECT_EQ(at(39, 41), 0x08 >> 2);
    EXPECT_EQ(at(40, 1), 0xFC >> 2);
    EXPECT_EQ(at(41, 1), 0xF8 >> 2);
    // Exactly 80 x 80 pixels are written; the rest of the page keeps 0xFF.
    EXPECT_EQ(at(80, 0), 0xFF);
    EXPECT_EQ(at(79, 79), 0);
    EXPECT_EQ(at(0, 80), 0xFF);
}

TEST_F(MiniMap, WindowWrapsIntoTheNeighbouringRowsAndAroundTheMap) {
    // Viewer at (0, 0): pixel 79 of screen row 40 is byte -38 of map row 0,
    // which is byte 986 of row 511 (the low byte of cell 493).
    put(493, 511, 0x00C8);
    // Pixel 0 of screen row 0 is byte 83 - 42 = 41 of map row 472 (row -40).
    put(20, 472, 0x9C00);
    draw(0, 0, 0);
    EXPECT_EQ(at(79, 40), 0xC8 >> 2);
    EXPECT_EQ(at(0, 0), 0x9C >> 2);
}

// Every pixel of the window, away from the needle, is its byte of the ring
// shifted down by 2: with views whose rows start just past the ring's first
// byte (where four pixels' bytes would cross it), at it and far from it.
TEST_F(MiniMap, EveryPixelIsItsRingByteAtEachPlaceInTheRing) {
    // No byte below 4, so no pixel is 0 (as a byte read past the ring may be).
    for (std::size_t i = 0; i < colour.size(); ++i) colour[i] = static_cast<uint16_t>(((i * 2654435761u) >> 13) | 0x0404u);
    const uint8_t* ring = reinterpret_cast<const uint8_t*>(colour.data());
    const int views[][2] = {{0, 40}, {1, 40}, {2, 40}, {21, 40}, {40, 40}, {0, 0}, {511, 511}, {300, 77}};
    for (const auto& v : views) {
        machine.clear(0xFF);
        draw(v[0], v[1], 0);
        for (int r = 0; r < 80; ++r) {
            const int map_row = ((v[1] - 40 + r) % 512 + 512) % 512;
            for (int x = 0; x < 80; ++x) {
                if (x == 40 && r >= 40) continue;  // the needle, heading 0: straight down
                const uint32_t position = static_cast<uint32_t>(map_row * 1024 + 2 * v[0] - 42 + 83 - x) & (2 * 512 * 512 - 1);
                ASSERT_EQ(at(x, r), ring[position] >> 2) << "view " << v[0] << "," << v[1] << " pixel " << x << "," << r;
            }
        }
    }
}

TEST_F(MiniMap, NeedleEndsFollowTheHeading) {
    struct Case { int index, x, y, beyond_x, beyond_y; };
    const Case cases[] = {{0, 40, 72, 40, 73}, {90, 8, 40, 7, 40}, {180, 40, 8, 40, 7}, {270, 72, 40, 73, 40}};
    for (const Case& c : cases) {
        machine.clear(0xFF);
        draw(256, 256, c.index);
        EXPECT_EQ(at(40, 40), 63) << c.index;
        EXPECT_EQ(at(c.x, c.y), 63) << c.index;
        EXPECT_NE(at(c.beyond_x, c.beyond_y), 63) << c.index;
    }
}

TEST(Ramp, OneStepEveryEightRowsUpToRow200) {
    struct Case { int row, value; };
    const Case cases[] = {{0, 128}, {1, 129}, {8, 129}, {9, 130}, {73, 138}, {80, 138},
                          {192, 152}, {193, 153}, {200, 153}, {599, 153}};
    for (const Case& c : cases) EXPECT_EQ(dorvex::ramp_value(c.row), c.value) << c.row;
}

class SkyFill : public OnScreen {
  protected:
    void SetUp() override {
        OnScreen::SetUp();
        dorvex::reset_horizons(hz);
    }
    int sky_rows(int c) const {
        int n = 0;
        for (int y = 0; y < 600; ++y) n += at(2 * c, y) == 0x71 && at(2 * c + 1, y) == 0xF7;
        return n;
    }
    dorvex::ColumnHorizons hz;
};

TEST_F(SkyFill, NothingDrawnGivesTheFullBarAndNoSky) {
    dorvex::draw_sky_fill(machine, raster, hz);
    for (int c = 0; c < 400; ++c) ASSERT_EQ(sky_rows(c), 0) << c;
    for (int i = 0; i < 80; ++i) {
        ASSERT_EQ(at(81, i), 117) << i;
        ASSERT_EQ(at(82, i), dorvex::ramp_value(i)) << i;
        ASSERT_EQ(at(2, i), 0xFF) << i;
    }
    for (int i = 80; i < 600; ++i) {
        ASSERT_EQ(at(2, i), 117) << i;
        ASSERT_EQ(at(3, i), dorvex::ramp_value(i)) << i;
        ASSERT_EQ(at(81, i), 0xFF) << i;
    }
}

TEST_F(SkyFill, FillsFromTheHighestRowDownToEachHorizon) {
    hz.row[1] = 250;  // keeps the bar's column free of sky
    hz.row[5] = 250;  // m
    hz.row[6] = 251;
    hz.row[7] = 400;
    hz.row[399] = 252;
    dorvex::draw_sky_fill(machine, raster, hz);
    EXPECT_EQ(sky_rows(5), 0);
    EXPECT_EQ(sky_rows(6), 1);
    EXPECT_EQ(at(12, 250), 0x71);
    EXPECT_EQ(sky_rows(7), 150);
    EXPECT_EQ(sky_rows(8), 350);  // an empty column: down to the bottom row
    EXPECT_EQ(sky_rows(399), 2);
    EXPECT_EQ(at(0, 300), 0xFF);  // double column 0 gets none
    EXPECT_EQ(at(1, 300), 0xFF);
    EXPECT_EQ(at(2, 249), 117);   // the bar ends above m
    EXPECT_EQ(at(2, 250), 0xFF);
}

TEST_F(SkyFill, HighLandscapeLetsTheFillCoverTheBar) {
    hz.row[200] = 50;
    dorvex::draw_sky_fill(machine, raster, hz);
    EXPECT_EQ(at(81, 49), 117);
    EXPECT_EQ(at(82, 60), 0x71);  // double column 41 from row 50 down
    EXPECT_EQ(at(81, 60), 0xF7);
    EXPECT_EQ(at(2, 80), 0x71);   // no bar below the mini-map at all
}

}  // namespace
