/*
 * Turns a browser key code string into a one-byte make code, holding no state between calls.
 * Letters, digits and function keys are recognised by the shape of the string and worked out from
 * its last characters; other names are searched for in a table. No mapped key has code 0, so 0 can
 * stand for an unknown key.
 */
#include "platform/page/dom_key_map.h"

#include <string>

#include "platform/run/host_key_names.h"

namespace platform {

namespace {

struct Entry {
    std::string_view code;
    uint8_t scan;
};

// "KeyQ" ... by position: set-1 numbers the letters by rows.
constexpr uint8_t letter_codes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The keypad without Num Lock is the cursor block: the same make codes.
constexpr Entry named[] = {
    {"Escape", 0x01},       {"Enter", 0x1C},          {"NumpadEnter", 0x1C},   {"Space", 0x39},
    {"Tab", 0x0F},          {"Backspace", 0x0E},      {"ArrowUp", 0x48},       {"ArrowDown", 0x50},
    {"ArrowLeft", 0x4B},    {"ArrowRight", 0x4D},     {"Home", 0x47},          {"End", 0x4F},
    {"PageUp", 0x49},       {"PageDown", 0x51},       {"Insert", 0x52},        {"Delete", 0x53},
    {"NumpadAdd", 0x4E},    {"NumpadSubtract", 0x4A}, {"ShiftLeft", 0x2A},     {"ShiftRight", 0x36},
    {"ControlLeft", 0x1D},  {"ControlRight", 0x1D},   {"AltLeft", 0x38},       {"AltRight", 0x38},
    {"Numpad8", 0x48},      {"Numpad2", 0x50},        {"Numpad4", 0x4B},       {"Numpad6", 0x4D},
    {"Numpad7", 0x47},      {"Numpad1", 0x4F},        {"Numpad9", 0x49},       {"Numpad3", 0x51},
    {"Numpad0", 0x52},      {"NumpadDecimal", 0x53},
};

// substr clamps to the text's length, so a text shorter than the prefix just compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

uint8_t set1_make_code_for_dom(std::string_view code) {
    // The exact length makes code[3] readable, and the letter range keeps the index within the 26
    // codes.
    if (code.size() == 4 && starts_with(code, "Key") && code[3] >= 'A' && code[3] <= 'Z')
        return letter_codes[code[3] - 'A'];
    // "Digit1" ... "Digit9", "Digit0" run along the top row as set-1 does.
    if (code.size() == 6 && starts_with(code, "Digit") && code[5] >= '0' && code[5] <= '9')
        return code[5] == '0' ? 0x0B : static_cast<uint8_t>(0x02 + (code[5] - '1'));
    // No name in the table has this shape, so returning from inside this branch skips no match.
    if ((code.size() == 2 || code.size() == 3) && code[0] == 'F') {
        int n = 0;
        for (char c : code.substr(1)) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        }
        // The codes run consecutively only up to F10, which gives 0x3B + 9 = 0x44; "F11" gets 0.
        if (n >= 1 && n <= 10) return static_cast<uint8_t>(0x3B + (n - 1));
        return 0;
    }
    // The match is exact and case-sensitive. Names may share a code: both Control keys give 0x1D,
    // so the result does not tell left from right.
    for (const Entry& entry : named)
        if (entry.code == code) return entry.scan;
    return 0;
}

}  // namespace platform
