// SPDX-License-Identifier: MIT
// The checkerboard screen: one-pixel squares, white where x + y is even and
// black elsewhere. A monitor fed an analogue signal shows it steady only at
// the right clock and phase; a panel that flickers on it has a poor
// inversion scheme.
#include "fill.h"
#include "pattern_window.h"

// Sets one white pixel on black, then doubles what is drawn by copies
// within the canvas: along the first row, into the second row one pixel
// over, then down the window. Every copy reads pixels already final, from
// an area it does not overlap.
void PatternWindow::DrawCheckerboard(HDC dc) {
    pattern::FillWithColor(dc, 0, 0, width, height, RGB(0, 0, 0));
    pattern::FillWithColor(dc, 0, 0, 1, 1, RGB(255, 255, 255));
    // The period is two pixels and every span is even, so each copy keeps
    // the phase.
    for (int32_t span = 2; span < width; span *= 2) {
        const int32_t count = span < width - span ? span : width - span;
        BitBlt(dc, span, 0, count, 1, dc, 0, 0, SRCCOPY);
    }
    if (height > 1 && width > 1) {
        BitBlt(dc, 1, 1, width - 1, 1, dc, 0, 0, SRCCOPY);
    }
    for (int32_t span = 2; span < height; span *= 2) {
        const int32_t count = span < height - span ? span : height - span;
        BitBlt(dc, 0, span, width, count, dc, 0, 0, SRCCOPY);
    }
}
