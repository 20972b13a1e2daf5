// draw_line: what each DrawMode stores, the slope walk, the clipping edges
// and the left-edge run, the span limits, the erase lists and the flip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "brenna/raster.h"
#include "tests/support/test_names.h"

namespace {

using brenna::draw_line;

constexpr uint32_t page_bytes = 800 * 600;

// A machine in brenna's mode with both pages background and one raster
// state drawing on page 0 (list A).
class Raster : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(display::setup(machine, raster->frame, display::mode_800x600));
        for (int i = 0; i < brenna::pattern_entries; ++i)
            raster->pattern_table[i] = static_cast<uint32_t>(i + 1) << 24;
    }
    const uint8_t* page() const { return machine.page_bytes(0); }
    platform::PageView draw_page() { return display::draw_page(machine, raster->frame); }
    uint8_t at(int x, int y) const { return page()[y * 800 + x]; }
    uint32_t group(int x, int y) const {
        uint32_t v;
        std::memcpy(&v, page() + y * 800 + x, 4);
        return v;
    }
    // Rows holding anything but background, and the first such column of each.
    std::vector<std::pair<int, int>> drawn_rows() const {
        std::vector<std::pair<int, int>> rows;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (at(x, y) != 0xFF) {
                    rows.emplace_back(y, x);
                    break;
                }
        return rows;
    }
    size_t changed_bytes() const {
        size_t n = 0;
        for (uint32_t i = 0; i < page_bytes; ++i) n += page()[i] != 0xFF;
        return n;
    }

    platform::Machine machine;
    std::unique_ptr<brenna::Raster> raster = std::make_unique<brenna::Raster>();
};

// ---- what each mode stores -----------------------------------------------------

struct ModeCase {
    brenna::DrawMode mode;
    int rows;           // a vertical segment from row 40 to row 50
    int width;          // bytes per group
    uint32_t expected;  // group at row 40 + k, for k = 0, pattern entry k = (k + 1) << 24
    bool pattern;       // the top byte grows by one each row
    bool recorded;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << "mode " << int{c.mode}; }

class EachMode : public Raster, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(EachMode, StoresItsGroupOnEveryRowOfAVerticalSegment) {
    const ModeCase c = GetParam();
    const uint32_t colour = 0x44332211;
    draw_line(*raster, draw_page(), 10, 40, 10, 50, colour, c.mode);
    EXPECT_EQ(raster->frame.list_a.count(), c.recorded ? 1 : 0);
    auto rows = drawn_rows();
    ASSERT_EQ(static_cast<int>(rows.size()), c.rows);
    EXPECT_EQ(changed_bytes(), static_cast<size_t>(c.rows * c.width));
    for (int k = 0; k < c.rows; ++k) {
        EXPECT_EQ(rows[k], std::make_pair(40 + k, 10));
        uint32_t want = c.expected + (c.pattern ? static_cast<uint32_t>(k) << 24 : 0);
        uint32_t mask = c.width == 4 ? 0xFFFFFFFFu : 0xFFFFu;
        EXPECT_EQ(group(10, 40 + k) & mask, want & mask) << "row " << 40 + k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EachMode,
    ::testing::Values(ModeCase{0, 12, 4, 0x44332211, false, false},  // one extra row below the end
                      ModeCase{1, 11, 4, 0x44332211, false, true},
                      ModeCase{2, 11, 4, 0x01332211, true, true},  // top byte cleared, entry k added
                      ModeCase{3, 11, 4, 0x01332211, true, true},  // background from the first row
                      ModeCase{4, 11, 2, 0x2211, false, true},
                      ModeCase{5, 11, 2, 0x2211, false, true},
                      ModeCase{6, 11, 2, 0x2211, false, true},
                      ModeCase{7, 11, 4, 0x45332211, true, true}),  // whole colour + entry k
    [](const ::testing::TestParamInfo<ModeCase>& info) { return "mode" + std::to_string(int{info.param.mode}); });

TEST_F(Raster, ModesOutsideZeroToSevenStoreNothingButAreRecorded) {
    for (brenna::DrawMode mode : {8, 100, -1}) draw_line(*raster, draw_page(), 10, 40, 300, 50, 0x01010101, mode);
    EXPECT_EQ(changed_bytes(), 0u);
    EXPECT_EQ(raster->frame.list_a.count(), 2);  // 8 and 100; -1 is below 1
}

TEST_F(Raster, ASegmentOnOneRowDrawsNothingInAnyModeButIsRecorded) {
    for (brenna::DrawMode mode = 0; mode <= 7; ++mode) draw_line(*raster, draw_page(), 10, 70, 500, 70, 0, mode);
    EXPECT_EQ(changed_bytes(), 0u);
    EXPECT_EQ(raster->frame.list_a.count(), 7);
}

TEST_F(Raster, PatternOnBackgroundWaitsForTheFirstBackgroundPixel) {
    // Every pixel on the path is taken except on the last row.
    for (int y = 40; y < 50; ++y) std::memset(machine.page_bytes(0) + y * 800 + 10, 0x05, 4);
    draw_line(*raster, draw_page(), 10, 40, 10, 50, 0x00000001, brenna::draw_mode::pattern_on_background);
    EXPECT_EQ(group(10, 49), 0x05050505u);
    EXPECT_EQ(group(10, 50), 0x01000001u);  // pattern entry 0 on the one stored row

    std::memset(machine.page_bytes(0) + 50 * 800 + 10, 0x05, 4);
    draw_line(*raster, draw_page(), 10, 40, 10, 50, 0x00000001, brenna::draw_mode::pattern_on_background);
    EXPECT_EQ(group(10, 50), 0x05050505u);  // no background on the path: nothing stored
}

TEST_F(Raster, PairOnBackgroundWaitsForABackgroundPair) {
    for (int y = 40; y < 46; ++y) machine.page_bytes(0)[y * 800 + 11] = 0x05;  // pair not 0xFFFF
    draw_line(*raster, draw_page(), 10, 40, 10, 50, 0x0201, brenna::draw_mode::pair_on_background);
    EXPECT_EQ(at(10, 45), 0xFF);
    EXPECT_EQ(at(10, 46), 0x01);
    EXPECT_EQ(at(11, 50), 0x02);
}

// ---- the walk ----------------------------------------------------------------

// Row k lies at column x1 + floor(k * step / 65536), step = (dx * 65536) / m
// + 1 with m rows and a truncating division; the columns below are worked
// out by hand from that.
TEST_F(Raster, RowKLiesAtTheColumnTheSixteenSixteenSlopeGives) {
    struct Run { int first_row, last_row, column; };
    struct Line { int x1, y1, x2, y2; std::vector<Run> runs; };
    const Line lines[] = {
        // m = 5: step = 655360 / 5 + 1 = 131073, a hair over 2 columns a row.
        {100, 10, 110, 14, {{10, 10, 100}, {11, 11, 102}, {12, 12, 104}, {13, 13, 106}, {14, 14, 108}}},
        // step = -131071, a hair short of -2: every row floors 2 further left.
        {300, 10, 290, 14, {{10, 10, 300}, {11, 11, 298}, {12, 12, 296}, {13, 13, 294}, {14, 14, 292}}},
        // m = 496: step = 131072 / 496 + 1 = 265; k * 265 passes 65536 at
        // k = 248 (row 253) and 131072 at k = 495 (row 500).
        {50, 5, 52, 500, {{5, 252, 50}, {253, 499, 51}, {500, 500, 52}}},
        // m = 4: step = -44564480 / 4 + 1 = -11141119, just short of -170
        // columns a row: 700, 530, 360, 190; the walk never reaches x2.
        {700, 100, 20, 103, {{100, 100, 700}, {101, 101, 530}, {102, 102, 360}, {103, 103, 190}}},
    };
    for (const Line& l : lines) {
        std::memset(machine.page_bytes(0), 0xFF, page_bytes);
        draw_line(*raster, draw_page(), l.x1, l.y1, l.x2, l.y2, 0x01010101, brenna::draw_mode::solid);
        std::vector<std::pair<int, int>> expected;
        for (const Run& run : l.runs)
            for (int row = run.first_row; row <= run.last_row; ++row) expected.emplace_back(row, run.column);
        EXPECT_EQ(drawn_rows(), expected) << "line to " << l.x2;
    }
}

TEST_F(Raster, EndsGivenInEitherOrderDrawTheSamePixelsAndAreRecordedAsPassed) {
    draw_line(*raster, draw_page(), 10, 50, 10, 40, 0x01010101, brenna::draw_mode::solid);
    std::vector<uint8_t> upward(page(), page() + page_bytes);
    std::memset(machine.page_bytes(0), 0xFF, page_bytes);
    draw_line(*raster, draw_page(), 10, 40, 10, 50, 0x01010101, brenna::draw_mode::solid);
    EXPECT_EQ(0, std::memcmp(upward.data(), page(), page_bytes));
    const auto& list = raster->frame.list_a;
    EXPECT_EQ(list.y1[1], 50);
    EXPECT_EQ(list.y2[1], 40);
    EXPECT_EQ(list.y1[2], 40);
}

// ---- clipping -------------------------------------------------------------------

struct ClipCase {
    const char* name;
    int x1, y1, x2, y2;
    int first_row, first_column;  // -1: nothing drawn
    int last_row;
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class Clipping : public Raster, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(Clipping, FirstAndLastDrawnRows) {
    const ClipCase c = GetParam();
    draw_line(*raster, draw_page(), c.x1, c.y1, c.x2, c.y2, 0x01010101, brenna::draw_mode::solid);
    auto rows = drawn_rows();
    if (c.first_row < 0) {
        EXPECT_TRUE(rows.empty()) << c.name;
        return;
    }
    ASSERT_FALSE(rows.empty()) << c.name;
    EXPECT_EQ(rows.front(), std::make_pair(c.first_row, c.first_column)) << c.name;
    EXPECT_EQ(rows.back().first, c.last_row) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, Clipping,
    ::testing::Values(
        ClipCase{"x1 = 796 in place", 796, 10, 796, 20, 10, 796, 20},
        // step = -6553600 / 101 + 1 = -64886; y1 moves by -(65536 / -64886) = +1
        ClipCase{"x1 = 797 moves to 796 one row down", 797, 100, 697, 200, 101, 796, 200},
        ClipCase{"vertical line right of 796", 800, 10, 800, 400, -1, 0, 0},
        ClipCase{"vertical line left of 0", -1, 10, -1, 400, -1, 0, 0},
        ClipCase{"y1 at 600 draws nothing", 10, 600, 10, 700, -1, 0, 0},
        ClipCase{"y2 beyond the page stops at 599", 10, 590, 10, 900, 590, 10, 599},
        // step = 100 * 65536 / 201 + 1 = 32606; x1 = 0 + floor(100 * 32606 / 65536) = 49
        ClipCase{"y1 above the page moves x1 along", 0, -100, 100, 100, 0, 49, 100},
        ClipCase{"y2 above the page draws nothing", 10, -50, 20, -1, -1, 0, 0},
        ClipCase{"ends on rows 0 and 0 after clipping draw nothing", 10, -50, 10, 0, -1, 0, 0}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return test_support::test_name(info.param.name); });

// A line leaving through the left edge going down: a run at pixels 1-4 from
// the crossing row t to its lower end, whatever the mode, when y1 > 0.
TEST_F(Raster, LeftEdgeRunFromTheCrossingRowToTheLowerEnd) {
    struct RunCase {
        int y1, y2;
        brenna::DrawMode mode;
        int run_first, run_last;  // -1: no run
    };
    // (50, y1) to (-50, y2) over 101 rows: step -64886, t = y2 - 50.
    for (RunCase c : {RunCase{10, 110, 1, 60, 110}, RunCase{10, 110, 6, 60, 110}, RunCase{10, 110, 7, 60, 110},
                      RunCase{10, 110, 42, 60, 110}, RunCase{0, 100, 1, -1, -1}, RunCase{-5, 95, 7, -1, -1},
                      RunCase{550, 650, 1, 600, 599}}) {
        std::memset(machine.page_bytes(0), 0xFF, page_bytes);
        draw_line(*raster, draw_page(), 50, c.y1, -50, c.y2, 0x04030201, c.mode);
        for (int y = 0; y < 600; ++y) {
            bool in_run = c.run_first >= 0 && y >= c.run_first && y <= c.run_last;
            // The crossing row itself is shared with the line's own last group.
            if (in_run && y > c.run_first) {
                EXPECT_EQ(group(1, y), 0x04030201u) << "mode " << c.mode << " row " << y;
            } else if (!in_run && (y > c.y1 + 52 || y < c.y1)) {
                EXPECT_EQ(group(1, y), 0xFFFFFFFFu) << "mode " << c.mode << " row " << y;
            }
        }
    }
}

TEST_F(Raster, LeftEdgeRunStopsAtTheLastRow) {
    // step = -600 * 65536 / 201 + 1 = -195628: the line crosses column 0 at
    // row 700 - 194 = 506 and the run goes down to row 599, not to 700.
    draw_line(*raster, draw_page(), 20, 500, -580, 700, 0x04030201, brenna::draw_mode::solid);
    EXPECT_EQ(group(1, 599), 0x04030201u);
    EXPECT_EQ(group(1, 510), 0x04030201u);
    EXPECT_NE(group(1, 500), 0x04030201u);
}

// Left-edge runs that wait for the next run, for a line near the left edge
// on their rows, or for the frame's end: the page comes out as when each is
// stored at once. The lines cross the left edge, run along it, read it
// (modes 3 and 5) and overwrite its first pixels, in every mode, with a
// model's spans in place for mode 7.
TEST_F(Raster, WaitingLeftEdgeRunsLeaveThePageAsRunsStoredAtOnce) {
    // Frames of a few lines to many: in a short one, lines after the last run
    // are what the frame's end must not overwrite. Frame 0 is one run (rows
    // 60-110), then a line at column 2 on its rows 70-90, whose groups
    // overlap pixels 2-4 of the run.
    for (int lines : {0, 20, 60, 200, 4000}) {
        std::vector<uint8_t> pages[2];
        for (bool defer : {false, true}) {
            std::memset(machine.page_bytes(0), 0xFF, page_bytes);
            std::mt19937 rng(static_cast<uint32_t>(lines));
            std::uniform_int_distribution<int> x(-400, 300), near_edge(-6, 10), y(-100, 700), mode(0, 7), pick(0, 2);
            brenna::reset_spans(*raster);
            brenna::begin_frame_lines(*raster, defer);
            if (lines == 0) {
                draw_line(*raster, draw_page(), 50, 10, -50, 110, 0x04030201, brenna::draw_mode::solid);
                draw_line(*raster, draw_page(), 2, 70, 2, 90, 0x0A0B0C0D, brenna::draw_mode::solid);
            }
            for (int i = 0; i < lines; ++i) {
                const bool along_edge = pick(rng) == 0;
                const int x1 = along_edge ? near_edge(rng) : x(rng), x2 = along_edge ? near_edge(rng) : x(rng);
                const auto m = i < lines / 20 ? brenna::draw_mode::model : static_cast<brenna::DrawMode>(mode(rng));
                raster->pattern_pointer = static_cast<int32_t>(rng() % 200);
                draw_line(*raster, draw_page(), x1, y(rng), x2, y(rng), static_cast<uint32_t>(rng()) & 0xFEFEFEFE, m);
            }
            brenna::end_frame_lines(*raster, draw_page());
            pages[defer].assign(page(), page() + page_bytes);
        }
        size_t differing = 0;
        for (uint32_t i = 0; i < page_bytes; ++i) differing += pages[0][i] != pages[1][i];
        EXPECT_EQ(differing, 0u) << lines << " lines";
    }
}

// ---- wide coordinates: the 64-bit mend ----------------------------------------

// Lines with ends far beyond 16 bits: every drawn row must lie near the
// true line (a 32-bit slope product would wrap). Clipping restarts the walk
// on a whole row, so a row may be off by up to one row's worth of columns,
// and the 16.16 slope (biased by +1) drifts by up to 2 / 65536 of a column
// per row from the far end.
TEST_F(Raster, WideLinesFollowTheTrueLine) {
    struct Line { int64_t x1, y1, x2, y2; };
    for (Line l : {Line{70000, 0, -70000, 599}, Line{-100000, -200000, 100000, 200000},
                   Line{150000, -300000, -150000, 300600}, Line{400, -300000, 401, 300000},
                   Line{1000400, -1000000, -999600, 1000000}}) {
        std::memset(machine.page_bytes(0), 0xFF, page_bytes);
        draw_line(*raster, draw_page(), static_cast<int32_t>(l.x1), static_cast<int32_t>(l.y1), static_cast<int32_t>(l.x2),
                  static_cast<int32_t>(l.y2), 0x01010101, brenna::draw_mode::solid);
        auto rows = drawn_rows();
        ASSERT_FALSE(rows.empty());
        for (auto [y, x] : rows) {
            double exact = l.x1 + static_cast<double>(l.x2 - l.x1) * (y - l.y1) / static_cast<double>(l.y2 - l.y1);
            if (exact < 0 || exact > 796) continue;
            double per_row = std::abs(static_cast<double>(l.x2 - l.x1) / static_cast<double>(l.y2 - l.y1));
            double drift = 2.0 * std::abs(static_cast<double>(y - l.y1)) / 65536.0;
            EXPECT_NEAR(x, exact, 2.0 + per_row + drift) << "line from " << l.x1 << ", row " << y;
        }
    }
}

TEST_F(Raster, ATinyLeftwardLeanOverTheFullSixteenBitRangeDoesNotDivideByZero) {
    // m = 65536 and dx = -1 make the slope 0; the clipping must still finish.
    draw_line(*raster, draw_page(), 0, -32768, -1, 32767, 0x01010101, brenna::draw_mode::solid);
    draw_line(*raster, draw_page(), 797, -32768, 796, 32767, 0x01010101, brenna::draw_mode::solid);
    SUCCEED();
}

// ---- page safety and exact erasing, over many random lines ------------------------

TEST_F(Raster, RandomLinesNeverStoreOutsideThePageAndEraseBackToBackground) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> near(-300, 1100), wide(-100000, 100000), mode(1, 7), pick(0, 9);
    uint8_t* page1 = machine.page_bytes(1);
    uint8_t* tail0 = machine.page_bytes(0) + page_bytes;
    std::memset(tail0, 0x5A, machine.page_size() - page_bytes);
    std::vector<uint8_t> other(page1, page1 + machine.page_size());
    for (int frame = 0; frame < 8; ++frame) {
        brenna::reset_spans(*raster);
        // Model-like lines first (mode 6), then anything, as a frame does.
        for (int i = 0; i < 2000; ++i) {
            auto coord = [&] { return pick(rng) == 0 ? wide(rng) : near(rng); };
            brenna::DrawMode m = i < 300 ? brenna::draw_mode::model : static_cast<brenna::DrawMode>(mode(rng));
            raster->pattern_pointer = static_cast<int32_t>(rng() % 600);
            draw_line(*raster, draw_page(), coord(), coord(), coord(), coord(), static_cast<uint32_t>(rng()) & 0xFEFEFEFE, m);
        }
        auto& list = raster->frame.list_a;
        for (int32_t slot = list.next_slot - 1; slot >= 1; --slot)
            draw_line(*raster, draw_page(), list.x1[slot], list.y1[slot], list.x2[slot], list.y2[slot], display::erase_colour,
                      brenna::draw_mode::erase);
        list.next_slot = 1;
        ASSERT_EQ(changed_bytes(), 0u) << "frame " << frame << " left pixels behind";
    }
    for (uint32_t i = 0; i < machine.page_size() - page_bytes; ++i) ASSERT_EQ(tail0[i], 0x5A);
    EXPECT_EQ(0, std::memcmp(other.data(), page1, other.size()));
}

TEST_F(Raster, GroupsRoundedPastTheLastByteLoseOnlyTheBytesOutside) {
    // A vertical mode-1 line at column 796 ends on row 599 at the page's last byte.
    draw_line(*raster, draw_page(), 796, 590, 796, 599, 0x04030201, brenna::draw_mode::solid);
    EXPECT_EQ(group(796, 599), 0x04030201u);
    // A 32-bit store at column 797 on the last row keeps its three bytes inside.
    const uint8_t past = machine.page_bytes(0)[page_bytes];
    draw_page().store32(599 * 800 + 797, 0x04030201);
    EXPECT_EQ(at(797, 599), 0x01);
    EXPECT_EQ(at(799, 599), 0x03);
    EXPECT_EQ(machine.page_bytes(0)[page_bytes], past);
}

// ---- span limits ----------------------------------------------------------------

TEST_F(Raster, ModelLinesWidenTheirRowsSpans) {
    brenna::reset_spans(*raster);
    draw_line(*raster, draw_page(), 300, 20, 300, 30, 0x0101, brenna::draw_mode::model);
    EXPECT_EQ(raster->spans[25].high, 25u * 800 + 300);
    EXPECT_EQ(raster->spans[25].low, 0xFFFFFFFFu);  // left to right: low stays empty
    draw_line(*raster, draw_page(), 500, 20, 500, 30, 0x0101, brenna::draw_mode::model);
    EXPECT_EQ(raster->spans[25].low, 0xFFFFFFFFu);
    EXPECT_EQ(raster->spans[25].high, 25u * 800 + 500);
    draw_line(*raster, draw_page(), 100, 20, 100, 30, 0x0101, brenna::draw_mode::model);
    EXPECT_EQ(raster->spans[25].low, 25u * 800 + 100);  // met again further left
    EXPECT_EQ(raster->spans[19].high, 0u);
}

TEST_F(Raster, TerrainGroupsInsideASpanLandOnItsRightEnd) {
    brenna::reset_spans(*raster);
    raster->spans[1] = brenna::Span{1200, 1000};
    raster->pattern_pointer = 0;
    draw_line(*raster, draw_page(), 300, 0, 300, 3, 0x00000007, brenna::draw_mode::terrain);  // row 1 at offset 1100
    EXPECT_EQ(group(300, 1), 0xFFFFFFFFu);
    EXPECT_EQ(group(400, 1), 0x02000007u);  // offset 1200, pattern entry 1
    EXPECT_EQ(group(300, 2), 0x03000007u);

    raster->spans[5] = brenna::Span{5 * 800 + 500, 0xFFFFFFFFu};  // one store only: never redirected
    draw_line(*raster, draw_page(), 200, 4, 200, 6, 0x00000007, brenna::draw_mode::terrain);
    EXPECT_EQ(group(200, 5), 0x02000007u);
}

// ---- erase lists and the flip ------------------------------------------------------

TEST_F(Raster, EraseListsKeepWholeCoordinatesAndNeverOverrun) {
    auto& list = raster->frame.list_a;
    draw_line(*raster, draw_page(), 70000, -40000, -2, 123456, 0, brenna::draw_mode::solid);
    EXPECT_EQ(list.x1[1], 70000);
    EXPECT_EQ(list.y1[1], -40000);
    EXPECT_EQ(list.y2[1], 123456);
    for (int i = 2; i <= 19999; ++i) draw_line(*raster, draw_page(), i, 0, i, 0, 0, brenna::draw_mode::solid);
    EXPECT_EQ(list.count(), 19999);
    EXPECT_EQ(list.x1[19999], 19999);
    for (int i = 0; i < 50; ++i) draw_line(*raster, draw_page(), -7, 0, -7, 0, 0, brenna::draw_mode::solid);
    EXPECT_EQ(list.count(), 19999);
    EXPECT_EQ(list.x1[19999], 19999);
    EXPECT_EQ(raster->frame.list_b.count(), 0);
}

// Only what the lists cannot redraw costs the page its clear: a line left
// out of a full list, and a line in a mode that is not recorded but stores
// something other than background.
TEST_F(Raster, TheListHoldsThePageUntilALineGoesPastIt) {
    struct Case {
        const char* what;
        brenna::DrawMode mode;
        uint32_t colour;
        int lines;
        bool holds;
    };
    const Case cases[] = {
        {"recorded lines", brenna::draw_mode::solid, 0x01020304, 100, true},
        {"a background erase", brenna::draw_mode::erase, display::erase_colour, 1, true},
        {"a coloured mode-0 line", brenna::draw_mode::erase, 0x01020304, 1, false},
        {"an unknown mode's left-edge run", -3, 0x01020304, 1, false},
        {"a line that found the list full", brenna::draw_mode::solid, 0x01020304, 20000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(display::setup(machine, raster->frame, display::mode_800x600));
        for (int i = 0; i < c.lines; ++i) draw_line(*raster, draw_page(), 50, -10, -30, 500, c.colour, c.mode);
        EXPECT_EQ(raster->frame.list_a.holds_page, c.holds);
        EXPECT_TRUE(raster->frame.list_b.holds_page);
    }
}

TEST_F(Raster, TheFlipErasesWhatItsNewDrawPageGotTwoFlipsAgo) {
    brenna::flip(*raster, machine);  // frame n: page 1 is drawn, list B
    ASSERT_EQ(raster->frame.page_flag, 0);
    for (int i = 0; i < 1000; ++i) draw_line(*raster, draw_page(), i % 700, i % 500, (i * 7) % 800, 100 + i % 400, 0x01010101, 1);
    EXPECT_EQ(raster->frame.list_b.count(), 1000);
    std::vector<uint8_t> shown_before(machine.page_bytes(0), machine.page_bytes(0) + page_bytes);

    brenna::flip(*raster, machine);  // frame n + 1: page 0 is drawn, list A
    EXPECT_EQ(0, std::memcmp(shown_before.data(), machine.page_bytes(0), page_bytes));
    draw_line(*raster, draw_page(), 5, 5, 5, 300, 0x02020202, 1);
    std::vector<uint8_t> page0(machine.page_bytes(0), machine.page_bytes(0) + page_bytes);
    std::vector<uint8_t> page1(machine.page_bytes(1), machine.page_bytes(1) + page_bytes);

    brenna::flip(*raster, machine);  // frame n + 2: page 1 again, its 1000 segments erased
    EXPECT_EQ(raster->frame.list_b.count(), 0);
    EXPECT_EQ(raster->frame.list_a.count(), 1);
    EXPECT_EQ(0, std::memcmp(page0.data(), machine.page_bytes(0), page_bytes)) << "the shown page changed";
    for (uint32_t i = 0; i < page_bytes; ++i) ASSERT_EQ(machine.page_bytes(1)[i], 0xFF) << "offset " << i;
    EXPECT_NE(page1, std::vector<uint8_t>(page_bytes, 0xFF));
}

TEST_F(Raster, AFrameThatDrawsNothingLeavesNothingToErase) {
    brenna::flip(*raster, machine);
    brenna::flip(*raster, machine);
    brenna::flip(*raster, machine);
    EXPECT_EQ(raster->frame.list_a.count(), 0);
    EXPECT_EQ(raster->frame.list_b.count(), 0);
    EXPECT_EQ(changed_bytes(), 0u);
}

}  // namespace
