// draw_line: the upward walk, the clipping edges (column 1, column 1020,
// the cut at row 200, the bottom row), the left-edge runs, the floating
// horizon of mode 8 and the recording into the erase lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/random.h"
#include "raster_fixture.h"

namespace {

using quillo::draw_line;
using quillo::mode_erase;
using quillo::mode_horizon;
using quillo_test::Dash;
using quillo_test::RasterPage;

constexpr uint32_t colour = 0x44332211u;

int64_t ceil_div_65536(int64_t v) { return -((-v) >> 16); }

// One 4-pixel dash per row from bottom_row up to top_row, row r at column
// bottom_column - ceil((bottom_row - r) * step / 65536).
std::vector<Dash> walked(int32_t top_row, int32_t bottom_row, int32_t bottom_column, int64_t step) {
    std::vector<Dash> out;
    for (int32_t r = top_row; r <= bottom_row; ++r)
        out.push_back({r, static_cast<int32_t>(bottom_column - ceil_div_65536((bottom_row - r) * step)), 4});
    return out;
}

std::vector<Dash> run_at_left_edge(int32_t first_row, int32_t last_row) {
    std::vector<Dash> out;
    for (int32_t r = first_row; r <= last_row; ++r) out.push_back({r, 1, 4});
    return out;
}

std::vector<Dash> sorted(std::vector<Dash> dashes) {
    std::sort(dashes.begin(), dashes.end(), [](const Dash& a, const Dash& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    dashes.erase(std::unique(dashes.begin(), dashes.end()), dashes.end());
    return dashes;
}

struct WalkCase {
    const char* name;
    int32_t x1, y1, x2, y2;
    int16_t mode;
    int32_t top_row, bottom_row, bottom_column;
    int64_t step;
};

TEST(QuilloRasterWalk, StoresOneGroupPerRowFromTheLowerEndUp) {
    const WalkCase cases[] = {
        // Row k lies ceil(k * step / 65536) columns left of the lower end, so a
        // vertical segment leans one column left above its lowest row.
        {"vertical, mode 8 stops below the upper end", 500, 100, 500, 110, mode_horizon, 101, 110, 500, 1},
        {"vertical, mode 0 walks one row more", 500, 100, 500, 110, mode_erase, 100, 110, 500, 1},
        {"endpoints in either order", 500, 110, 500, 100, mode_horizon, 101, 110, 500, 1},
        {"upper end right of the page, clipped to (1020, 190)", 1200, 100, 800, 300, mode_horizon, 191, 300,
         800, -130418},
        {"the same in mode 0 reaches row 190", 1200, 100, 800, 300, mode_erase, 190, 300, 800, -130418},
        {"upper end above the page is cut at row 200", 500, -50, 500, 300, mode_horizon, 201, 300, 500, 1},
        {"the cut in mode 0", 500, -50, 500, 300, mode_erase, 200, 300, 500, 1},
        {"upper end inside rows 0-199 is walked to its end", 500, 5, 500, 300, mode_horizon, 6, 300, 500, 1},
        {"and in mode 0", 500, 5, 500, 300, mode_erase, 5, 300, 500, 1},
        // step 65211; the lower end moves along the line to row 767, column
        // 300 - floor(133 * 65211 / 65536) = 168.
        {"lower end below the page", 100, 700, 300, 900, mode_horizon, 701, 767, 168, 65211},
        {"group at column 1020 is drawn in place", 1020, 400, 1020, 420, mode_horizon, 401, 420, 1020, 1},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        RasterPage page;
        draw_line(*page.raster, page.view(), c.x1, c.y1, c.x2, c.y2, colour, c.mode);
        EXPECT_EQ(page.dashes(), walked(c.top_row, c.bottom_row, c.bottom_column, c.step));
    }
}

TEST(QuilloRasterWalk, SegmentsWithoutRowsStoreNothing) {
    const struct {
        const char* name;
        int32_t x1, y1, x2, y2;
    } cases[] = {
        {"one row", 300, 400, 600, 400},
        {"wholly below the page", 300, 768, 310, 900},
        {"wholly above the page", 300, -90, 310, -10},
        {"from above the page to a row above the cut", 500, -10, 500, 200},
        {"wholly right of the page", 1100, 100, 1200, 300},
        {"vertical at column 1021", 1021, 400, 1021, 420},
        // (x2 - x1) * 65536 / m is -1 here, so the step is 0: the clipping
        // must not divide by it.
        {"a step of zero right of the page", 2000, 0, 1999, 40000},
    };
    for (const auto& c : cases) {
        for (int16_t mode : {mode_erase, mode_horizon}) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            RasterPage page;
            draw_line(*page.raster, page.view(), c.x1, c.y1, c.x2, c.y2, colour, mode);
            EXPECT_TRUE(page.page_is_background());
        }
    }
}

std::vector<Dash> without_row(std::vector<Dash> dashes, int32_t row) {
    std::erase_if(dashes, [row](const Dash& d) { return d.row == row; });
    return dashes;
}

std::vector<Dash> joined(std::vector<Dash> a, const std::vector<Dash>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return sorted(a);
}

TEST(QuilloRasterClip, LeftEdgeRunsAtWhicheverEndLeavesThePage) {
    const struct {
        const char* name;
        int32_t x1, y1, x2, y2;
        std::vector<Dash> mode_8, mode_0;
    } cases[] = {
        // step 130420: the line crosses column 0 at row 350; mode 0's extra
        // row falls on the run's last row.
        {"upper end left: run on rows 300-350, walk from (300, 500) up to 351", -100, 300, 300, 500,
         joined(run_at_left_edge(300, 350), walked(351, 500, 300, 130420)),
         joined(run_at_left_edge(300, 350), walked(350, 500, 300, 130420))},
        // step -130418: the run covers rows 450-500 and the walk starts at
        // (1, 450), a closed column for mode 8.
        {"lower end left: run on rows 450-500, walk from (1, 450) up to 301", 300, 300, -100, 500,
         joined(run_at_left_edge(450, 500), without_row(walked(301, 450, 1, -130418), 450)),
         joined(run_at_left_edge(450, 500), walked(300, 450, 1, -130418))},
        {"upper end left at row 0: no run", -100, 0, 300, 200, walked(51, 200, 300, 130420),
         walked(50, 200, 300, 130420)},
        {"lower end left, upper end at row 0: no run", 300, 0, -100, 200, without_row(walked(1, 150, 1, -130418), 150),
         walked(0, 150, 1, -130418)},
        {"both ends left: nothing", -300, 100, -100, 500, {}, {}},
        // The slope product overflows 32 bits; in 64 bits the line crosses
        // column 0 at row 15, so the off-page part becomes rows 10-15.
        {"a nearly level line across the whole 32-bit range", -2000000000, 10, 2000000000, 20,
         run_at_left_edge(10, 15), run_at_left_edge(10, 15)},
    };
    for (const auto& c : cases) {
        for (int16_t mode : {mode_erase, mode_horizon}) {
            SCOPED_TRACE(testing::Message() << c.name << ", mode " << mode);
            RasterPage page;
            draw_line(*page.raster, page.view(), c.x1, c.y1, c.x2, c.y2, colour, mode);
            EXPECT_EQ(page.dashes(), mode == mode_horizon ? c.mode_8 : c.mode_0);
        }
    }
}

TEST(QuilloRasterClip, RunStoresTheWholeColourWithoutTheHorizon) {
    RasterPage page;
    for (uint32_t& entry : page.raster->horizon) entry = quillo::horizon_closed;
    draw_line(*page.raster, page.view(), -100, 300, 300, 500, colour, mode_horizon);
    EXPECT_EQ(page.dashes(), run_at_left_edge(300, 350));
    EXPECT_EQ(page.group(1, 300), colour);
}

// The horizon: the vertical segment from (500, 100) to (500, 110) stores rows
// 110 to 101 and closes columns 500, 499 and 498.
TEST(QuilloRasterHorizon, VerticalSegmentRaisesItsColumnsAndTheNeighbourLeft) {
    RasterPage page;
    draw_line(*page.raster, page.view(), 500, 100, 500, 110, colour, mode_horizon);
    const uint32_t* h = page.raster->horizon;
    EXPECT_EQ(h[500], 111859u);  // row 109, column 499, less 256
    EXPECT_EQ(h[499], 103667u);  // row 101, column 499, less 256
    EXPECT_EQ(h[498], 103667u);
    EXPECT_EQ(h[497], quillo::horizon_open);
    EXPECT_EQ(h[501], quillo::horizon_open);
    EXPECT_EQ(h[0], quillo::horizon_closed);
    EXPECT_EQ(h[1], quillo::horizon_closed);
}

TEST(QuilloRasterHorizon, LeftwardWalkClosesTheColumnItJumpedOver) {
    // step >= 65536: each stored group closes its own column, the previous
    // row's, the one to its right and those in between, at its own offset.
    RasterPage page;
    draw_line(*page.raster, page.view(), 200, 100, 300, 110, colour, mode_horizon);
    // step = 100 * 65536 / 11 + 1 = 595782: rows about 9 columns apart.
    std::vector<Dash> w = walked(101, 110, 300, 595782);
    ASSERT_EQ(page.dashes(), w);
    const Dash& top = w.front();          // row 101
    const Dash& below = w[1];             // row 102
    uint32_t top_offset = static_cast<uint32_t>(1024 * top.row + top.column);
    for (int32_t x = top.column; x <= below.column; ++x) EXPECT_EQ(page.raster->horizon[x], top_offset) << x;
    EXPECT_EQ(page.raster->horizon[top.column - 1], quillo::horizon_open);
}

TEST(QuilloRasterHorizon, LaterLinesAreHiddenBelowEarlierOnes) {
    const struct {
        const char* name;
        int32_t x1, y1, x2, y2;
        std::size_t stored_rows;
    } cases[] = {
        {"below, in the closed columns", 499, 200, 499, 210, 0},
        {"above, in the closed columns", 499, 50, 499, 60, 10},
        {"below, in an open column", 503, 200, 503, 210, 10},
        {"column 500 below its horizon (row 109)", 500, 105, 500, 112, 0},
        // A stored group sets its neighbours' entries outright, lower rows
        // included: the group at (500, 108) reopens column 499 down to row 108.
        {"column 500 above its horizon reopens column 499", 500, 100, 500, 108, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RasterPage page;
        draw_line(*page.raster, page.view(), 500, 100, 500, 110, colour, mode_horizon);
        draw_line(*page.raster, page.view(), c.x1, c.y1, c.x2, c.y2, 0x55555555u, mode_horizon);
        std::size_t pixels = 0;
        for (int32_t y = 0; y < 768; ++y)
            for (int32_t x = 0; x < 1024; ++x) pixels += page.pixel(x, y) == 0x55;
        EXPECT_EQ(pixels, 4 * c.stored_rows);
    }
}

TEST(QuilloRasterHorizon, ColumnsZeroAndOneOpenOnlyByANeighbourWrite) {
    RasterPage page;
    draw_line(*page.raster, page.view(), 1, 100, 1, 110, colour, mode_horizon);
    EXPECT_TRUE(page.page_is_background());
    // A walk in column 2 writes its left neighbour, column 1.
    draw_line(*page.raster, page.view(), 3, 200, 3, 210, colour, mode_horizon);
    draw_line(*page.raster, page.view(), 1, 100, 1, 110, colour, mode_horizon);
    // The group at (1, 110) in turn opens column 0 for the rows above it.
    std::vector<Dash> expected = walked(101, 110, 1, 1);
    std::vector<Dash> first = walked(201, 210, 3, 1);
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(page.dashes(), expected);
}

TEST(QuilloRasterHorizon, RowsTakePatternEntriesFromTheThirdOnAndZeroPastTheTable) {
    RasterPage page;
    for (int i = 0; i < quillo::pattern_entries; ++i)
        page.raster->pattern[i] = static_cast<uint32_t>(i % 200 + 1) << 24;
    const uint32_t plain = 0x00332211u;
    draw_line(*page.raster, page.view(), 500, 1, 500, 767, plain, mode_horizon);
    const struct {
        int32_t row, column;
        uint32_t value;
    } rows[] = {
        {767, 500, plain + (3u << 24)},              // row k = 0 takes entry 2
        {766, 499, plain + (4u << 24)},              // entry 3
        {171, 499, plain + ((598 % 200 + 1u) << 24)},  // k = 596: the last entry
        {170, 499, plain},                           // k = 597: past the table
        {2, 499, plain},                             // the top row walked
    };
    for (const auto& r : rows) EXPECT_EQ(page.group(r.column, r.row), r.value) << "row " << r.row;
    EXPECT_EQ(page.pixel(499, 1), display::background);
}

TEST(QuilloRasterRecord, ModeEightRecordsAsPassedInThePageFlagsList) {
    RasterPage page;
    quillo::Raster& r = *page.raster;
    draw_line(r, page.view(), 70000, -40000, 12, 300, colour, mode_horizon);
    draw_line(r, page.view(), 10, 400, 900, 400, colour, mode_horizon);  // stores nothing, still recorded
    draw_line(r, page.view(), 1, 2, 3, 4, colour, mode_erase);           // never recorded
    ASSERT_EQ(r.frame.list_a.count(), 2);
    EXPECT_EQ(r.frame.list_b.count(), 0);
    EXPECT_EQ(r.frame.list_a.x1[1], 70000);
    EXPECT_EQ(r.frame.list_a.y1[1], -40000);
    EXPECT_EQ(r.frame.list_a.x2[1], 12);
    EXPECT_EQ(r.frame.list_a.y2[1], 300);
    EXPECT_EQ(r.frame.list_a.y2[2], 400);
    r.frame.page_flag = 0;
    draw_line(r, page.view(), 5, 6, 7, 8, colour, mode_horizon);
    EXPECT_EQ(r.frame.list_b.count(), 1);
    EXPECT_EQ(r.frame.list_a.count(), 2);
}

// Whatever a mode-8 line stores, the mode-0 erase of the same segment
// covers: lines over the whole 32-bit range, drawn and then erased, leave a
// clean page.
// Page stores are linear: a walk whose columns have left 0-1023 stores its
// groups where the offsets put them, column -2 of a row being column 1022
// of the row above (its group runs on into columns 0 and 1 of its own row).
// The horizon follows the offsets' columns.
TEST(QuilloRasterWalk, AWalkOffTheLeftOfItsRowsStoresAtTheEndOfThePreviousRows) {
    RasterPage page;
    // Both ends left of the page: no run; the bottom cut moves x2 to -2 at
    // row 767, and the walk (step 30) climbs columns -2 and -3 up to row 201.
    draw_line(*page.raster, page.view(), -179, -382708, -399, -875539, colour, mode_horizon);
    int groups = 0;
    for (int32_t k = 0; k < 567; ++k) {
        int32_t row = 767 - k;
        int64_t column = -2 - ceil_div_65536(int64_t{k} * 30);
        int64_t o = int64_t{row} * 1024 + column;
        int32_t x = static_cast<int32_t>(o % 1024), y = static_cast<int32_t>(o / 1024);
        SCOPED_TRACE(row);
        uint32_t pattern = page.raster->pattern[quillo::pattern_start + k];
        if (page.group(x, y) == colour + pattern) ++groups;
    }
    EXPECT_EQ(groups, 567);
    // Nothing else: every non-background pixel lies in columns 1021-1023 or 0-2.
    for (const Dash& d : page.dashes()) EXPECT_TRUE(d.column >= 1021 || d.column + d.length <= 3) << d.row;
}

TEST(QuilloRasterErase, ErasingEveryDrawnLineRestoresTheBackground) {
    RasterPage page;
    platform::Random random;
    auto coordinate = [&random](int32_t spread) {
        int32_t v = random.next() - 16384;
        return static_cast<int32_t>(static_cast<int64_t>(v) * spread / 16384 + 400);
    };
    struct Segment {
        int32_t x1, y1, x2, y2;
    };
    std::vector<Segment> segments = {
        {2000, 0, 1999, 40000}, {0, -100, -1, 39900}, {-1, 100, 3, 700}, {1019, 766, 1030, 767},
        {-2000000000, 10, 2000000000, 20}, {2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647},
    };
    for (int spread : {1200, 5000, 100000, 2000000000})
        for (int i = 0; i < 600; ++i)
            segments.push_back({coordinate(spread), coordinate(spread), coordinate(spread), coordinate(spread)});
    for (int i = 0; i < 400; ++i)  // near the left edge, where the runs and column -1 come from
        segments.push_back({random.next() % 40 - 20, random.next() % 900 - 60, random.next() % 40 - 10,
                            random.next() % 900 - 60});
    for (const Segment& s : segments) draw_line(*page.raster, page.view(), s.x1, s.y1, s.x2, s.y2, colour, mode_horizon);
    ASSERT_FALSE(page.page_is_background());
    for (const Segment& s : segments)
        draw_line(*page.raster, page.view(), s.x1, s.y1, s.x2, s.y2, display::erase_colour, mode_erase);
    EXPECT_TRUE(page.page_is_background());
}

TEST(QuilloRasterErase, ResetHorizonOpensAllButTheFirstTwoColumns) {
    RasterPage page;
    for (uint32_t& entry : page.raster->horizon) entry = 7;
    quillo::reset_horizon(*page.raster);
    EXPECT_EQ(page.raster->horizon[0], 0u);
    EXPECT_EQ(page.raster->horizon[1], 0u);
    EXPECT_TRUE(std::all_of(page.raster->horizon + 2, page.raster->horizon + 1024,
                            [](uint32_t e) { return e == 0xFFFFFFFFu; }));
}

}  // namespace

namespace {

// The floating horizon written out entry by entry, as the rules state it,
// for segments whose walk stays clear of the page edges: the drawn lines
// close runs of entries in blocks, and this is what those blocks must add
// up to.
struct HorizonModel {
    std::vector<uint32_t> horizon = std::vector<uint32_t>(1024, quillo::horizon_open);
    std::vector<uint8_t> page = std::vector<uint8_t>(1024 * 768, display::background);
    std::size_t stored = 0;

    HorizonModel() { horizon[0] = horizon[1] = quillo::horizon_closed; }

    void set(int64_t column, uint32_t offset) {
        if (column >= 0 && column < 1024) horizon[static_cast<std::size_t>(column)] = offset;
    }
    void draw(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
        if (y1 > y2) {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int64_t step = ((x2 - x1) * 65536) / (y2 - y1 + 1) + 1;
        int64_t previous = x2;
        for (int64_t k = 0; k < y2 - y1; ++k) {
            const int64_t x = x2 - ceil_div_65536(k * step), row = y2 - k;
            const uint32_t o = static_cast<uint32_t>(row * 1024 + x);
            if (o < horizon[static_cast<std::size_t>(x)]) {
                for (uint32_t i = 0; i < 4; ++i) page[o + i] = static_cast<uint8_t>(colour >> (8 * i));
                ++stored;
                if (step < 65536) {
                    const uint32_t h = o - 256;
                    set(x, h);
                    set(previous, h);
                    set(previous - 1, h);
                    for (int64_t between = previous + 1; between < x; ++between) set(between, h);
                } else {
                    set(x, o);
                    set(previous, o);
                    set(x + 1, o);
                    for (int64_t between = x + 1; between < previous; ++between) set(between, o);
                }
            }
            previous = x;
        }
    }
};

TEST(QuilloRasterHorizon, EveryRunLengthClosesTheSameEntriesAsTheRules) {
    // Columns moved per row from 0 to 12 either way: runs of 2 to 14
    // entries, each drawn alone and over an earlier crossing line, so that
    // some rows are hidden and the first visible row is not the first row.
    const struct {
        const char* name;
        int32_t x1, y1, x2, y2;
    } cases[] = {
        {"upright", 500, 300, 500, 400},
        // Many rows a column: crossed, the walk changes column while hidden.
        {"a column right in 20 rows", 505, 300, 500, 400},
        {"a column left in 20 rows", 495, 300, 500, 400},
        {"drifting right", 520, 300, 500, 400},
        {"one column right a row", 600, 300, 500, 400},
        {"1.5 columns right", 650, 300, 500, 400},
        {"2.5 columns right", 350, 340, 100, 440},
        {"3.5 columns right", 450, 340, 100, 440},
        {"6.5 columns right", 750, 340, 100, 440},
        {"12 columns right", 900, 380, 300, 430},
        {"drifting left", 480, 300, 500, 400},
        {"1.5 columns left", 350, 300, 500, 400},
        {"2.5 columns left", 500, 340, 750, 440},
        {"3.5 columns left", 400, 340, 750, 440},
        {"6.5 columns left", 100, 340, 750, 440},
        {"12 columns left", 300, 380, 900, 430},
        {"up to the right bound", 1020, 300, 1000, 400},
        {"from column 1", 40, 300, 1, 400},
        {"down to column 1", 1, 300, 40, 400},
    };
    for (const auto& c : cases)
        for (bool crossed : {false, true}) {
            RasterPage page;
            HorizonModel model;
            const int32_t cross_row = (c.y1 + c.y2) / 2;
            std::vector<std::array<int32_t, 4>> lines;
            if (crossed) lines.push_back({2, cross_row, 1018, cross_row + 20});
            lines.push_back({c.x1, c.y1, c.x2, c.y2});
            for (const auto& line : lines) {
                draw_line(*page.raster, page.view(), line[0], line[1], line[2], line[3], colour, mode_horizon);
                model.draw(line[0], line[1], line[2], line[3]);
            }
            const std::string name = std::string(c.name) + (crossed ? ", crossed" : "");
            for (std::size_t x = 0; x < 1024; ++x)
                ASSERT_EQ(page.raster->horizon[x], model.horizon[x]) << name << ", column " << x;
            const uint8_t* drawn = page.machine.page_bytes(0);
            for (std::size_t o = 0; o < model.page.size(); ++o)
                ASSERT_EQ(drawn[o], model.page[o]) << name << ", row " << o / 1024 << ", column " << o % 1024;
            EXPECT_GT(model.stored, 0u) << name;
        }
}

// Steep lines drawn over each other, against the rule row by row: long runs
// of rows hidden behind the earlier lines, some changing column while
// hidden, and the rows where they come out. Near upright (a column in 16
// rows or more), and up to a column a row either way.
TEST(QuilloRasterHorizon, SteepLinesOverEachOtherStoreAndCloseAsTheRules) {
    for (const int32_t rows_a_column : {16, 1}) {
        SCOPED_TRACE(rows_a_column);
        RasterPage page;
        HorizonModel model;
        platform::Random random;
        for (int i = 0; i < 400; ++i) {
            const int32_t x2 = 100 + random.next() % 800, y2 = 300 + random.next() % 460;
            const int32_t y1 = 50 + random.next() % (y2 - 50);
            const int32_t spread = (y2 - y1) / rows_a_column;
            const int32_t x1 = std::clamp(x2 + random.next() % (2 * spread + 1) - spread, 2, 1018);
            draw_line(*page.raster, page.view(), x1, y1, x2, y2, colour, mode_horizon);
            model.draw(x1, y1, x2, y2);
        }
        for (std::size_t x = 0; x < 1024; ++x)
            ASSERT_EQ(page.raster->horizon[x], model.horizon[x]) << "column " << x;
        const uint8_t* drawn = page.machine.page_bytes(0);
        for (std::size_t o = 0; o < model.page.size(); ++o)
            ASSERT_EQ(drawn[o], model.page[o]) << "row " << o / 1024 << ", column " << o % 1024;
    }
}

}  // namespace

namespace {

// (-17, 13)-(109, 5291): the bottom cut puts the lower end at (1, 767) and
// the left clip the upper end at row 724, step 1565. Rounding puts the walk's
// last rows one column left of the clipped end: column -1 of a row is offset
// 1024 * row - 1, the last column of the row above.
constexpr int32_t edge_x1 = -17, edge_y1 = 13, edge_x2 = 109, edge_y2 = 5291;

TEST(QuilloRasterWalk, ARowAtColumnMinusOneIsStoredAtTheEndOfTheRowAbove) {
    for (const int16_t mode : {mode_horizon, mode_erase}) {
        SCOPED_TRACE(mode);
        RasterPage page;
        draw_line(*page.raster, page.view(), edge_x1, edge_y1, edge_x2, edge_y2, colour, mode);
        // Mode 8's last row is row 725 (k = 42), mode 0's row 724 (k = 43).
        const int32_t row = mode == mode_horizon ? 725 : 724;
        const uint32_t pattern = mode == mode_horizon ? page.raster->pattern[quillo::pattern_start + 42] : 0;
        const uint32_t v = colour + pattern;
        EXPECT_EQ(page.pixel(1023, row - 1), v & 0xFF);
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(page.pixel(x, row), (v >> (8 * (x + 1))) & 0xFF) << x;
    }
}

TEST(QuilloRasterHorizon, ARowAtColumnMinusOneAfterColumnZeroClosesEveryColumnBetween) {
    RasterPage page;
    draw_line(*page.raster, page.view(), edge_x1, edge_y1, edge_x2, edge_y2, colour, mode_horizon);
    // The last row lies in column 1023 (offset 1024 * 725 - 1), the row
    // before it in column 0: its neighbour writes close columns 0 to 1023.
    const uint32_t h = 1024u * 725u - 1u - 256u;
    for (int32_t x = 0; x < 1024; ++x) ASSERT_EQ(page.raster->horizon[x], h) << x;
    // So a later upright line below row 724 is hidden, one above it not.
    const std::vector<Dash> before = page.dashes();
    draw_line(*page.raster, page.view(), 500, 730, 500, 760, colour, mode_horizon);
    EXPECT_EQ(page.dashes(), before);
    draw_line(*page.raster, page.view(), 500, 690, 500, 700, colour, mode_horizon);
    EXPECT_EQ(page.dashes().size(), before.size() + 10);
}

}  // namespace
