// The position table. Only keys that input scripts can name are mapped, so
// that every key the window delivers can be recorded and replayed.
#include "platform/window/key_map.h"

#include <SDL2/SDL_keyboard.h>

namespace platform {

int window_scancode_by_name(const std::string& name) {
    return name.empty() ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromName(name.c_str());
}

uint8_t set1_make_code(SDL_Scancode scancode) {
    // SDL numbers the letters alphabetically; set-1 numbers them by rows.
    static constexpr uint8_t letters[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return letters[scancode - SDL_SCANCODE_A];
    // SDL and set-1 both run 1, 2 ... 9, 0 along the top row.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return static_cast<uint8_t>(0x02 + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return static_cast<uint8_t>(0x3B + (scancode - SDL_SCANCODE_F1));
    switch (scancode) {
        case SDL_SCANCODE_ESCAPE: return 0x01;
        case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 0x1C;
        case SDL_SCANCODE_SPACE: return 0x39;
        case SDL_SCANCODE_TAB: return 0x0F;
        case SDL_SCANCODE_BACKSPACE: return 0x0E;
        case SDL_SCANCODE_UP: return 0x48;
        case SDL_SCANCODE_DOWN: return 0x50;
        case SDL_SCANCODE_LEFT: return 0x4B;
        case SDL_SCANCODE_RIGHT: return 0x4D;
        case SDL_SCANCODE_HOME: return 0x47;
        case SDL_SCANCODE_END: return 0x4F;
        case SDL_SCANCODE_PAGEUP: return 0x49;
        case SDL_SCANCODE_PAGEDOWN: return 0x51;
        case SDL_SCANCODE_INSERT: return 0x52;
        case SDL_SCANCODE_DELETE: return 0x53;
        // The keypad sends the make codes of the grey keys that share its
        // caps (the grey ones come after an E0 prefix byte, which the key
        // port does not keep): programs see keypad 4 and Left alike.
        case SDL_SCANCODE_KP_8: return 0x48;
        case SDL_SCANCODE_KP_2: return 0x50;
        case SDL_SCANCODE_KP_4: return 0x4B;
        case SDL_SCANCODE_KP_6: return 0x4D;
        case SDL_SCANCODE_KP_7: return 0x47;
        case SDL_SCANCODE_KP_1: return 0x4F;
        case SDL_SCANCODE_KP_9: return 0x49;
        case SDL_SCANCODE_KP_3: return 0x51;
        case SDL_SCANCODE_KP_0: return 0x52;
        case SDL_SCANCODE_KP_PERIOD: return 0x53;
        // Main-row - and = stand in for keypad - and + on keyboards without
        // a keypad (brenna's face picker reads only those).
        case SDL_SCANCODE_KP_PLUS: case SDL_SCANCODE_EQUALS: return 0x4E;
        case SDL_SCANCODE_KP_MINUS: case SDL_SCANCODE_MINUS: return 0x4A;
        case SDL_SCANCODE_LSHIFT: return 0x2A;
        case SDL_SCANCODE_RSHIFT: return 0x36;
        case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL: return 0x1D;
        case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: return 0x38;
        default: return 0;
    }
}

}  // namespace platform
