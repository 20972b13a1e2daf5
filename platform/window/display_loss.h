// A window whose display goes away: the X server ends, the connection is
// killed (xkill, xdotool windowkill), or another client destroys the
// window. Xlib's defaults would print a line and exit(1) from inside the
// library, leaving every output half-written.
//
// Instead, once the window is open, Xlib's error handlers note what
// happened and return: an X error (BadWindow, BadDrawable ...) is noted
// and the request dropped; for a broken connection, an I/O error exit
// handler (XSetIOErrorExitHandler) returns too, which leaves Xlib with a
// dead display that answers nothing. The window looks at display_lost()
// whenever it pumps its events and ends the run there, as a close would:
// every output is finished as of the last shown frame, the window says in
// one line what happened, and the run's status is 1. The dead display is
// then left alone: nothing is torn down on it.
//
// Other drivers (Wayland, kmsdrm) and an Xlib without the exit handler
// keep their own behaviour.
#pragma once

struct SDL_Window;

namespace platform {

// Installs the handlers for the X connection the window is on.
void watch_display(SDL_Window* window);
// What went wrong with the display ("the X connection was lost", "the X
// server reported BadWindow"), or nullptr while it is fine.
const char* display_lost();

}  // namespace platform
