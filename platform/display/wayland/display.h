// SPDX-License-Identifier: MIT
// The Wayland display: libwayland-client without SDL, one full-screen
// toplevel per output at one pattern pixel per device pixel. It lives in its
// own module (wayland/module.h), which this opens.
#pragma once

#include <memory>

#include "display/display.h"

namespace quorvel::platform {

// Connects to the session's Wayland compositor and returns the Wayland
// display; null, with one line on stderr that says why, when the compositor
// cannot be reached or lacks what a full-screen window needs (wl_compositor,
// wl_shm, xdg_wm_base, an output).
// A missing or mismatched module is one such line too.
std::unique_ptr<Display> MakeWaylandDisplay();

}  // namespace quorvel::platform
