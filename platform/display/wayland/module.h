// SPDX-License-Identifier: MIT
// The Wayland display is a module of its own, quorvel-display-wayland.so,
// opened with dlopen (module_loader.h) only when the session is Wayland: an
// X start then loads neither the module nor libwayland-client, libxkbcommon
// and libffi.
//
// The module links nothing of the program. What the display needs of the
// program's pieces that keep state (the session, the exit paths, the quit
// signals' pipe, the capture of what libraries print) comes in one table at
// load time, and host.cpp gives the display those functions under their own
// names, so the display's code reads as in the program. Pieces with no state
// of their own (the output geometry, the memfd memory) are compiled into the
// module.
#pragma once

#include <string>

#include "display/display.h"
#include "display/session.h"
#include "display/shared.h"
#include "raster/pixmap.h"

namespace quorvel::platform {

// Changes whenever WaylandModuleHost or the entry point does: a module from
// another build is refused rather than called.
constexpr int kWaylandModuleVersion = 1;

constexpr const char kWaylandModuleFile[] = "quorvel-display-wayland.so";
constexpr const char kWaylandModuleEntry[] = "QuorvelMakeWaylandDisplay";

typedef void (*EndWithLineFunction)(const char* line) __attribute__((noreturn));

// What the program gives the module: the platform functions of the same
// names (display.h, session.h, shared.h, quit_signals.h, raster/pixmap.h).
struct WaylandModuleHost {
    int version;  // kWaylandModuleVersion
    const DisplaySession* session;
    int (*virtualKeyOfName)(const char* name);
    EndWithLineFunction loseConnection;
    EndWithLineFunction endAtOnce;
    void* (*connectCapturingStderr)(const DisplaySession& session,
                                    const std::function<void*(const char* name)>& connect,
                                    WhyConnectFailed why);
    WhyConnectFailed whyWaylandFailed;
    int (*catchQuitSignals)();
    bool (*quitSignalled)(int readEnd);
    void (*releaseQuitSignals)(int readEnd);
    void (*markOpaque)(const raster::Pixmap& pixmap, raster::Rect rect);
};

// The module's one exported function: the Wayland display of
// host->session, or null with one line on stderr. The host must outlive
// the display.
using MakeWaylandDisplayFunction = Display* (*)(const WaylandModuleHost* host);

}  // namespace quorvel::platform
