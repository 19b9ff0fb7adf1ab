// SPDX-License-Identifier: MIT
// Layer 4: the white-framed band of alternating one-pixel stripes.
#include "pattern_geometry.h"

// Landscape: a band across the full width between horizontal grid lines b and
// rows - 3, with vertical stripes on every even x. Portrait: the same turned a
// quarter turn clockwise, between vertical grid lines 3 and columns - b, with
// horizontal stripes on every even y.
void PatternWindow::DrawStripeBlock(HDC dc) {
    HPEN whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ entryPen = SelectObject(dc, whitePen);
    HBRUSH blackBrush = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ entryBrush = SelectObject(dc, blackBrush);

    if (landscape) {
        const int32_t band = pattern::BandIndex(rows);
        const int32_t top = band * cellHeight + marginTop;
        const int32_t lower = height - 3 * cellHeight - marginBottom;
        // The + 1 puts the frame's bottom exactly on grid line rows - 3.
        Rectangle(dc, 0, top, width, lower + 1);
        for (int32_t x = 0; x < width; x += 2) {
            MoveToEx(dc, x, lower, NULL);
            LineTo(dc, x, top);
        }
    } else {
        const int32_t band = pattern::BandIndex(columns);
        const int32_t left = 3 * cellWidth + marginLeft;
        const int32_t right = width - band * cellWidth - marginRight;
        Rectangle(dc, left, 0, right + 1, height);
        for (int32_t y = 0; y < height; y += 2) {
            MoveToEx(dc, left, y, NULL);
            LineTo(dc, right, y);
        }
    }

    SelectObject(dc, entryBrush);
    DeleteObject(blackBrush);
    SelectObject(dc, entryPen);
    DeleteObject(whitePen);
}
