// SPDX-License-Identifier: MIT
// Xlib protocol errors that must not end the program (X11 only).
#pragma once

namespace quorvel::platform {

// Installs, in the libX11 that SDL uses, an error handler that ignores the
// BadWindow answer to an event sent to a window that was just destroyed,
// and passes every other error to Xlib's default handler. Called before SDL
// starts; does nothing where libX11 is missing.
void IgnoreStaleWindowErrors();

}  // namespace quorvel::platform
