// Xlib's error handlers, found in the libX11 SDL loaded (SDL opens it
// itself, so this build does not link it).
#include "platform/window/display_loss.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>

namespace platform {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);
using IoExitHandler = void (*)(Display*, void*);

using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetIoExitHandler = void (*)(Display*, IoExitHandler, void*);
using GetErrorText = int (*)(Display*, int, char*, int);

GetErrorText error_text = nullptr;
const char* lost = nullptr;
char lost_line[160];

int on_x_error(Display* display, XErrorEvent* event) {
    if (lost == nullptr) {
        char name[80] = "";
        if (error_text) error_text(display, event->error_code, name, sizeof name);
        // Xlib's text for the common ones: "BadWindow (invalid Window parameter)".
        for (char* c = name; *c; ++c)
            if (*c == ' ') {
                *c = '\0';
                break;
            }
        std::snprintf(lost_line, sizeof lost_line, "the X server reported %s (error %d): the window is gone",
                      name[0] ? name : "an error", event->error_code);
        lost = lost_line;
    }
    return 0;
}

int on_io_error(Display*) {
    lost = "the X connection was lost";
    return 0;
}

void on_io_exit(Display*, void*) { lost = "the X connection was lost"; }

}  // namespace

void watch_display(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    auto set_io_exit = reinterpret_cast<SetIoExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
    auto set_error = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
    auto set_io_error = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
    error_text = reinterpret_cast<GetErrorText>(dlsym(x11, "XGetErrorText"));
    // Without the exit handler (libX11 before 1.7) an I/O error handler
    // that returns ends the process anyway: leave Xlib's own.
    if (set_io_exit == nullptr || set_error == nullptr || set_io_error == nullptr) return;
    set_error(on_x_error);
    set_io_error(on_io_error);
    set_io_exit(info.info.x11.display, on_io_exit, nullptr);
}

const char* display_lost() { return lost; }

}  // namespace platform
