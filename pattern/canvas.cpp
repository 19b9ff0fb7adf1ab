// SPDX-License-Identifier: MIT
// The off-screen canvas of a pattern window: built and drawn on the first
// paint, copied to the window on every paint, freed with the window.
#include "pattern_window.h"
#include "screens.h"

namespace {

const int kRampLevels = 32;
const int kRampPaletteSize = 4 * kRampLevels;

}  // namespace

// WM_PAINT: on the first paint computes the layout, builds the canvas (and the
// ramp palette on palette displays) and draws the current test screen into
// it; every paint then copies the whole canvas to the window, and draws the
// help over it while that is shown.
void PatternWindow::Paint(HDC dc) {
    if (memDC == NULL) {
        landscape = width >= height ? 1 : 0;
        ComputeLayout();
        bitsPerPixel = GetDeviceCaps(dc, BITSPIXEL);
        // A window too small for a grid shows its black class background.
        if (!HasLayout()) return;

        memDC = CreateCompatibleDC(dc);
        if (memDC == NULL) return;
        canvasBitmap = CreateCompatibleBitmap(dc, width, height);
        if (canvasBitmap == NULL) {
            DeleteDC(memDC);
            memDC = NULL;
            return;
        }
        oldBitmap = SelectObject(memDC, canvasBitmap);

        if (bitsPerPixel <= 8) {
            palette = CreateRampPalette();
            if (palette != NULL) {
                SelectPalette(dc, palette, FALSE);
                RealizePalette(dc);
                oldPalette = SelectPalette(memDC, palette, FALSE);
                RealizePalette(memDC);
            }
        }

        (this->*kTestScreens[screen].draw)(memDC);
    } else if (palette != NULL) {
        SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
        SelectPalette(memDC, palette, FALSE);
        RealizePalette(memDC);
    }
    BitBlt(dc, 0, 0, width, height, memDC, 0, 0, SRCCOPY);
    if (helpShown) DrawHelp(dc);
}

// The canvas goes, so the next paint draws the new screen for the window's
// current size and depth; the whole window is repainted without erasing.
void PatternWindow::ShowScreen(int index) {
    if (index < 0 || index >= kTestScreenCount) return;
    screen = index;
    ReleaseCanvas();
    InvalidateRect(hwnd, NULL, FALSE);
}

// The canvas stays: the paint copies it whole, so the screen is exact again
// once the help goes.
void PatternWindow::ToggleHelp() {
    helpShown = !helpShown;
    InvalidateRect(hwnd, NULL, FALSE);
}

// The pattern screen: the six layers in their order, each over the last.
void PatternWindow::DrawPattern(HDC dc) {
    DrawBackground(dc);
    DrawGrid(dc);
    DrawCircles(dc);
    DrawStripeBlock(dc);
    DrawRamps(dc);
    DrawColorBars(dc);
}

// Makes the 128-entry palette of red, green, blue and grey ramps of 32 levels
// each; null when CreatePalette fails.
HPALETTE PatternWindow::CreateRampPalette() {
    LOGPALETTE header = {};
    header.palVersion = 0x300;
    header.palNumEntries = 1;
    HPALETTE ramps = CreatePalette(&header);
    if (ramps == NULL) return NULL;
    ResizePalette(ramps, kRampPaletteSize);

    PALETTEENTRY entries[kRampPaletteSize] = {};
    for (int i = 0; i < kRampLevels; ++i) {
        const BYTE level = static_cast<BYTE>(255 * i / (kRampLevels - 1));
        entries[i] = {level, 0, 0, 0};
        entries[kRampLevels + i] = {0, level, 0, 0};
        entries[2 * kRampLevels + i] = {0, 0, level, 0};
        entries[3 * kRampLevels + i] = {level, level, level, 0};
    }
    SetPaletteEntries(ramps, 0, kRampPaletteSize, entries);
    return ramps;
}

// Frees the palette, then the memory DC, then the canvas bitmap it held.
// Safe to call any number of times.
void PatternWindow::ReleaseCanvas() {
    if (palette != NULL) {
        SelectPalette(memDC, oldPalette, FALSE);
        DeleteObject(palette);
        palette = NULL;
    }
    if (memDC != NULL) {
        SelectObject(memDC, oldBitmap);
        DeleteDC(memDC);
        memDC = NULL;
        DeleteObject(canvasBitmap);
    }
}
