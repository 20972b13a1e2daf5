// --verify end to end on a small probe program: a recorded run verifies; a
// deliberately changed pixel is named by its frame and shown in three
// pictures; an altered hash line, a different exit, a run that goes on too
// long or ends too soon all fail; a recording of another program, or none,
// is refused.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/frame_spool.h"
#include "platform/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "platform/run/recording/frame_outputs.h"
#include "platform/headless/verify.h"
#include "platform/run/session.h"
#include "test_pictures.h"

namespace {

using platform::Machine;
using platform::Step;
using recording_test::TempDir;

// Shows one frame a step: its page cleared to a colour of its own, a short
// line that follows the arrow keys, a DAC entry that changes with k. Esc
// ends it with status 3. From fault_frame on, one pixel is drawn wrong.
struct Probe : platform::Program {
    // A field rather than a constant, so that a test can pass the same program off under another
    // name and have its recording refused.
    const char* program_name = "probe";
    // Zero means no fault, which is what recording runs and honest replays use.
    uint64_t fault_frame = 0;
    // Carried from step to step, so one key at a different frame shifts the line in the frames
    // after it. A replay must therefore start from a new Probe, not from the one that recorded.
    int x = 100;

    const char* name() const override { return program_name; }
    Step start(Machine& m) override {
        m.set_mode(0x4103, 1, 1, 2);
        return Step::run();
    }
    Step step(Machine& m) override {
        uint8_t key = m.inp(platform::port::keyboard_data);
        if (key == 0x01) return Step::exit(3);
        // 0x4D and 0x4B are the codes for pressing Right and Left. A release has the top bit set
        // (0xCD, 0xCB), so it matches neither test and leaves x alone.
        if (key == 0x4D) x += 5;
        if (key == 0x4B) x -= 5;
        uint64_t k = m.shown_frames() + 1;
        int page = static_cast<int>(k & 1);
        m.set_active_page(page);
        // The background index is the frame number up to 63, which lets the tests tell from a
        // single pixel which frame a picture holds: 17 in frame 17, 20 in frame 20.
        m.clear(static_cast<uint32_t>(k & 0x3F));
        m.line(x, 200, x + 50, 260, 200);
        // The fault stays on from fault_frame onwards, so a later kept picture still shows it. Row
        // 123 is above the line's rows 200 to 260, and 201 is neither the line's colour nor a
        // possible background, so exactly one pixel differs.
        if (fault_frame != 0 && k >= fault_frame) m.put_pixel(321, 123, 201);
        // Changes the entry that the background uses, so the palette differs between frames as
        // well as the pixels. Frame 17 writes 17, 34 and 51 to entry 17.
        m.outp(platform::port::dac_write_index, static_cast<uint8_t>(k & 0x3F));
        for (int c = 0; c < 3; ++c) m.outp(platform::port::dac_data, static_cast<uint8_t>(k * (c + 1)));
        m.set_visual_page(page, true);
        return Step::run();
    }
};

// A headless run that writes a recording, as --input S --record R does.
void record(Probe& probe, const std::string& script, uint64_t frames, const std::string& path,
            uint64_t pictures_every) {
    platform::RunOptions options;
    options.headless = true;
    // A count of 0 sets no limit; the run then goes on until the script's Esc ends it, as the test
    // of the run's end needs.
    options.frames = frames;
    platform::ParsedScript parsed = platform::parse_input_script(script, "script");
    // ASSERT leaves this function only, not the test that called it, so a caller goes on to read
    // whatever recording there is.
    ASSERT_EQ(parsed.error, "");
    platform::FrameOutputs outputs;
    platform::OutputRequest request;
    request.record_path = path;
    request.pictures_every = pictures_every;
    // The name, seed 0, refresh 60 and 0x0300 given here come back as the header lines that the
    // first test looks for, the last as "vbe 3.0". Opening comes before the script is recorded and
    // before the run starts.
    ASSERT_EQ(outputs.open(request, {probe.name(), 0, 60, true, 0x0300, platform::build_identity()}), "");
    outputs.recording().record_script(parsed.events);
    Machine machine;
    platform::HeadlessHost host(options, parsed.events);
    platform::Session run(machine, probe, host);
    // Attached before run_to_end, so that the recording gets its frames from the first one on.
    run.add_output(outputs);
    run.run_to_end();
    ASSERT_TRUE(run.errors().empty()) << run.errors()[0];
}

// The two streams are joined with standard output first, so output does not show how their lines
// were interleaved.
struct Verified {
    int status;
    std::string output;
};

// Replays a recording against probe on a Machine of its own. The tests below expect status 0 for a
// match, 1 for a difference and 2 for a recording that cannot be checked. With diff_dir left empty
// they look for no pictures.
Verified verify(Probe& probe, const std::string& path, const std::string& diff_dir = "") {
    Machine machine;
    platform::VerifyRequest request;
    request.recording_path = path;
    request.diff_dir = diff_dir;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = platform::verify_recording(machine, probe, request);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out + testing::internal::GetCapturedStderr()};
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An 8-bit indexed PNG: its pixels and the palette entries they use.
struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<png_color> palette;
};

Png read_png(const std::string& path) {
    Png out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    // A function that returns a value cannot use ASSERT, so a missing file is reported above and
    // yields an empty Png with width 0.
    if (!file) return out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    png_colorp colours;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // libpng owns the palette it hands out and frees it with the info struct, so the entries are
    // copied while that still exists.
    out.palette.assign(colours, colours + count);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    // Rows come in order from the top, one byte a pixel, so pixel (x, y) ends up at y * width + x.
    // The tests index the pictures by that rule.
    for (int y = 0; y < out.height; ++y)
        png_read_row(png, &out.pixels[static_cast<std::size_t>(y) * out.width], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return out;
}

// The first number on a line is the frame at which the key changes. Both arrows are pressed and
// released well before frame 20, so even the shortest run using this script takes in all four
// events.
const char* const steering = "3 down Right\n9 up Right\n12 down Left\n14 up Left\n";

TEST(Verify, ARecordedRunVerifies) {
    TempDir dir("verify-ok");
    Probe probe;
    record(probe, steering, 30, dir / "run.rec", 0);
    std::string text = read_file(dir / "run.rec");
    EXPECT_NE(text.find("#@ program probe\n#@ seed 0\n#@ refresh 60\n#@ vbe 3.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("#@ frame 3 "), std::string::npos);
    EXPECT_NE(text.find("3 down Right\n"), std::string::npos);
    // "stopped" marks a run ended by its frame limit; one that the program ends itself has "exit"
    // and a status there.
    EXPECT_NE(text.find("#@ end 30 stopped\n"), std::string::npos);
    Probe replay;
    Verified v = verify(replay, dir / "run.rec");
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.output, "verified 30 frames\n");
}

TEST(Verify, AChangedPixelNamesItsFrameAndShowsThreePictures) {
    TempDir dir("verify-pixel");
    Probe probe;
    // With 1 as the last argument a picture is kept for each frame, so frame 17 itself can be
    // compared.
    record(probe, steering, 30, dir / "run.rec", 1);
    Probe changed;
    changed.fault_frame = 17;
    Verified v = verify(changed, dir / "run.rec", dir / "diff");
    EXPECT_EQ(v.status, 1);
    // "probe: frame 17 differs from the recording: hash H, recorded H" with two 16-digit hashes.
    const std::string named = "probe: frame 17 differs from the recording: hash ";
    ASSERT_EQ(v.output.rfind(named, 0), 0u) << v.output;
    // The hash takes 16 characters after the fixed text, ", recorded " takes 11 and the second
    // hash 16 more, so the line must end at offset 43 past the fixed text.
    EXPECT_EQ(v.output.substr(named.size() + 16, 11), ", recorded ") << v.output;
    EXPECT_EQ(v.output[named.size() + 16 + 11 + 16], '\n') << v.output;
    EXPECT_NE(v.output.find("probe: 1 pixels differ\n"), std::string::npos) << v.output;
    Png expected = read_png(dir / "diff/frame-17-expected.png");
    Png actual = read_png(dir / "diff/frame-17-actual.png");
    Png diff = read_png(dir / "diff/frame-17-diff.png");
    ASSERT_EQ(expected.width, 800);
    ASSERT_EQ(diff.height, 600);
    // Frame 17 shows page 1 cleared to 17; the wrong pixel is 201 only in the actual picture.
    std::size_t at = 123 * 800 + 321;
    // The index is 123 * 800 + 321 = 98721, the pixel that Probe spoils. Its neighbour is checked
    // too, to show that the background around it is untouched.
    EXPECT_EQ(expected.pixels[at], 17);
    EXPECT_EQ(actual.pixels[at], 201);
    EXPECT_EQ(expected.pixels[at + 1], 17);
    std::size_t red = 0;
    // Pure red marks a differing pixel in the diff picture. Going through all of them proves both
    // that the spoiled pixel is marked and that nothing else is.
    for (std::size_t i = 0; i < diff.pixels.size(); ++i) {
        const png_color& c = diff.palette[diff.pixels[i]];
        bool is_red = c.red == 255 && c.green == 0 && c.blue == 0;
        red += is_red;
        if (is_red) {
            EXPECT_EQ(i, at);
        }
    }
    EXPECT_EQ(red, 1u);
}

// With every tenth picture kept, the pictures are of the first kept frame
// after the first difference.
TEST(Verify, WithSomePicturesKeptTheNextKeptFrameIsShown) {
    TempDir dir("verify-sparse");
    Probe probe;
    // Pictures are kept at frames 10, 20 and 30, while hashes are kept for all frames. A fault
    // from frame 12 is thus named exactly, but the first picture to compare it with is that of
    // frame 20.
    record(probe, steering, 30, dir / "run.rec", 10);
    Probe changed;
    changed.fault_frame = 12;
    Verified v = verify(changed, dir / "run.rec", dir / "diff");
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.output.find("probe: frame 12 differs from the recording"), std::string::npos) << v.output;
    EXPECT_NE(v.output.find("probe: frame 20 is the first after it with a kept picture\n"), std::string::npos);
    EXPECT_NE(v.output.find("probe: 1 pixels differ\n"), std::string::npos) << v.output;
    for (const char* name : {"expected", "actual", "diff"})
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string("diff/frame-20-") + name + ".png"))) << name;
    EXPECT_EQ(read_png(dir / "diff/frame-20-expected.png").pixels[123 * 800 + 321], 20);
}

TEST(Verify, AnAlteredHashLineIsNamedEvenWithoutKeptPictures) {
    TempDir dir("verify-altered");
    Probe probe;
    record(probe, steering, 20, dir / "run.rec", 0);
    std::string text = read_file(dir / "run.rec");
    std::size_t line = text.find("#@ frame 8 ");
    ASSERT_NE(line, std::string::npos);
    std::size_t digit = line + std::string("#@ frame 8 ").size();
    // Picks a digit sure to be different from the one there and keeps the line's length, so the
    // recording still parses and just its hash is wrong.
    text[digit] = text[digit] == '0' ? '1' : '0';
    std::ofstream(dir / "altered.rec") << text;
    Probe replay;
    Verified v = verify(replay, dir / "altered.rec", dir / "diff");
    EXPECT_EQ(v.status, 1);
    EXPECT_NE(v.output.find("probe: frame 8 differs from the recording"), std::string::npos) << v.output;
    EXPECT_NE(v.output.find("expected picture not available: no pictures kept beside the recording"),
              std::string::npos);
    // The replay can still draw its own picture of frame 8, but with no expected one to set beside
    // it there is no diff.
    EXPECT_TRUE(std::filesystem::exists(dir / "diff/frame-8-actual.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "diff/frame-8-diff.png"));
}

TEST(Verify, TheEndOfTheRunIsCheckedToo) {
    TempDir dir("verify-end");
    Probe probe;
    // There is no frame limit here, so Esc ends the run after 20 frames with the program's status
    // 3, and the end line records that status.
    record(probe, "3 down Right\n20 down Esc\n", 0, dir / "exit.rec", 0);
    std::string text = read_file(dir / "exit.rec");
    ASSERT_NE(text.find("#@ end 20 exit 3 "), std::string::npos) << text;
    {
        Probe replay;
        EXPECT_EQ(verify(replay, dir / "exit.rec").output, "verified 20 frames\n");
    }
    struct Case {
        std::string from, to, message;
    };
    // Each case changes one piece of the good recording. Moving Esc to 25 makes the replay outlast
    // the recorded frames. The two zero hashes added in the last case are not compared, because
    // the replay has already ended at frame 20.
    const Case cases[] = {
        // The program ends later than recorded.
        {"20 down Esc", "25 down Esc", "the replay went on to frame 21, but the recorded run ended after frame 20"},
        // Another status.
        {"#@ end 20 exit 3 ", "#@ end 20 exit 4 ", "the replay ended with status 3, the recorded run with status 4"},
        // The program ends sooner than the recording goes.
        {"#@ end 20 exit 3", "#@ frame 21 0000000000000000\n#@ frame 22 0000000000000000\n#@ end 22 exit 3",
         "the replay ended after frame 20 with status 3, but the recording goes on to frame 22"},
    };
    for (const Case& c : cases) {
        std::string altered = text;
        // Replaces the first match. The text in from has to be present, since replace throws
        // std::out_of_range when find comes back with npos.
        altered.replace(altered.find(c.from), c.from.size(), c.to);
        std::ofstream(dir / "altered.rec") << altered;
        Probe replay;
        Verified v = verify(replay, dir / "altered.rec");
        EXPECT_EQ(v.status, 1) << c.to;
        EXPECT_NE(v.output.find(c.message), std::string::npos) << v.output;
    }
}

TEST(Verify, RecordingsThatCannotBeCheckedAreRefused) {
    TempDir dir("verify-refused");
    Probe probe;
    // An empty script is valid and gives no events, so this run is ended by its limit of 5 frames.
    record(probe, "", 5, dir / "run.rec", 0);
    std::ofstream(dir / "script.txt") << "1 down F1\n";
    std::ofstream(dir / "no-frames.rec") << "#@ program probe\n#@ seed 0\n#@ refresh 60\n#@ vbe 3.0\n";
    Probe other;
    other.program_name = "other";
    const std::pair<std::string, std::string> cases[] = {
        {dir / "run.rec", " is a recording of probe, not of other"},
        {dir / "script.txt", "not a recording (no '#@ program' line)"},
        {dir / "no-frames.rec", "holds no frame hashes to check"},
        {dir / "missing.rec", "cannot read recording"},
    };
    for (const auto& [path, message] : cases) {
        // The good recording is tried with the wrongly named program, and the other paths with the
        // right one, so each refusal has a single cause.
        Probe& program = path == dir / "run.rec" ? other : probe;
        Verified v = verify(program, path);
        // Status 2 keeps "could not be checked" apart from the 1 of a replay that was checked and
        // differs.
        EXPECT_EQ(v.status, 2) << path;
        EXPECT_NE(v.output.find(message), std::string::npos) << v.output;
    }
}

// A stream's frame hashes wait in a temporary file: read back in the
// order kept, across the spool's buffer, and no further than kept.
TEST(Verify, AStreamsFrameHashesAreReadBackAsKept) {
    platform::FrameSpool spool;
    // The order is open, add for each hash, finish, then next; finish returns an empty string when
    // all was written.
    ASSERT_TRUE(spool.open());
    const uint64_t count = 10'000;
    // Multiplying by an odd number modulo 2^64 gives each k a different value, so a lost, repeated
    // or swapped hash would be noticed. At 8 bytes each, 10,000 hashes come to 80,000 bytes.
    for (uint64_t k = 1; k <= count; ++k) spool.add(k * 0x9E3779B97F4A7C15ull);
    ASSERT_EQ(spool.finish(), "");
    uint64_t hash = 0;
    for (uint64_t k = 1; k <= count; ++k) {
        ASSERT_TRUE(spool.next(hash)) << k;
        ASSERT_EQ(hash, k * 0x9E3779B97F4A7C15ull) << k;
    }
    // Reading past the last hash returns false and sets an error text, so a caller can tell the
    // end from another hash.
    EXPECT_FALSE(spool.next(hash));
    EXPECT_EQ(spool.error(), "it ended before the last frame");
}

}  // namespace
