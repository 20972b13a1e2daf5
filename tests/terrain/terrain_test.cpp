// The shared streaming relief: start-up fill, the ring and column indices,
// the projection and the lines a terrain step asks for.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "terrain/terrain.h"

namespace {

// A program's mask for the colour of a regenerated cell (brenna's).
constexpr uint32_t colour_mask = 0xEF3F;

struct Line {
    int32_t x1, y1, x2, y2;
    uint32_t colour;
};

// Records the lines and the current colour seen at each cell's start.
struct LineLog {
    std::vector<Line> lines;
    std::vector<uint32_t> cell_colours;
    void begin_cell(uint32_t current_colour) { cell_colours.push_back(current_colour); }
    void draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
        lines.push_back({x1, y1, x2, y2, colour});
    }
};

class TerrainTest : public ::testing::Test {
  protected:
    terrain::Terrain t;
    platform::Random random;
    void SetUp() override { terrain::fill_grid(t, random); }
};

TEST_F(TerrainTest, FillTakesTwoDrawsACellColumnByColumn) {
    platform::Random replay;
    for (int c = 0; c < 32; ++c)
        for (int r = 0; r < 32; ++r) {
            ASSERT_EQ(t.grid[r][c].jitter, replay.next() >> 12) << r << "," << c;
            replay.next();
            ASSERT_EQ(t.grid[r][c].height, 10);
            ASSERT_EQ(t.grid[r][c].colour, static_cast<uint32_t>(r + c + 64));
        }
    EXPECT_EQ(random.state, replay.state);
}

TEST(TerrainIndices, StayInRangeWhateverTheCounters) {
    for (int16_t scroll : {int16_t{1}, int16_t{32767}, int16_t{-32768}, int16_t{-1}})
        for (int d = -1; d <= 31; ++d) {
            int r = terrain::ring_row(d, scroll);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, 31);
        }
    for (int16_t offset : {int16_t{230}, int16_t{0}, int16_t{-1}, int16_t{SHRT_MIN}, int16_t{SHRT_MAX}})
        for (int c = -1; c <= 31; ++c) {
            int g = terrain::grid_column(c, offset);
            ASSERT_GE(g, 0);
            ASSERT_LT(g, 32);
            ASSERT_EQ((g - c - offset) % 32, 0);
        }
    EXPECT_EQ(terrain::grid_column(6, 230), 12);
}

TEST_F(TerrainTest, FirstStepRegeneratesRowTwoWithFourDrawsACell) {
    platform::Random replay = random;
    LineLog log;
    terrain::step(t, random, colour_mask, log);
    EXPECT_EQ(t.row_scroll, 2);
    EXPECT_EQ(terrain::ring_row(0, t.row_scroll), 2);
    EXPECT_EQ(terrain::ring_row(25, t.row_scroll), 27);
    for (int g = 0; g < 32; ++g) {
        int32_t a = replay.next(), b = replay.next(), c = replay.next(), d = replay.next();
        const terrain::Cell& cell = t.grid[2][g];
        ASSERT_EQ(cell.jitter, a >> 12);
        ASSERT_EQ(cell.height, (b >> 14) + 10);
        ASSERT_EQ(cell.colour, (static_cast<uint32_t>(c) << 16) | (static_cast<uint32_t>(d) & 0xEF3F) | 0x800000u);
        ASSERT_EQ((cell.colour >> 8) & 0x10, 0u);  // bit 4 of the second byte is clear
    }
}

TEST_F(TerrainTest, StepDrawsDepthAndRowLinesNearestFirst) {
    LineLog log;
    terrain::step(t, random, colour_mask, log);
    EXPECT_EQ(log.cell_colours.size(), 25u * 31u);
    EXPECT_EQ(log.lines.size(), 25u * 31u + 25u * 30u);
    // The first cell of depth 1 draws its depth line only; the next adds a row line.
    EXPECT_EQ(log.cell_colours[0], 0u);  // the current colour as it started
    int r1 = terrain::ring_row(1, t.row_scroll), r0 = terrain::ring_row(0, t.row_scroll);
    int g0 = terrain::grid_column(0, t.column_offset);
    const Line& depth = log.lines[0];
    EXPECT_EQ(depth.x1, t.grid[r0][g0].screen_x);
    EXPECT_EQ(depth.y1, t.grid[r0][g0].screen_y);
    EXPECT_EQ(depth.x2, t.grid[r1][g0].screen_x);
    EXPECT_EQ(depth.y2, t.grid[r1][g0].screen_y + 2);
    EXPECT_EQ(depth.colour, t.grid[r1][g0].colour);
    const Line& row = log.lines[2];  // depth line of c = 1 came first
    int g1 = terrain::grid_column(1, t.column_offset);
    EXPECT_EQ(row.x1, t.grid[r1][g1].screen_x - 4);
    EXPECT_EQ(row.x2, t.grid[r1][g0].screen_x + 6);
}

TEST_F(TerrainTest, ProjectionMatchesWorkedExamples) {
    // Put known cells where depth 1 and 25 will look, then step once.
    t.row_scroll = 0;  // the step makes it 1: depth d shows row d + 1
    t.column_offset = 0;
    for (int g = 0; g < 32; ++g) {
        for (int r : {2, 26}) t.grid[r][g] = terrain::Cell{0, 10, 0, 0, 0};
    }
    t.grid[2][19].jitter = 0;
    t.grid[2][18].jitter = 7;
    LineLog log;
    terrain::step(t, random, colour_mask, log);
    EXPECT_EQ(t.grid[2][19].screen_x, 378);   // (3420 - 3464) / 2 + 400
    EXPECT_EQ(t.grid[2][12].screen_y, 270);   // 640 / 2 - 50
    EXPECT_EQ(t.grid[26][12].screen_y, -26);  // 640 / 26 - 50
    // jitter 7 at c = 18: (56 + 3240 - 3464) / 2 + 400, truncating toward zero
    EXPECT_EQ(t.grid[2][18].screen_x, 316);
}

TEST_F(TerrainTest, TurningOneColumnShiftsTheDataNotTheGeometry) {
    terrain::Terrain moved = t;
    moved.column_offset = static_cast<int16_t>(moved.column_offset + 1);
    platform::Random r1 = random, r2 = random;
    LineLog a, b;
    terrain::step(t, r1, colour_mask, a);
    terrain::step(moved, r2, colour_mask, b);
    // Cell (R, G) at screen column c moves to screen column c - 1.
    int r = terrain::ring_row(1, t.row_scroll);
    int g = terrain::grid_column(10, t.column_offset);
    EXPECT_EQ(t.grid[r][g].screen_y, moved.grid[r][g].screen_y);
    EXPECT_EQ(t.grid[r][g].screen_x - moved.grid[r][g].screen_x, 180 / 2);
}

}  // namespace
