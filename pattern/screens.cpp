// SPDX-License-Identifier: MIT
// The table of test screens.
#include "screens.h"

const TestScreen kTestScreens[] = {
    {"pattern", "the geometric test pattern: geometry, sharpness, levels, colours",
     "a white frame on the outermost pixels, straight even grid lines, round circles, an even grey "
     "stripe band, every grey step distinct",
     &PatternWindow::DrawPattern},
};

const int kTestScreenCount = sizeof(kTestScreens) / sizeof(kTestScreens[0]);
