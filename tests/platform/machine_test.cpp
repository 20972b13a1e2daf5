// The machine's own behaviour: DAC writes at both widths, page placement
// and switching, the key buffer's extended codes, the mouse counters, the
// line rule and the page-safety rule.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstdint>
#include <vector>

#include "platform/machine/keys.h"
#include "platform/machine/machine.h"

namespace {

using platform::Machine;
namespace port = platform::port;

// ---- DAC ------------------------------------------------------------------

TEST(Dac, PortWritesKeepSixBitsOnTheSixBitDacAndEightOnTheEightBit) {
    for (int want_8bit : {0, 1}) {
        SCOPED_TRACE(want_8bit ? "8-bit DAC" : "6-bit DAC");
        Machine m;
        ASSERT_TRUE(m.set_mode(0x4103, want_8bit, 1, 2));
        EXPECT_EQ(m.dac_bits(), want_8bit ? 8 : 6);
        // Entry 254 then, with the index running on, entry 255.
        m.outp(port::dac_write_index, 254);
        for (uint8_t v : {0xC1, 0x7F, 0x40, 0xFF, 0x3F, 0x00}) m.outp(port::dac_data, v);
        const uint8_t* dac = m.dac();
        std::vector<uint8_t> stored(dac + 3 * 254, dac + 3 * 256);
        std::vector<uint8_t> expected = want_8bit ? std::vector<uint8_t>{0xC1, 0x7F, 0x40, 0xFF, 0x3F, 0x00}
                                                  : std::vector<uint8_t>{0x01, 0x3F, 0x00, 0x3F, 0x3F, 0x00};
        EXPECT_EQ(stored, expected);
        // The index wraps from 255 to 0.
        m.outp(port::dac_data, 0x11);
        EXPECT_EQ(m.dac()[0], 0x11 & (want_8bit ? 0xFF : 0x3F));
    }
}

TEST(Dac, NewIndexRestartsAtRed) {
    Machine m;
    m.set_mode(0x4105, 1, 1, 2);
    m.outp(port::dac_write_index, 10);
    m.outp(port::dac_data, 1);  // red of entry 10 only
    m.outp(port::dac_write_index, 20);
    m.outp(port::dac_data, 2);
    m.outp(port::dac_data, 3);
    m.outp(port::dac_data, 4);
    EXPECT_EQ(m.dac()[30], 1);
    EXPECT_EQ(m.dac()[60], 2);
    EXPECT_EQ(m.dac()[61], 3);
    EXPECT_EQ(m.dac()[62], 4);
}

TEST(Dac, LoadPaletteTakesBlueGreenRedAndShiftsOnTheSixBitDac) {
    uint8_t table[4 * 256] = {};
    table[4 * 7 + 0] = 0x10;  // blue
    table[4 * 7 + 1] = 0x80;  // green
    table[4 * 7 + 2] = 0xFF;  // red
    table[4 * 7 + 3] = 0x55;  // reserved, ignored
    for (int want_8bit : {0, 1}) {
        Machine m;
        m.set_mode(0x4103, want_8bit, 0, 1);
        m.load_palette(0, 256, table, -1);
        const uint8_t* e = m.dac() + 3 * 7;
        if (want_8bit) EXPECT_EQ((std::vector<uint8_t>{e[0], e[1], e[2]}), (std::vector<uint8_t>{0xFF, 0x80, 0x10}));
        else EXPECT_EQ((std::vector<uint8_t>{e[0], e[1], e[2]}), (std::vector<uint8_t>{0x3F, 0x20, 0x04}));
    }
}

TEST(Dac, SixBitValuesExpandToEightBitsByRepeatingTheTopBits) {
    Machine m;
    m.set_mode(0x4103, 0, 0, 1);
    const uint8_t values[] = {0, 1, 32, 63};
    m.outp(port::dac_write_index, 0);
    for (uint8_t v : values) {
        m.outp(port::dac_data, v);
        m.outp(port::dac_data, v);
        m.outp(port::dac_data, v);
    }
    uint8_t rgb[256][3];
    m.dac_rgb8(rgb);
    const uint8_t expanded[] = {0, 4, 130, 255};  // (v << 2) | (v >> 4)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rgb[i][0], expanded[i]) << "value " << int(values[i]);
}

// ---- pages ------------------------------------------------------------------

TEST(Pages, PlacedAtPageSizeRoundedUpTo64KB) {
    struct Case {
        uint16_t mode;
        int width, height;
        uint32_t page_size;
    };
    for (Case c : {Case{0x6103, 800, 600, 524288}, Case{0x6105, 1024, 768, 786432}}) {
        Machine m;
        ASSERT_TRUE(m.set_mode(c.mode, 1, 1, 2));
        EXPECT_EQ(m.width(), c.width);
        EXPECT_EQ(m.height(), c.height);
        EXPECT_EQ(m.page_size(), c.page_size);
        const platform::VbeInfo* info = m.detect(0);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->bytes_per_scan_line, static_cast<uint32_t>(c.width));
        EXPECT_EQ(info->active_page_address, platform::lfb_address);
        m.set_active_page(1);
        EXPECT_EQ(info->active_page_address, platform::lfb_address + c.page_size);
        EXPECT_EQ(m.page_view(info->active_page_address).base, m.page_bytes(1));
        EXPECT_EQ(m.page_bytes(1) - m.page_bytes(0), static_cast<std::ptrdiff_t>(c.page_size));
    }
}

TEST(Pages, UnknownModeIsRefusedAndChangesNothing) {
    Machine m;
    EXPECT_FALSE(m.set_mode(0x4101, 1, 1, 2));
    EXPECT_TRUE(m.text_mode());
    m.set_mode(0x4103, 1, 1, 2);
    EXPECT_FALSE(m.set_mode(0x4107, 1, 1, 2));
    EXPECT_EQ(m.width(), 800);
}

TEST(Pages, VideoMemoryStartsAsZerosAndDrawingGoesToTheActivePageOnly) {
    Machine m;
    m.set_mode(0x4103, 1, 1, 2);
    for (int page : {0, 1})
        for (uint32_t i = 0; i < 800u * 600u; i += 4999) ASSERT_EQ(m.page_bytes(page)[i], 0) << page << " " << i;
    m.set_active_page(1);
    m.clear(0x1234);  // low byte
    m.put_pixel(3, 2, 9);
    EXPECT_EQ(m.page_bytes(1)[0], 0x34);
    EXPECT_EQ(m.page_bytes(1)[2 * 800 + 3], 9);
    EXPECT_EQ(m.page_bytes(1)[800 * 600 - 1], 0x34);
    EXPECT_EQ(m.page_bytes(0)[0], 0);
    EXPECT_EQ(m.page_bytes(0)[2 * 800 + 3], 0);
}

// Memory a mode never clears is zero too: the last byte of the largest
// mode's second page, which nothing before has written.
TEST(Pages, VideoMemoryIsZeroToItsLastByte) {
    Machine m;
    m.set_mode(0x4105, 1, 1, 2);
    const uint8_t* page = m.page_bytes(1);
    for (uint32_t i = 0; i < 1024u * 768u; i += 4093) ASSERT_EQ(page[i], 0) << i;
    EXPECT_EQ(page[1024 * 768 - 1], 0);
}

TEST(Pages, SetVisualPageShowsThePageAndCountsOneFrame) {
    Machine m;
    m.set_mode(0x4105, 1, 1, 2);
    EXPECT_EQ(m.visible_page(), 0);
    m.set_visual_page(1, true);
    EXPECT_EQ(m.visible_page(), 1);
    EXPECT_EQ(m.shown_frames(), 1u);
    m.set_visual_page(0, false);
    EXPECT_EQ(m.visible_page(), 0);
    EXPECT_EQ(m.shown_frames(), 2u);
}

// ---- key buffer -------------------------------------------------------------

// What the key reads return after one press of the named key.
TEST(KeyBuffer, ExtendedKeysGiveZeroThenTheScanCode) {
    struct Case {
        const char* key;
        std::vector<int> reads;
        uint8_t port;
    };
    const Case cases[] = {
        {"Esc", {27}, 0x01},         {"Enter", {13}, 0x1C},        {"Space", {32}, 0x39},
        {"a", {'a'}, 0x1E},          {"A", {'A'}, 0x1E},           {"w", {'w'}, 0x11},
        {"z", {'z'}, 0x2C},          {"F1", {0, 0x3B}, 0x3B},      {"F2", {0, 0x3C}, 0x3C},
        {"Up", {0, 0x48}, 0x48},     {"Down", {0, 0x50}, 0x50},    {"Left", {0, 0x4B}, 0x4B},
        {"Right", {0, 0x4D}, 0x4D},  {"Home", {0, 0x47}, 0x47},    {"End", {0, 0x4F}, 0x4F},
        {"PgUp", {0, 0x49}, 0x49},   {"PgDn", {0, 0x51}, 0x51},    {"KpPlus", {'+'}, 0x4E},
        {"KpMinus", {'-'}, 0x4A}};  // the keypad's + and - buffer their characters
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Machine m;
        platform::KeyCodes codes = *platform::key_by_name(c.key);
        m.key_down(codes.scan, codes.dos_code);
        EXPECT_EQ(m.inp(port::keyboard_data), c.port);
        std::vector<int> reads;
        while (m.key_waiting()) reads.push_back(m.read_key());
        EXPECT_EQ(reads, c.reads);
        m.key_up(codes.scan);
        EXPECT_EQ(m.inp(port::keyboard_data), c.port + 0x80);
    }
}

TEST(KeyBuffer, FlushEmptiesTheBufferEvenHalfWayThroughAnExtendedKey) {
    Machine m;
    m.key_down(0x3B, 0x3B00);
    m.key_down(0x1E, 0x1E61);
    EXPECT_EQ(m.read_key(), 0);  // the scan code is still to come
    EXPECT_EQ(m.dos_flush_and_read(), -1);
    EXPECT_FALSE(m.key_waiting());
    EXPECT_EQ(m.inp(port::keyboard_data), 0x1E);  // the port still shows the last key
}

TEST(KeyBuffer, HoldsFifteenKeysAndDropsFurtherOnes) {
    Machine m;
    for (int i = 0; i < 20; ++i) m.key_down(0x1E, static_cast<uint16_t>(0x1E00 | ('a' + i)));
    int count = 0;
    while (m.key_waiting()) EXPECT_EQ(m.read_key(), 'a' + count++);
    EXPECT_EQ(count, 15);
}

// ---- mouse --------------------------------------------------------------------

TEST(Mouse, MotionCountersAreResetByEachRead) {
    Machine m;
    m.mouse_move(5, -3);
    m.mouse_move(2, 1);
    int16_t dx, dy;
    m.mouse_motion(dx, dy);
    EXPECT_EQ(dx, 7);
    EXPECT_EQ(dy, -2);
    m.mouse_motion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
}

// The events of one frame add up exactly; only the total read by function
// 0Bh is cut to 16 bits, so a burst reads as one event of the same sum.
TEST(Mouse, EventsAddUpExactlyAndTheReadSaturatesTheTotal) {
    const struct {
        std::vector<int> events;
        int16_t read;
    } cases[] = {
        {{14332, 29938, 8, -15928}, 28350},  // passes 32767 on the way, ends inside
        {{28350}, 28350},
        {{40000, 1000}, 32767},
        {{-40000, -1000}, -32768},
        {{-40000, 40000, -5}, -5},
        {{INT32_MAX, INT32_MAX, -1}, 32767},  // the sum itself saturates, never wraps
        {{INT32_MIN, INT32_MIN, 1}, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.events));
        Machine m;
        for (int e : c.events) m.mouse_move(e, e);
        int16_t dx, dy;
        m.mouse_motion(dx, dy);
        EXPECT_EQ(dx, c.read);
        EXPECT_EQ(dy, c.read);
    }
}

TEST(Mouse, ButtonStatusBits) {
    Machine m;
    m.mouse_button(0, true);
    EXPECT_EQ(m.mouse_buttons(), 1);
    m.mouse_button(1, true);
    EXPECT_EQ(m.mouse_buttons(), 3);
    m.mouse_button(0, false);
    EXPECT_EQ(m.mouse_buttons(), 2);
}

// ---- retrace ------------------------------------------------------------------

TEST(Retrace, WaitWhileSetThenUntilSetEndsAtOnce) {
    Machine m;
    int reads = 0;
    while (m.inp(port::input_status) & 0x08) ++reads;
    while (!(m.inp(port::input_status) & 0x08)) ++reads;
    EXPECT_LE(reads, 3);
}

TEST(MiscOutput, WrittenValueReadsBack) {
    Machine m;
    uint8_t v = m.inp(port::misc_output_read);
    m.outp(port::misc_output_write, static_cast<uint8_t>((v & 0xBF) | 0x80));
    EXPECT_EQ(m.inp(port::misc_output_read), (v & 0xBF) | 0x80);
}

// ---- line ---------------------------------------------------------------------

// The set pixels of one line on an empty 800 x 600 page, in page order.
std::vector<std::pair<int, int>> line_pixels(int x1, int y1, int x2, int y2) {
    Machine m;
    m.set_mode(0x4103, 1, 1, 2);
    m.line(x1, y1, x2, y2, 7);
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (m.page_bytes(0)[y * 800 + x] == 7) set.emplace_back(x, y);
    return set;
}

using Pixels = std::vector<std::pair<int, int>>;

// Shorter-axis offset at step i of n: floor((2 i d + n) / (2 n)), so exact
// halves round away from the start.
TEST(Line, OnePixelPerStepRoundedToNearestWithHalvesAwayFromTheStart) {
    struct Case {
        int x1, y1, x2, y2;
        Pixels expected;
    };
    const Case cases[] = {
        {10, 10, 10, 10, {{10, 10}}},
        {10, 10, 14, 10, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}},
        // d = 1, n = 2: the middle pixel is exactly half way and moves on.
        {10, 10, 12, 11, {{10, 10}, {11, 11}, {12, 11}}},
        // The same line drawn the other way: half way rounds toward (10, 10),
        // away from this start.
        {12, 11, 10, 10, {{10, 10}, {11, 10}, {12, 11}}},
        // d = 1, n = 4: offsets 0, 0, 1 (half), 1, 1.
        {20, 20, 24, 21, {{20, 20}, {21, 20}, {22, 21}, {23, 21}, {24, 21}}},
        // y major, d = 2, n = 3: offsets 0, floor(7/6)=1, floor(11/6)=1, 2.
        {50, 50, 52, 53, {{50, 50}, {51, 51}, {51, 52}, {52, 53}}},
        // Going up and left, x major, d = 1, n = 3: offsets 0, 0, 1, 1.
        {33, 40, 30, 39, {{30, 39}, {31, 39}, {32, 40}, {33, 40}}},
        // Diagonal: both axes step every time.
        {5, 8, 8, 5, {{8, 5}, {7, 6}, {6, 7}, {5, 8}}},
        // Along a row, drawn either way: the same pixels.
        {14, 10, 10, 10, {{10, 10}, {11, 10}, {12, 10}, {13, 10}, {14, 10}}},
        // Offsets are linear: past a row's end the pixels go on into the
        // next row, and before the page's start or past its end they are lost.
        {797, 10, 801, 10, {{797, 10}, {798, 10}, {799, 10}, {0, 11}, {1, 11}}},
        {-3, 0, 1, 0, {{0, 0}, {1, 0}}},
        {798, 599, 805, 599, {{798, 599}, {799, 599}}},
        {803, -1, 797, -1, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        Pixels got = line_pixels(c.x1, c.y1, c.x2, c.y2);
        Pixels want = c.expected;
        std::sort(want.begin(), want.end(), [](auto a, auto b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
        EXPECT_EQ(got, want);
    }
}

TEST(Line, LongLineHasOnePixelPerColumnAndBothEnds) {
    Pixels got = line_pixels(0, 0, 799, 599);
    EXPECT_EQ(got.size(), 800u);
    EXPECT_EQ(got.front(), std::make_pair(0, 0));
    EXPECT_EQ(got.back(), std::make_pair(799, 599));
}

TEST(Text, DrawsSetPixelsOnlyInTheGivenColour) {
    Machine m;
    m.set_mode(0x4103, 1, 1, 2);
    m.clear(5);
    m.text(100, 50, "H", 9);
    int set = 0, other = 0;
    for (int y = 50; y < 66; ++y)
        for (int x = 100; x < 108; ++x) {
            uint8_t v = m.page_bytes(0)[y * 800 + x];
            set += v == 9;
            other += v != 9 && v != 5;
        }
    EXPECT_GT(set, 10);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(m.page_bytes(0)[49 * 800 + 100], 5);
    EXPECT_EQ(m.page_bytes(0)[50 * 800 + 108], 5);
}

// ---- page safety ------------------------------------------------------------------

TEST(PageSafety, StoresOutsideThePageDropOnlyTheBytesOutside) {
    struct Case {
        const char* what;
        int64_t offset;                // from pixel (0, 0)
        int width;                     // bytes stored
        std::vector<int64_t> written;  // offsets that get a byte
    };
    const int64_t size = 800 * 600;
    const Case cases[] = {
        {"a group at column width - 3 continues at column 0 of the next row", 797, 4, {797, 798, 799, 800}},
        {"last row, three bytes fit", size - 3, 4, {size - 3, size - 2, size - 1}},
        {"last row, one byte fits", size - 1, 4, {size - 1}},
        {"just past the end", size, 4, {}},
        {"16-bit store over the end", size - 1, 2, {size - 1}},
        {"one byte before the page", -1, 4, {0, 1, 2}},
        {"16-bit, one byte before the page", -1, 2, {0}},
        {"far before the page", -100000, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m;
        m.set_mode(0x4103, 1, 1, 2);
        m.set_active_page(1);
        m.clear(0xEE);
        // Page 1, so that the bytes just before it (page 0's unused tail)
        // and just after it (unused video memory) are there to be hit.
        platform::PageView view = m.page_view(platform::lfb_address + m.page_size());
        uint32_t at = static_cast<uint32_t>(c.offset);  // a negative offset wraps, as an address does
        if (c.width == 4) view.store32(at, 0x44332211u);
        else view.store16(at, 0x2211);
        const uint8_t* page = m.page_bytes(1);
        for (int64_t o = -8; o < size + 8; ++o) {
            bool inside = o >= 0 && o < size;
            bool hit = std::find(c.written.begin(), c.written.end(), o) != c.written.end();
            uint8_t want = hit ? static_cast<uint8_t>(0x11 * (1 + o - c.offset)) : inside ? 0xEE : 0;
            ASSERT_EQ(page[o], want) << "offset " << o;
        }
    }
}

TEST(PageSafety, LoadsOutsideThePageReadZero) {
    Machine m;
    m.set_mode(0x4105, 1, 1, 2);
    m.clear(0xFF);
    platform::PageView view = m.page_view(platform::lfb_address);
    EXPECT_EQ(view.load8(0), 0xFF);
    EXPECT_EQ(view.load8(1024 * 768), 0);
    EXPECT_EQ(view.load16(1024 * 768 - 1), 0);
    EXPECT_EQ(view.load8(static_cast<uint32_t>(-1)), 0);
}

// A view of nothing (the text screen, or an address that is no page)
// takes every store and writes none of them.
TEST(PageSafety, AnEmptyViewDropsEveryStore) {
    Machine m;
    platform::PageView text_view = m.page_view(platform::lfb_address);
    m.set_mode(0x4103, 1, 1, 2);
    platform::PageView no_page = m.page_view(platform::lfb_address - 0x100000u);
    for (platform::PageView view : {text_view, no_page}) {
        EXPECT_EQ(view.size, 0u);
        view.store32(0, 0x11223344u);
        view.store32(100, 0x11223344u);
        view.store16(6, 0x1122);
        view.store8(0, 0x11);
        EXPECT_EQ(view.load16(0), 0);
    }
    EXPECT_EQ(m.page_bytes(0)[0], 0);
}

TEST(Memory, AllocationCanBeMadeToFail) {
    Machine m;
    m.fail_allocation(2);
    EXPECT_NE(m.allocate(262144), 0u);
    EXPECT_EQ(m.allocate(524288), 0u);
    EXPECT_NE(m.allocate(16), 0u);
    EXPECT_EQ(m.memory_blocks().size(), 2u);
}

// Blocks are found by address alone: the same requests give the same
// addresses on another machine, and a range is resolved only inside one
// block, so a state holding addresses reads its own machine's memory.
TEST(Memory, AllocationsAreAddressesEachMachineResolvesToItsOwnBytes) {
    Machine a, b;
    const uint32_t first = a.allocate(5), second = a.allocate(64);
    EXPECT_EQ(first, platform::heap_address);
    EXPECT_EQ(second, first + 16);  // the next 16-byte boundary
    EXPECT_EQ(b.allocate(5), first);
    EXPECT_EQ(b.allocate(64), second);

    uint8_t* bytes = a.memory(second, 64);
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0) << i;
    bytes[63] = 7;
    EXPECT_EQ(a.memory(second + 63, 1), bytes + 63);
    EXPECT_EQ(b.memory(second + 63, 1)[0], 0);

    EXPECT_EQ(a.memory(second, 65), nullptr);         // past the block's end
    EXPECT_EQ(a.memory(first + 5, 1), nullptr);       // the gap after the first block
    EXPECT_EQ(a.memory(first, 32), nullptr);          // across two blocks
    EXPECT_EQ(a.memory(0, 1), nullptr);
    EXPECT_EQ(a.memory(platform::lfb_address, 1), nullptr);
    EXPECT_EQ(a.allocate(platform::lfb_address), 0u);  // cannot fit below video memory
}

// ---- data files --------------------------------------------------------------

// The current folder first, then each data folder in turn; a file found
// nowhere keeps its bare name and the message names every folder.
TEST(DataFiles, TheCurrentFolderThenEachDataFolderInTurn) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("data-lookup-" + std::to_string(getpid()));
    const fs::path here = root / "here", first = root / "first", second = root / "second";
    struct Case {
        const char* name;
        std::vector<fs::path> holders;  // folders that hold the file
        std::string found;              // where data_path finds it
    };
    const Case cases[] = {
        {"everywhere", {here, first, second}, "everywhere"},
        {"in-both-data-folders", {first, second}, (first / "in-both-data-folders").string()},
        {"in-the-second-only", {second}, (second / "in-the-second-only").string()},
        {"nowhere", {}, "nowhere"},
    };
    for (const fs::path& folder : {here, first, second}) fs::create_directories(folder);
    for (const Case& c : cases)
        for (const fs::path& folder : c.holders) std::ofstream(folder / c.name) << "x";
    // A link in a loop in the current folder is the user's file, to be named
    // when it cannot be read, not passed over for the data folder's.
    std::ofstream(first / "looped") << "x";
    fs::create_symlink("looped", here / "looped");
    const fs::path previous = fs::current_path();
    fs::current_path(here);
    platform::Machine machine;
    machine.set_data_folders({first.string(), "", second.string()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(machine.data_path(c.name), c.found);
        EXPECT_EQ(machine.data_found(c.name), !c.holders.empty());
    }
    EXPECT_EQ(machine.data_path("looped"), "looped");
    EXPECT_TRUE(machine.data_found("looped"));
    EXPECT_EQ(machine.data_not_found("nowhere"),
              "nowhere: not found in the current folder, nor in " + first.string() + ", " + second.string());
    fs::current_path(previous);
    fs::remove_all(root);
}

}  // namespace
