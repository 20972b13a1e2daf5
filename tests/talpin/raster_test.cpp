// talpin's rasterizer on the 1024 x 768 page: rows drawn per mode, the
// right bound 1019, the bottom row 767, the pattern entries of mode 2, the
// background wait of mode 3, the left-edge run, recording, and that no
// store ever leaves the draw page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "talpin/raster.h"

namespace {

using talpin::DrawMode;
namespace mode = talpin::draw_mode;

constexpr uint32_t colour = 0xAA112233u;  // bytes, lowest first: 33 22 11 AA
constexpr uint32_t page_size = 1024u * 768u;

struct Group {
    int32_t row, column;
    bool operator==(const Group&) const = default;
};

class RasterTest : public ::testing::Test {
  protected:
    platform::Machine machine;
    talpin::Raster raster;

    void SetUp() override {
        ASSERT_TRUE(display::setup(machine, raster.frame, display::mode_1024x768));  // draws page 0
    }
    const uint8_t* page() const { return machine.page_bytes(0); }
    platform::PageView draw_page() { return display::draw_page(machine, raster.frame); }
    uint8_t pixel(int32_t x, int32_t y) const { return page()[y * 1024 + x]; }
    uint32_t group(int32_t x, int32_t y) const {
        const uint8_t* p = page() + y * 1024 + x;
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    // The leftmost non-background pixel of every row that has one.
    std::vector<Group> drawn_groups() const {
        std::vector<Group> groups;
        for (int32_t y = 0; y < 768; ++y)
            for (int32_t x = 0; x < 1024; ++x)
                if (pixel(x, y) != 0xFF) {
                    groups.push_back({y, x});
                    break;
                }
        return groups;
    }
    bool page_is_background(int p) const {
        const uint8_t* bytes = machine.page_bytes(p);
        for (uint32_t i = 0; i < page_size; ++i)
            if (bytes[i] != 0xFF) return false;
        return true;
    }
    void fill_page(uint8_t value) { std::fill_n(machine.page_bytes(0), page_size, value); }
    uint8_t& page_bytes_at(int32_t x, int32_t y) { return machine.page_bytes(0)[y * 1024 + x]; }
};

// The rows of a walk that starts at (x, y) with a given 16.16 step: row
// y + k at column x + floor(k * step / 65536).
std::vector<Group> walk_from(int32_t x, int32_t y, int32_t last_row, int64_t step) {
    std::vector<Group> groups;
    for (int32_t k = 0; k <= last_row - y; ++k) groups.push_back({y + k, x + static_cast<int32_t>((k * step) >> 16)});
    return groups;
}

// Rows first_row to last_row, all at one column.
struct ColumnRun {
    int32_t first_row, last_row, column;
};
std::vector<Group> groups_of(std::initializer_list<ColumnRun> runs) {
    std::vector<Group> groups;
    for (const ColumnRun& run : runs)
        for (int32_t row = run.first_row; row <= run.last_row; ++row) groups.push_back({row, run.column});
    return groups;
}

struct RowCase {
    const char* name;
    DrawMode mode;
    int32_t x1, y1, x2, y2;  // on the page, upper end first after ordering
    bool reversed;           // pass the endpoints lower end first
    std::vector<Group> expected;
};

// The expected columns are worked out from step = (dx * 65536) / m + 1
// (m the number of rows, the division truncating) and column x1 +
// floor(k * step / 65536) on row y1 + k.
TEST_F(RasterTest, EveryStoringModeDrawsExactlyTheSegmentsRows) {
    const std::vector<Group> vertical = groups_of({{100, 110, 100}});
    const RowCase cases[] = {
        {"mode 0 vertical", mode::erase, 100, 100, 100, 110, false, vertical},
        {"mode 1 vertical", mode::plain, 100, 100, 100, 110, false, vertical},
        {"mode 2 vertical", mode::pattern, 100, 100, 100, 110, false, vertical},
        {"mode 1 reversed", mode::plain, 100, 100, 100, 110, true, vertical},
        // m = 11: step = 6553600 / 11 + 1 = 595782, 9.09 columns a row:
        // floor(9.09 k) = 0, 9, 18, ... 90.
        {"mode 0 slanted right", mode::erase, 100, 100, 200, 110, false,
         groups_of({{100, 100, 100}, {101, 101, 109}, {102, 102, 118}, {103, 103, 127}, {104, 104, 136},
                    {105, 105, 145}, {106, 106, 154}, {107, 107, 163}, {108, 108, 172}, {109, 109, 181},
                    {110, 110, 190}})},
        // m = 5: step = -655360 / 5 + 1 = -131071, just short of -2 columns
        // a row, so each row floors to 2 further left and the walk ends at
        // 492, not at 490.
        {"mode 1 slanted left", mode::plain, 500, 300, 490, 304, true,
         groups_of({{300, 300, 500}, {301, 301, 498}, {302, 302, 496}, {303, 303, 494}, {304, 304, 492}})},
        // m = 691: step = 196608 / 691 + 1 = 285; k * 285 reaches 65536 at
        // k = 230 (65550), 131072 at k = 460 (131100), 196608 at k = 690.
        {"mode 2 steep", mode::pattern, 700, 10, 703, 700, false,
         groups_of({{10, 239, 700}, {240, 469, 701}, {470, 699, 702}, {700, 700, 703}})},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        fill_page(0xFF);
        if (c.reversed) talpin::draw_line(raster, draw_page(), c.x2, c.y2, c.x1, c.y1, colour, c.mode);
        else talpin::draw_line(raster, draw_page(), c.x1, c.y1, c.x2, c.y2, colour, c.mode);
        EXPECT_EQ(drawn_groups(), c.expected);
    }
}

TEST_F(RasterTest, RowsOneHundredToOneHundredAndTenAreElevenInModesZeroAndOne) {
    for (DrawMode m : {mode::erase, mode::plain}) {
        fill_page(0xFF);
        talpin::draw_line(raster, draw_page(), 10, 100, 10, 110, colour, m);
        std::vector<Group> groups = drawn_groups();
        ASSERT_EQ(groups.size(), 11u) << "mode " << m;
        EXPECT_EQ(groups.front().row, 100);
        EXPECT_EQ(groups.back().row, 110);
        for (int32_t y = 100; y <= 110; ++y) EXPECT_EQ(group(10, y), colour);
    }
}

TEST_F(RasterTest, ErasingWithModeZeroRemovesExactlyWhatWasDrawn) {
    struct Seg { int32_t x1, y1, x2, y2; };
    const Seg segments[] = {
        {10, 100, 10, 110}, {100, 100, 200, 110}, {900, 50, 1100, 400},   // past the right bound
        {300, -40, 250, 900},                                               // past top and bottom
        {600, 700, 640, 701},                                               // two rows
    };
    for (DrawMode m : {mode::plain, mode::pattern}) {
        raster.pattern_pointer = 2;
        for (int32_t i = 0; i < talpin::pattern_entries; ++i) raster.pattern[i] = static_cast<uint32_t>(i % 127) << 24;
        for (const Seg& s : segments) talpin::draw_line(raster, draw_page(), s.x1, s.y1, s.x2, s.y2, colour, m);
        EXPECT_FALSE(page_is_background(0));
        for (const Seg& s : segments)
            talpin::draw_line(raster, draw_page(), s.x1, s.y1, s.x2, s.y2, display::erase_colour, mode::erase);
        EXPECT_TRUE(page_is_background(0)) << "mode " << m;
    }
}

struct ClipCase {
    const char* name;
    int32_t x1, y1, x2, y2;
    std::vector<Group> expected;  // empty: nothing drawn
};

TEST_F(RasterTest, ClipsToColumn1019AndRow767) {
    // A line from (1020, 100) to (1000, 120): step = -1310720 / 21 + 1 =
    // -62414, so the upper end moves 65536 / 62414 -> 1 row down the line.
    // From (1019, 101) the 20 rows keep that step, 0.952 of a column a row:
    // floor(-0.952 k) = -k for k = 0-19 (19 * 62414 / 65536 = 18.09), so
    // row 101 + k lies at column 1019 - k.
    std::vector<Group> from_1020;
    for (int32_t k = 0; k <= 19; ++k) from_1020.push_back({101 + k, 1019 - k});
    std::vector<Group> vertical_1019;
    for (int32_t y = 100; y <= 110; ++y) vertical_1019.push_back({y, 1019});
    std::vector<Group> to_767;
    for (int32_t y = 700; y <= 767; ++y) to_767.push_back({y, 300});
    std::vector<Group> from_top;
    for (int32_t y = 0; y <= 5; ++y) from_top.push_back({y, 300});
    // (500, -10)-(400, 100): step = -6553600 / 111 + 1 = -59040; ten rows
    // above the page move the start by floor(-590400 / 65536) = -10 columns.
    std::vector<Group> leftward_from_top = walk_from(490, 0, 100, -59040);
    const ClipCase cases[] = {
        {"x1 = 1019 is drawn in place", 1019, 100, 1019, 110, vertical_1019},
        {"x1 = 1020 is clipped to 1019 with y1 moved", 1020, 100, 1000, 120, from_1020},
        {"a vertical line at column 1020 is off the page", 1020, 100, 1020, 110, {}},
        {"lower end at row 800 ends at row 767", 300, 700, 300, 800, to_767},
        {"upper end at row 768 draws nothing", 300, 768, 300, 900, {}},
        {"upper end above the page starts at row 0", 300, -10, 300, 5, from_top},
        {"leftward from above the page, start floored", 500, -10, 400, 100, leftward_from_top},
        {"wholly above the page", 300, -30, 300, -1, {}},
        {"one row after clipping", 300, 767, 300, 900, {}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        fill_page(0xFF);
        talpin::draw_line(raster, draw_page(), c.x1, c.y1, c.x2, c.y2, colour, mode::plain);
        EXPECT_EQ(drawn_groups(), c.expected);
    }
    fill_page(0xFF);
    talpin::draw_line(raster, draw_page(), 1019, 100, 1019, 110, colour, mode::plain);
    EXPECT_EQ(pixel(1022, 105), 0xAA);  // the group's last pixel
    EXPECT_EQ(pixel(1023, 105), 0xFF);
}

TEST_F(RasterTest, ModeTwoAddsPatternEntriesFromThePointerAndDropsTheColoursTopByte) {
    for (int32_t i = 0; i < talpin::pattern_entries; ++i) raster.pattern[i] = static_cast<uint32_t>(i + 5) << 24;
    raster.pattern_pointer = 2;
    talpin::draw_line(raster, draw_page(), 200, 100, 200, 139, colour, mode::pattern);  // 40 rows
    for (int32_t k = 0; k < 40; ++k) {
        ASSERT_EQ(group(200, 100 + k), 0x00112233u + (static_cast<uint32_t>(2 + k + 5) << 24)) << "row " << k;
    }
    EXPECT_EQ(pixel(200, 140), 0xFF);
}

TEST_F(RasterTest, ModeTwoPastTheTablesEndAddsNothingAndReadsNothingBeyondIt) {
    raster.pattern_pointer = 760;
    for (uint32_t& entry : raster.pattern) entry = 0x7F000000u;
    talpin::draw_line(raster, draw_page(), 50, 0, 50, 767, colour, mode::pattern);
    EXPECT_EQ(group(50, 7), 0x7F112233u);  // entry 767
    EXPECT_EQ(group(50, 8), 0x00112233u);  // past the table
    EXPECT_EQ(group(50, 767), 0x00112233u);
}

TEST_F(RasterTest, ModeThreeWaitsForTheFirstBackgroundRowAndRestartsThePatternThere) {
    for (int32_t i = 0; i < talpin::pattern_entries; ++i) raster.pattern[i] = static_cast<uint32_t>(i + 1) << 24;
    raster.pattern_pointer = 0;

    fill_page(0x10);  // no background anywhere: nothing is stored
    talpin::draw_line(raster, draw_page(), 100, 50, 100, 60, colour, mode::pattern_on_background);
    for (int32_t y = 50; y <= 60; ++y) ASSERT_EQ(group(100, y), 0x10101010u);

    page_bytes_at(100, 60) = 0xFF;  // only the last row starts on background
    talpin::draw_line(raster, draw_page(), 100, 50, 100, 60, colour, mode::pattern_on_background);
    EXPECT_EQ(group(100, 59), 0x10101010u);
    EXPECT_EQ(group(100, 60), 0x01112233u);  // pattern entry 0
}

TEST_F(RasterTest, SingleRowSegmentsDrawNothingButRecordingModesAreRecorded) {
    for (DrawMode m : {static_cast<DrawMode>(-1), mode::erase, mode::plain, mode::pattern,
                       mode::pattern_on_background, static_cast<DrawMode>(4)}) {
        int32_t before = raster.frame.list_a.count();
        talpin::draw_line(raster, draw_page(), 100, 200, 300, 200, colour, m);
        EXPECT_TRUE(page_is_background(0)) << "mode " << m;
        EXPECT_EQ(raster.frame.list_a.count() - before, m >= 1 ? 1 : 0) << "mode " << m;
    }
}

TEST_F(RasterTest, RecordsTheCoordinatesAsPassedInTheCurrentPagesList) {
    talpin::draw_line(raster, draw_page(), 10, 50, 10, 40, colour, mode::plain);
    ASSERT_EQ(raster.frame.list_a.count(), 1);
    EXPECT_EQ(raster.frame.list_a.x1[1], 10);
    EXPECT_EQ(raster.frame.list_a.y1[1], 50);
    EXPECT_EQ(raster.frame.list_a.y2[1], 40);
    raster.frame.page_flag = 0;
    talpin::draw_line(raster, draw_page(), -5000, 40000, 7, 8, colour, mode::pattern);
    ASSERT_EQ(raster.frame.list_b.count(), 1);
    EXPECT_EQ(raster.frame.list_b.x1[1], -5000);
    EXPECT_EQ(raster.frame.list_b.y1[1], 40000);  // kept whole, so it is erased where drawn
    EXPECT_EQ(raster.frame.list_a.count(), 1);
}

TEST_F(RasterTest, AFullEraseListTakesNoMoreSegments) {
    for (int i = 0; i < 4100; ++i) talpin::draw_line(raster, draw_page(), i % 1000, 10, i % 1000, 20, colour, mode::plain);
    EXPECT_EQ(raster.frame.list_a.count(), 3999);
    EXPECT_EQ(raster.frame.list_a.x1[3999], 3998 % 1000);
    EXPECT_EQ(raster.frame.list_b.next_slot, 1);
}

TEST_F(RasterTest, ALineLeavingLeftGoingDownGetsARunAtColumnOne) {
    // (100, 50)-(-100, 250): step = -13107200 / 201 + 1 = -65208; it meets
    // column 0 at row 250 - 6553600 / 65208 -> 250 - 100 = 150.
    for (DrawMode m : {static_cast<DrawMode>(-1), mode::plain, mode::pattern}) {
        fill_page(0xFF);
        raster.frame.list_a.next_slot = 1;
        talpin::draw_line(raster, draw_page(), 100, 50, -100, 250, colour, m);
        for (int32_t y = 151; y <= 250; ++y) {
            ASSERT_EQ(pixel(0, y), 0xFF) << "row " << y;
            ASSERT_EQ(group(1, y), colour) << "row " << y;  // the whole colour in every mode
            ASSERT_EQ(pixel(5, y), 0xFF) << "row " << y;
        }
        EXPECT_EQ(pixel(1, 251), 0xFF);
        bool line_drawn = pixel(100, 50) != 0xFF;
        EXPECT_EQ(line_drawn, m >= 0) << "mode " << m;  // a negative mode stores only the run
        EXPECT_EQ(raster.frame.list_a.count(), m >= 1 ? 1 : 0);
    }
    fill_page(0xFF);
    talpin::draw_line(raster, draw_page(), 100, 0, -100, 200, colour, mode::plain);  // upper end at row 0: no run
    EXPECT_EQ(pixel(1, 190), 0xFF);
    fill_page(0xFF);
    talpin::draw_line(raster, draw_page(), 100, 600, -100, 900, colour, mode::plain);  // the run ends at row 767
    EXPECT_EQ(group(1, 767), colour);
}

TEST_F(RasterTest, FarOffOrDegenerateLinesStoreNothingAndDoNotFault) {
    struct Seg { int32_t x1, y1, x2, y2; };
    const Seg segments[] = {
        {2000, -32768, 1999, 32767},  // a slope that truncates to 0
        {-5, -32768, -6, 32767},
        {5000000, 10, -5000000, 20},  // far beyond any page
        {-32768, -32768, 32767, 32767},
    };
    for (const Seg& s : segments) talpin::draw_line(raster, draw_page(), s.x1, s.y1, s.x2, s.y2, colour, mode::plain);
    EXPECT_EQ(raster.frame.list_a.count(), 4);
    // Only the last one crosses the page.
    std::vector<Group> groups = drawn_groups();
    EXPECT_FALSE(groups.empty());
    for (const Group& g : groups) EXPECT_LE(g.column, 1023);
}

// Lines at and beyond every edge, in every mode, drawn on one page: the
// other page's bytes never change (the pages are adjacent in video memory).
TEST_F(RasterTest, NoStoreLeavesTheDrawPage) {
    uint32_t state = 12345;
    auto next = [&state](int32_t lo, int32_t hi) {
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    for (int32_t i = 0; i < talpin::pattern_entries; ++i) raster.pattern[i] = 0x55000000u;
    for (int p = 0; p < 2; ++p) {
        machine.set_active_page(p);
        raster.frame.draw_page_address = machine.detect(0)->active_page_address;
        std::fill_n(machine.page_bytes(1 - p), page_size, 0x42);
        for (int i = 0; i < 20000; ++i) {
            DrawMode m = static_cast<DrawMode>(next(0, 3));
            const platform::PageView page = draw_page();
            talpin::draw_line(raster, page, next(-1300, 2300), next(-900, 1700), next(-1300, 2300),
                              next(-900, 1700), colour, m);
            talpin::draw_line(raster, page, next(1015, 1030), next(760, 775), next(-10, 1030), next(-10, 1030),
                              colour, m);
            talpin::draw_line(raster, page, next(-5, 5), next(-5, 5), next(-40, 1030), next(-10, 775), colour, m);
            raster.frame.list_a.next_slot = raster.frame.list_b.next_slot = 1;
        }
        const uint8_t* other = machine.page_bytes(1 - p);
        uint32_t changed = 0;
        for (uint32_t b = 0; b < page_size; ++b) changed += other[b] != 0x42;
        EXPECT_EQ(changed, 0u) << "drawing on page " << p;
    }
}

TEST_F(RasterTest, FlipErasesThroughTheNewDrawPageTwoFramesLater) {
    talpin::flip(raster, machine);  // draw page 1
    ASSERT_EQ(raster.frame.draw_page_address, platform::lfb_address + 786432u);
    talpin::draw_line(raster, draw_page(), 100, 100, 300, 400, colour, mode::plain);
    talpin::draw_line(raster, draw_page(), 500, -20, 400, 800, colour, mode::pattern);
    // Overlapping left-edge runs, and a line whose walk spills past column 1023.
    talpin::draw_frame_line(raster, draw_page(), 100, 50, -100, 250, colour, mode::plain);
    talpin::draw_frame_line(raster, draw_page(), 60, 10, -300, 700, colour, mode::pattern);
    talpin::draw_frame_line(raster, draw_page(), 1000, 300, 1100, 302, colour, mode::plain);
    talpin::store_kept_runs(raster, draw_page());
    EXPECT_FALSE(page_is_background(1));

    talpin::flip(raster, machine);  // draw page 0: page 1 on show, untouched
    EXPECT_FALSE(page_is_background(1));
    talpin::draw_line(raster, draw_page(), 10, 10, 20, 20, colour, mode::plain);

    talpin::flip(raster, machine);  // page 1 again: its two lines are erased
    EXPECT_TRUE(page_is_background(1));
    EXPECT_EQ(raster.frame.list_b.next_slot, 1);
    EXPECT_EQ(raster.frame.list_a.count(), 1);
    EXPECT_FALSE(page_is_background(0));
}

// Frame lines keep their left-edge runs back; the page must nevertheless
// end up byte for byte as drawing and storing one line at a time leaves it,
// in every mode and however the lines overlap the runs.
TEST(KeptRuns, LeaveThePageAsDrawingLineByLineDoes) {
    platform::Machine one_by_one, kept;
    talpin::Raster raster_one, raster_kept;
    ASSERT_TRUE(display::setup(one_by_one, raster_one.frame, display::mode_1024x768));
    ASSERT_TRUE(display::setup(kept, raster_kept.frame, display::mode_1024x768));
    const platform::PageView page_one = display::draw_page(one_by_one, raster_one.frame);
    const platform::PageView page_kept = display::draw_page(kept, raster_kept.frame);
    for (int32_t i = 0; i < talpin::pattern_entries; ++i)
        raster_one.pattern[i] = raster_kept.pattern[i] = static_cast<uint32_t>(i * 7 % 128) << 24;

    uint32_t state = 99;
    auto next = [&state](int32_t lo, int32_t hi) {
        state = state * 1664525u + 1013904223u;
        return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
    };
    for (int batch = 0; batch < 200; ++batch) {
        for (int i = 0; i < 40; ++i) {
            // Mostly lines about the left edge and the right end of the rows,
            // where groups and runs meet.
            int32_t x1 = i % 3 == 0 ? next(-20, 1040) : next(-10, 12);
            int32_t x2 = i % 3 == 1 ? next(1010, 1300) : next(-600, 30);
            int32_t y1 = next(-50, 800), y2 = next(-50, 800);
            uint32_t c = static_cast<uint32_t>(next(0, 0x7FFF)) * 0x00010003u + static_cast<uint32_t>(i);
            auto m = static_cast<DrawMode>(next(-1, 3));
            talpin::draw_line(raster_one, page_one, x1, y1, x2, y2, c, m);
            talpin::draw_frame_line(raster_kept, page_kept, x1, y1, x2, y2, c, m);
        }
        talpin::store_kept_runs(raster_kept, page_kept);
        raster_one.frame.list_a.next_slot = raster_kept.frame.list_a.next_slot = 1;
        ASSERT_EQ(std::memcmp(one_by_one.page_bytes(0), kept.page_bytes(0), page_size), 0) << "batch " << batch;
    }
}

}  // namespace
