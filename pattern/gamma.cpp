// SPDX-License-Identifier: MIT
// The gamma screen: alternate white and black one-pixel rows over the whole
// window, which seen from a distance are half the white's light, with a
// solid grey patch in each of five bands along the long side. Each patch is
// the level that gives half the light at one gamma; the patch that melts
// into the rows around it names the monitor's gamma.
#include "fill.h"
#include "pattern_window.h"

namespace {

// 255 x 0.5^(1/gamma), to the nearest level, for gamma 1.8, 2.0, 2.2, 2.4
// and 2.6: the patches from the first band to the last.
const int32_t kHalfLightLevels[] = {174, 180, 186, 191, 195};
const int32_t kBands = sizeof(kHalfLightLevels) / sizeof(kHalfLightLevels[0]);

}  // namespace

// Rows: white where y is even. Bands: equal parts of the long side. Patches:
// squares half the band's short extent, centred in the band, palette-
// relative so that on a palette display each takes its nearest ramp entry.
void PatternWindow::DrawGamma(HDC dc) {
    pattern::FillWithColor(dc, 0, 0, width, height, RGB(0, 0, 0));
    HPEN whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ entryPen = SelectObject(dc, whitePen);
    for (int32_t y = 0; y < height; y += 2) {
        MoveToEx(dc, 0, y, NULL);
        LineTo(dc, width, y);
    }
    SelectObject(dc, entryPen);
    DeleteObject(whitePen);

    const int32_t longSide = landscape ? width : height;
    const int32_t shortSide = landscape ? height : width;
    for (int32_t band = 0; band < kBands; ++band) {
        const int32_t from = pattern::PartEdge(longSide, kBands, band);
        const int32_t length = pattern::PartEdge(longSide, kBands, band + 1) - from;
        const int32_t side = (length < shortSide ? length : shortSide) / 2;
        const int32_t along = from + (length - side) / 2;
        const int32_t across = (shortSide - side) / 2;
        const int32_t level = kHalfLightLevels[band];
        const COLORREF grey = PALETTERGB(level, level, level);
        if (landscape) {
            pattern::FillWithColor(dc, along, across, along + side, across + side, grey);
        } else {
            pattern::FillWithColor(dc, across, along, across + side, along + side, grey);
        }
    }
}
