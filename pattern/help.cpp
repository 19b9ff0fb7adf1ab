// SPDX-License-Identifier: MIT
// The help shown over a screen on request.
#include "pattern_window.h"

// Draws the help over what `dc` shows of the window. Nothing yet.
void PatternWindow::DrawHelp(HDC dc) {
    (void)dc;
}
