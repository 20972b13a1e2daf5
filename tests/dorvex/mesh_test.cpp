// The horizon line (dropping, vertical, flat, shallow and steep segments
// with their fixed-point carries), colour words, the grid projection and
// the mesh it feeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "dorvex/height_map.h"
#include "dorvex/mesh.h"
#include "dorvex/tables.h"
#include "platform/machine/random.h"
#include "test_support.h"

namespace {

using Cell = std::pair<int, int>;  // double column, row

constexpr uint32_t word = 0x44332211u;

class HorizonLine : public ::testing::Test {
  protected:
    void SetUp() override { dorvex::reset_horizons(hz); }
    void draw(int x1, int y1, int x2, int y2) { dorvex::horizon_line(hz, page.raster, x1, y1, x2, y2, word); }
    // The (double column, row) places a store started at: byte 2c holds the
    // word's low byte only there, whatever was stored at c - 1 before.
    std::set<Cell> stores() const {
        std::set<Cell> cells;
        for (int y = 0; y < 600; ++y)
            for (int c = 0; c < 400; ++c)
                if (page.at(2 * c, y) == 0x11) cells.insert({c, y});
        return cells;
    }
    dorvex_test::Page page;
    dorvex::ColumnHorizons hz;
};

TEST_F(HorizonLine, SegmentWithAnEndOffScreenIsDroppedWhole) {
    const int ends[][4] = {{-1, 10, 5, 10}, {5, 10, 400, 12}, {5, -1, 5, 10},
                           {3, 599, 4, 600}, {0, 0, 399, 600}, {-100, 300, 100, 300}};
    for (const auto& e : ends) {
        draw(e[0], e[1], e[2], e[3]);
        EXPECT_TRUE(stores().empty()) << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
    }
    for (uint32_t h : hz.row) ASSERT_EQ(h, 600u);
}

TEST_F(HorizonLine, VerticalDrawsOnlyStrictlyAboveTheOldHorizon) {
    hz.row[7] = 150;
    draw(7, 200, 7, 100);
    std::set<Cell> expected;
    for (int y = 100; y <= 149; ++y) expected.insert({7, y});
    EXPECT_EQ(stores(), expected);
    EXPECT_EQ(hz.row[7], 100u);
    EXPECT_EQ(page.at(16, 120), 0x33);  // the upper half lands in column 8
    EXPECT_EQ(page.at(17, 120), 0x44);
    EXPECT_EQ(hz.row[8], 600u);          // without touching its horizon

    hz.row[9] = 300;
    draw(9, 300, 9, 350);
    EXPECT_EQ(stores(), expected);
    EXPECT_EQ(hz.row[9], 300u);

    draw(20, 400, 20, 400);  // coinciding ends: the horizon only
    draw(21, 0, 21, 0);      // also on the top row
    EXPECT_EQ(stores(), expected);
    EXPECT_EQ(hz.row[20], 400u);
    EXPECT_EQ(hz.row[21], 0u);

    draw(30, 590, 30, 599);  // the lower end is never drawn
    expected.clear();
    for (int y = 590; y <= 598; ++y) expected.insert({30, y});
    std::set<Cell> column_30;
    for (const Cell& c : stores())
        if (c.first == 30) column_30.insert(c);
    EXPECT_EQ(column_30, expected);
}

TEST_F(HorizonLine, FlatWritesTheLowHalfOnOrAboveTheHorizon) {
    hz.row[4] = 300;
    hz.row[5] = 299;
    draw(6, 300, 3, 300);
    EXPECT_EQ(stores(), (std::set<Cell>{{3, 300}, {4, 300}, {6, 300}}));
    EXPECT_EQ(page.at(8, 300), 0x11);
    EXPECT_EQ(page.at(9, 300), 0x22);
    EXPECT_EQ(page.at(10, 300), 0xFF);  // column 5 is behind its horizon
    EXPECT_EQ(page.at(12, 300), 0x11);
    EXPECT_EQ(page.at(13, 300), 0x22);
    EXPECT_EQ(page.at(14, 300), 0xFF);  // two bytes only
    EXPECT_EQ(hz.row[4], 300u);
    EXPECT_EQ(hz.row[5], 299u);

    draw(3, 350, 6, 350);  // below everything drawn: hidden
    EXPECT_EQ(stores().size(), 3u);
}

TEST_F(HorizonLine, HorizonTestIsUnsigned) {
    hz.row[10] = 0xFFFFFFFFu;  // above every row when compared unsigned
    draw(10, 500, 11, 500);
    EXPECT_EQ(stores(), (std::set<Cell>{{10, 500}, {11, 500}}));
}

struct SlopeCase {
    const char* name;
    int x1, y1, x2, y2;
    std::vector<Cell> cells;
};

void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

class Slopes : public HorizonLine, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(Slopes, StepLikeTheFixedPointCode) {
    const SlopeCase& c = GetParam();
    draw(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(stores(), std::set<Cell>(c.cells.begin(), c.cells.end()));
    // Swapping the ends gives the same segment.
    page.clear();
    dorvex::reset_horizons(hz);
    draw(c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(stores(), std::set<Cell>(c.cells.begin(), c.cells.end()));
}

INSTANTIATE_TEST_SUITE_P(
    HorizonLine, Slopes,
    ::testing::Values(
        // Step 0x80000000: a carry every second column.
        SlopeCase{"shallow_down", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        // Base -1 with the same step: the carry lags one column.
        SlopeCase{"shallow_up", 0, 2, 4, 0, {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 0}}},
        // 0x55550000 three times never carries: the far row is never reached.
        SlopeCase{"shallow_truncated", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // Negative remainder: step 0xAAABFFFF, base -1.
        SlopeCase{"shallow_negative_remainder", 0, 1, 3, 0, {{0, 1}, {1, 0}, {2, 0}, {3, 0}}},
        // Drawn from (11, 30) up; from row 29 on in column 10.
        SlopeCase{"steep_leaning_left",
                  10, 20, 11, 30,
                  {{11, 30}, {10, 29}, {10, 28}, {10, 27}, {10, 26}, {10, 25},
                   {10, 24}, {10, 23}, {10, 22}, {10, 21}, {10, 20}}},
        // Step 0x19990000 never carries: all eleven rows in column 10.
        SlopeCase{"steep_never_carries",
                  10, 30, 11, 20,
                  {{10, 30}, {10, 29}, {10, 28}, {10, 27}, {10, 26}, {10, 25},
                   {10, 24}, {10, 23}, {10, 22}, {10, 21}, {10, 20}}},
        // 45 degrees counts as steep, with a base of +1 or -1 and no fraction.
        SlopeCase{"diagonal_rising_right", 0, 5, 5, 0, {{0, 5}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {5, 0}}},
        SlopeCase{"diagonal_falling_right", 0, 0, 5, 5, {{5, 5}, {4, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 0}}}),
    [](const ::testing::TestParamInfo<SlopeCase>& info) { return info.param.name; });

TEST_F(HorizonLine, RowOnTheHorizonIsDrawnAgainAndRowsBelowAreHidden) {
    hz.row[1] = 1;
    hz.row[2] = 0;
    hz.row[3] = 1;
    draw(0, 0, 4, 2);  // (2, 1) under its horizon 0: hidden; (3, 1) on its horizon: drawn
    EXPECT_EQ(stores(), (std::set<Cell>{{0, 0}, {1, 0}, {3, 1}, {4, 2}}));
    EXPECT_EQ(hz.row[1], 0u);
    EXPECT_EQ(hz.row[2], 0u);
    EXPECT_EQ(hz.row[3], 1u);
}

TEST_F(HorizonLine, LastDoubleColumnWritesTwoBytesOnly) {
    draw(399, 12, 399, 10);
    EXPECT_EQ(stores(), (std::set<Cell>{{399, 10}, {399, 11}}));
    EXPECT_EQ(page.at(798, 10), 0x11);
    EXPECT_EQ(page.at(799, 10), 0x22);
    EXPECT_EQ(page.at(0, 11), 0xFF);  // would be the word's upper half
    EXPECT_EQ(page.at(1, 11), 0xFF);
    EXPECT_EQ(page.at(0, 12), 0xFF);
}

// Each shape of segment keeps its stores in their row at the right edge
// (the last double column's upper half would wrap to the next row's first
// pixels) and inside a page shorter than the screen (past its end is
// another page, or nothing).
TEST_F(HorizonLine, EveryShapeStoresOnlyInsideItsRowAndPage) {
    struct Shape { const char* name; int x1, y1, x2, y2; };
    const Shape at_the_right_edge[] = {
        {"vertical", 399, 20, 399, 10}, {"flat", 395, 30, 399, 30},
        {"shallow", 390, 40, 399, 43},  {"steep", 395, 60, 399, 56},
    };
    for (const Shape& s : at_the_right_edge) {
        page.clear();
        dorvex::reset_horizons(hz);
        draw(s.x1, s.y1, s.x2, s.y2);
        bool reached = false;
        for (int y = 0; y < 600; ++y) {
            reached = reached || page.at(798, y) == 0x11;
            ASSERT_TRUE(page.at(0, y) == 0xFF && page.at(1, y) == 0xFF) << s.name << " wrapped into row " << y;
        }
        EXPECT_TRUE(reached) << s.name << " never reached the last double column";
    }

    // Rows 0-299 of the table; the flat segment lies wholly on row 300.
    constexpr uint32_t short_page = 800 * 300;
    const dorvex::Raster short_raster{platform::PageView{page.bytes.data(), short_page}, &page.rows};
    const Shape across_the_page_end[] = {
        {"vertical", 100, 310, 100, 290}, {"flat", 100, 300, 110, 300},
        {"shallow", 100, 290, 120, 305},  {"steep", 100, 310, 103, 290},
    };
    for (const Shape& s : across_the_page_end) {
        page.clear();
        dorvex::reset_horizons(hz);
        dorvex::Raster raster = short_raster;
        dorvex::horizon_line(hz, raster, s.x1, s.y1, s.x2, s.y2, word);
        const auto page_end = page.bytes.begin() + short_page;
        EXPECT_EQ(std::count(page.bytes.begin(), page_end, 0x11) > 0, s.y1 != 300) << s.name;
        EXPECT_TRUE(std::all_of(page_end, page.bytes.end(), [](uint8_t b) { return b == 0xFF; }))
            << s.name << " stored past the page";
    }
}

// Every slope that fits the screen stays between its ends: no horizon index
// ever leaves 0-399.
TEST_F(HorizonLine, SteppingNeverLeavesTheSegmentsColumns) {
    for (int dx = 1; dx < 400; dx += 7)
        for (int dy = -599; dy < 600; dy += 13) {
            dorvex::reset_horizons(hz);
            const int x1 = dx < 200 ? 200 : 0, y1 = dy < 0 ? 599 : 0;
            draw(x1, y1, x1 + dx, y1 + dy);
            for (int c = 0; c < 400; ++c) {
                if (c >= x1 && c <= x1 + dx) continue;
                ASSERT_EQ(hz.row[c], 600u) << dx << " " << dy;
            }
        }
}

TEST(ColourWord, WaterAndLandEntriesWidenAsSigned) {
    struct Case { uint16_t entry; uint32_t word; };
    const Case cases[] = {{0x007C, 0x33E8007Cu}, {0x0000, 0x33E80000u}, {0x2002, 0x20F12002u},
                          {0xE002, 0xE0F0E002u}, {0x0003, 0x00F10003u}, {0x2083, 0x20F12083u}};
    for (const Case& c : cases) EXPECT_EQ(dorvex::colour_word(c.entry), c.word) << std::hex << c.entry;
}

class Projection : public ::testing::Test {
  protected:
    void SetUp() override {
        dorvex::compute_table(dorvex::Wave::sine, trig.sin);
        dorvex::compute_table(dorvex::Wave::cosine, trig.cos);
        maps.height = height.data();
        maps.colour = colour.data();
        dorvex::reset_horizons(mesh.horizons);
    }
    void fill_height(uint8_t h) { std::fill(height.begin(), height.end(), h); }
    static int cell(int x, int y) { return y * 512 + x; }
    // The point of grid row k at lateral offset u.
    const dorvex::Point& point(int k, int u) const {
        const int w = dorvex::half_width(k + 10);
        return mesh.points[mesh.row_start[k] + u + w];
    }
    dorvex::TrigTables trig;
    std::vector<uint8_t> height = std::vector<uint8_t>(dorvex::height_map_bytes, 200);
    std::vector<uint16_t> colour = std::vector<uint16_t>(dorvex::map_cells, 0);
    dorvex::Maps maps;
    dorvex::PageMesh mesh;
};

TEST_F(Projection, FanHas2580PointsRowByRow) {
    const int views[][3] = {{256, 256, 0}, {0, 0, 359}, {511, 3, 90}, {100, 511, 217}};
    for (const auto& v : views) {
        dorvex::project_grid(mesh, maps, trig, v[0], v[1], v[2], 600);
        EXPECT_EQ(mesh.row_start[60], 2580);
        EXPECT_EQ(mesh.row_start[0], 0);
        EXPECT_EQ(mesh.row_start[1], 13);  // v = 10: u = -6 .. 6
        EXPECT_EQ(mesh.row_start[2], 28);  // v = 11: u = -7 .. 7
        EXPECT_EQ(mesh.row_start[59], 2580 - 73);
    }
}

TEST_F(Projection, ScreenColumnsTruncateTowardsZero) {
    dorvex::project_grid(mesh, maps, trig, 256, 256, 0, 600);
    EXPECT_EQ(point(0, -6).column, 200 - 211);  // off screen: its segments are dropped
    EXPECT_EQ(point(0, 6).column, 200 + 211);
    EXPECT_EQ(point(0, -1).column, 165);         // -740 / 21 = -35.2
    EXPECT_EQ(point(0, 1).column, 235);
    EXPECT_EQ(point(59, -36).column, 9);         // -26640 / 139 = -191.6
}

TEST_F(Projection, RowsFollowTheEyeHeightAndWaterIsFlat) {
    fill_height(250);
    height[cell(256, 256)] = 50;  // eye = max(50 + 300, 250) = 350
    dorvex::project_grid(mesh, maps, trig, 256, 256, 0, 250);
    EXPECT_EQ(point(59, 0).row, 81);  // 10 + 10000 / 139
    EXPECT_EQ(point(59, 36).row, 81);

    fill_height(50);  // drawn at 125; eye 350
    dorvex::project_grid(mesh, maps, trig, 256, 256, 0, 250);
    EXPECT_EQ(point(59, 0).row, 10 + 22500 / 139);

    fill_height(100);  // the altitude wins over ground + 300
    dorvex::project_grid(mesh, maps, trig, 256, 256, 0, 650);
    EXPECT_EQ(point(59, 0).row, 10 + (650 - 125) * 100 / 139);
}

TEST_F(Projection, MapIsOneRingOfCellsAndOffsetsShiftArithmetically) {
    struct Case { int x, y, index, k, u, cell; };
    const Case cases[] = {
        {510, 5, 90, 0, 0, cell(8, 6)},      // column 520 continues in the next row
        {5, 20, 0, 0, -6, cell(511, 29)},    // column -1 is the last of the row before
        {0, 500, 0, 10, 0, cell(0, 8)},      // row 520 is row 8
        {300, 300, 30, 0, -6, cell(299, 311)},  // (-1332 + 1280) >> 8 is -1, not 0
    };
    for (const Case& c : cases) {
        std::fill(colour.begin(), colour.end(), 0);
        colour[c.cell] = 0x2002;
        dorvex::project_grid(mesh, maps, trig, c.x, c.y, c.index, 600);
        EXPECT_EQ(point(c.k, c.u).colour, 0x20F12002u) << c.x << "," << c.y << " @" << c.index;
    }
}

TEST_F(Projection, FlatGroundMeshIssues7344LinesAndReachesTheFarRow) {
    dorvex_test::Page page;
    std::fill(colour.begin(), colour.end(), 0x0003);
    dorvex::project_grid(mesh, maps, trig, 256, 256, 0, 600);
    EXPECT_EQ(dorvex::draw_mesh(mesh, page.raster), 7344);
    // Flat ground 200 seen from 600: row v lies at 10 + 40000 / (2v + 1).
    EXPECT_EQ(point(59, 0).row, 297);
    EXPECT_EQ(mesh.horizons.row[200], 297u);
    uint32_t top = 600;
    for (uint32_t h : mesh.horizons.row) top = std::min(top, h);
    EXPECT_EQ(top, 297u);
    EXPECT_EQ(page.at(400, 297), 0x03);  // the high-ground entry 0x0003 is its low byte
    EXPECT_EQ(page.at(400, 296), 0xFF);
}

// Each segment takes the colour of its end in the farther row: looking
// along +Y over flat ground, grid row k lies on map row 266 + k, and the
// entries there say which row a pixel's colour came from.
TEST_F(Projection, SegmentsTakeTheColourOfTheirFartherEnd) {
    dorvex_test::Page page;
    for (int k = 0; k < 60; ++k)
        for (int x = 0; x < 512; ++x) colour[cell(x, 266 + k)] = static_cast<uint16_t>(3 + 4 * k);
    dorvex::project_grid(mesh, maps, trig, 256, 256, 0, 600);
    dorvex::draw_mesh(mesh, page.raster);
    // Rows 298-300 lie only between the last two grid rows (301 and 297).
    int far_coloured = 0;
    for (int y = 298; y <= 300; ++y)
        for (int x = 0; x < 800; x += 2) {
            const uint8_t p = page.at(x, y);
            if (p == 0xFF || p == 0xF1) continue;  // untouched, or a word's third byte
            ASSERT_EQ(p, 3 + 4 * 59) << x << "," << y;
            ++far_coloured;
        }
    EXPECT_GT(far_coloured, 50);
    EXPECT_EQ(page.at(400, 297), 3 + 4 * 59);
}

// The walk straight into the page (every segment clear of the last double
// column, in a page that holds the screen) and the raster's checked stores
// (a page one byte short of it) draw the same meshes over a fractal map,
// byte for byte, with the same horizons.
TEST(MeshPaths, PageWalkAndCheckedStoresDrawTheSameMeshes) {
    std::vector<uint8_t> height(dorvex::height_map_bytes);
    std::vector<uint16_t> colour(dorvex::map_cells);
    platform::Random random;
    random.seed(1994);
    dorvex::build_height_map(height.data(), random);
    dorvex::build_colour_map(height.data(), colour.data());
    const dorvex::Maps maps{height.data(), colour.data()};
    dorvex::TrigTables trig;
    dorvex::compute_table(dorvex::Wave::sine, trig.sin);
    dorvex::compute_table(dorvex::Wave::cosine, trig.cos);
    dorvex_test::Page walked, checked;
    const dorvex::Raster short_raster{platform::PageView{checked.bytes.data(), 800 * 600 - 1}, &checked.rows};
    auto mesh = std::make_unique<dorvex::PageMesh>();
    auto other = std::make_unique<dorvex::PageMesh>();
    // Low and high, over land and water, turning through the quadrants.
    const int views[][4] = {{256, 256, 0, 600}, {72, 173, 59, 250}, {500, 10, 133, 650},
                            {5, 400, 217, 420}, {300, 300, 301, 250}, {128, 480, 90, 333}};
    for (const auto& v : views) {
        walked.clear();
        checked.clear();
        dorvex::project_grid(*mesh, maps, trig, v[0], v[1], v[2], v[3]);
        *other = *mesh;
        dorvex::reset_horizons(mesh->horizons);
        dorvex::reset_horizons(other->horizons);
        dorvex::draw_mesh(*mesh, walked.raster);
        dorvex::Raster raster = short_raster;
        dorvex::draw_mesh(*other, raster);
        ASSERT_TRUE(std::equal(walked.bytes.begin(), walked.bytes.end() - 1, checked.bytes.begin()))
            << "view " << v[0] << "," << v[1] << " @" << v[2];
        ASSERT_TRUE(std::equal(std::begin(mesh->horizons.row), std::end(mesh->horizons.row),
                               std::begin(other->horizons.row)));
        EXPECT_GT(std::count_if(walked.bytes.begin(), walked.bytes.end(), [](uint8_t b) { return b != 0xFF; }), 20000);
    }
}

}  // namespace
