// SPDX-License-Identifier: MIT
// The window timers (SetTimer), for the message queue of window.cpp.
#pragma once

#include "win32.h"

namespace quorvel::platform::timers {

// Takes the timer that is due, the one due longest first: its window and
// id, and starts its next interval from now. False when none is due.
bool TakeDue(HWND& window, UINT_PTR& id);

// Milliseconds until the next timer is due (0 when one is), or -1 with no
// timer.
int MillisecondsToNext();

// Ends every timer of `window` (DestroyWindow), or every timer (null; a new
// headless run).
void EndTimersOf(HWND window);

}  // namespace quorvel::platform::timers
