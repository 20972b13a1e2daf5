// The page's key table: KeyboardEvent.code (the key's position, whatever
// the layout) to the set-1 make code the window would deliver for the same
// key. Only keys that input scripts can name are mapped, so every key the
// page delivers can be recorded and replayed.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// 0 for a key the machine does not know.
uint8_t set1_make_code_for_dom(std::string_view code);

}  // namespace platform
