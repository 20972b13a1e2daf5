// The named keys. Letters and digits follow the rows of the keyboard, as
// set-1 numbers them; the extended keys buffer 0 and then their scan code.
#include "platform/machine/keys.h"

#include <array>
#include <vector>

#include "platform/machine/nearest_name.h"

namespace platform {

namespace {

// Translates between key names, make codes and DOS buffer words in both directions, from constant
// tables alone. Letters live in arrays indexed by alphabet position, since Shift changes their
// name and ASCII; other keys are rows of this struct, the same with or without Shift. Looking up a
// press goes from make code to name and then back through the name lookup, so both directions have
// to agree on every key.
struct NamedKey {
    std::string_view name;
    uint8_t scan;
    uint8_t ascii;  // 0: an extended key (or one that buffers nothing, see buffered)
    bool buffered;  // false: a shift-type key, seen at port 0x60 only
};

// The size must match the number of rows: a larger one would add zeroed rows whose empty name
// key_by_name("") would then find.
constexpr std::array<NamedKey, 41> named_keys{{
    {"Esc", make_code::esc, 27, true},
    {"Enter", 0x1C, 13, true},    {"Space", 0x39, 32, true},   {"Tab", 0x0F, 9, true},
    {"Backspace", 0x0E, 8, true},
    {"F1", make_code::f1, 0, true},
    {"F2", make_code::f2, 0, true},
    {"F3", 0x3D, 0, true},        {"F4", 0x3E, 0, true},       {"F5", 0x3F, 0, true},
    {"F6", 0x40, 0, true},        {"F7", 0x41, 0, true},       {"F8", 0x42, 0, true},
    {"F9", 0x43, 0, true},        {"F10", 0x44, 0, true},
    {"Up", make_code::up, 0, true},
    {"Down", make_code::down, 0, true},
    {"Left", make_code::left, 0, true},
    {"Right", make_code::right, 0, true},
    {"Home", make_code::home, 0, true},
    {"End", make_code::end, 0, true},
    {"PgUp", make_code::page_up, 0, true},
    {"PgDn", make_code::page_down, 0, true},
    {"Insert", 0x52, 0, true},    {"Delete", 0x53, 0, true},
    {"KpPlus", make_code::keypad_plus, '+', true},
    {"KpMinus", make_code::keypad_minus, '-', true},
    {"LShift", 0x2A, 0, false},   {"RShift", 0x36, 0, false},  {"Ctrl", 0x1D, 0, false},
    {"Alt", 0x38, 0, false},
    // Digits 1-9 then 0 sit on make codes 0x02-0x0B.
    {"1", 0x02, '1', true},       {"2", 0x03, '2', true},      {"3", 0x04, '3', true},
    {"4", 0x05, '4', true},       {"5", 0x06, '5', true},      {"6", 0x07, '6', true},
    {"7", 0x08, '7', true},       {"8", 0x09, '8', true},      {"9", 0x0A, '9', true},
    {"0", 0x0B, '0', true},
}};

// Make codes of a-z, in alphabetical order.
constexpr std::array<uint8_t, 26> letter_scans{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// For example, "a" gives 0x1E61 (scan 0x1E, ASCII 0x61), and F1, with ASCII 0, gives 0x3B00.
uint16_t dos_code(uint8_t scan, uint8_t ascii) {
    return static_cast<uint16_t>((scan << 8) | ascii);
}

// Returns a pointer into the constant table, or null for letters too, which have no row there.
const NamedKey* find_named(uint8_t scan) {
    for (const NamedKey& key : named_keys)
        if (key.scan == scan) return &key;
    return nullptr;
}

// Searches in turn because make codes follow keyboard rows, not the alphabet; the result indexes
// both name arrays.
int letter_index(uint8_t scan) {
    for (int i = 0; i < 26; ++i)
        if (letter_scans[i] == scan) return i;
    return -1;
}

// Same order as letter_scans. Being static, these names stay valid in the views key_name returns.
constexpr std::array<std::string_view, 26> lower_names{
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
constexpr std::array<std::string_view, 26> upper_names{
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};

}  // namespace

std::optional<KeyCodes> key_by_name(std::string_view name) {
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        uint8_t scan = letter_scans[name[0] - 'a'];
        return KeyCodes{scan, dos_code(scan, static_cast<uint8_t>(name[0]))};
    }
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        uint8_t scan = letter_scans[name[0] - 'A'];
        return KeyCodes{scan, dos_code(scan, static_cast<uint8_t>(name[0]))};
    }
    // The match is exact and case-sensitive, so "esc" is not found. LShift is found but carries
    // DOS code 0.
    for (const NamedKey& key : named_keys)
        if (key.name == name)
            return KeyCodes{key.scan, key.buffered ? dos_code(key.scan, key.ascii) : uint16_t{0}};
    return std::nullopt;
}

// Only table rows are candidates; single letters are never suggested.
std::string near_key_name(std::string_view typed) {
    std::vector<std::string_view> names;
    for (const NamedKey& key : named_keys) names.push_back(key.name);
    return did_you_mean(typed, names);
}

std::string_view key_name(uint8_t scan, bool shifted) {
    int letter = letter_index(scan);
    if (letter >= 0) return shifted ? upper_names[letter] : lower_names[letter];
    const NamedKey* key = find_named(scan);
    return key ? key->name : std::string_view{};
}

// Going through the name applies Shift: scan 0x10 shifted becomes "Q", then 0x1051.
uint16_t dos_code_for(uint8_t scan, bool shifted) {
    std::string_view name = key_name(scan, shifted);
    if (name.empty()) return 0;
    // The dereference relies on key_by_name accepting every non-empty name that key_name returns.
    return key_by_name(name)->dos_code;
}

}  // namespace platform
