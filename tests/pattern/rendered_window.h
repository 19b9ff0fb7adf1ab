// SPDX-License-Identifier: MIT
// A pattern window shown on the headless display through the program's own
// path (Create, ShowWindow, UpdateWindow), and pixel comparison helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pattern_window.h"
#include "pixel_assertions.h"
#include "testing.h"

namespace pattern_test {

// Screen or canvas pixels as 0x00RRGGBB, row by row.
using test_support::Hex;
using test_support::Image;
using test_support::MatchesModel;
using test_support::SameImage;

// 0x00RRGGBB of a COLORREF (palette flag dropped).
inline uint32_t Rgb(COLORREF color) {
    return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

// One window covering the whole headless display of `width` x `height` at
// `depth` bits per pixel. Construction shows it and so runs the first paint
// (unless `show` is false); destruction closes it.
class RenderedWindow {
public:
    RenderedWindow(int width, int height, int depth, bool show = true);
    ~RenderedWindow();
    RenderedWindow(const RenderedWindow&) = delete;
    RenderedWindow& operator=(const RenderedWindow&) = delete;

    void Show();
    // Invalidates `area` (null: the whole window) and paints it now.
    void Repaint(const RECT* area = nullptr);
    Image Screen() const;
    // The canvas bitmap read back directly; empty when there is none.
    Image Canvas() const;

    PatternWindow window;
    int width;
    int height;
    int depth;
};

// The colour that a PALETTERGB colour gets on an 8-bit display with the ramp
// palette selected: the nearest palette entry. Plain colours stay as they are.
uint32_t OnDisplay(COLORREF color, int depth);

// What a screen of `depth` shows for `rgb` drawn at that depth: at 16 and 15
// bits each channel keeps its top 5 bits (6 for green at 16), shown at full
// range by repeating them (5-bit 31 is 255); other depths show it as it is.
uint32_t OnScreen(uint32_t rgb, int depth);

// Compares every pixel of `image` inside `area` (right and bottom excluded)
// with `expected`; on a mismatch names the first bad pixel.
::testing::AssertionResult AreaIs(const Image& image, const RECT& area, uint32_t expected);

}  // namespace pattern_test
