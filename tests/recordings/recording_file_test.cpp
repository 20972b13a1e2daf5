// Recording files: what the writer writes reads back, they still play as
// input scripts, and every malformed recording line is refused with the
// file and line named.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/run/recording/recording_file.h"

namespace {

namespace fs = std::filesystem;
using platform::InputEvent;

const char* const header =
    "#@ program brenna\n#@ seed 7\n#@ refresh 70\n#@ vbe 2.0\n#@ build test build\n";

std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One text goes through both parsers: parse_recording must give back what the writer was told, and
// parse_input_script must see just the key event.
TEST(RecordingFile, WrittenRecordingReadsBackAndPlaysAsAScript) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    fs::path dir = fs::temp_directory_path() / ("rec-file-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path path = dir / "session.rec";
    platform::RecordingHeader h{"quillo", 12345, 50, true, 0x0102, "gcc 1.0 Release x86_64",
                                platform::HashKind::xxh3};
    {
        platform::RecordingWriter writer;
        ASSERT_EQ(writer.open(path.string(), h), "");
        // Calls are made in the order the lines should take. Frame numbers must run 1, 2 and the
        // end must name 2, or parse_recording would refuse the result.
        writer.frame(1, 0x1111);
        InputEvent down{};
        down.frame = 1;
        down.kind = InputEvent::Kind::key_down;
        down.scan = 0x3B;
        writer.event(down);
        // Notes are not input: the script parsed from this text below still holds one event.
        writer.note("pause", 1);
        writer.note("advance", 2);
        // The top bit is set here, so the hash survives only if it is handled as a full unsigned
        // 64-bit value.
        writer.frame(2, 0xfedcba9876543210ull);
        writer.end({2, true, 27, 0xabcdef});
        EXPECT_FALSE(fs::exists(path)) << "the file appears only when finished";
        ASSERT_EQ(writer.finish(), "");
    }
    std::string text = read_file(path);
    platform::ParsedRecording parsed = platform::parse_recording(text, "session.rec");
    ASSERT_EQ(parsed.error, "");
    const platform::Recording& r = parsed.recording;
    EXPECT_EQ(r.header.program, "quillo");
    EXPECT_EQ(r.header.seed, 12345u);
    EXPECT_EQ(r.header.refresh_hz, 50);
    EXPECT_EQ(r.header.vbe_version, 0x0102);
    EXPECT_EQ(r.header.build, "gcc 1.0 Release x86_64");
    EXPECT_EQ(r.header.hash, platform::HashKind::xxh3);
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_EQ(r.frames[1].frame, 2u);
    // The writer's number must come back bit for bit after its trip through 16 hex digits.
    EXPECT_EQ(r.frames[1].hash, 0xfedcba9876543210ull);
    ASSERT_TRUE(r.end.has_value());
    EXPECT_TRUE(r.end->exited);
    EXPECT_EQ(r.end->status, 27);
    EXPECT_EQ(r.end->hash, 0xabcdefull);
    // The same text is an input script with one event.
    platform::ParsedScript script = platform::parse_input_script(text, "session.rec");
    // The script parser has to accept the recording's own "#@" lines without an error and without
    // turning them into events.
    ASSERT_EQ(script.error, "");
    ASSERT_EQ(script.events.size(), 1u);
    EXPECT_EQ(r.events.size(), 1u);
    EXPECT_EQ(script.events[0].scan, 0x3B);
    fs::remove_all(dir);
}

// The writer goes out of scope after one frame, without end() or finish(). The folder must then be
// empty, which rules out a leftover working file as well as the recording itself.
TEST(RecordingFile, AWriterThatNeverFinishesLeavesNothing) {
    fs::path dir = fs::temp_directory_path() / ("rec-unfinished-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    {
        platform::RecordingWriter writer;
        ASSERT_EQ(writer.open((dir / "cut.rec").string(), {"brenna", 0, 60, true, 0x300, ""}), "");
        writer.frame(1, 1);
    }
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
    platform::RecordingWriter writer;
    // A failed open is reported through the returned text, where an empty string means success.
    EXPECT_NE(writer.open("/nonexistent-folder/x.rec", {}), "");
}

// This is a short valid recording: no build or hash line, "none" for the VBE version, and an end
// that carries neither status nor hash. Two frames with equal hashes are fine, since a still
// screen gives the same hash again.
TEST(RecordingFile, StoppedEndAndNoVbe) {
    std::string text = "#@ program talpin\n#@ seed 0\n#@ refresh 60\n#@ vbe none\n#@ frame 1 0000000000000001\n"
                       "#@ frame 2 0000000000000001\n#@ end 2 stopped\n";
    platform::ParsedRecording parsed = platform::parse_recording(text, "r");
    ASSERT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.recording.header.vbe_present);
    EXPECT_EQ(parsed.recording.header.hash, platform::HashKind::xxh64) << "without a hash line";
    ASSERT_TRUE(parsed.recording.end);
    EXPECT_FALSE(parsed.recording.end->exited);
    EXPECT_EQ(parsed.recording.end->frame, 2u);
}

// Both tables of refused recordings below use this pair; the error is compared as a whole, with
// its file name and line number.
struct BadCase {
    std::string body;  // after the header
    std::string error;
};

TEST(RecordingFile, BadLinesAreRefusedWithFileAndLine) {
    // Several cases sit just past a limit: frame 0, refresh 0, exit status 256 and pause 4000001.
    // 9999999999999999999 still fits in 64 unsigned bits, so it is refused for exceeding 4000000
    // and not as a malformed number. The seed case is a repeat because the header already has a
    // seed line. An unknown name of 100 letters is quoted as its first 40 and "...".
    const BadCase cases[] = {
        {"#@ frame 0 0000000000000001\n", "x.rec:6: frame needs a frame number and a hash of 16 hex digits"},
        {"#@ frame 2 12345\n", "x.rec:6: frame needs a frame number and a hash of 16 hex digits"},
        {"#@ frame 2 12345\n", "x.rec:6: frame needs a frame number and a hash of 16 hex digits"},
        {"#@ seed 8\n", "x.rec:6: a second seed line"},
        {"#@ refresh 0\n", "x.rec:6: refresh needs a rate from 1 to 1000"},
        {"#@ vbe three\n", "x.rec:6: vbe needs a version such as 3.0, or none"},
        {"#@ end 4 exit 0\n", "x.rec:6: end needs a frame and 'stopped', or 'exit STATUS HASH' (STATUS 0 to 255)"},
        {"#@ end 0 exit 256 0000000000000001\n",
         "x.rec:6: end needs a frame and 'stopped', or 'exit STATUS HASH' (STATUS 0 to 255)"},
        {"#@ frame 1 0000000000000001\n#@ end 1 stopped\n#@ frame 2 0000000000000001\n",
         "x.rec:8: nothing may follow the end line"},
        {"#@ pause\n", "x.rec:6: pause needs a frame number up to 4000000"},
        {"#@ pause 4000001\n", "x.rec:6: pause needs a frame number up to 4000000"},
        {"#@ frame 9999999999999999999 0000000000000001\n",
         "x.rec:6: frame 9999999999999999999 is beyond 4000000, the most a recording holds"},
        {"#@ program Brenna\n", "x.rec:6: program needs one name in lower-case letters"},
        {"#@ colour red\n", "x.rec:6: unknown recording line 'colour'"},
        {"#@ hash md5\n", "x.rec:6: hash needs xxh64 or xxh3"},
        {"#@ hash xxh3\n#@ hash xxh3\n", "x.rec:7: a second hash line"},
        {"#@ frame 1 0000000000000001\n#@ hash xxh3\n", "x.rec:7: the hash line comes before the first frame line"},
        {"#@ " + std::string(100, 'x') + "\n", "x.rec:6: unknown recording line '" + std::string(40, 'x') + "...'"},
        {"#@\n", "x.rec:6: an empty recording line"},
        // The script's own rules still hold.
        {"3 down Nokey\n", "x.rec:6: unknown key 'Nokey'"},
    };
    for (const BadCase& c : cases) {
        platform::ParsedRecording parsed = platform::parse_recording(std::string(header) + c.body, "x.rec");
        EXPECT_EQ(parsed.error, c.error) << c.body;
        // A refused recording hands back no frames, even when a good frame line came before the
        // bad one, as in the case with a hash line after frame 1.
        EXPECT_TRUE(parsed.recording.frames.empty());
    }
}

// The frame lines prove every frame only when they run 1, 2, 3 ... to the
// frame the end names: a gap, a repeat, a step back or an end elsewhere is
// named with its line, and marked as a failed proof rather than a bad file.
TEST(RecordingFile, FramesMustRunWithoutAGapFromOneToTheEnd) {
    // There is no f4, so f1 + f5 makes a gap of several frames; the message then gives the range 2
    // to 4 instead of a single number.
    const std::string f1 = "#@ frame 1 0000000000000001\n", f2 = "#@ frame 2 0000000000000002\n",
                      f3 = "#@ frame 3 0000000000000003\n", f5 = "#@ frame 5 0000000000000005\n";
    // Each frame is held against the last one seen, which counts as 0 before the first. So f2
    // alone "follows frame 0", and an end naming 1 with no frame lines disagrees with "frame 2"
    // style counting in the same way: the last frame is 0.
    const BadCase cases[] = {
        {f2, "x.rec:6: frame 2 follows frame 0: frame 1 is missing"},
        {f1 + f5, "x.rec:7: frame 5 follows frame 1: frames 2 to 4 are missing"},
        {f1 + f2 + f2, "x.rec:8: frame 2 a second time"},
        {f1 + f2 + f3 + f1, "x.rec:9: frame 1 comes after frame 3"},
        {f1 + f2 + "#@ end 3 stopped\n", "x.rec:8: the end names frame 3, but the last frame line is frame 2"},
        {f1 + f2 + f3 + "#@ end 2 exit 0 0000000000000001\n",
         "x.rec:9: the end names frame 2, but the last frame line is frame 3"},
        {"#@ end 1 stopped\n", "x.rec:6: the end names frame 1, but the last frame line is frame 0"},
    };
    for (const BadCase& c : cases) {
        platform::ParsedRecording parsed = platform::parse_recording(header + c.body, "x.rec");
        EXPECT_EQ(parsed.error, c.error) << c.body;
        EXPECT_TRUE(parsed.unproven) << c.body;
    }
    // A recording without an end line is accepted as long as its frames run on from 1. An end at
    // frame 0 is also accepted when there are no frame lines, because the last frame is then 0.
    for (const std::string& good : {f1 + f2 + f3 + "#@ end 3 stopped\n", f1 + f2, std::string("#@ end 0 exit 1 "
                                                                                                "00000000000000ff\n")}) {
        platform::ParsedRecording parsed = platform::parse_recording(header + good, "x.rec");
        EXPECT_EQ(parsed.error, "") << good;
        EXPECT_FALSE(parsed.unproven) << good;
    }
}

TEST(RecordingFile, APlainScriptIsNotARecording) {
    // These errors name the file but no line, because the fault is a line that is absent. The
    // first text is a valid script with no recording lines; the second has program, seed and vbe
    // but lacks refresh.
    const std::pair<const char*, const char*> cases[] = {
        {"1 down F1\n3 up F1\n", "plain.txt: not a recording (no '#@ program' line)"},
        {"#@ program brenna\n#@ seed 1\n#@ vbe 3.0\n", "plain.txt: not a recording (no '#@ refresh' line)"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(platform::parse_recording(text, "plain.txt").error, error);
    // Failing to read the file is reported in the same error field as a parse failure. Just the
    // start of the message is fixed here.
    EXPECT_NE(platform::load_recording("/nonexistent/x.rec").error.find("cannot read recording /nonexistent/x.rec"),
              std::string::npos);
}

TEST(RecordingFile, VbeVersionsReadAsTheyAreWritten) {
    // The high byte is the major number and the low byte the minor, both read as hex digits with a
    // leading zero dropped. 0x0102 gives 1 and 2, so "1.2", while 0x0120 gives "1.20"; the two
    // stay distinct. 0x1015 gives "10.15".
    const std::pair<uint16_t, const char*> cases[] = {{0x0300, "3.0"}, {0x0102, "1.2"}, {0x0120, "1.20"},
                                                       {0x1015, "10.15"}, {0x0200, "2.0"}};
    for (const auto& [bcd, text] : cases) EXPECT_EQ(platform::vbe_text(true, bcd), text);
    // Without VBE the version number is ignored, even a valid one.
    EXPECT_EQ(platform::vbe_text(false, 0x0300), "none");
}

}  // namespace
