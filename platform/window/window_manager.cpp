/*
 * Reads the window manager's check property from the X root window through Xlib functions fetched
 * at run time; whenever the question can't be put, the answer is false, as if a manager were
 * there.
 */
#include "platform/window/window_manager.h"

#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

namespace platform {

bool x11_without_window_manager(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL reads this version first and refuses the query if it is unset.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return false;
    // RTLD_NOLOAD yields a handle only if Xlib is already in the process, but still adds a
    // reference, which dlclose drops below.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return false;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetWindowProperty = int (*)(Display*, ::Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                      unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto intern_atom = reinterpret_cast<InternAtom>(dlsym(xlib, "XInternAtom"));
    auto get_property = reinterpret_cast<GetWindowProperty>(dlsym(xlib, "XGetWindowProperty"));
    auto free_data = reinterpret_cast<Free>(dlsym(xlib, "XFree"));
    bool none = false;
    if (intern_atom && get_property && free_data) {
        Display* display = info.info.x11.display;
        // True means look up without creating: None shows that no client has ever named this
        // property on the server.
        Atom check = intern_atom(display, "_NET_SUPPORTING_WM_CHECK", True);
        none = check == None;
        if (!none) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            const Atom xa_window = 33;  // XA_WINDOW
            int status = get_property(display, DefaultRootWindow(display), check, 0, 1, False, xa_window, &type,
                                      &format, &count, &after, &data);
            // An absent property, or one of another type, still returns Success, with count 0.
            none = status != Success || count == 0;
            if (data) free_data(data);
        }
    }
    dlclose(xlib);
    return none;
}

}  // namespace platform
