// SPDX-License-Identifier: MIT
// The table of test screens.
#include "screens.h"

#include <cstdlib>
#include <cstring>

// Ties each test screen's name and help texts to the PatternWindow method that draws it, and turns
// a user's text into a position in that table. Row order matters: a row's index is what
// FindTestScreen returns, and its number is that index plus one, so inserting or moving a row
// renumbers those after it. The extern declaration in screens.h gives this const array external
// linkage.
const TestScreen kTestScreens[] = {
    {"pattern", "the geometric test pattern: geometry, sharpness, levels, colours",
     "a white frame on the outermost pixels, straight even grid lines, round circles, an even grey "
     "stripe band, every grey step distinct",
     &PatternWindow::DrawPattern},
    {"black", "black over the whole screen: stuck pixels, backlight bleed, glow",
     "pixels that stay lit, light leaking in at the edges or corners", &PatternWindow::DrawBlack},
    {"white", "white over the whole screen: dead pixels, dust, uniformity",
     "dark pixels or specks, a tint or darker areas", &PatternWindow::DrawWhite},
    {"red", "full red over the whole screen: dead or stuck red subpixels",
     "pixels of another colour, an uneven red", &PatternWindow::DrawRed},
    {"green", "full green over the whole screen: dead or stuck green subpixels",
     "pixels of another colour, an uneven green", &PatternWindow::DrawGreen},
    {"blue", "full blue over the whole screen: dead or stuck blue subpixels",
     "pixels of another colour, an uneven blue", &PatternWindow::DrawBlue},
    {"grey", "grey (128,128,128) over the whole screen: clouding, tint, banding",
     "brighter or darker patches, a colour cast, vertical or horizontal bands",
     &PatternWindow::DrawGrey},
    {"checkerboard", "one-pixel checkerboard: clock and phase, inversion flicker, sharpness",
     "a steady, even grey texture without flicker, moire or smeared columns",
     &PatternWindow::DrawCheckerboard},
    {"gamma", "gamma chart: grey patches for gamma 1.8 to 2.6 beside one-pixel line pairs",
     "from a distance, the patch that melts into the lines around it: left 1.8, middle 2.2, "
     "right 2.6",
     &PatternWindow::DrawGamma},
    {"blacklevel", "levels 1 to 16 on black: black crush, brightness",
     "every patch distinct from the black around it; raise brightness until the first shows",
     &PatternWindow::DrawBlackLevel},
    {"whitelevel", "levels 239 to 254 on white: white clipping, contrast",
     "every patch distinct from the white around it; lower contrast until the last shows",
     &PatternWindow::DrawWhiteLevel},
    {"uniformity", "mid grey in 5 x 5 zones: brightness and colour uniformity",
     "zones darker, brighter or tinted against the others", &PatternWindow::DrawUniformity},
};

// Follows the table when rows are added. It must be computed here, since screens.h declares the
// array without a bound and sizeof would not compile on it there.
const int kTestScreenCount = sizeof(kTestScreens) / sizeof(kTestScreens[0]);

// Names are tried before numbers; value must be a non-null, terminated string.
int FindTestScreen(const char* value) {
    for (int i = 0; i < kTestScreenCount; ++i) {
        // The match is exact and case-sensitive: "Black" fails here, then fails the digit test
        // too.
        if (std::strcmp(value, kTestScreens[i].name) == 0) return i;
    }
    // A number: digits only, no sign, no leading zero.
    if (value[0] < '1' || value[0] > '9' ||
        std::strspn(value, "0123456789") != std::strlen(value) || std::strlen(value) > 3) {
        // An empty string also ends here, as its terminator is below '1'. The three-character cap
        // keeps atoi within 999, far from overflow.
        return -1;
    }
    const int number = std::atoi(value);
    // The nonzero first digit makes number at least 1, so only the upper bound needs testing. With
    // twelve rows, "12" gives 11 and "13" gives -1.
    return number <= kTestScreenCount ? number - 1 : -1;
}
