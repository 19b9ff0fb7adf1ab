// SPDX-License-Identifier: MIT
// The uniformity screen: mid grey over the whole window, divided by
// one-pixel black lines into 5 x 5 equal zones, so that a person can name
// the zone that is darker, brighter or tinted (clouding, vignetting, a
// colour cast towards one side).
#include "fill.h"
#include "pattern_window.h"

// Grey (128,128,128) is a static colour: exact at every depth. The lines
// lie on the inner zone edges only; the window's border stays grey.
void PatternWindow::DrawUniformity(HDC dc) {
    const int32_t kZones = 5;
    pattern::FillWithColor(dc, 0, 0, width, height, RGB(128, 128, 128));
    for (int32_t k = 1; k < kZones; ++k) {
        const int32_t x = pattern::PartEdge(width, kZones, k);
        const int32_t y = pattern::PartEdge(height, kZones, k);
        pattern::FillWithColor(dc, x, 0, x + 1, height, RGB(0, 0, 0));
        pattern::FillWithColor(dc, 0, y, width, y + 1, RGB(0, 0, 0));
    }
}
