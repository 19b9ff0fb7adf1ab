// SPDX-License-Identifier: MIT
// Whether SDL's Wayland connection broke: libwayland records the error that
// ended it, and SDL then only reports SDL_QUIT, as for a normal quit.
#include "display/sdl/wayland_loss.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

namespace quorvel::platform {

// wl_display_get_error of the library SDL links, found at run time: the
// program itself needs no Wayland library of its own.
bool WaylandConnectionLost(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
        !info.info.wl.display) {
        return false;
    }
    void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library) {
        return false;
    }
    using GetError = int (*)(struct wl_display*);
    auto getError = reinterpret_cast<GetError>(dlsym(library, "wl_display_get_error"));
    bool lost = getError && getError(info.info.wl.display) != 0;
    dlclose(library);
    return lost;
}

}  // namespace quorvel::platform
