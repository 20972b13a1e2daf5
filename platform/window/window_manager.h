// Whether anything looks after the window's fullscreen. SDL asks the window
// manager to make a window fullscreen; under an X server with none (a bare
// X server, a kiosk started on xinit) nothing answers, the window keeps its
// size and SDL draws for the whole screen into it: a fragment. The window
// then covers the screen itself (window_front_end.cpp, apply_fullscreen).
#pragma once

#include <SDL2/SDL.h>

namespace platform {

// True under X when no EWMH window manager runs (none has set the root
// window's _NET_SUPPORTING_WM_CHECK). Xlib is the one SDL already loaded,
// looked up by name, so the window needs no library of its own for it.
bool x11_without_window_manager(SDL_Window* window);

}  // namespace platform
