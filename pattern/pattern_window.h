// SPDX-License-Identifier: MIT
// PatternWindow: the object behind one covered monitor. Its window side
// (creation, window class, window procedure, closing) lives in app/; its
// pattern side (layout, canvas, palette and the six drawing layers) in
// pattern/.
#pragma once

#include <cstdint>

#include "win_api.h"

class PatternWindow {
public:
    PatternWindow();
    ~PatternWindow();

    // Window side (app/pattern_window.cpp).
    HWND Create(HINSTANCE instance, const RECT& rectangle);
    void RegisterWindowClass(HINSTANCE instance);
    void Close();

    // Layout (pattern/layout.cpp).
    void ComputeLayout();
    bool HasLayout() const;

    // Canvas, palette and paint (pattern/canvas.cpp).
    void Paint(HDC dc);
    HPALETTE CreateRampPalette();
    void ReleaseCanvas();

    // The pattern screen: the six layers, drawn into the canvas in this order.
    void DrawPattern(HDC dc);
    void DrawBackground(HDC dc);
    void DrawGrid(HDC dc);
    void DrawCircles(HDC dc);
    void DrawStripeBlock(HDC dc);
    void DrawRamps(HDC dc);
    void DrawColorBars(HDC dc);
    void DrawBarStrip(HDC dc, const COLORREF* colors, int32_t left, int32_t top, int32_t right,
                      int32_t bottom);

    // The further test screens, one file each (listed in screens.cpp).
    void DrawBlack(HDC dc);
    void DrawWhite(HDC dc);
    void DrawRed(HDC dc);
    void DrawGreen(HDC dc);
    void DrawBlue(HDC dc);
    void DrawGrey(HDC dc);
    void DrawCheckerboard(HDC dc);
    void DrawGamma(HDC dc);
    void DrawBlackLevel(HDC dc);
    void DrawWhiteLevel(HDC dc);
    void DrawUniformity(HDC dc);

    // Shows test screen `index` (kTestScreens): the canvas is drawn anew on
    // the next paint, which this asks for (pattern/canvas.cpp).
    void ShowScreen(int index);
    // Shows the help over the screen, or takes it away, and repaints.
    void ToggleHelp();

    // Window and canvas.
    char title[100];
    char className[100];
    HWND hwnd;
    HDC memDC;
    HBITMAP canvasBitmap;
    HGDIOBJ oldBitmap;
    HINSTANCE instance;
    HPALETTE palette;
    HPALETTE oldPalette;

    // Grid layout: set by Create (width, height) and on the first paint.
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel;
    int32_t columns;
    int32_t rows;
    int32_t cellWidth;
    int32_t cellHeight;
    int32_t marginLeft;
    int32_t marginRight;
    int32_t marginTop;
    int32_t marginBottom;
    int32_t landscape;

    // The test screen shown (an index into kTestScreens, screens.h) and
    // whether the help is drawn over it.
    int screen;
    bool helpShown;

    // The help over the window (pattern/help.cpp), drawn after the canvas.
    void DrawHelp(HDC dc);

    // Set while the program closes this window because its monitor went
    // away: its WM_DESTROY then leaves the program running.
    bool retiring;
};

LRESULT CALLBACK PatternWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
