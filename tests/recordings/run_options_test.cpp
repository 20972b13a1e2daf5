// The recording options through the runner: how they parse and what they
// refuse, and whole runs of a small program through platform::run with
// --record, --capture and --gif, then --verify of what was recorded.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/run/options.h"
#include "platform/run/recording/frame_outputs.h"
#include "platform/run.h"
#include "test_pictures.h"

namespace {

using platform::Machine;
using platform::Step;
using recording_test::TempDir;

// Runs the real parser on args with "prog" put in front as argv[0]. The pointers borrow from args,
// which is a parameter by value and so lives until the call is over. The same "prog" goes in as
// the third argument, and the refusals below are expected to start with it.
platform::ParsedOptions parse(std::vector<std::string> args) {
    std::vector<const char*> argv{"prog"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return platform::parse_options(static_cast<int>(argv.size()), argv.data(), "prog");
}

TEST(RecordingOptions, ParseIntoTheRunOptions) {
    platform::ParsedOptions r = parse({"--headless", "--input", "s.txt", "--record", "r.rec", "--record-pictures", "10",
                                       "--capture", "shots", "--gif", "run.gif", "--gif-fps", "20",
                                       "--gif-from", "3", "--gif-to", "9"});
    // An exit_status of -1 means that the options parsed and the run may go on; the refusals below
    // give 2 instead. The assertion stops the test here, so the fields are not compared after a
    // failed parse.
    ASSERT_EQ(r.exit_status, -1) << r.message;
    EXPECT_EQ(r.options.record_path, "r.rec");
    EXPECT_EQ(r.options.record_pictures, 10u);
    EXPECT_EQ(r.options.capture_dir, "shots");
    EXPECT_EQ(r.options.gif_path, "run.gif");
    EXPECT_EQ(r.options.gif_fps, 20);
    EXPECT_EQ(r.options.gif_from, 3u);
    EXPECT_EQ(r.options.gif_to, 9u);
    // --verify runs headless without being told.
    platform::ParsedOptions v = parse({"--verify", "r.rec", "--diff-dir", "d", "--gif", "g.gif"});
    ASSERT_EQ(v.exit_status, -1) << v.message;
    EXPECT_TRUE(v.options.headless);
    EXPECT_EQ(v.options.verify_path, "r.rec");
    EXPECT_EQ(v.options.diff_dir, "d");
    platform::ParsedOptions help = parse({"--help"});
    for (const char* name : {"--record-pictures", "--verify", "--diff-dir", "--capture", "--gif", "--gif-fps",
                             "--gif-from", "--gif-to"})
        EXPECT_NE(help.message.find(name), std::string::npos) << name;
}

TEST(RecordingOptions, ConflictsAreRefusedInOneLine) {
    // The first six pairs set something a recording already fixes, the next two lack the option
    // they depend on, and the last has its range backwards (to 4, from 5). The whole message is
    // compared, so a change of wording in the parser has to be made here as well.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--verify", "r.rec", "--input", "s.txt"}, "prog: --input cannot go with --verify (the recording sets it)"},
        {{"--verify", "r.rec", "--seed", "3"}, "prog: --seed cannot go with --verify (the recording sets it)"},
        {{"--verify", "r.rec", "--refresh", "70"}, "prog: --refresh cannot go with --verify (the recording sets it)"},
        {{"--verify", "r.rec", "--vbe", "2.0"}, "prog: --vbe cannot go with --verify (the recording sets it)"},
        {{"--verify", "r.rec", "--frames", "9"}, "prog: --frames cannot go with --verify (the recording sets it)"},
        {{"--verify", "r.rec", "--record", "x.rec"}, "prog: --record cannot go with --verify (the recording sets it)"},
        {{"--diff-dir", "d"}, "prog: --diff-dir needs --verify"},
        {{"--record-pictures", "5"}, "prog: --record-pictures needs --record"},
        {{"--gif", "g.gif", "--gif-from", "5", "--gif-to", "4"}, "prog: --gif-to 4 comes before --gif-from 5"},
    };
    for (const auto& [args, message] : cases) {
        platform::ParsedOptions p = parse(args);
        EXPECT_EQ(p.exit_status, 2);
        EXPECT_EQ(p.message, message);
    }
    // Bad values rather than conflicts: 0 and 51 lie outside what --gif-fps takes, and frame
    // numbers start at 1, so 0 is refused like the non-number x. The first list spells out its
    // type because the loop deduces its element type from it; bare braces would give nothing to
    // deduce from.
    for (std::vector<std::string> args : {std::vector<std::string>{"--gif-fps", "0"}, {"--gif-fps", "51"},
                                          {"--gif-from", "0"}, {"--gif-from", "x"},
                                          {"--record", "r", "--record-pictures", "0"}}) {
        platform::ParsedOptions p = parse(args);
        EXPECT_EQ(p.exit_status, 2) << args[1];
        EXPECT_EQ(p.message.find('\n'), std::string::npos);
    }
}

// Lines that scroll with the frame number, in a colour that changes with
// it; Esc ends it with status 5.
struct Scroller : platform::Program {
    const char* name() const override { return "scroller"; }
    Step start(Machine& m) override {
        m.set_mode(0x4105, 1, 1, 2);
        return Step::run();
    }
    Step step(Machine& m) override {
        // The key is read before anything is drawn, so an Esc due at frame 12 ends the run with 12
        // frames shown and no thirteenth begun. The recording's end line and the capture count
        // below both rest on this order.
        if (m.inp(platform::port::keyboard_data) == 0x01) return Step::exit(5);
        // k is the number of the frame about to be shown, counted from 1. Its low bit picks the
        // page, so frame 1 is drawn on page 1, frame 2 on page 0, and a frame is not drawn on the
        // page used by the one before it.
        uint64_t k = m.shown_frames() + 1;
        int page = static_cast<int>(k & 1);
        m.set_active_page(page);
        m.clear(0);
        // Sixteen slanted lines, 64 apart, shifted right by k. At k = 12 the last one ends at x =
        // 960 + 12 + 40 = 1012, still inside the 1024 columns, so nothing is cut off in the
        // twelve-frame runs below.
        for (int x = 0; x < 1024; x += 64) m.line(x + static_cast<int>(k), 0, x + static_cast<int>(k) + 40, 767, 200);
        // The index goes out first, then red, green and blue in that order, as the DAC expects.
        // Red is fixed at 63 and green is k & 63, so green tells frames apart up to 63 and falls
        // back to 0 at frame 64.
        m.outp(platform::port::dac_write_index, 200);
        for (uint8_t c : {uint8_t{63}, static_cast<uint8_t>(k & 63), uint8_t{0}}) m.outp(platform::port::dac_data, c);
        // The page is shown last, after its lines and its palette entry are in place, so the frame
        // that gets recorded and captured is a finished one.
        m.set_visual_page(page, true);
        return Step::run();
    }
};

// Calls the runner as main would, with a new Scroller for each call. args is taken by value
// because the runner wants writable char pointers, and a.data() gives them from strings this
// function owns.
int run(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("scroller")};
    for (std::string& a : args) argv.push_back(a.data());
    Scroller program;
    return platform::run(static_cast<int>(argv.size()), argv.data(), program);
}

// A file that cannot be opened reads as an empty string, not as an error, so a missing file shows
// up in the comparison that uses the text.
std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RecordingRuns, RecordCaptureAndGifThenVerify) {
    TempDir dir("recording-runs");
    // The stream is a temporary, destroyed at the end of this statement, so the script is flushed
    // and closed before the run opens it.
    std::ofstream(dir / "script.txt") << "12 down Esc\n";
    testing::internal::CaptureStderr();
    int status = run({"--headless", "--input", dir / "script.txt", "--record", dir / "run.rec", "--seed", "77",
                      "--refresh", "50", "--capture", dir / "frames", "--gif", dir / "run.gif", "--screenshot",
                      "7:" + (dir / "seven.png")});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The Scroller's own status for Esc comes out of the runner unchanged.
    EXPECT_EQ(status, 5);
    // One PNG a shown frame, the same bytes as a screenshot of that frame.
    for (int k = 1; k <= 12; ++k)
        EXPECT_TRUE(std::filesystem::exists(dir.path / "frames" / platform::capture_name(static_cast<uint64_t>(k))))
            << k;
    EXPECT_FALSE(std::filesystem::exists(dir.path / "frames" / platform::capture_name(13)));
    // Frame 7 was found by the loop above, so this compares real contents: a missing screenshot
    // would read as empty and differ.
    EXPECT_EQ(read_file((dir.path / "frames" / "frame-000007.png").string()), read_file(dir / "seven.png"));
    std::string text = read_file(dir / "run.rec");
    EXPECT_NE(text.find("#@ seed 77\n#@ refresh 50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("12 down Esc\n#@ end 12 exit 5 "), std::string::npos) << text;
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir / "run.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    // Slurping reads the whole file into memory; ImageCount and SavedImages are not complete
    // before it.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 1024);
    EXPECT_EQ(gif->ImageCount, 12);  // at 50 Hz every frame lasts two hundredths
    DGifCloseFile(gif, &error);

    testing::internal::CaptureStdout();
    // No seed, refresh or script is given, since the recording supplies them. The result is 0
    // although the recorded run exited with 5: --verify reports whether the replay matched, not
    // the program's own status.
    EXPECT_EQ(run({"--verify", dir / "run.rec"}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "verified 12 frames\n");
}

// The scroller's colour 200 has the frame number in its green: the first
// picture of each GIF names the frame it starts at.
TEST(RecordingRuns, GifFromAndToTakeThoseFramesAndSayWhenTheyNeverCame) {
    TempDir dir("recording-gif-from");
    std::ofstream(dir / "script.txt") << "12 down Esc\n";
    // Makes a GIF of the frames from..to, returns the green of colour 200 in its first picture and
    // puts the number of pictures into images. The checks are EXPECTs because ASSERT returns
    // without a value, which a lambda returning int cannot do; a GIF that does not open gives -1.
    auto first_green = [&](const std::string& from, int& images, const std::string& to = "12") {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({"--headless", "--input", dir / "script.txt", "--refresh", "50", "--gif", dir / "run.gif",
                       "--gif-from", from, "--gif-to", to}), 5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        int error = 0;
        GifFileType* gif = DGifOpenFileName((dir / "run.gif").c_str(), &error);
        EXPECT_NE(gif, nullptr);
        if (gif == nullptr) return -1;
        EXPECT_EQ(DGifSlurp(gif), GIF_OK);
        images = gif->ImageCount;
        // In a GIF, a picture's own colour map takes the place of the file's shared one, so it is
        // looked for first.
        const ColorMapObject* map = gif->SavedImages[0].ImageDesc.ColorMap ? gif->SavedImages[0].ImageDesc.ColorMap
                                                                           : gif->SColorMap;
        // Colour 200 is the only one with red in it.
        int green = -1, red = 0;
        for (int i = 0; i < map->ColorCount; ++i)
            if (map->Colors[i].Red > red) red = map->Colors[i].Red, green = map->Colors[i].Green;
        // Closing frees the colour maps too, so green has to be read out before this.
        DGifCloseFile(gif, &error);
        return green;
    };
    int images = 0;
    std::vector<int> green_at;  // frame k's green, from a GIF of the whole run
    // Frame k lands at index k - 1, and images keeps the value of the last call, the one from
    // frame 12.
    for (int k = 1; k <= 12; ++k) green_at.push_back(first_green(std::to_string(k), images));
    EXPECT_EQ(images, 1);  // from 12: the last frame alone
    // The order is checked, not exact values, so the test does not depend on how a DAC level of 0
    // to 63 is scaled up for the GIF.
    for (int k = 2; k <= 12; ++k) EXPECT_GT(green_at[k - 1], green_at[k - 2]) << "frame " << k;
    EXPECT_EQ(first_green("5", images), green_at[4]);
    // Both ends of the range count: 5 to 12 is 8 frames, and 5 to 7 below is 3.
    EXPECT_EQ(images, 8);
    EXPECT_EQ(first_green("5", images, "7"), green_at[4]);
    EXPECT_EQ(images, 3);

    testing::internal::CaptureStderr();
    // The run reaches its Esc at frame 12, yet the status is 2 and not the program's 5, because an
    // output that was asked for could not be made.
    EXPECT_EQ(run({"--headless", "--input", dir / "script.txt", "--gif", dir / "late.gif", "--gif-from", "13"}), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "scroller: --gif-from 13: the run showed 12 frames, so " + (dir / "late.gif") + " was not written\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "late.gif"));
}

TEST(RecordingRuns, OutputsThatCannotBeWrittenStopTheRunBeforeItStarts) {
    TempDir dir("recording-runs-bad");
    std::ofstream(dir / "file") << "x";
    // Two paths lie in a folder that does not exist, and one names a plain file where a folder is
    // needed. The output path stays at index 4 in each case, since the failure message below
    // prints args[4].
    const std::vector<std::string> cases[] = {
        {"--headless", "--frames", "3", "--record", dir / "missing/run.rec"},
        {"--headless", "--frames", "3", "--capture", dir / "file"},
        {"--headless", "--frames", "3", "--gif", dir / "missing/run.gif"},
    };
    for (const std::vector<std::string>& args : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(args), 2) << args[4];
        std::string message = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only there, so this tests that the message
        // starts with the program's name.
        EXPECT_EQ(message.rfind("scroller: ", 0), 0u) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

}  // namespace
