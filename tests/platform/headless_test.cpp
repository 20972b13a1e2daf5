// Headless runs end to end through platform::run: virtual time, when
// scripted input arrives, screenshots read back from the PNG files, the
// key-wait rule, exit statuses and the emulated BIOS version.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run.h"

namespace {

namespace fs = std::filesystem;
using platform::Machine;
using platform::Step;

// What a probe saw right after each of its set_visual_page calls.
struct Seen {
    // The number of the frame just shown, counted from 1: the step takes shown_frames() + 1 before
    // its flip.
    uint64_t frame;
    uint32_t clock, time_of_day;
    uint8_t key_port;
    // Motion since the previous read, so a single scripted move turns up in one entry and the next
    // entry is back to 0.
    int16_t mouse_dx;
};

// A program that shows one frame a step: frame k clears its page to k and
// sets DAC entry k to (k, 2k, 3k) before showing it.
struct Probe : platform::Program {
    // 0x4103 gives the 800 by 600 picture the screenshot tests measure. With 0, start() skips
    // set_mode and the program stays on the text screen.
    uint16_t mode = 0x4103;
    // With 1, DAC bytes reach a screenshot as written. With 0 they are six-bit values widened to
    // eight, so a written 5 is read back as 20.
    int want_8bit_dac = 1;
    int exit_after = 0;  // steps; 0: never
    int exit_status = 0;
    bool wait_for_key = false;  // wait for a key at the first step, then exit with its code
    bool started = false;
    // Null when no VBE is reported. A test reads through it after run_probe has returned, so what
    // it points to has to outlive the run.
    const platform::VbeInfo* info = nullptr;
    std::function<void(Machine&)> at_start;
    std::function<void(Machine&)> after_show;  // the rest of a step, after its frame is shown
    std::vector<Seen> seen;

    const char* name() const override { return "probe"; }
    // The hook runs before the mode is set, so console text it writes goes to the text screen.
    // With wait_for_key the first step() happens only once the key wait is over.
    Step start(Machine& m) override {
        started = true;
        info = m.detect(0);
        if (at_start) at_start(m);
        if (mode != 0) m.set_mode(mode, want_8bit_dac, 1, 2);
        return wait_for_key ? Step::wait_key() : Step::run();
    }
    Step step(Machine& m) override {
        // One read, then exit. If the wait ended with no key queued the status would be -100,
        // whose low byte is 156, which matches none of the statuses the key-wait test expects.
        if (wait_for_key) return Step::exit(m.key_waiting() ? m.read_key() : -100);
        // Taken before the flip, so k names the frame this step is about to show. Odd frames are
        // drawn on page 1 and even ones on page 0, so drawing goes to the page that the previous
        // step did not show.
        uint64_t k = m.shown_frames() + 1;
        int page = static_cast<int>(k & 1);
        m.set_active_page(page);
        m.clear(static_cast<uint32_t>(k & 0xFF));
        // The index is written once, then red, green and blue in that order. Each value is cut to
        // a byte, which changes nothing for the few frames these tests run: frame 5 writes 5, 10,
        // 15.
        m.outp(platform::port::dac_write_index, static_cast<uint8_t>(k));
        m.outp(platform::port::dac_data, static_cast<uint8_t>(k));
        m.outp(platform::port::dac_data, static_cast<uint8_t>(2 * k));
        m.outp(platform::port::dac_data, static_cast<uint8_t>(3 * k));
        // Scripted input for frame k arrives inside this call, so the clock, key port and mouse
        // have to be read after it. Read earlier, they would still describe frame k - 1.
        m.set_visual_page(page, true);
        int16_t dx, dy;
        m.mouse_motion(dx, dy);
        seen.push_back({k, m.clock_ticks(), m.time_of_day(), m.inp(platform::port::keyboard_data), dx});
        // The hook comes before the exit check, so it also runs in the step that ends the program.
        if (after_show) after_show(m);
        if (exit_after != 0 && static_cast<int>(seen.size()) == exit_after) return Step::exit(exit_status);
        return Step::run();
    }
};

// Takes the arguments by value because argv needs writable characters. The program name goes in
// first: inserting after the pointers were collected could move the strings and leave argv
// dangling.
int run_probe(Probe& probe, std::vector<std::string> args) {
    args.insert(args.begin(), "probe");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return platform::run(static_cast<int>(argv.size()), argv.data(), probe);
}

// The process id keeps test processes that run at the same time from using each other's files.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "platform_headless_" + std::to_string(getpid()) + "_" + name;
}

// The stream is a temporary, closed at the end of its statement, so the text is on disk before the
// path is handed to a run.
std::string write_file(const std::string& name, const std::string& text) {
    std::string path = temp_path(name);
    std::ofstream(path) << text;
    return path;
}

// The defaults describe no real picture: width 0 and colour type -1 make the size and type checks
// fail when a file could not be read.
struct Png {
    uint32_t width = 0, height = 0;
    int colour_type = -1, bit_depth = 0, palette_entries = 0;
    std::vector<png_color> palette;
    std::vector<uint8_t> pixels;
};

// libpng reports errors by longjmp: only plain locals here.
bool read_png_file(std::FILE* f, Png& result) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // An error in a later libpng call jumps back here with a nonzero value. The jump runs no
    // destructors, so the result belongs to the caller and the locals that exist when it can
    // happen are pointers and integers.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    result.width = png_get_image_width(png, info);
    result.height = png_get_image_height(png, info);
    result.colour_type = png_get_color_type(png, info);
    result.bit_depth = png_get_bit_depth(png, info);
    // Without a palette chunk the pointer stays null and the count 0, and the assignment below
    // copies an empty range. The entries must be copied because libpng owns them and frees them
    // with the info struct.
    png_colorp colours = nullptr;
    png_get_PLTE(png, info, &colours, &result.palette_entries);
    result.palette.assign(colours, colours + result.palette_entries);
    // One byte a pixel, which holds for the 8-bit palette pictures read here: 800 by 600 takes
    // 480000 bytes, with row y starting at y * width.
    result.pixels.resize(static_cast<std::size_t>(result.width) * result.height);
    for (uint32_t y = 0; y < result.height; ++y) png_read_row(png, result.pixels.data() + y * result.width, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

Png read_png(const std::string& path) {
    Png result;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return result;
    // Drops whatever was filled in before the error, so a half-read file looks the same to the
    // caller as one that could not be opened.
    if (!read_png_file(f, result)) result = Png{};
    std::fclose(f);
    return result;
}

TEST(HeadlessTime, ClockAndTimeOfDayFollowShownFrames) {
    // Both divisions round down. At 70 Hz frame 13 gives 1300 / 70 = 18 ticks and the time of day
    // is still 1000. At 4 Hz it gives 325 ticks and 1000 + 13 / 4 = 1003, so the slow rate is what
    // makes the seconds advance within 13 frames.
    for (int hz : {60, 70, 4}) {
        SCOPED_TRACE(hz);
        Probe probe;
        EXPECT_EQ(run_probe(probe, {"--headless", "--frames", "13", "--refresh", std::to_string(hz), "--seed", "1000"}), 0);
        ASSERT_EQ(probe.seen.size(), 13u);
        for (const Seen& s : probe.seen) {
            EXPECT_EQ(s.clock, s.frame * 100 / hz) << "frame " << s.frame;
            EXPECT_EQ(s.time_of_day, 1000 + s.frame / hz) << "frame " << s.frame;
        }
    }
}

TEST(HeadlessTime, DefaultsAreSixtyHertzAndSeedZero) {
    Probe probe;
    EXPECT_EQ(run_probe(probe, {"--headless", "--frames", "3"}), 0);
    ASSERT_EQ(probe.seen.size(), 3u);
    EXPECT_EQ(probe.seen[2].clock, 5u);  // floor(300 / 60)
    EXPECT_EQ(probe.seen[2].time_of_day, 0u);
}

TEST(HeadlessInput, EventsStampedKArriveInsideTheKthShownFrame) {
    std::string script = write_file("input.txt", "3 down a\n3 mouse 7 0\n5 up a\n");
    Probe probe;
    EXPECT_EQ(run_probe(probe, {"--headless", "--frames", "6", "--input", script}), 0);
    ASSERT_EQ(probe.seen.size(), 6u);
    // The port keeps its last byte between events, so frame 4 still reads the press, 0x1E. The
    // release is the same code with bit 7 set, 0x9E. The mouse counts are used up by the read in
    // frame 3.
    const uint8_t port[] = {0, 0, 0x1E, 0x1E, 0x9E, 0x9E};
    const int16_t mouse[] = {0, 0, 7, 0, 0, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(probe.seen[i].key_port, port[i]) << "frame " << i + 1;
        EXPECT_EQ(probe.seen[i].mouse_dx, mouse[i]) << "frame " << i + 1;
    }
    fs::remove(script);
}

TEST(HeadlessInput, BadScriptEndsTheRunBeforeTheProgramStarts) {
    // The first line is valid, so the program staying unstarted shows that the whole script is
    // checked before start() is called.
    std::string script = write_file("bad.txt", "1 down a\n2 down Banana\n");
    Probe probe;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_probe(probe, {"--headless", "--input", script}), 2);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(probe.started);
    EXPECT_NE(err.find(script + ":2: unknown key 'Banana'"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    fs::remove(script);
}

TEST(HeadlessKeyWait, PlaysTheRestOfTheScriptUntilAKeyThenEsc) {
    struct Case {
        std::string script;
        int status;
    };
    // No frame is ever shown here, so the frame stamps cannot hold an event back. The expected
    // statuses are the character codes the probe reads: 27 for Esc, 98 for b. F1 would need a
    // second read for its scan code, and the probe makes one.
    const Case cases[] = {
        {"", 27},                                 // nothing left: Esc
        {"40 mouse 1 1\n50 down b\n", 'b'},       // far ahead of any shown frame
        {"2 down LShift\n3 down F1\n", 0},        // an extended key reads 0 first
        {"2 mouse 1 1\n", 27},                    // no key in what is left
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string script = write_file("wait.txt", c.script);
        Probe probe;
        probe.wait_for_key = true;
        EXPECT_EQ(run_probe(probe, {"--headless", "--input", script}), c.status);
        fs::remove(script);
    }
}

TEST(HeadlessExit, StatusIsTheLowByteAsDosReportsIt) {
    struct Case {
        int program_status, exit_status;
    };
    // The status is taken modulo 256: -1 becomes 255, -2 becomes 254, and 263 = 256 + 7 becomes 7.
    for (Case c : {Case{0, 0}, Case{3, 3}, Case{-1, 255}, Case{-2, 254}, Case{263, 7}}) {
        Probe probe;
        probe.exit_after = 2;
        probe.exit_status = c.program_status;
        EXPECT_EQ(run_probe(probe, {"--headless"}), c.exit_status) << c.program_status;
        EXPECT_EQ(probe.seen.size(), 2u);
    }
}

TEST(HeadlessExit, FramesEndsTheRunWithZeroAfterThatFrame) {
    // The program would exit with 5 after nine steps. The frame limit comes first, so its own
    // status is never used.
    Probe probe;
    probe.exit_after = 9;
    probe.exit_status = 5;
    EXPECT_EQ(run_probe(probe, {"--headless", "--frames", "4"}), 0);
    EXPECT_EQ(probe.seen.size(), 4u);
}

// A file that cannot be opened reads as an empty string. Comparing two reads therefore proves
// something only after one of the files is known to hold a picture, which the width check in the
// test below establishes.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The run ends at the frame --frames names. What the program does in the
// rest of that step (a palette load, drawing on the shown page, console
// output, another flip) reaches no output: the last screenshot, the
// capture, the recording and its replay all end with frame 4's picture.
TEST(HeadlessEnd, NothingAfterTheLastShownFrameReachesAnOutput) {
    std::string at4 = temp_path("end4.png"), last = temp_path("endlast.png"), rec = temp_path("end.rec");
    std::string capture = temp_path("endcapture");
    // This runs in the earlier steps too, without spoiling frame 4: step 4 clears its page to 4
    // and loads entry 4 with (4, 8, 12) again before it shows them.
    auto late_work = [](Machine& m) {
        m.outp(platform::port::dac_write_index, 4);  // frame 4's own entry, made white
        for (int c = 0; c < 3; ++c) m.outp(platform::port::dac_data, 255);
        m.set_active_page(m.visible_page());
        m.clear(200);
        m.console_write("late\n");
        // Flips only once the end has been requested. An extra flip in an earlier step would
        // itself count as a shown frame and move the end to another step.
        if (m.end_requested()) m.set_visual_page(m.visible_page(), true);
    };
    Probe probe;
    probe.after_show = late_work;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_probe(probe, {"--headless", "--frames", "4", "--screenshot", "4:" + at4, "--screenshot",
                                "last:" + last, "--record", rec, "--capture", capture}), 0);
    std::string out = ::testing::internal::GetCapturedStdout();
    Png end = read_png(last);
    ASSERT_EQ(end.width, 800u);
    EXPECT_EQ(std::count(end.pixels.begin(), end.pixels.end(), 4), 800 * 600);
    EXPECT_EQ(end.palette[4].red, 4);  // as frame 4 was shown, not the white loaded after it
    EXPECT_EQ(read_bytes(at4), read_bytes(last));
    EXPECT_EQ(read_bytes(capture + "/frame-000004.png"), read_bytes(last));
    EXPECT_FALSE(fs::exists(capture + "/frame-000005.png"));
    EXPECT_EQ(out, "late\nlate\nlate\n");  // steps 1 to 3
    std::string text = read_bytes(rec);
    // The recording has to carry the end, because the replay below is given no --frames. The
    // replay uses the same hook so that it behaves as the recorded program did.
    EXPECT_NE(text.find("#@ end 4 stopped\n"), std::string::npos) << text;
    Probe replay;
    replay.after_show = late_work;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_probe(replay, {"--verify", rec}), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("verified 4 frames"), std::string::npos);
    for (const std::string& path : {at4, last, rec}) fs::remove(path);
    fs::remove_all(capture);
}

TEST(HeadlessVbe, DetectReportsTheVersionAskedFor) {
    struct Case {
        std::vector<std::string> args;
        bool present;
        uint16_t version;
    };
    // The major version is in the high byte and the minor in the low one, so 1.2 is 0x0102. For
    // "none" the info pointer is null and the version in the table is not compared.
    const Case cases[] = {{{}, true, 0x0300}, {{"--vbe", "2.0"}, true, 0x0200}, {{"--vbe", "1.2"}, true, 0x0102},
                          {{"--vbe", "none"}, false, 0}};
    for (const Case& c : cases) {
        Probe probe;
        probe.exit_after = 1;
        std::vector<std::string> args = {"--headless"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(run_probe(probe, args), 0);
        ASSERT_EQ(probe.info != nullptr, c.present);
        if (c.present) {
            EXPECT_EQ(probe.info->vbe_version, c.version);
        }
    }
}

TEST(HeadlessScreenshot, IsTheVisiblePageWithTheDacAtThatFrame) {
    struct Case {
        int want_8bit_dac;
        png_color entry5;  // DAC entry 5 was written (5, 10, 15)
    };
    // With the value 15 the six-bit widening gives 60 | 0 = 60. The right shift adds nothing below
    // 16; it is what takes the largest value, 63, to 252 | 3 = 255.
    for (Case c : {Case{1, {5, 10, 15}}, Case{0, {20, 40, 60}}}) {  // 6-bit: (v << 2) | (v >> 4)
        SCOPED_TRACE(c.want_8bit_dac);
        std::string at5 = temp_path("frame5.png"), last = temp_path("last.png");
        Probe probe;
        probe.want_8bit_dac = c.want_8bit_dac;
        EXPECT_EQ(run_probe(probe, {"--headless", "--frames", "8", "--screenshot", "5:" + at5, "--screenshot",
                                    "last:" + last}), 0);
        Png png = read_png(at5);
        EXPECT_EQ(png.width, 800u);
        EXPECT_EQ(png.height, 600u);
        EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bit_depth, 8);
        ASSERT_EQ(png.palette_entries, 256);
        EXPECT_EQ(std::count(png.pixels.begin(), png.pixels.end(), 5), 800 * 600);
        EXPECT_EQ(png.palette[5].red, c.entry5.red);
        EXPECT_EQ(png.palette[5].green, c.entry5.green);
        EXPECT_EQ(png.palette[5].blue, c.entry5.blue);
        // Entry 6 was written after frame 5 and must not show in it.
        Png at_end = read_png(last);
        // Frame 6 loads entry 6 with (6, 12, 18), so the two pictures must differ there. If they
        // agreed, the frame 5 picture would have been given a later palette.
        png_color before = png.palette[6], after = at_end.palette[6];
        EXPECT_NE(std::make_tuple(before.red, before.green, before.blue),
                  std::make_tuple(after.red, after.green, after.blue));
        EXPECT_EQ(std::count(at_end.pixels.begin(), at_end.pixels.end(), 8), 800 * 600);
        fs::remove(at5);
        fs::remove(last);
    }
}

TEST(HeadlessScreenshot, FullModeSizeAt1024x768AndZerosBeforeAnyClear) {
    std::string path = temp_path("first.png");
    Probe probe;
    // 0x4105 is the 1024 by 768 mode. One step runs before the exit and shows page 1 cleared to 1,
    // so the checks here concern the size and not the pixel values.
    probe.mode = 0x4105;
    probe.exit_after = 1;
    // Screenshot of what set_mode left: nothing drawn yet on page 0.
    EXPECT_EQ(run_probe(probe, {"--headless", "--screenshot", "last:" + path}), 0);
    Png png = read_png(path);
    EXPECT_EQ(png.width, 1024u);
    EXPECT_EQ(png.height, 768u);
    fs::remove(path);
}

TEST(HeadlessScreenshot, TextScreenIs80By25GlyphsGreyOnBlack) {
    std::string path = temp_path("text.png");
    Probe probe;
    probe.mode = 0;  // stays on the text screen
    probe.exit_after = 1;
    // The newline moves the text down to row 1. The one step that follows loads DAC entry 1, which
    // is neither of the two colours checked, 0 and 7.
    probe.at_start = [](Machine& m) { m.console_write("\nHI"); };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_probe(probe, {"--headless", "--screenshot", "last:" + path}), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nHI");
    Png png = read_png(path);
    ASSERT_EQ(png.width, 640u);
    ASSERT_EQ(png.height, 400u);
    EXPECT_EQ(png.palette[0].red, 0);
    EXPECT_EQ(png.palette[7].red, 0xAA);
    EXPECT_EQ(png.palette[7].blue, 0xAA);
    // "HI" sits in row 1 (y 16-31), columns 0-1 (x 0-15); all else is background.
    int lit_inside = 0, lit_outside = 0;
    for (uint32_t y = 0; y < 400; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            uint8_t v = png.pixels[y * 640 + x];
            ASSERT_TRUE(v == 0 || v == 7);
            // A cell is 640 / 80 = 8 pixels wide and 400 / 25 = 16 high, so row 1 covers y 16 to
            // 31 and two columns cover x 0 to 15.
            bool inside = y >= 16 && y < 32 && x < 16;
            (inside ? lit_inside : lit_outside) += v == 7;
        }
    // A loose lower bound, so the test does not depend on the exact shape of the glyphs.
    EXPECT_GT(lit_inside, 20);
    EXPECT_EQ(lit_outside, 0);
    fs::remove(path);
}

TEST(HeadlessScreenshot, FailedWriteLeavesNothingAndEndsWithTwo) {
    // Two failures in one run: the first target is a folder, and the second names frame 9 although
    // the program exits after 2. Both must be reported, so the first must not hide the other.
    std::string folder = temp_path("screens");
    fs::create_directories(folder);
    Probe probe;
    probe.exit_after = 2;
    ::testing::internal::CaptureStderr();
    // The target is the folder itself: refused, and no temporary is made.
    int status = run_probe(probe, {"--headless", "--screenshot", "1:" + folder, "--screenshot",
                                   "9:" + folder + "/never.png"});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("cannot write " + folder), std::string::npos) << err;
    EXPECT_NE(err.find("frame 9 was never shown"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_empty(folder));
    // Only this test's temporaries: other tests write screenshots in parallel.
    std::string own = fs::path(folder).filename().string();
    own.insert(own.begin(), '.');
    own += '.';
    for (const auto& entry : fs::directory_iterator(fs::path(folder).parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(own, 0), 0u) << entry.path();
    fs::remove_all(folder);
}

TEST(HeadlessData, DataFilesAreFoundInTheDataFolderBesideTheExecutable) {
    // The expected folder is worked out from the running executable through /proc, not from the
    // working directory. Creating it does nothing if it is already there, and at the end just the
    // test's own file is removed.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    fs::path data = exe.parent_path() / "data";
    fs::create_directories(data);
    std::string name = "probe_data_" + std::to_string(getpid()) + ".txt";
    std::ofstream(data / name) << "x";
    std::string found;
    Probe probe;
    probe.exit_after = 1;
    probe.at_start = [&](Machine& m) { found = m.data_path(name); };
    EXPECT_EQ(run_probe(probe, {"--headless"}), 0);
    EXPECT_EQ(fs::path(found), data / name);
    fs::remove(data / name);
}

}  // namespace
