// The stroke log on drawing whose effect is known: kit calls, a marked
// scope, nested scopes, stores outside any stroke, the other page.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/xray/stroke_log.h"
#include "platform/xray/xray_picture.h"

namespace {

using platform::Machine;
using platform::Stroke;
using platform::StrokeKind;
using platform::StrokeLog;

constexpr uint16_t mode_800x600 = 0x4103;

// A direct store into the active page, as a program's rasterizer makes it.
void store(Machine& m, int x, int y, uint8_t value) {
    // Rows are 800 bytes apart, so (5, 5) is offset 4005. No kit call and no Stroke is involved,
    // so the log has to find such bytes itself and give them to the open scope or to an unmarked
    // stroke.
    m.page_view(m.detect(0)->active_page_address).store8(static_cast<uint32_t>(y * 800 + x), value);
}

// kinds and bytes run in parallel, one entry per expected stroke. draw runs between the log's
// begin and end, on a machine whose active page is 0.
struct Case {
    const char* name;
    std::function<void(Machine&)> draw;
    std::vector<StrokeKind> kinds;  // the strokes expected, in order
    std::vector<std::size_t> bytes;   // the bytes each changed
};

// gtest prints a failing parameter with this; otherwise it would dump the bytes of the struct.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

const Case cases[] = {
    {"KitLineAndText",
     [](Machine& m) {
         // Both ends of a line are drawn, so 10 to 19 is ten bytes.
         m.line(10, 10, 19, 10, 7);
         m.text(100, 100, "I", 9);
     },
     {StrokeKind::overlay, StrokeKind::text}, {10, 0}},  // "I" is measured below
    {"ClearOfThePageAsItWas", [](Machine& m) { m.clear(0); }, {StrokeKind::clear}, {0}},
    {"ClearChangesEveryByte", [](Machine& m) { m.clear(5); }, {StrokeKind::clear}, {800 * 600}},
    {"PixelsInARowAreOneStroke",
     [](Machine& m) {
         for (int x = 0; x < 5; ++x) m.put_pixel(x, 3, 1);
     },
     {StrokeKind::pixel}, {5}},
    {"StoresAmongPixelsAreFoundByTheNextStroke",
     [](Machine& m) {
         // This store falls between two pixels of one run. The run is still one stroke of 2 bytes,
         // and the store follows it as an unmarked stroke of 1 byte, ahead of the line.
         m.put_pixel(0, 0, 1);
         store(m, 5, 5, 2);
         m.put_pixel(1, 0, 1);
         m.line(0, 9, 3, 9, 3);
     },
     {StrokeKind::pixel, StrokeKind::unmarked, StrokeKind::overlay}, {2, 1, 4}},
    {"RedrawnBytesCountOnlyWhereTheyChange",
     [](Machine& m) {
         m.line(0, 0, 9, 0, 4);
         // Draws twenty pixels but changes only those from x = 10 to 19, so the count is 10.
         m.line(0, 0, 19, 0, 4);  // its first ten bytes are 4 already
     },
     {StrokeKind::overlay, StrokeKind::overlay}, {10, 10}},
    {"MarkedScopeHoldsItsStoresAndItsKitCalls",
     [](Machine& m) {
         // The scope stays open until the lambda returns, so it takes in the four stores and the
         // four pixels of the line: 8 bytes in one stroke.
         Stroke stroke(&m, StrokeKind::relief, 0, 0, 3, 0, 2);
         for (int x = 0; x < 4; ++x) store(m, x, 20, 2);
         m.line(0, 21, 3, 21, 2);  // nested: part of the relief stroke
     },
     {StrokeKind::relief}, {8}},
    {"StoresOutsideAnyStrokeAreUnmarked",
     [](Machine& m) {
         // Neighbouring stores with no stroke between them are gathered into one unmarked stroke
         // of 2 bytes, listed before the line that follows them.
         store(m, 1, 1, 3);
         store(m, 2, 1, 3);
         m.line(0, 5, 0, 5, 6);
     },
     {StrokeKind::unmarked, StrokeKind::overlay}, {2, 1}},
    {"TheOtherPageIsLoggedToo",
     [](Machine& m) {
         m.set_active_page(1);
         m.line(0, 0, 0, 9, 8);
         // The active page changes while the log runs, so every stroke must carry the page it was
         // drawn on: ten bytes on page 1, then five on page 0.
         m.set_active_page(0);
         m.line(0, 0, 0, 4, 8);
     },
     {StrokeKind::overlay, StrokeKind::overlay}, {10, 5}},
};

// The page after stroke n, replayed from the log.
std::vector<uint8_t> replayed(const StrokeLog& log, int page, std::size_t n) {
    // With n = 0 this is the page as it stood when the log began, which the comparison for the
    // first stroke needs.
    std::vector<uint8_t> out;
    log.replay(page, n, out);
    return out;
}

// Walks the length of a, so b must be at least as long; the callers pass two states of the same
// page.
std::size_t differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

// Holds no state of its own: each case builds a new machine and log, so no drawing carries over
// from one to the next.
class StrokeLogCase : public ::testing::TestWithParam<Case> {};

TEST_P(StrokeLogCase, KeepsEachStrokesChangedBytesAndReplaysToThePages) {
    const Case& c = GetParam();
    Machine m;
    ASSERT_TRUE(m.set_mode(mode_800x600, 1, 1, 2));
    m.set_active_page(0);
    StrokeLog log;
    // Begun before anything is drawn, because the pages as they stand now are what replay builds
    // on. The log is ended before the observer is taken away, so that it closes with the drawing
    // complete.
    log.begin(m);
    m.set_draw_observer(&log);
    c.draw(m);
    log.end(m);
    m.set_draw_observer(nullptr);

    const auto& strokes = log.strokes();
    // Must stop the test on a mismatch, since the loop indexes kinds and bytes by stroke number.
    ASSERT_EQ(strokes.size(), c.kinds.size());
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        SCOPED_TRACE("stroke " + std::to_string(i + 1));
        EXPECT_EQ(strokes[i].kind, c.kinds[i]);
        // How many pixels a glyph sets depends on the font, so the table's 0 for text is only a
        // placeholder. The comparison below still checks the count.
        if (strokes[i].kind != StrokeKind::text) {
            EXPECT_EQ(strokes[i].change_count, c.bytes[i]);
        }
        // Its count is the bytes of its page that differ before and after it.
        EXPECT_EQ(strokes[i].change_count, differing(replayed(log, strokes[i].page, i),
                                                     replayed(log, strokes[i].page, i + 1)));
    }
    // Both pages are checked, including one that nothing was drawn on, so a stroke replayed onto
    // the wrong page would show up here.
    for (int page = 0; page < 2; ++page) {
        const std::vector<uint8_t> all = replayed(log, page, strokes.size());
        EXPECT_EQ(std::memcmp(all.data(), m.page_bytes(page), all.size()), 0) << "page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Drawing, StrokeLogCase, ::testing::ValuesIn(cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StrokeLog, TextStrokeNamesItsStringAndChangesTheGlyphsSetPixels) {
    Machine m;
    ASSERT_TRUE(m.set_mode(mode_800x600, 1, 1, 2));
    StrokeLog log;
    log.begin(m);
    m.set_draw_observer(&log);
    m.text(0, 0, "AB", 9);
    log.end(m);
    ASSERT_EQ(log.strokes().size(), 1u);
    EXPECT_EQ(log.strokes()[0].text, "AB");
    std::size_t set = 0;
    // Looks through the top 16 rows for the text colour. Since the count must equal change_count,
    // a changed byte of another colour, or one further down, would fail the test.
    for (int i = 0; i < 800 * 16; ++i) set += m.page_bytes(0)[i] == 9;
    EXPECT_GT(set, 0u);
    EXPECT_EQ(log.strokes()[0].change_count, set);
}

TEST(StrokeLog, WithoutALogAStrokeDrawsNothingAndTheKitDrawsAsEver) {
    Machine logged, plain;
    ASSERT_TRUE(logged.set_mode(mode_800x600, 1, 1, 2));
    ASSERT_TRUE(plain.set_mode(mode_800x600, 1, 1, 2));
    StrokeLog log;
    log.begin(logged);
    logged.set_draw_observer(&log);
    for (Machine* m : {&logged, &plain}) {
        // Declared inside the loop so that the scope closes at the end of each pass, before the
        // log is ended. On the plain machine the same object has no observer to report to.
        Stroke stroke(m, StrokeKind::model, 0, 0, 0, 0, 0);
        m->line(3, 4, 500, 300, 17);
        m->text(50, 60, "x-ray", 4);
        // The last pixel of the page, offset 599 * 800 + 799 = 479,999, so the comparison below
        // reaches to the very end.
        m->put_pixel(799, 599, 1);
    }
    log.end(logged);
    EXPECT_EQ(std::memcmp(logged.page_bytes(0), plain.page_bytes(0), 800 * 600), 0);
    ASSERT_EQ(log.strokes().size(), 1u) << "the kit calls nested in the model stroke";
}

}  // namespace

namespace {

// The overlays: the current stroke in its kind's colour, the picture
// before dimmed until a stroke draws there or a clear covers it.
TEST(XrayPainter, HighlightsTheCurrentStrokeOverTheDimmedPictureBefore) {
    Machine m;
    ASSERT_TRUE(m.set_mode(mode_800x600, 1, 1, 2));
    constexpr uint32_t grey = 100, white = 215;  // in the kit's own palette
    // Drawn before the log begins, so these two calls are not strokes; they only make up the
    // picture that the overlay dims.
    m.clear(grey);                      // the picture before the log
    m.line(0, 100, 99, 100, white);
    StrokeLog log;
    log.begin(m);
    m.set_draw_observer(&log);
    m.line(0, 200, 99, 200, white);     // stroke 1
    m.clear(grey);                      // stroke 2
    m.line(0, 300, 99, 300, white);     // stroke 3
    log.end(m);
    uint8_t dac[256][3];
    m.dac_rgb8(dac);
    platform::XrayPainter painter(log, 0, dac);
    platform::Picture picture;
    // Reads from whichever picture the painter filled last, so each check belongs to the nearest
    // call above it.
    auto at = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y) * picture.width + x]; };
    // Each kind has its own palette index, counted from kind_first by the value of the enum.
    const uint8_t highlight = platform::xray_colour::kind_first + static_cast<int>(StrokeKind::overlay);

    // Strokes count from 1 here, and 0 means the moment before the first.
    painter.go_to(1);
    painter.overlay_picture(picture);
    EXPECT_EQ(at(50, 200), highlight) << "the current stroke";
    // Dimming is seen in the colour, not the index, so the pixel is looked up in the picture's own
    // palette.
    EXPECT_LT(picture.palette[at(50, 100)][0], 128) << "the white line drawn before the log is dimmed";
    // Neither line passes through (400, 400), so this is plain dimmed background, kept to compare
    // with the state after the clear.
    const uint8_t dimmed_grey = at(400, 400);

    // Jumps past stroke 2, whose clear must still take effect although it was never the current
    // stroke.
    painter.go_to(3);
    painter.overlay_picture(picture);
    EXPECT_EQ(at(50, 300), highlight);
    EXPECT_NE(at(400, 400), dimmed_grey) << "a clear covers the dimmed picture before";
    EXPECT_EQ(at(50, 100), at(400, 400)) << "the cleared lines are background like the rest";

    // Goes backwards, so the painter must undo strokes as well as add them. page_picture keeps the
    // page's own indices, which is why white and grey can be compared directly.
    painter.go_to(0);
    painter.page_picture(picture);
    EXPECT_EQ(at(50, 100), white);
    EXPECT_EQ(at(50, 200), grey) << "back before the first stroke, its line is not drawn";
}

// What a reader is told about a frame: a legend of the kinds drawn, each
// stroke in words, and which strokes an animation passes over.
TEST(XrayPainter, NamesTheKindsDrawnAndFindsStrokesThatChangeNothing) {
    Machine m;
    ASSERT_TRUE(m.set_mode(mode_800x600, 1, 1, 2));
    StrokeLog log;
    log.begin(m);
    m.set_draw_observer(&log);
    m.line(0, 200, 99, 200, 7);  // stroke 1
    m.line(0, 200, 99, 200, 7);  // stroke 2: the same again, nothing changes
    m.text(10, 10, "A", 9);      // stroke 3
    log.end(m);
    m.set_draw_observer(nullptr);
    ASSERT_EQ(log.strokes().size(), 3u);
    // Taken from the log and not assumed; with two pages, 1 - page is the other one.
    const int page = log.strokes()[0].page;
    // The stroke number counts from 1 while strokes() is indexed from 0, so stroke 1 is
    // strokes()[0].
    EXPECT_TRUE(platform::stroke_changes_page(log, 1, page));
    EXPECT_FALSE(platform::stroke_changes_page(log, 2, page));
    EXPECT_FALSE(platform::stroke_changes_page(log, 1, 1 - page)) << "drawn on the other page";
    // The full wording is fixed here, so a change to the text must be made in both places. The 100
    // pixels are x = 0 to 99, both ends included.
    EXPECT_EQ(platform::describe_stroke(log, 1),
              "stroke 1 of 3: overlay line, (0,200) to (99,200), 100 pixels changed");
    // Only the first 14 characters, the numbering, are held fixed for a stroke that changes
    // nothing.
    EXPECT_EQ(platform::describe_stroke(log, 2).substr(0, 14), "stroke 2 of 3:");
    std::vector<std::string> names;
    for (const platform::LegendEntry& entry : platform::xray_legend(log)) names.push_back(entry.name);
    // Two of the three strokes are overlay lines, yet the kind is listed once.
    EXPECT_EQ(names, (std::vector<std::string>{"overlay", "text"}));
}

}  // namespace
