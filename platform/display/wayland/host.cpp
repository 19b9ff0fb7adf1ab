// SPDX-License-Identifier: MIT
// Inside the Wayland display module: its entry point, and the program's
// functions the display calls, each passed on to the program through the
// host table (module.h).
#include <cstdio>

#include "display/quit_signals.h"
#include "display/wayland/internal.h"
#include "display/wayland/module.h"

namespace quorvel::platform {

namespace {

const WaylandModuleHost* g_host = nullptr;

}  // namespace

DisplaySession CurrentDisplaySession() {
    return *g_host->session;
}

int VirtualKeyOfName(const char* name) {
    return g_host->virtualKeyOfName(name);
}

void LoseConnection(const char* what) {
    g_host->loseConnection(what);
}

void EndAtOnce(const char* line) {
    g_host->endAtOnce(line);
}

void* ConnectCapturingStderr(const DisplaySession& session,
                             const std::function<void*(const char* name)>& connect,
                             WhyConnectFailed why) {
    return g_host->connectCapturingStderr(session, connect, why);
}

std::string WhyWaylandFailed(const std::string& name, const std::string& said) {
    return g_host->whyWaylandFailed(name, said);
}

int CatchQuitSignals() {
    return g_host->catchQuitSignals();
}

bool QuitSignalled(int readEnd) {
    return g_host->quitSignalled(readEnd);
}

void ReleaseQuitSignals(int readEnd) {
    g_host->releaseQuitSignals(readEnd);
}

}  // namespace quorvel::platform

namespace quorvel::raster {

void MarkOpaque(const Pixmap& pixmap, Rect rect) {
    platform::g_host->markOpaque(pixmap, rect);
}

}  // namespace quorvel::raster

// The module's entry point (module.h).
extern "C" __attribute__((visibility("default"))) quorvel::platform::Display*
QuorvelMakeWaylandDisplay(const quorvel::platform::WaylandModuleHost* host) {
    using namespace quorvel::platform;
    if (!host || host->version != kWaylandModuleVersion) {
        std::fprintf(stderr, "quorvel: the Wayland display module is not this program's version\n");
        return nullptr;
    }
    g_host = host;
    return wayland::MakeDisplay().release();
}
