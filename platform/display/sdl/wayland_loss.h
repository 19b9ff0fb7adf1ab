// SPDX-License-Identifier: MIT
// Whether SDL's Wayland connection broke (kept apart from the SDL display
// because SDL_syswm.h brings Xlib's headers, whose names clash with our
// Win32 subset's).
#pragma once

struct SDL_Window;

namespace quorvel::platform {

// True when `window` is a Wayland window whose connection to the compositor
// has failed: the compositor went away or ended the connection. Asks the
// libwayland-client that SDL loaded; false where there is none.
bool WaylandConnectionLost(SDL_Window* window);

}  // namespace quorvel::platform
