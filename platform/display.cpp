// Which display the process uses: headless once a test selected it, else
// SDL2, opened on first use.
#include <cstdio>
#include <cstdlib>

#include "display.h"
#include "internal/surface.h"

namespace quorvel::platform {

namespace {

std::unique_ptr<Display> g_display;

}  // namespace

void UseDisplay(std::unique_ptr<Display> display) {
    g_display = std::move(display);
}

bool OpenDisplay() {
    if (!g_display) {
        g_display = MakeSdlDisplay();
        if (g_display) {
            SetDisplayBitsPerPixel(g_display->BitsPerPixel());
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
    g_display.reset();
}

}  // namespace quorvel::platform
