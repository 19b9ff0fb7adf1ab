// SPDX-License-Identifier: MIT
// Layer 5: the rising and falling grey runs and the red, green, blue and grey
// ramps. Every colour is palette-relative, so on a palette display each level
// lands on its own entry of the ramp palette.
#include "fill.h"
#include "pattern_geometry.h"

namespace {

using pattern::FillWithColor;

// The palette-relative grey of this level.
COLORREF PaletteGrey(int32_t level) {
    return PALETTERGB(level, level, level);
}

// Grey level of step k of the rising run: k/7 of full scale, but the last
// step stops at 250.
int32_t RisingLevel(int32_t k) {
    return k == 7 ? 250 : k * 255 / 7;
}

}  // namespace

// Paints run 1, run 2, then the four ramps step by step (red, green, blue,
// grey within each step). The runs share the step edges of the colour bars;
// their first step starts one pixel past the grid line.
void PatternWindow::DrawRamps(HDC dc) {
    const int32_t shortCount = pattern::ShortCount(*this);
    int32_t edge[9];
    pattern::RunEdges(*this, edge);
    const int32_t runTwoCell = shortCount >= 14 ? 2 : 1;

    // Run 1 rises from black; run 2 falls from 250, the mirror image.
    for (int run = 0; run < 2; ++run) {
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t start = edge[k] + (k == 0 ? 1 : 0);
            const int32_t end = edge[k + 1];
            const COLORREF color = PaletteGrey(run == 0 ? RisingLevel(k) : RisingLevel(7 - k));
            if (landscape) {
                const int32_t row = run == 0 ? rows - 2 : runTwoCell;
                FillWithColor(dc, start, pattern::GridY(*this, row) + 1, end,
                              pattern::GridY(*this, row + 1), color);
            } else {
                const int32_t column = run == 0 ? 1 : columns - 1 - runTwoCell;
                FillWithColor(dc, pattern::GridX(*this, column) + 1, start,
                              pattern::GridX(*this, column + 1), end, color);
            }
        }
    }

    // Ramps: along the long side between grid line 4 and the fourth from the
    // far end, in half-cell bands across the two cells after run 2.
    const int32_t steps = bitsPerPixel <= 8 ? 32 : 256;
    const int32_t place = runTwoCell + 1;
    int32_t axisStart;
    int32_t axisEnd;
    int32_t bandStart[4];
    int32_t bandEnd[4];
    if (landscape) {
        axisStart = pattern::GridX(*this, 4) + 1;
        axisEnd = pattern::GridX(*this, columns - 4);
        const int32_t y0 = pattern::GridY(*this, place);
        const int32_t half = y0 - static_cast<int32_t>(cellHeight * -0.5);
        const int32_t threeHalves = y0 - static_cast<int32_t>(cellHeight * -1.5);
        const int32_t tops[4] = {y0 + 1, half, y0 + cellHeight, threeHalves};
        const int32_t bottoms[4] = {half, y0 + cellHeight, threeHalves, y0 + 2 * cellHeight};
        for (int band = 0; band < 4; ++band) {
            bandStart[band] = tops[band];
            bandEnd[band] = bottoms[band];
        }
    } else {
        axisStart = pattern::GridY(*this, 4) + 1;
        axisEnd = pattern::GridY(*this, rows - 4);
        const int32_t x0 = width - marginRight - place * cellWidth;
        const int32_t half = x0 - static_cast<int32_t>(cellWidth * 0.5);
        const int32_t threeHalves = x0 - static_cast<int32_t>(cellWidth * 1.5);
        const int32_t lefts[4] = {half, x0 - cellWidth, threeHalves, x0 - 2 * cellWidth + 1};
        const int32_t rights[4] = {x0, half, x0 - cellWidth, threeHalves};
        for (int band = 0; band < 4; ++band) {
            bandStart[band] = lefts[band];
            bandEnd[band] = rights[band];
        }
    }

    // The step length is exact in single precision, as the count is a power
    // of two; each edge goes to the nearest pixel, halves upward.
    const float step = static_cast<float>(axisEnd - axisStart) / steps;
    for (int32_t i = 0; i < steps; ++i) {
        const int32_t from = axisStart + static_cast<int32_t>(static_cast<float>(i) * step + 0.5);
        const int32_t to = axisStart + static_cast<int32_t>(static_cast<float>(i + 1) * step + 0.5);
        const int32_t level = steps == 256 ? i : i * 255 / 31;
        const COLORREF colors[4] = {
            PALETTERGB(level, 0, 0),
            PALETTERGB(0, level, 0),
            PALETTERGB(0, 0, level),
            PaletteGrey(level),
        };
        for (int band = 0; band < 4; ++band) {
            if (landscape) {
                FillWithColor(dc, from, bandStart[band], to, bandEnd[band], colors[band]);
            } else {
                FillWithColor(dc, bandStart[band], from, bandEnd[band], to, colors[band]);
            }
        }
    }
}
