// The input-script parser fed arbitrary text.
//
// What must hold:
// - a refused script yields no events and one line "NAME:LINE: what",
//   where LINE is a line the text has;
// - an accepted script yields events whose frames are positive and never
//   go backwards, whose keys are keys the platform names, whose buttons
//   are left, right or middle;
// - the events written back out as script lines parse to the same events.
#include <string>

#include "platform/run/input_script.h"
#include "platform/machine/keys.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char* script_name = "soak.txt";

bool same_event(const platform::InputEvent& a, const platform::InputEvent& b) {
    return a.frame == b.frame && a.kind == b.kind && a.scan == b.scan && a.dos_code == b.dos_code &&
           a.dx == b.dx && a.dy == b.dy && a.button_bit == b.button_bit && a.down == b.down;
}

std::size_t line_count(std::string_view text) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const platform::ParsedScript parsed = platform::parse_input_script(text, script_name);
    if (!parsed.error.empty()) {
        FUZZ_CHECK(parsed.events.empty(), "a refused script kept events");
        FUZZ_CHECK(parsed.error.find('\n') == std::string::npos, "the refusal is not one line");
        const std::string prefix = std::string(script_name) + ":";
        FUZZ_CHECK(parsed.error.rfind(prefix, 0) == 0, "the refusal does not name the file: " + parsed.error);
        const std::size_t line = std::stoul(parsed.error.substr(prefix.size()));
        FUZZ_CHECK(line >= 1 && line <= line_count(text), "the refusal names a line the script lacks");
        FUZZ_CHECK(parsed.error.find(": ", prefix.size()) != std::string::npos, "the refusal says no problem");
        return 0;
    }

    uint64_t previous = 0;
    std::string rewritten;
    for (const platform::InputEvent& e : parsed.events) {
        FUZZ_CHECK(e.frame >= 1 && e.frame >= previous, "frames go backwards or start at 0");
        previous = e.frame;
        switch (e.kind) {
            case platform::InputEvent::Kind::key_down:
            case platform::InputEvent::Kind::key_up:
                FUZZ_CHECK(!platform::key_name(e.scan, false).empty(), "a key the platform does not name");
                break;
            case platform::InputEvent::Kind::mouse_button:
                FUZZ_CHECK(e.button_bit >= 0 && e.button_bit <= 2, "a button that does not exist");
                break;
            case platform::InputEvent::Kind::mouse_move: break;
        }
        const std::string line = platform::format_event(e);
        FUZZ_CHECK(!line.empty(), "an accepted event cannot be written back");
        rewritten += line + "\n";
    }
    const platform::ParsedScript again = platform::parse_input_script(rewritten, script_name);
    FUZZ_CHECK(again.error.empty(), "the script written back is refused: " + again.error);
    FUZZ_CHECK(again.events.size() == parsed.events.size(), "the script written back has other events");
    for (std::size_t i = 0; i < parsed.events.size(); ++i)
        FUZZ_CHECK(same_event(again.events[i], parsed.events[i]),
                   "event " + std::to_string(i) + " changed when written back: " + platform::format_event(parsed.events[i]));
    return 0;
}
