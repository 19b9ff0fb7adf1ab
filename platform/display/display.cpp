// SPDX-License-Identifier: MIT
// Which display the process uses: headless once a test selected it, else
// the session's own (MakeSessionDisplay), opened on first use; and the ways
// the platform layer ends the process on its own.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "display/session.h"
#include "gdi/surface.h"
#include "gdi/boundary.h"

namespace quorvel::platform {

namespace {

std::unique_ptr<Display> g_display;
bool g_selectedByTest = false;

// What SetThreadExecutionState asked for: screen saver and display
// power-off held off. Applied to the display when it opens.
bool g_keepAwake = false;

// Says in one line on stderr for each monitor whose current size is not the
// preferred mode the system reports for it: the pattern is only sharp at
// that mode, and the program cannot change it.
void ReportMonitorsOffNativeMode(const std::vector<MonitorArea>& monitors) {
    for (const MonitorArea& monitor : monitors) {
        const int width = monitor.rect.right - monitor.rect.left;
        const int height = monitor.rect.bottom - monitor.rect.top;
        if (monitor.nativeWidth <= 0 || monitor.nativeHeight <= 0 ||
            (monitor.nativeWidth == width && monitor.nativeHeight == height)) {
            continue;
        }
        std::fprintf(stderr,
                     "quorvel: monitor %d,%d %dx%d is not at its native mode %dx%d: set that mode "
                     "for a sharp pattern\n",
                     static_cast<int>(monitor.rect.left), static_cast<int>(monitor.rect.top), width,
                     height, monitor.nativeWidth, monitor.nativeHeight);
    }
}

}  // namespace

DisplaySession CurrentDisplaySession() {
    if (g_selectedByTest) {
        DisplaySession session;
        session.shown = "the headless display";
        session.title = session.shown;
        return session;
    }
    return ChooseDisplaySession();
}

void UseDisplay(std::unique_ptr<Display> display) {
    g_display = std::move(display);
    g_selectedByTest = true;
    ScopeMutexesToDisplaySession();
}

bool OpenDisplay() {
    if (!g_display) {
        // A write to a closed connection (X server, compositor) must come
        // back as an error that the display reports as a lost connection,
        // not kill the process with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        g_display = MakeSessionDisplay(CurrentDisplaySession());
        if (g_display) {
            SetDisplayBitsPerPixel(g_display->BitsPerPixel());
            ReportMonitorsOffNativeMode(g_display->Monitors());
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
        EndProcess(nullptr, 1);
    }
    return *g_display;
}

void LoseConnection(const char* what) {
    char line[128];
    std::snprintf(line, sizeof(line), "quorvel: lost the connection to %s\n", what);
    EndAtOnce(line);
}

void EndAtOnce(const char* line) {
    ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    (void)written;
    _exit(1);
}

void EndProcess(const char* line, int status) {
    if (line) {
        std::fprintf(stderr, "%s\n", line);
    }
    std::exit(status);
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
    return quorvel::platform::AtBoundary(EXECUTION_STATE{0}, [&]() -> EXECUTION_STATE {
        EXECUTION_STATE previous = ES_CONTINUOUS | (g_keepAwake ? ES_DISPLAY_REQUIRED : 0);
        if (flags & ES_CONTINUOUS) {
            bool awake = (flags & ES_DISPLAY_REQUIRED) != 0;
            if (awake != g_keepAwake && g_display) {
                g_display->KeepAwake(awake);
            }
            g_keepAwake = awake;
        }
        return previous;
    });
}
