// The recording as a run makes it (RecordingLog): where events and notes go
// among the frame lines in each order, what a rewind takes back, and that
// a recording kept in memory (the page's) is the same text a file gets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/run/recording/recording_log.h"
#include "test_pictures.h"

namespace {

using platform::InputEvent;
using platform::RecordingLog;
using Order = RecordingLog::Order;

// One call a host makes: a shown frame ('F'), an event ('E', told apart by
// its id) or a pause note ('P'), stamped `frame`; 'R' a rewind to `frame`.
struct Call {
    char kind;
    uint64_t frame;
    int id = 0;
};

void make(RecordingLog& log, platform::Machine& machine, const std::vector<Call>& calls) {
    for (const Call& call : calls) {
        if (call.kind == 'F') {
            log.frame_shown(machine, call.frame);
        } else if (call.kind == 'E') {
            InputEvent event{};
            event.frame = call.frame;
            event.kind = InputEvent::Kind::mouse_move;
            event.dx = call.id;
            log.record_event(event);
        } else if (call.kind == 'P') {
            log.record_note("pause", call.frame);
        } else {
            log.drop_after(call.frame);
        }
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines after the header, a frame line without its hash.
std::string body(const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0) continue;
        std::istringstream words(line);
        std::string first, second, third;
        words >> first >> second >> third;
        if (first == "#@" && (second == "program" || second == "seed" || second == "refresh" || second == "vbe" ||
                              second == "build" || second == "hash"))
            continue;
        if (first == "#@" && second == "frame") line = "frame " + third;
        if (first == "#@" && second != "frame") line = line.substr(3);
        out += line + "\n";
    }
    return out;
}

const platform::RecordingHeader header{"probe", 0, 60, true, 0x0300, "test", platform::HashKind::xxh3};

TEST(RecordingLog, EventsAndNotesGoWhereTheirOrderPutsThem) {
    struct Case {
        const char* name;
        Order order;
        std::vector<Call> calls;
        const char* expected;
    };
    const Case cases[] = {
        // The window: input applied at frame k comes before the outputs
        // see k, and input of a key wait is stamped with the next frame.
        {"by frame", Order::by_frame,
         {{'E', 1, 1}, {'F', 1}, {'P', 2}, {'E', 2, 2}, {'F', 2}, {'E', 3, 3}, {'F', 3}},
         "frame 1\n1 mouse 1 0\nframe 2\npause 2\n2 mouse 2 0\nframe 3\n3 mouse 3 0\nend 3 stopped\n"},
        // The page: it hands over frame k first, then applies k's input;
        // what went in during a key wait comes before the frame it waited for.
        {"as recorded", Order::as_recorded,
         {{'F', 1}, {'E', 1, 1}, {'P', 1}, {'E', 2, 2}, {'F', 2}, {'E', 2, 3}, {'F', 3}},
         "frame 1\n1 mouse 1 0\npause 1\n2 mouse 2 0\nframe 2\n2 mouse 3 0\nframe 3\nend 3 stopped\n"},
        // A rewind to frame 2 takes back frame 3 and the key wait's input
        // before it, and the run goes on from 2.
        {"as recorded, rewound", Order::as_recorded,
         {{'F', 1}, {'F', 2}, {'E', 2, 1}, {'E', 3, 2}, {'F', 3}, {'E', 3, 3}, {'R', 2}, {'F', 3}, {'E', 3, 4}},
         "frame 1\nframe 2\n2 mouse 1 0\nframe 3\n3 mouse 4 0\nend 3 stopped\n"},
        {"by frame, rewound", Order::by_frame,
         {{'F', 1}, {'E', 2, 1}, {'F', 2}, {'E', 3, 2}, {'F', 3}, {'F', 4}, {'R', 2}, {'E', 3, 3}, {'F', 3}},
         "frame 1\nframe 2\n2 mouse 1 0\nframe 3\n3 mouse 3 0\nend 3 stopped\n"},
    };
    recording_test::TempDir dir("recording-log");
    for (const Case& c : cases) {
        platform::Machine machine;
        RecordingLog log;
        log.open_in_memory(header, c.order);
        log.hold_back(10);
        make(log, machine, c.calls);
        const auto path = dir.path / "saved.rec";
        ASSERT_EQ(log.save(path.string(), {3, false, 0, 0}), "") << c.name;
        EXPECT_EQ(body(read_file(path)), c.expected) << c.name;
    }
}

// The same run and rewind recorded to a file, cut back in place, and kept
// in memory and saved: the same bytes, and saving twice changes nothing.
TEST(RecordingLog, InMemoryIsTheTextAFileGets) {
    std::vector<Call> calls;
    for (uint64_t k = 1; k <= 40; ++k) calls.insert(calls.end(), {{'E', k, static_cast<int>(k)}, {'F', k}});
    calls.push_back({'R', 25});
    for (uint64_t k = 26; k <= 30; ++k) calls.insert(calls.end(), {{'E', k, -static_cast<int>(k)}, {'F', k}});
    platform::RecordingHeader from_state = header;
    from_state.from_state = true;
    from_state.state_checksum = 0x0123456789abcdefull;
    recording_test::TempDir dir("recording-log-file");
    for (const platform::RecordingHeader& h : {header, from_state}) {
        const auto file = dir.path / "file.rec", saved = dir.path / "saved.rec";
        platform::Machine machine;
        RecordingLog to_file, in_memory;
        ASSERT_EQ(to_file.open(file.string(), h), "");
        in_memory.open_in_memory(h, Order::by_frame);
        for (RecordingLog* log : {&to_file, &in_memory}) {
            log->hold_back(20);
            make(*log, machine, calls);
        }
        while (machine.shown_frames() < 30) machine.set_visual_page(0, false);  // where the run ended
        std::vector<std::string> errors;
        to_file.finish(machine, {true, 3, 0}, errors);
        ASSERT_TRUE(errors.empty()) << errors[0];
        const platform::RecordingEnd end = in_memory.end_of(machine, true, 3);
        ASSERT_EQ(in_memory.save(saved.string(), end), "");
        ASSERT_EQ(in_memory.save(saved.string(), end), "");
        const std::string text = read_file(file);
        EXPECT_EQ(read_file(saved), text);
        EXPECT_EQ(text.find("#@ frame 31 "), std::string::npos);
        EXPECT_NE(text.find("\n26 mouse -26 0\n"), std::string::npos);
        EXPECT_EQ(text.find("\n26 mouse 26 0\n"), std::string::npos);
        EXPECT_EQ(h.from_state, text.find("#@ state 0123456789abcdef 0\n") != std::string::npos);
        const platform::ParsedRecording parsed = platform::parse_recording(text, "file.rec");
        ASSERT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.recording.frame_lines, 30u);
        ASSERT_TRUE(parsed.recording.end.has_value());
        EXPECT_EQ(parsed.recording.end->status, 3);
    }
}

}  // namespace
