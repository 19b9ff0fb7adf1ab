// SPDX-License-Identifier: MIT
// Opens the SDL display module when a session chooses SDL (module_loader.h).
#include <cstdio>

#include "display/display.h"
#include "display/module_loader.h"
#include "display/sdl/module.h"
#include "display/session.h"

namespace quorvel::platform {

namespace {

// The table's callCatchingStderr (module.h).
bool CallCatchingStderr(bool (*call)(), std::string& said) {
    StderrCapture capture;
    if (call()) {
        // On success `said` stays untouched, and whatever the libraries printed still reaches
        // stderr.
        capture.Replay();
        return true;
    }
    said = capture.Text();
    return false;
}

}  // namespace

std::unique_ptr<Display> MakeSdlDisplay() {
    // Both statics must outlive this call: the module keeps the table's address in g_host and
    // reads the session through it.
    static DisplaySession s_session;
    static const SdlModuleHost s_host{
        kSdlModuleVersion, &s_session,       VirtualKeyOfName, LoseConnection,     EndProcess,
        WhyX11Failed,      WhyWaylandFailed, WhyConsoleFailed, CallCatchingStderr,
    };
    // Assigned on each call, before `make` runs: the table is built once but holds this object's
    // address, so MakeDisplay sees the new values.
    s_session = CurrentDisplaySession();
    std::string why;
    auto make = reinterpret_cast<MakeSdlDisplayFunction>(
        OpenDisplayModule(kSdlModuleFile, kSdlModuleEntry, why));
    if (!make) {
        std::fprintf(stderr, "quorvel: cannot open %s: it needs SDL2 (libSDL2-2.0.so.0): %s\n",
                     s_session.title.c_str(), why.c_str());
        return nullptr;
    }
    // Takes over the pointer the module released; null, after the module's own line on stderr,
    // becomes an empty result.
    return std::unique_ptr<Display>(make(&s_host));
}

}  // namespace quorvel::platform
