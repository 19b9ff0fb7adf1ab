// SPDX-License-Identifier: MIT
// What the window layer tells the rest of the platform layer: the shown
// windows, for the headless screen read-back, and the message queue's reset
// for a new headless run.
#pragma once

#include <vector>

#include "gdi/surface.h"
#include "win32.h"

namespace quorvel::platform {

// A shown window as the screen sees it.
struct VisibleWindow {
    HWND hwnd;
    RECT rect;  // virtual-screen coordinates
    Surface* pixels;
};

// Visible windows from the bottom of the z-order to the top.
std::vector<VisibleWindow> VisibleWindowsBottomToTop();

// Empties the message queue (headless::Start).
void ResetMessageQueue();

// True while a posted or input message, or WM_QUIT, waits in the queue: the
// headless display then returns from its wait at once.
bool MessagesQueued();

}  // namespace quorvel::platform
