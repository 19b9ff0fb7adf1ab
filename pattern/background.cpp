// SPDX-License-Identifier: MIT
// Layer 1: the black field with a white one-pixel frame.
#include "pattern_window.h"

// Fills the canvas black and outlines its outermost pixels in white.
void PatternWindow::DrawBackground(HDC dc) {
    HPEN whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ entryPen = SelectObject(dc, whitePen);
    HBRUSH blackBrush = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ entryBrush = SelectObject(dc, blackBrush);

    Rectangle(dc, 0, 0, width, height);

    SelectObject(dc, entryBrush);
    DeleteObject(blackBrush);
    SelectObject(dc, entryPen);
    DeleteObject(whitePen);
}
