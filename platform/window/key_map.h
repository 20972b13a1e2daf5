// Host keys to PC keys by physical position: an SDL scancode names where a
// key sits, whatever the layout prints on it, so the controls stay in the
// same place on every keyboard.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <string>

#include "platform/window/window_front_end.h"

namespace platform {

// The set-1 make code of the key at this position; 0 for keys the machine
// does not have (or that have no name in input scripts).
uint8_t set1_make_code(SDL_Scancode scancode);

// window_scancode_by_name (window_front_end.h) is SDL's name table here.

}  // namespace platform
