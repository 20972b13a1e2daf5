// The camera update, the projected grid, the visiting orders, the cell
// map's index and the lines of every cell kind.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <memory>
#include <vector>

#include "quillo/raster.h"
#include "quillo/world.h"

namespace {

using quillo::Camera;
using quillo::CellLine;
using quillo::Grid;
using quillo::View;

TEST(QuilloProjection, GridPointsAtTheStartView) {
    auto grid = std::make_unique<Grid>();
    View view;
    Camera camera;
    quillo::project(*grid, view, camera);
    const struct {
        const char* name;
        int r, c;
        int32_t scale, sx, sy;
    } points[] = {
        {"depth 94", 16, 11, 425, 0, 340},
        {"depth 304", 0, 32, 131, -421, 105},
        // Column 2 lies at the eye's depth: depth 4, 40 units to either side.
        {"depth 4, left", 12, 2, 10000, -8000, 8000},
        {"depth 4, right", 20, 2, 10000, 8000, 8000},
    };
    for (const auto& p : points) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(grid->grid_scale[p.r][p.c], p.scale);
        EXPECT_EQ(grid->grid_sx[p.r][p.c], p.sx);
        EXPECT_EQ(grid->grid_sy[p.r][p.c], p.sy);
    }
    // Rows run along a and columns along b in opposite directions: a rises from -160 to 160 over
    // the rows while b falls from 160 to -160 over the columns. Swapping the sign of either would
    // mirror the grid.
    EXPECT_EQ(grid->origin.a, -160.0f);
    EXPECT_EQ(grid->origin.b, 160.0f);
    EXPECT_EQ(grid->column_end.b, -160.0f);
    EXPECT_EQ(grid->row_end.a, 160.0f);
}

// The choice of a negative sum matters: -157.87 becomes -157 by truncation, where rounding down
// would give -158.
TEST(QuilloProjection, BankShearsRowsByTheTruncatedColumn) {
    auto grid = std::make_unique<Grid>();
    View view;
    view.bank = 0.5f;
    view.eye_height = 20.0f;
    Camera camera;
    quillo::project(*grid, view, camera);
    // Point (0, 32): column -421 (depth 304); -421 * 0.5 + 20 * 800 / 304 =
    // -210.5 + 52.63, truncated toward zero.
    EXPECT_EQ(grid->grid_sy[0][32], -157);
    // Point (16, 11): column 0, so the bank leaves it at 20 * 800 / 94.
    EXPECT_EQ(grid->grid_sy[16][11], 170);
}

// The two shifts act with opposite signs: 5 is subtracted from every a checked here (160 becomes
// 155) and 3 is added to every b (-160 becomes -157).
TEST(QuilloProjection, CellShiftsMoveTheCornersBeforeTheTurn) {
    auto grid = std::make_unique<Grid>();
    View view;
    Camera camera;
    camera.cell_shift_x = 5.0f;
    camera.cell_shift_y = 3.0f;
    quillo::project(*grid, view, camera);
    EXPECT_EQ(grid->origin.a, -165.0f);
    EXPECT_EQ(grid->origin.b, 163.0f);
    EXPECT_EQ(grid->row_end.a, 155.0f);
    EXPECT_EQ(grid->column_end.b, -157.0f);
}

// Travel is split into whole 10-unit cells, which go to the map offsets, and a remainder, which
// goes to the shifts: 25 is 2 cells and 5 units. Both parts truncate toward zero and keep the
// sign, so -25 gives -2 and -5, not -3 and 5. For 5130 the 513 cells reduce to 1.
TEST(QuilloCamera, ShiftsAndOffsetsFollowTravelAlongTheHeading) {
    const struct {
        const char* name;
        float travel, heading;
        float shift_x, shift_y;
        int32_t row_offset, col_offset;
    } cases[] = {
        {"travel 25 at heading 0", 25.0f, 0.0f, 0.0f, 5.0f, 0, 2},
        {"travel -25 at heading 0", -25.0f, 0.0f, 0.0f, -5.0f, 0, -2},
        {"just before the offset steps", 19.5f, 0.0f, 0.0f, 9.5f, 0, 1},
        {"travel 25 at a quarter turn", 25.0f, 1.5707964f, 5.0f, 0.0f, 2, 0},
        {"offset reduced by 512", 5130.0f, 0.0f, 0.0f, 0.0f, 0, 1},
        {"negative offset keeps its sign", -5130.0f, 0.0f, 0.0f, 0.0f, 0, -1},
        {"no travel", 0.0f, 2.0f, 0.0f, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        View view;
        view.travel = c.travel;
        view.heading = c.heading;
        Camera camera;
        quillo::update_camera(camera, view);
        // The shifts need a tolerance because a float quarter turn is not exactly pi / 2, so its
        // cosine leaves a tiny remainder instead of zero. The offsets are whole numbers and must
        // match exactly.
        EXPECT_NEAR(camera.cell_shift_x, c.shift_x, 1e-5f);
        EXPECT_NEAR(camera.cell_shift_y, c.shift_y, 1e-5f);
        EXPECT_EQ(camera.map_row_offset, c.row_offset);
        EXPECT_EQ(camera.map_col_offset, c.col_offset);
    }
}

// The heading is compared as it stands. Reduced by a full turn, 7.0 would become about 0.717 and
// select the second order, and -9.0 would become about 3.57 and select the first, so these two
// cases fail if a reduction is added. The last order mirrors v within 0 to 31: v = 7 gives m = 24.
TEST(QuilloCells, VisitingOrderFollowsTheUnreducedHeading) {
    const struct {
        const char* name;
        float heading;
        int u, v, m, n;
    } cases[] = {
        {"at the first threshold: m = u", 0.7861482f, 3, 7, 3, 7},
        {"beyond a full turn still the first order", 7.0f, 3, 7, 3, 7},
        {"just below the first threshold: m = v", 0.786148f, 3, 7, 7, 3},
        {"the float nearest 0.2 lies above the double 0.2", 0.2f, 3, 7, 7, 3},
        {"below 0.2: m = 31 - v", 0.1f, 3, 7, 24, 3},
        {"every negative heading", -9.0f, 3, 30, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quillo::CellIndex cell = quillo::visiting_order(c.heading, c.u, c.v);
        EXPECT_EQ(cell.m, c.m);
        EXPECT_EQ(cell.n, c.n);
    }
    EXPECT_TRUE(quillo::skipped_cell(4, 6));
    EXPECT_FALSE(quillo::skipped_cell(5, 6));
}

// The row and column sums are joined into one index, 512 * row + column, before it is reduced over
// the 262144 cells. A column overflow therefore carries into the neighbouring row: row 2, column
// 511 + 5 = 516 is read at row 3, column 4. Reducing each coordinate separately would break the
// two column cases.
TEST(QuilloCells, MapIndexIsReducedIntoTheMap) {
    const struct {
        const char* name;
        int32_t row_offset, col_offset;
        int m, n;
        int map_row, map_col;
    } cases[] = {
        {"inside", 0, 0, 3, 4, 3, 4},
        {"the first frame's rows past the map's end", 500, 0, 30, 5, 18, 5},
        {"a column left of the map reads the row before", 0, -3, 1, 1, 0, 510},
        {"a row before the map wraps to its end", -3, 0, 1, 1, 510, 1},
        {"a column right of the map reads the next row", 0, 511, 2, 5, 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = std::make_unique<quillo::CellMap>();
        std::memset(map->cells, 0, sizeof map->cells);
        // Only the expected cell is nonzero, so a read from any other index returns 0 and fails.
        map->cells[quillo::map_width * c.map_row + c.map_col] = 42;
        Camera camera;
        camera.map_row_offset = c.row_offset;
        camera.map_col_offset = c.col_offset;
        EXPECT_EQ(quillo::cell_kind(*map, camera, c.m, c.n), 42);
    }
}

// Cell (2, 3) on a hand-made grid. Screen points P = (sx + 400, sy + 100):
// P(2,3) = (410, 150), P(2,4) = (430, 152), P(3,3) = (405, 170),
// P(3,4) = (427, 173). Lifts (scale >> 3): 10, 10, 12, 12.
std::unique_ptr<Grid> hand_made_grid() {
    // Only the four corners of cell (2, 3) are set, since the lines expected below are built from
    // these points alone. A cell kind that reads further grid points would need them added here.
    auto grid = std::make_unique<Grid>();
    // The values are chosen so that shifts lose bits: 81 >> 3 and 80 >> 3 are both 10, and several
    // corner differences are odd, which shows how halving rounds.
    const struct {
        int r, c;
        int32_t sx, sy, scale;
    } points[] = {{2, 3, 10, 50, 80}, {2, 4, 30, 52, 81}, {3, 3, 5, 70, 96}, {3, 4, 27, 73, 100}};
    for (const auto& p : points) {
        grid->grid_sx[p.r][p.c] = p.sx;
        grid->grid_sy[p.r][p.c] = p.sy;
        grid->grid_scale[p.r][p.c] = p.scale;
    }
    return grid;
}

struct Line {
    int32_t x1, y1, x2, y2;
    uint32_t colour;
    // Memberwise equality lets whole vectors be compared, so a missing line, an extra line or a
    // changed order fails as well as a wrong coordinate or colour.
    bool operator==(const Line&) const = default;
};

std::vector<Line> lines_of(const Grid& grid, uint8_t kind) {
    // The buffer has to hold the largest kind; the box, with eight lines, is the longest expected
    // here. Only the first count entries are copied out, so the rest of the array is never read.
    CellLine lines[quillo::max_cell_lines];
    int count = quillo::cell_lines(grid, 2, 3, kind, lines);
    std::vector<Line> out;
    for (int i = 0; i < count; ++i)
        out.push_back({lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2, lines[i].colour});
    return out;
}

// GoogleTest finds this printer by argument-dependent lookup, so it must stay in the same
// namespace as Line. It affects only the text of a failure.
void PrintTo(const Line& l, std::ostream* os) {
    *os << "(" << l.x1 << "," << l.y1 << ")->(" << l.x2 << "," << l.y2 << ") 0x" << std::hex << l.colour;
}

// Colours are the kind's base colour plus an addend for each line. For the box the base is
// 0x35F20101, and 0x35F20109, 0x35F20111 and 0x35F20120 add 0x08, 0x10 and 0x1F; the tent adds to
// the next byte, as in 0x35F20404 + 0x700 = 0x35F20B04. End points differ by a row on purpose: the
// box's upright at (410, 150) ends at 139 although its roof corner is 150 - 10 = 140, while the
// one at (430, 152) ends exactly at 142.
TEST(QuilloCells, EveryKindDrawsItsLinesInOrderWithItsAddends) {
    auto grid = hand_made_grid();
    const struct {
        const char* name;
        uint8_t kind;
        std::vector<Line> lines;
    } cases[] = {
        {"diagonal, starting one column left of its corner", 0, {{409, 150, 427, 173, 0x35F20000}}},
        {"box", 1,
         {{410, 150, 430, 152, 0x35F20109},
          {410, 150, 410, 139, 0x35F20111},
          {405, 170, 405, 157, 0x35F20120},
          {430, 152, 430, 142, 0x35F20109},
          {410, 140, 430, 142, 0x35F20101},
          {410, 140, 405, 158, 0x35F20109},
          {430, 142, 427, 161, 0x35F20101},
          {405, 158, 427, 161, 0x35F20120}}},
        // Apex column 30 + (-25 >> 1) = 17, row 73 + (-23 >> 1) - (81 >> 2) = 41:
        // the shifts round toward minus infinity.
        {"pyramid", 2,
         {{410, 150, 430, 152, 0x35F2020A},
          {410, 150, 417, 140, 0x35F20212},
          {405, 170, 417, 140, 0x35F20221},
          {430, 152, 417, 141, 0x35F2020A}}},
        {"ground", 3, {{410, 150, 430, 152, 0x35F20303}, {430, 152, 427, 173, 0x35F20303}}},
        // dx = -3 >> 1 = -2, dy = (-21 >> 1) - 10 = -21: G1 = (408, 128), G2 = (428, 131).
        {"ridge tent", 4,
         {{410, 150, 430, 152, 0x35F20B04},
          {410, 150, 408, 128, 0x35F20D04},
          {405, 170, 408, 128, 0x35F21304},
          {430, 152, 428, 131, 0x35F20B04},
          {428, 131, 408, 128, 0x35F21304}}},
        {"ground in another shade", 63, {{410, 150, 430, 152, 0x35F23F3F}, {430, 152, 427, 173, 0x35F23F3F}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lines_of(*grid, c.kind), c.lines);
    }
}

// Without addends the kind fills both low bytes under the constant 0x35F2: 63 is 0x3F, giving
// 0x35F23F3F.
TEST(QuilloCells, ColourBytesAreKindKindLightAndPattern) {
    EXPECT_EQ(quillo::cell_colour(0), 0x35F20000u);
    EXPECT_EQ(quillo::cell_colour(7), 0x35F20707u);
    EXPECT_EQ(quillo::cell_colour(63), 0x35F23F3Fu);
}

// The whole map for a few generator states, against the maps this code
// made before its fill was rewritten for speed: every cell and the
// generator's state afterwards (the next table's draws start from it).
TEST(QuilloCells, MapIsTheSameCellForCellForEveryStartingState) {
    const struct {
        uint32_t seed;
        int draws_before;
        uint64_t hash;  // FNV-1a of the 262144 cells
        uint32_t state_after;
    } cases[] = {
        {1, quillo::pattern_entries, 12632873867511413283u, 1248241513u},  // as the program fills it
        {1, 0, 15359522632831295450u, 1759269542u},
        {0, 0, 16048877696868709101u, 1443451961u},
        {0xDEADBEEFu, 3, 17144808428646419531u, 1693998859u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        platform::Random random;
        random.seed(c.seed);
        // Earlier draws move the generator on before the fill, so the same seed yields a different
        // map: seed 1 appears with and without them.
        for (int i = 0; i < c.draws_before; ++i) random.next();
        auto map = std::make_unique<quillo::CellMap>();
        std::memset(map->cells, 0xAA, sizeof map->cells);  // nothing of what was there stays
        quillo::fill_cell_map(*map, random);
        uint64_t hash = 0xCBF29CE484222325u;
        // The hash depends on cell order as well as content, and its product wraps modulo 2^64,
        // which is well defined for unsigned values.
        for (uint8_t cell : map->cells) hash = (hash ^ cell) * 0x100000001B3u;
        EXPECT_EQ(hash, c.hash);
        // Equal cells are not enough: a fill that consumed a different number of draws could leave
        // another state and change whatever is drawn next.
        EXPECT_EQ(random.state, c.state_after);
    }
}

}  // namespace
