// The display of a desktop session: Xlib on an X session, SDL2 elsewhere.
#include <cstdio>

#include "display/display.h"
#include "display/session.h"
#include "display/x11/display.h"

namespace quorvel::platform {

namespace {

// How long a display may take to answer at start.
constexpr unsigned kAnswerSeconds = 5;

}  // namespace

// Xlib on an X session (the fastest start and exit there), SDL2 on Wayland
// and the console's KMSDRM (or when QUORVEL_DISPLAY=sdl). A display that
// cannot be opened says why in one line; one that never answers ends the
// process after kAnswerSeconds.
std::unique_ptr<Display> MakeSessionDisplay(const DisplaySession& session) {
    if (!session.problem.empty()) {
        std::fprintf(stderr, "%s\n", session.problem.c_str());
        return nullptr;
    }
    AnswerDeadline deadline(session, kAnswerSeconds);
    return session.xlib ? MakeX11Display() : MakeSdlDisplay();
}

}  // namespace quorvel::platform
