// SPDX-License-Identifier: MIT
// Layer 6: the eight colour bars and the four swatch strips beside the
// stripe block.
#include "pattern_geometry.h"

namespace {

// Full-intensity colours and, index for index, their darker counterparts.
const COLORREF kFullColors[8] = {
    RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0),
    RGB(255, 0, 255),   RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 0, 0),
};
const COLORREF kDarkColors[8] = {
    RGB(192, 192, 192), RGB(128, 128, 0), RGB(0, 128, 128), RGB(0, 128, 0),
    RGB(128, 0, 128),   RGB(128, 0, 0),   RGB(0, 0, 128),   RGB(128, 128, 128),
};

}  // namespace

// Paints the bars white to black along the long side on the run geometry,
// then the full and dark swatch strips at both ends of the strip row.
void PatternWindow::DrawColorBars(HDC dc) {
    int32_t edge[9];
    pattern::RunEdges(*this, edge);
    for (int32_t k = 0; k < 8; ++k) {
        RECT bar;
        if (landscape) {
            bar = {edge[k], pattern::GridY(*this, rows - 3) + 1, edge[k + 1],
                   pattern::GridY(*this, rows - 2) + 1};
        } else {
            // The bar covers x = V(2) + 1 to V(3) inclusive. GDIs disagree on
            // which columns a rectangle with left > right fills, so it is
            // passed ordered.
            const int32_t nearLine = width - marginRight - (columns - 2) * cellWidth;
            const int32_t farLine = width - marginRight - (columns - 3) * cellWidth;
            bar = {nearLine + 1, edge[k], farLine + 1, edge[k + 1]};
        }
        HBRUSH brush = CreateSolidBrush(kFullColors[k]);
        FillRect(dc, &bar, brush);
        DeleteObject(brush);
    }

    // The strip row (portrait: column) just beside the stripe block: full
    // colours in the half nearer the top (portrait: the right), dark ones in
    // the other half, at both ends of the long side.
    const int32_t band = pattern::BandIndex(pattern::ShortCount(*this));
    int32_t fullFrom, split, darkTo, nearFrom, nearTo, farFrom, farTo;
    if (landscape) {
        fullFrom = pattern::GridY(*this, band - 1);
        split = fullFrom + cellHeight / 2;
        darkTo = pattern::GridY(*this, band);
        nearFrom = pattern::GridX(*this, 0);
        nearTo = pattern::GridX(*this, 4);
        farFrom = pattern::GridX(*this, columns - 4);
        farTo = pattern::GridX(*this, columns);
    } else {
        fullFrom = width - (band - 1) * cellWidth - marginRight;
        split = fullFrom - cellWidth / 2;
        darkTo = marginLeft + (columns - band) * cellWidth;
        nearFrom = pattern::GridY(*this, 0);
        nearTo = pattern::GridY(*this, 4);
        farFrom = pattern::GridY(*this, rows - 4);
        farTo = pattern::GridY(*this, rows);
    }
    // One strip over [along, alongEnd] of the long side, between `across` and
    // `acrossEnd` on the short side; portrait counts across from the right
    // edge, so there acrossEnd is the strip's left.
    auto strip = [&](const COLORREF* colors, int32_t across, int32_t acrossEnd, int32_t along,
                     int32_t alongEnd) {
        if (landscape) {
            DrawBarStrip(dc, colors, along, across, alongEnd, acrossEnd);
        } else {
            DrawBarStrip(dc, colors, acrossEnd, along, across, alongEnd);
        }
    };
    strip(kFullColors, fullFrom, split, nearFrom, nearTo);
    strip(kFullColors, fullFrom, split, farFrom, farTo);
    strip(kDarkColors, split, darkTo, nearFrom, nearTo);
    strip(kDarkColors, split, darkTo, farFrom, farTo);
}

// Eight white-outlined swatches of half a cell, colours 7 down to 0, stepping
// from (left, top) along the long side. Landscape ignores right, portrait
// ignores bottom. Neighbouring swatches share one outline line.
void PatternWindow::DrawBarStrip(HDC dc, const COLORREF* colors, int32_t left, int32_t top,
                                 int32_t right, int32_t bottom) {
    HPEN whitePen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ previousPen = SelectObject(dc, whitePen);
    for (int32_t i = 0; i < 8; ++i) {
        HBRUSH brush = CreateSolidBrush(colors[7 - i]);
        HGDIOBJ previousBrush = SelectObject(dc, brush);
        if (landscape) {
            Rectangle(dc, left + (i * cellWidth) / 2, top, left + ((i + 1) * cellWidth) / 2 + 1,
                      bottom + 1);
        } else {
            Rectangle(dc, left, top + (i * cellHeight) / 2, right + 1,
                      top + ((i + 1) * cellHeight) / 2 + 1);
        }
        SelectObject(dc, previousBrush);
        DeleteObject(brush);
    }
    SelectObject(dc, previousPen);
    DeleteObject(whitePen);
}
