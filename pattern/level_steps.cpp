// SPDX-License-Identifier: MIT
// Sixteen grey levels as large patches: the near-black and near-white
// screens.
#include "level_steps.h"

#include "fill.h"

namespace pattern {

// Palette-relative greys: on a palette display each patch takes the nearest
// entry of the ramp palette, so levels closer than its steps look alike.
void DrawLevelSteps(const PatternWindow& window, HDC dc, int32_t field, int32_t first) {
    const int kCells = 4;
    FillWithColor(dc, 0, 0, window.width, window.height, PALETTERGB(field, field, field));
    for (int row = 0; row < kCells; ++row) {
        const int32_t top = PartEdge(window.height, kCells, row);
        const int32_t bottom = PartEdge(window.height, kCells, row + 1);
        for (int column = 0; column < kCells; ++column) {
            const int32_t left = PartEdge(window.width, kCells, column);
            const int32_t right = PartEdge(window.width, kCells, column + 1);
            const int32_t shorter = right - left < bottom - top ? right - left : bottom - top;
            const int32_t inset = shorter / 8;
            const int32_t level = first + row * kCells + column;
            FillWithColor(dc, left + inset, top + inset, right - inset, bottom - inset,
                          PALETTERGB(level, level, level));
        }
    }
}

}  // namespace pattern

// Levels 1 to 16 on black: a monitor that crushes its blacks shows the first
// patches as black. Brightness is right when the first is just visible.
void PatternWindow::DrawBlackLevel(HDC dc) {
    pattern::DrawLevelSteps(*this, dc, 0, 1);
}

// Levels 239 to 254 on white: a monitor that clips its whites shows the last
// patches as white. Contrast is right when the last is just visible.
void PatternWindow::DrawWhiteLevel(HDC dc) {
    pattern::DrawLevelSteps(*this, dc, 255, 239);
}
