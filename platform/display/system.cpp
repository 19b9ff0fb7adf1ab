// SPDX-License-Identifier: MIT
// The display of a desktop session: ours on Wayland and X, SDL2 on the
// console.
#include <cstdio>

#include "display/display.h"
#include "display/session.h"
#include "display/wayland/display.h"
#include "display/x11/display.h"

namespace quorvel::platform {

namespace {

// How long a display may take to answer at start.
constexpr unsigned kAnswerSeconds = 5;

}  // namespace

// Ours on Wayland and X (the fastest start and exit there), SDL2 on the
// console's KMSDRM (or when QUORVEL_DISPLAY=sdl, and on Wayland in a build
// without our Wayland display). A display that cannot be opened says why in
// one line; one that never answers ends the process after kAnswerSeconds.
std::unique_ptr<Display> MakeSessionDisplay(const DisplaySession& session) {
    if (!session.problem.empty()) {
        std::fprintf(stderr, "%s\n", session.problem.c_str());
        return nullptr;
    }
    AnswerDeadline deadline(session, kAnswerSeconds);
    switch (session.backend) {
    case DisplaySession::Backend::Xlib: return MakeX11Display();
#ifdef QUORVEL_WAYLAND
    case DisplaySession::Backend::Wayland: return MakeWaylandDisplay();
#endif
    default: return MakeSdlDisplay();
    }
}

}  // namespace quorvel::platform
