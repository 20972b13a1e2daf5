// The keys a row of a program's key table names, for a front end that
// offers them as buttons (the page's on-screen keys on a touch screen).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/key_help.h"

namespace platform {

struct RowKey {
    std::string name;  // as input scripts name it ("Left", "KpPlus", "F1", "w")
    uint8_t scan = 0;  // set-1 make code
};

// The key names between " / " and blanks in row.keys; what is in brackets
// (other keys for the same thing) is left out, a lone "+" or "-" is the
// keypad's, and a row of the mouse names none.
std::vector<RowKey> keys_on_row(const KeyHelp& row);

}  // namespace platform
