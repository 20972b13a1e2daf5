// Host keys to PC keys by physical position: an SDL scancode names where a
// key sits, whatever the layout prints on it, so the controls stay in the
// same place on every keyboard.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <string>

#include "platform/run/host_key_names.h"

namespace platform {

// The set-1 make code of the key at this position; 0 for keys the machine
// does not have (or that have no name in input scripts).
uint8_t set1_make_code(SDL_Scancode scancode);

// host_scancode_by_name (platform/host_key_names.h) is SDL's here:
// SDL_SCANCODE_UNKNOWN (0) for none.

}  // namespace platform
