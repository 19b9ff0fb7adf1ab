// Which display the process uses: headless once a test selected it, else
// Xlib or SDL2, opened on first use.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/x11/display.h"
#include "gdi/surface.h"

namespace quorvel::platform {

namespace {

std::unique_ptr<Display> g_display;

// What SetThreadExecutionState asked for: screen saver and display
// power-off held off. Applied to the display when it opens.
bool g_keepAwake = false;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Xlib on an X session (the fastest start and exit there), SDL2 on Wayland
// (its scaling detection and fullscreen path) and KMSDRM, or when Xlib
// cannot open the display.
std::unique_ptr<Display> MakeSystemDisplay() {
    // QUORVEL_DISPLAY=sdl or QUORVEL_DISPLAY=x11 forces that backend.
    const char* forced = std::getenv("QUORVEL_DISPLAY");
    bool x11 = forced && *forced ? std::strcmp(forced, "x11") == 0
                                 : IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
    if (x11) {
        if (std::unique_ptr<Display> display = MakeX11Display()) {
            return display;
        }
    }
    return MakeSdlDisplay();
}

}  // namespace

void UseDisplay(std::unique_ptr<Display> display) {
    g_display = std::move(display);
}

bool OpenDisplay() {
    if (!g_display) {
        g_display = MakeSystemDisplay();
        if (g_display) {
            SetDisplayBitsPerPixel(g_display->BitsPerPixel());
            if (g_keepAwake) {
                g_display->KeepAwake(true);
            }
        }
    }
    return g_display != nullptr;
}

Display& CurrentDisplay() {
    // No display: its one line is printed. The program cannot do what it is
    // for, so it does not report success.
    if (!OpenDisplay()) {
        std::exit(1);
    }
    return *g_display;
}

void CloseDisplay() {
    if (g_display && g_keepAwake) {
        g_display->KeepAwake(false);
    }
    g_display.reset();
}

}  // namespace quorvel::platform

using namespace quorvel::platform;

// Holds off the screen saver and display power-off while ES_CONTINUOUS |
// ES_DISPLAY_REQUIRED is set, on the display that is open or opens later.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE flags) {
    EXECUTION_STATE previous = ES_CONTINUOUS | (g_keepAwake ? ES_DISPLAY_REQUIRED : 0);
    if (flags & ES_CONTINUOUS) {
        bool awake = (flags & ES_DISPLAY_REQUIRED) != 0;
        if (awake != g_keepAwake && g_display) {
            g_display->KeepAwake(awake);
        }
        g_keepAwake = awake;
    }
    return previous;
}
