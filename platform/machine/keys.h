// The keys the platform knows by name: their set-1 make codes (what port
// 0x60 shows) and what they put in the DOS key buffer. Input scripts, the
// window's key mapping and the session recorder all use this one table, so
// a recorded session names exactly the keys the window delivered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The set-1 make codes the programs compare with port 0x60, and the named
// keys' table in keys.cpp is built from them.
namespace make_code {
inline constexpr uint8_t esc = 0x01;
inline constexpr uint8_t f1 = 0x3B;
inline constexpr uint8_t f2 = 0x3C;
inline constexpr uint8_t home = 0x47;
inline constexpr uint8_t up = 0x48;
inline constexpr uint8_t page_up = 0x49;
inline constexpr uint8_t keypad_minus = 0x4A;
inline constexpr uint8_t left = 0x4B;
inline constexpr uint8_t right = 0x4D;
inline constexpr uint8_t keypad_plus = 0x4E;
inline constexpr uint8_t end = 0x4F;
inline constexpr uint8_t down = 0x50;
inline constexpr uint8_t page_down = 0x51;
}  // namespace make_code

struct KeyCodes {
    uint8_t scan = 0;       // set-1 make code; the break code is scan + 0x80
    uint16_t dos_code = 0;  // ASCII in the low byte, scan code in the high byte; 0: nothing buffered
};

// A key name as scripts write it ("Esc", "PgUp", "a", "Q" ...). A capital
// letter is the letter's key with Shift: same make code, upper-case ASCII.
std::optional<KeyCodes> key_by_name(std::string_view name);

// " (did you mean PgUp?)" when a key's name is near typed, else "": for
// the message that refuses an unknown name.
std::string near_key_name(std::string_view typed);

// The script name of a key press, given its make code and whether Shift
// was held (letters only). Empty when the key has no name.
std::string_view key_name(uint8_t scan, bool shifted);

// What a press of the key with this make code buffers, with or without
// Shift (letters become capitals; nothing else changes).
uint16_t dos_code_for(uint8_t scan, bool shifted);

}  // namespace platform
