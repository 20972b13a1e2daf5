// Input scripts: what a good script becomes, every kind of bad line, the
// key-wait rule, and the recorder's lines reading back as the same events.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/machine/file_read.h"
#include "platform/run/input_script.h"
#include "platform/machine/keys.h"

namespace {

using platform::InputEvent;
using Kind = platform::InputEvent::Kind;

// What an error line quotes of a bad word: printable text as it is (UTF-8
// too), every other byte as \xNN, at most 40 bytes and never half a
// character; escaping it again changes nothing.
TEST(Excerpt, IsPrintableShortAndWhole) {
    const struct {
        std::string word, quoted;
    } cases[] = {
        {"plain", "'plain'"},
        {"caf\xc3\xa9 \xe2\x82\xac", "'caf\xc3\xa9 \xe2\x82\xac'"},    // é and the euro sign stay
        {"\x1b[2J\x07\x7f\t\n", "'\\x1b[2J\\x07\\x7f\\x09\\x0a'"},  // controls and DEL
        {"\xc2\x9b" "1m", "'\\xc2\\x9b1m'"},                          // a C1 control (CSI) in UTF-8
        {"\xff\xc3(\xed\xa0\x80\xc0\xaf", "'\\xff\\xc3(\\xed\\xa0\\x80\\xc0\\xaf'"},  // no UTF-8
        {std::string(39, 'a') + "\xc3\xa9z", std::string("'").append(39, 'a').append("...'")},  // é is not cut in two
        {std::string(45, 'b'), std::string("'").append(40, 'b').append("...'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(platform::quoted_excerpt_of(c.word), c.quoted);
        EXPECT_EQ(platform::printable(c.quoted), c.quoted);
    }
}

TEST(InputScript, ParsesEveryKindOfEventWithCommentsAndBlankLines) {
    const char* text =
        "# a session\n"
        "\n"
        "1 down F1   # grey ramp\n"
        "3 up F1\n"
        "3 down Q\n"
        "7 mouse -12 +40\n"
        "\t8 button left down\r\n"
        "8 button left up";
    platform::ParsedScript s = platform::parse_input_script(text, "s.txt");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.events.size(), 6u);
    EXPECT_EQ(s.events[0].frame, 1u);
    EXPECT_EQ(s.events[0].kind, Kind::key_down);
    EXPECT_EQ(s.events[0].scan, 0x3B);
    EXPECT_EQ(s.events[0].dos_code, 0x3B00);
    EXPECT_EQ(s.events[1].kind, Kind::key_up);
    EXPECT_EQ(s.events[1].scan, 0x3B);
    EXPECT_EQ(s.events[2].scan, 0x10);            // q's key
    EXPECT_EQ(s.events[2].dos_code, 0x1000 | 'Q');  // with Shift
    EXPECT_EQ(s.events[3].kind, Kind::mouse_move);
    EXPECT_EQ(s.events[3].dx, -12);
    EXPECT_EQ(s.events[3].dy, 40);
    EXPECT_EQ(s.events[4].kind, Kind::mouse_button);
    EXPECT_EQ(s.events[4].button_bit, 0);
    EXPECT_TRUE(s.events[4].down);
    EXPECT_FALSE(s.events[5].down);
}

TEST(InputScript, BadLinesAreRefusedNamingFileAndLine) {
    struct Case {
        const char* line;
        const char* message;  // part of the error
    };
    const Case cases[] = {
        {"5 down Shift", "unknown key 'Shift'"},
        {"5 down esc", "unknown key 'esc'"},
        {"5 down", "missing key"},
        {"5 press a", "unknown event 'press'"},
        {"5", "missing event"},
        {"0 down a", "frame '0' is not a positive integer"},
        {"-1 down a", "frame '-1' is not a positive integer"},
        {"+4 down a", "frame '+4' is not a positive integer"},
        {"1.5 down a", "frame '1.5' is not a positive integer"},
        {"x down a", "frame 'x' is not a positive integer"},
        {"5 mouse 3", "mouse needs DX and DY"},
        {"5 mouse 3 y", "bad mouse DY 'y'"},
        {"5 mouse 99999999999 0", "bad mouse DX"},
        {"5 button top down", "unknown button 'top'"},
        {"5 button left pressed", "down or up"},
        {"5 down a b", "unexpected 'b'"},
        {"2 down a", "frame 2 comes after frame 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = std::string("# header\n4 down a\n") + c.line + "\n9 up a\n";
        platform::ParsedScript s = platform::parse_input_script(text, "dir/keys.txt");
        EXPECT_TRUE(s.events.empty());
        EXPECT_EQ(s.error.rfind("dir/keys.txt:3: ", 0), 0u) << s.error;
        EXPECT_NE(s.error.find(c.message), std::string::npos) << s.error;
    }
}

TEST(InputScript, EqualFramesAreInOrder) {
    platform::ParsedScript s = platform::parse_input_script("4 down a\n4 up a\n4 down b\n", "s");
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(s.events.size(), 3u);
}

TEST(InputScript, MissingFileIsAnError) {
    platform::ParsedScript s = platform::load_input_script("/nonexistent/script.txt");
    EXPECT_NE(s.error.find("/nonexistent/script.txt"), std::string::npos);
}

// ---- scripts read as streams ----------------------------------------------------

// A FIFO with a writer on the other end, as `--input FIFO` or a pipe gives.
class StreamFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("script-stream-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        fifo = (folder / "fifo").string();
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Loads the FIFO while a thread writes text into it, then keeps writing
    // filler until the reader goes (an endless stream).
    platform::ParsedScript load_while_writing(const std::string& text, const std::string& filler = {}) {
        std::thread writer([&] {
            std::signal(SIGPIPE, SIG_IGN);
            int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd < 0) return;
            auto write_all = [fd](const std::string& bytes) {
                for (std::size_t at = 0; at < bytes.size();) {
                    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
                    if (n <= 0) return false;  // the reader has gone
                    at += static_cast<std::size_t>(n);
                }
                return true;
            };
            std::string block;  // filler in blocks of about 64 KiB: a few writes carry millions of lines
            while (!filler.empty() && block.size() < 65536) block += filler;
            bool open = write_all(text);
            while (open && !block.empty()) open = write_all(block);
            ::close(fd);
        });
        platform::ParsedScript s = platform::load_input_script(fifo);
        writer.join();
        return s;
    }
    std::filesystem::path folder;
    std::string fifo;
};

TEST_F(StreamFolder, AScriptFromAFifoPlaysLikeAFile) {
    platform::ParsedScript s = load_while_writing("1 down a\n# note\n3 up a\n5 mouse 1 -1");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.events.size(), 3u);
    EXPECT_EQ(s.events[2].frame, 5u);
    EXPECT_EQ(s.events[2].dy, -1);
}

// An endless stream ends in a clear error at the bound it meets, in
// bounded memory: a line without end (text or NULs, as from /dev/zero) at
// the line-length limit, endless good lines at the event limit, endless
// comments at the line limit.
TEST_F(StreamFolder, AnEndlessStreamStopsAtABound) {
    struct Case { std::string text, filler, error; };
    const std::string too_long = ":2: the line is longer than 4096 bytes";
    std::string too_many = ":1000001: more than 1000000 events";
    ASSERT_EQ(platform::LineReader::max_line, 4096u);
    ASSERT_EQ(platform::max_script_events, 1000000u);
    ASSERT_EQ(platform::LineReader::max_lines, 16000000u);
    const Case cases[] = {
        {"1 down a\n", std::string(1000, 'x'), too_long},
        {"1 down a\n", std::string(1000, '\0'), too_long},
        {"", "7 mouse 1 1\n", too_many},
        {"", "# a comment without end\n", ":16000001: the stream goes on beyond 16000000 lines"},
    };
    for (const Case& c : cases) {
        platform::ParsedScript s = load_while_writing(c.text, c.filler);
        EXPECT_EQ(s.error, fifo + c.error);
        EXPECT_TRUE(s.events.empty());
    }
}

// A bad word is quoted as a short excerpt, however long it is.
TEST(InputScript, ALongBadWordIsQuotedAsAShortExcerpt) {
    platform::ParsedScript s = platform::parse_input_script("1 down " + std::string(3000, 'k') + "\n", "s");
    EXPECT_EQ(s.error, "s:1: unknown key '" + std::string(platform::quoted_excerpt, 'k') + "...'");
}

TEST(ScriptPlayer, AppliesEventsAtTheirFrameOnly) {
    platform::ParsedScript s = platform::parse_input_script("2 down a\n2 mouse 3 4\n5 up a\n", "s");
    platform::ScriptPlayer player(s.events);
    platform::Machine m;
    player.apply_due(m, 1);
    EXPECT_FALSE(m.key_waiting());
    player.apply_due(m, 2);
    EXPECT_EQ(m.inp(platform::port::keyboard_data), 0x1E);
    int16_t dx, dy;
    m.mouse_motion(dx, dy);
    EXPECT_EQ(dx, 3);
    player.apply_due(m, 4);
    EXPECT_EQ(m.inp(platform::port::keyboard_data), 0x1E);
    player.apply_due(m, 5);
    EXPECT_EQ(m.inp(platform::port::keyboard_data), 0x9E);
    EXPECT_TRUE(player.finished());
}

TEST(ScriptPlayer, KeyWaitPlaysAheadUntilAKeyIsBuffered) {
    // Mouse motion and a Shift-type key do not end the wait; the press of q does.
    platform::ParsedScript s =
        platform::parse_input_script("10 mouse 5 0\n12 down LShift\n20 down Q\n20 up Q\n30 down x\n", "s");
    platform::ScriptPlayer player(s.events);
    platform::Machine m;
    EXPECT_TRUE(player.apply_until_key(m));
    EXPECT_EQ(m.read_key(), 'Q');
    EXPECT_EQ(m.inp(platform::port::keyboard_data), 0x10);  // the up of Q is still to come
    int16_t dx, dy;
    m.mouse_motion(dx, dy);
    EXPECT_EQ(dx, 5);
    EXPECT_TRUE(player.apply_until_key(m));
    EXPECT_EQ(m.read_key(), 'x');
    EXPECT_FALSE(player.apply_until_key(m));
}

// Every named key, pressed and let go, and every other kind of event: the
// recorder's line parses back to the same event.
TEST(InputScript, RecordedLinesReadBackAsTheSameEvents) {
    std::vector<InputEvent> events;
    const char* names[] = {"Esc", "Enter", "Space", "Tab", "Backspace", "F1", "F5", "F10", "Up", "Down",
                           "Left", "Right", "Home", "End", "PgUp", "PgDn", "Insert", "Delete", "KpPlus",
                           "KpMinus", "LShift", "RShift", "Ctrl", "Alt", "0", "9", "a", "m", "z", "A", "Z"};
    uint64_t frame = 1;
    for (const char* name : names) {
        platform::KeyCodes key = *platform::key_by_name(name);
        events.push_back({frame, Kind::key_down, key.scan, key.dos_code, 0, 0, 0, false});
        events.push_back({frame++, Kind::key_up, key.scan, 0, 0, 0, 0, false});
    }
    events.push_back({frame, Kind::mouse_move, 0, 0, -32768, 70000, 0, false});
    events.push_back({frame, Kind::mouse_button, 0, 0, 0, 0, 1, true});
    events.push_back({frame, Kind::mouse_button, 0, 0, 0, 0, 2, false});
    std::string text;
    for (const InputEvent& e : events) text += platform::format_event(e) + "\n";
    platform::ParsedScript s = platform::parse_input_script(text, "rec");
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.events.size(), events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(platform::format_event(events[i]));
        EXPECT_EQ(s.events[i].frame, events[i].frame);
        EXPECT_EQ(s.events[i].kind, events[i].kind);
        EXPECT_EQ(s.events[i].scan, events[i].scan);
        EXPECT_EQ(s.events[i].dos_code, events[i].dos_code);
        EXPECT_EQ(s.events[i].dx, events[i].dx);
        EXPECT_EQ(s.events[i].dy, events[i].dy);
        EXPECT_EQ(s.events[i].button_bit, events[i].button_bit);
        EXPECT_EQ(s.events[i].down, events[i].down);
    }
}

}  // namespace
