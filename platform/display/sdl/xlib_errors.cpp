// SPDX-License-Identifier: MIT
// Xlib protocol errors that must not end the program. Kept apart from the
// SDL display because Xlib's headers and our Win32 subset share names.
#include "display/sdl/xlib_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace quorvel::platform {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
ErrorHandler g_defaultErrorHandler = nullptr;

// SDL 2.26 ends each wait for events by sending an event to one of its
// windows over a second X connection. When that window has just been
// destroyed over the main connection (Esc), the server answers BadWindow,
// and Xlib's default handler would end the program with status 1 as SDL
// closes. That answer is harmless and ignored; any other error goes on to
// the default handler.
int ProtocolError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    return g_defaultErrorHandler ? g_defaultErrorHandler(display, error) : 0;
}

}  // namespace

// Before SDL starts: SDL keeps the handler it finds and puts it back as it
// closes, just before it closes the connection on which the error arrives.
// libX11 stays loaded for the handler's sake (SDL loads the same library).
void IgnoreStaleWindowErrors() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (!xlib) {
        return;
    }
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    auto setErrorHandler = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"));
    if (setErrorHandler) {
        g_defaultErrorHandler = setErrorHandler(ProtocolError);
    }
}

}  // namespace quorvel::platform
