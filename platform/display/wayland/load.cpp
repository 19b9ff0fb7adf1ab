// SPDX-License-Identifier: MIT
// Opens the Wayland display module when the session is Wayland
// (module_loader.h, wayland/module.h).
#include <cstdio>

#include "display/module_loader.h"
#include "display/quit_signals.h"
#include "display/wayland/display.h"
#include "display/wayland/module.h"

namespace quorvel::platform {

// The host table and the session it points at are static because the display returned here goes on
// using both after this call ends.
std::unique_ptr<Display> MakeWaylandDisplay() {
    static DisplaySession s_session;
    static const WaylandModuleHost s_host{
        kWaylandModuleVersion, &s_session,         VirtualKeyOfName,
        LoseConnection,        EndAtOnce,          ConnectCapturingStderr,
        WhyWaylandFailed,      CatchQuitSignals,   QuitSignalled,
        ReleaseQuitSignals,    raster::MarkOpaque,
    };
    // The table holds only the address of s_session, so filling it here, before make runs, is
    // enough for the module to see this call's session.
    s_session = CurrentDisplaySession();
    std::string why;
    auto make = reinterpret_cast<MakeWaylandDisplayFunction>(
        OpenDisplayModule(kWaylandModuleFile, kWaylandModuleEntry, why));
    if (!make) {
        std::fprintf(stderr,
                     "quorvel: cannot open %s: it needs libwayland-client "
                     "(libwayland-client.so.0) and libxkbcommon (libxkbcommon.so.0): %s\n",
                     s_session.title.c_str(), why.c_str());
        return nullptr;
    }
    // A null from make becomes an empty pointer with no message here, since the entry point has
    // already printed its own line.
    return std::unique_ptr<Display>(make(&s_host));
}

}  // namespace quorvel::platform
