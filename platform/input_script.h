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

#include "platform/machine.h"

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

// The words of a script line, split at blanks, tabs and carriage returns.
std::vector<std::string_view> split_words(std::string_view line);
// name is what error messages call the file.
ParsedScript parse_input_script(std::string_view text, std::string_view name);
// Reads and parses a file; a file that cannot be read is an error too.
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
