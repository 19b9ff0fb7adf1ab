// The Xlib display: X11 without SDL, for the fastest start and exit there.
#pragma once

#include <memory>

#include "display.h"

namespace quorvel::platform {

// Connects to the X server named by DISPLAY and returns the Xlib display.
// Null when the server cannot be reached (`unreachable` is set and one line
// on stderr says why), or, silently, when its screen is neither 24/32-bit
// TrueColor nor 8-bit PseudoColor (the caller then tries SDL, which speaks
// for itself).
std::unique_ptr<Display> MakeX11Display(bool& unreachable);

}  // namespace quorvel::platform
