// The keys the platform knows by name: their set-1 make codes (what port
// 0x60 shows) and what they put in the DOS key buffer. Input scripts, the
// window's key mapping and the session recorder all use this one table, so
// a recorded session names exactly the keys the window delivered.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct KeyCodes {
    uint8_t scan = 0;       // set-1 make code; the break code is scan + 0x80
    uint16_t dos_code = 0;  // ASCII in the low byte, scan code in the high byte; 0: nothing buffered
};

// A key name as scripts write it ("Esc", "PgUp", "a", "Q" ...). A capital
// letter is the letter's key with Shift: same make code, upper-case ASCII.
std::optional<KeyCodes> key_by_name(std::string_view name);

// The script name of a key press, given its make code and whether Shift
// was held (letters only). Empty when the key has no name.
std::string_view key_name(uint8_t scan, bool shifted);

// What a press of the key with this make code buffers, with or without
// Shift (letters become capitals; nothing else changes).
uint16_t dos_code_for(uint8_t scan, bool shifted);

}  // namespace platform
