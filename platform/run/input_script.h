// Input scripts: the session input of a headless run, one event a line.
//
//   K down KEY | K up KEY | K mouse DX DY | K button left|right|middle down|up
//
// K is the shown frame (1, 2, 3 ...) at which the event is applied; frames
// never go backwards. '#' starts a comment. A bad line is refused as a
// whole script, before the program starts, with the file and line named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace platform {

struct InputEvent {
    enum class Kind { key_down, key_up, mouse_move, mouse_button };
    uint64_t frame = 0;
    Kind kind = Kind::key_down;
    uint8_t scan = 0;        // keys
    uint16_t dos_code = 0;   // key_down
    int32_t dx = 0, dy = 0;  // mouse_move
    int button_bit = 0;      // mouse_button: 0 left, 1 right, 2 middle
    bool down = false;       // mouse_button
};

struct ParsedScript {
    std::vector<InputEvent> events;
    std::string error;  // "FILE:LINE: what is wrong", empty when the script is good
};

// The most events a script may hold: far more than any session records,
// and a bound on what an endless stream can make the parser keep.
inline constexpr std::size_t max_script_events = 1'000'000;

// The words of a script line, split at blanks, tabs and carriage returns.
std::vector<std::string_view> split_words(std::string_view line);
// The same into words (cleared first), whose room is kept from line to
// line: a long stream is split without an allocation a line.
void split_words(std::string_view line, std::vector<std::string_view>& words);

// Takes a script one line at a time, as it streams in.
class ScriptParser {
  public:
    explicit ScriptParser(std::string_view name) : name_(name) {}
    // One line without its '\n', numbered from 1. False once the script is
    // refused; the error then names the file and the line.
    bool add_line(std::string_view line, std::size_t line_number);
    // The refusal of a whole stream (unreadable, a line too long).
    void fail(std::string what, std::size_t line_number);
    bool failed() const { return !error_.empty(); }
    ParsedScript take();

  private:
    std::string name_;
    std::vector<InputEvent> events_;
    std::vector<std::string_view> words_;
    std::string error_;
    uint64_t previous_frame_ = 0;
};

// name is what error messages call the file.
ParsedScript parse_input_script(std::string_view text, std::string_view name);
// Reads and parses a file, a FIFO or standard input ("-") as a stream; a
// file that cannot be read, a line longer than LineReader::max_line and
// more than max_script_events events are errors too.
ParsedScript load_input_script(const std::string& path);

void apply_event(Machine& machine, const InputEvent& event);

// The script being played: events are taken in order, each once.
class ScriptPlayer {
  public:
    ScriptPlayer() = default;
    explicit ScriptPlayer(std::vector<InputEvent> events) : events_(std::move(events)) {}

    // Told of every event as it is applied (the window records them).
    using Observer = std::function<void(const InputEvent&)>;

    // At shown frame k: applies the events stamped k (or earlier).
    void apply_due(Machine& machine, uint64_t k, const Observer& applied = {});
    // A key wait with the buffer empty: applies the remaining events in
    // order until the buffer holds a key. False when the script ran out
    // first.
    bool apply_until_key(Machine& machine, const Observer& applied = {});
    bool finished() const { return next_ >= events_.size(); }

  private:
    std::vector<InputEvent> events_;
    std::size_t next_ = 0;
};

// One script line for an event, as parse_input_script reads it; empty for
// a key that has no script name.
std::string format_event(const InputEvent& event);

}  // namespace platform
