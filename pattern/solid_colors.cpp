// SPDX-License-Identifier: MIT
// The screens of one colour over the whole window: dead and stuck pixels,
// backlight bleed, colour purity. Every colour is one of the display's
// static colours, so it is exact at every depth.
#include "fill.h"
#include "pattern_window.h"

namespace {

void FillWindow(const PatternWindow& window, HDC dc, COLORREF color) {
    pattern::FillWithColor(dc, 0, 0, window.width, window.height, color);
}

}  // namespace

void PatternWindow::DrawBlack(HDC dc) {
    FillWindow(*this, dc, RGB(0, 0, 0));
}

void PatternWindow::DrawWhite(HDC dc) {
    FillWindow(*this, dc, RGB(255, 255, 255));
}

void PatternWindow::DrawRed(HDC dc) {
    FillWindow(*this, dc, RGB(255, 0, 0));
}

void PatternWindow::DrawGreen(HDC dc) {
    FillWindow(*this, dc, RGB(0, 255, 0));
}

void PatternWindow::DrawBlue(HDC dc) {
    FillWindow(*this, dc, RGB(0, 0, 255));
}

void PatternWindow::DrawGrey(HDC dc) {
    FillWindow(*this, dc, RGB(128, 128, 128));
}
