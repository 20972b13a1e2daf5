// Parsing, playing and writing input scripts.
#include "platform/run/input_script.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/machine/file_read.h"
#include "platform/machine/keys.h"

namespace platform {

// The views returned point into line's own characters, so they are good only while the caller's
// text is.
std::vector<std::string_view> split_words(std::string_view line) {
    std::vector<std::string_view> words;
    split_words(line, words);
    return words;
}

void split_words(std::string_view line, std::vector<std::string_view>& words) {
    // Clearing drops the words but keeps the vector's room, which is what lets ScriptParser split
    // a long stream through one buffer.
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        // Blanks at the end of a line leave start at line.size(), so no empty word is pushed: "3
        // down F1 \r" gives three words.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
}

namespace {

// Digits only: no sign, no spaces, no hex.
bool parse_frame(std::string_view word, uint64_t& frame) {
    // 18 digits at most stay below 10^18, which fits 64 bits, so the conversion below cannot
    // overflow and its result needs no check.
    if (word.empty() || word.size() > 18) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    std::from_chars(word.data(), word.data() + word.size(), frame);
    // Shown frames count from 1, so "0" is refused although it is all digits.
    return frame > 0;
}

bool parse_int32(std::string_view word, int32_t& value) {
    // from_chars takes a minus sign but no plus, so one plus is dropped first: "+5" reads as 5,
    // and a lone "+" leaves nothing and is refused.
    if (!word.empty() && word[0] == '+') word.remove_prefix(1);
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must have been used and the value must fit: "12x" stops before the x, and
    // 3000000000 is out of range for 32 bits.
    return ec == std::errc{} && end == word.data() + word.size() && !word.empty();
}

int button_bit(std::string_view name) {
    if (name == "left") return 0;
    if (name == "right") return 1;
    if (name == "middle") return 2;
    return -1;
}

std::string quoted(std::string_view word) { return quoted_excerpt_of(word); }

// Fills event from the words after the frame; returns an error or "".
std::string parse_event(const std::vector<std::string_view>& w, InputEvent& event) {
    // Needs at least two words; add_line has refused a shorter line before it calls this.
    std::string_view kind = w[1];
    std::size_t wanted;
    if (kind == "down" || kind == "up") {
        if (w.size() < 3) return "missing key after " + quoted(kind);
        std::optional<KeyCodes> key = key_by_name(w[2]);
        if (!key) return "unknown key " + quoted(w[2]) + near_key_name(w[2]);
        event.kind = kind == "down" ? InputEvent::Kind::key_down : InputEvent::Kind::key_up;
        event.scan = key->scan;
        // Only a press carries a DOS code; a release is applied by its scan code alone.
        event.dos_code = kind == "down" ? key->dos_code : uint16_t{0};
        wanted = 3;
    } else if (kind == "mouse") {
        if (w.size() < 4) return "mouse needs DX and DY";
        event.kind = InputEvent::Kind::mouse_move;
        if (!parse_int32(w[2], event.dx)) return "bad mouse DX " + quoted(w[2]);
        if (!parse_int32(w[3], event.dy)) return "bad mouse DY " + quoted(w[3]);
        wanted = 4;
    } else if (kind == "button") {
        if (w.size() < 4) return "button needs a button and down or up";
        event.kind = InputEvent::Kind::mouse_button;
        event.button_bit = button_bit(w[2]);
        if (event.button_bit < 0) return "unknown button " + quoted(w[2]);
        if (w[3] != "down" && w[3] != "up") return "button state must be down or up, not " + quoted(w[3]);
        event.down = w[3] == "down";
        wanted = 4;
    } else {
        return "unknown event " + quoted(kind);
    }
    // wanted counts the frame and the event's own words, so w[wanted] is the first word too many:
    // in "5 down F1 F2" wanted is 3 and F2 is named.
    if (w.size() > wanted) return "unexpected " + quoted(w[wanted]) + " after the event";
    return {};
}

}  // namespace

bool ScriptParser::add_line(std::string_view line, std::size_t line_number) {
    if (failed()) return false;
    // Without a '#' find gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find('#'));
    split_words(line, words_);
    const std::vector<std::string_view>& words = words_;
    // A blank line or one that holds only a comment is good and adds no event.
    if (words.empty()) return true;

    auto refuse = [&](std::string what) {
        fail(std::move(what), line_number);
        return false;
    };
    InputEvent event;
    if (!parse_frame(words[0], event.frame))
        return refuse("frame " + quoted(words[0]) + " is not a positive integer");
    // Several events may share a frame and keep their order in the script; only a step back is
    // refused. The player relies on this order, as it stops at the first event that is not due.
    if (event.frame < previous_frame_)
        return refuse("frame " + std::to_string(event.frame) + " comes after frame " +
                      std::to_string(previous_frame_));
    if (words.size() < 2) return refuse("missing event after the frame");
    std::string error = parse_event(words, event);
    if (!error.empty()) return refuse(error);
    // Tested before the event is added, so a script of exactly max_script_events is still good.
    if (events_.size() >= max_script_events)
        return refuse("more than " + std::to_string(max_script_events) + " events");
    previous_frame_ = event.frame;
    events_.push_back(event);
    return true;
}

void ScriptParser::fail(std::string what, std::size_t line_number) {
    // The first refusal stands; a later one would hide the line where the trouble began.
    if (failed()) return;
    // A refused script hands over no events, and their memory is given back at once instead of at
    // take().
    events_.clear();
    events_.shrink_to_fit();
    error_ = name_;
    if (line_number > 0) error_.append(":").append(std::to_string(line_number));
    error_.append(": ").append(what);
}

// Moves the events and the error out, so it is called once, after the last line.
ParsedScript ScriptParser::take() {
    ParsedScript result;
    result.events = std::move(events_);
    result.error = std::move(error_);
    return result;
}

ParsedScript parse_input_script(std::string_view text, std::string_view name) {
    ScriptParser parser(name);
    std::size_t line_number = 0;
    while (!text.empty() && !parser.failed()) {
        std::size_t end = text.find('\n');
        parser.add_line(text.substr(0, end), ++line_number);
        // A last line without '\n' uses up the text; one that ends in '\n' leaves it empty, so no
        // extra blank line is counted.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return parser.take();
}

ParsedScript load_input_script(const std::string& path) {
    ScriptParser parser(stream_name(path));
    return parse_lines(path, parser, "input script");
}

void apply_event(Machine& machine, const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::key_down: machine.key_down(event.scan, event.dos_code); break;
        case InputEvent::Kind::key_up: machine.key_up(event.scan); break;
        case InputEvent::Kind::mouse_move: machine.mouse_move(event.dx, event.dy); break;
        case InputEvent::Kind::mouse_button: machine.mouse_button(event.button_bit, event.down); break;
    }
}

void ScriptPlayer::apply_due(Machine& machine, uint64_t k, const Observer& applied) {
    // Events stamped before k are caught up too. With events at 2, 2 and 5, k = 4 applies the
    // first two and leaves next_ at the third.
    while (next_ < events_.size() && events_[next_].frame <= k) {
        apply_event(machine, events_[next_]);
        if (applied) applied(events_[next_]);
        ++next_;
    }
}

bool ScriptPlayer::apply_until_key(Machine& machine, const Observer& applied) {
    // The frame stamps are ignored here, since shown frames do not advance while the program
    // waits. The buffer is looked at before each event, so nothing after the one that fills it is
    // taken.
    while (next_ < events_.size() && !machine.key_waiting()) {
        apply_event(machine, events_[next_]);
        if (applied) applied(events_[next_]);
        ++next_;
    }
    // Asked again because the very last event may be the one that filled the buffer.
    return machine.key_waiting();
}

std::string format_event(const InputEvent& event) {
    std::string frame = std::to_string(event.frame);
    switch (event.kind) {
        case InputEvent::Kind::key_down: {
            uint8_t ascii = static_cast<uint8_t>(event.dos_code & 0xFF);
            // The low byte of the DOS code is the character. A capital letter there picks the
            // key's other name, so that a script tells "W" from "w".
            std::string_view name = key_name(event.scan, ascii >= 'A' && ascii <= 'Z');
            return name.empty() ? std::string{} : frame + " down " + std::string(name);
        }
        case InputEvent::Kind::key_up: {
            // A release has no DOS code to tell a capital by, so the plain name is written; the
            // scan code it reads back to is what key_up uses.
            std::string_view name = key_name(event.scan, false);
            return name.empty() ? std::string{} : frame + " up " + std::string(name);
        }
        case InputEvent::Kind::mouse_move:
            return frame + " mouse " + std::to_string(event.dx) + " " + std::to_string(event.dy);
        case InputEvent::Kind::mouse_button: {
            static const char* const names[] = {"left", "right", "middle"};
            // Guards the index into names: an event that parse_event did not make may hold another
            // number.
            if (event.button_bit < 0 || event.button_bit > 2) return {};
            return frame + " button " + names[event.button_bit] + (event.down ? " down" : " up");
        }
    }
    return {};
}

}  // namespace platform
