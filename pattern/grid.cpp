// SPDX-License-Identifier: MIT
// Layer 2: the white one-pixel grid lines, edge to edge across the canvas.
#include "pattern_window.h"

// Draws every vertical grid line from marginLeft on and every horizontal one
// from marginTop on, while they stay inside the canvas.
void PatternWindow::DrawGrid(HDC dc) {
    HPEN whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ entryPen = SelectObject(dc, whitePen);

    // LineTo leaves out its end point, so each line ends on the last pixel.
    for (int32_t x = marginLeft; x < width; x += cellWidth) {
        MoveToEx(dc, x, 0, NULL);
        LineTo(dc, x, height);
    }
    for (int32_t y = marginTop; y < height; y += cellHeight) {
        MoveToEx(dc, 0, y, NULL);
        LineTo(dc, width, y);
    }

    SelectObject(dc, entryPen);
    DeleteObject(whitePen);
}
