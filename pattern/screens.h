// SPDX-License-Identifier: MIT
// The test screens, in the order the keys step through them. The first is
// the pattern the program starts on.
#pragma once

#include "pattern_window.h"

struct TestScreen {
    const char* name;                     // lower case, as the command line takes it
    const char* purpose;                  // one line on what the screen is for
    const char* lookFor;                  // what to look for on it, shown in the help
    void (PatternWindow::*draw)(HDC dc);  // draws the screen into the canvas
};

extern const TestScreen kTestScreens[];
extern const int kTestScreenCount;

// The screen that `value` names, by its name or its number from 1; -1 for
// none.
int FindTestScreen(const char* value);
