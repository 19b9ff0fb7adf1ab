// SPDX-License-Identifier: MIT
// Test support for the GDI: a memory DC over a fresh bitmap, its pixels read
// back through GetDIBits, and pictures written as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "pixel_assertions.h"
#include "testing.h"
#include "win32.h"

namespace quorvel::gdi_test {

// Picture letters: the colours the tests draw with.
inline uint32_t ColorOfLetter(char letter) {
    switch (letter) {
    case '.': return 0x000000;
    case '#': return 0xFFFFFF;
    case 'r': return 0xFF0000;
    case 'b': return 0x0000FF;
    case 'g': return 0x00FF00;
    case 's': return 0xC0C0C0;
    default: return 0xDEAD00;  // no such letter: never matches a drawn pixel
    }
}

// A picture written one string per row, letters as above.
inline std::vector<uint32_t> Picture(const std::vector<std::string>& rows) {
    std::vector<uint32_t> pixels;
    for (const std::string& row : rows) {
        for (char letter : row) {
            pixels.push_back(ColorOfLetter(letter));
        }
    }
    return pixels;
}

// A logical palette of the given colours (0x00RRGGBB).
inline HPALETTE MakePalette(const std::vector<uint32_t>& colors) {
    LOGPALETTE first{0x300, 1, {{0, 0, 0, 0}}};
    HPALETTE palette = CreatePalette(&first);
    ResizePalette(palette, static_cast<UINT>(colors.size()));
    std::vector<PALETTEENTRY> entries;
    for (uint32_t c : colors) {
        entries.push_back(PALETTEENTRY{static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8),
                                       static_cast<BYTE>(c), 0});
    }
    SetPaletteEntries(palette, 0, static_cast<UINT>(entries.size()), entries.data());
    return palette;
}

// A memory DC holding a width x height bitmap of the display's depth,
// cleared to black.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, width, height);
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        FillRect(dc_, &all, black);
        DeleteObject(black);
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The pixels as 0x00RRGGBB, top row first, read with GetDIBits.
    std::vector<uint32_t> Pixels() const {
        SelectObject(dc_, old_);
        std::vector<uint32_t> pixels = ReadPixels(dc_, bitmap_, width_, height_);
        SelectObject(dc_, bitmap_);
        return pixels;
    }

    // The pixels of a bitmap selected into no DC, read like Pixels();
    // unread pixels are 0xFFFFFFFF.
    static std::vector<uint32_t> ReadPixels(HDC dc, HBITMAP bitmap, int width, int height) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFFFFFFFu);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                                   DIB_RGB_COLORS);
        for (size_t i = 0; i < static_cast<size_t>(rows) * width; ++i) {
            pixels[i] &= 0xFFFFFF;
        }
        return pixels;
    }

private:
    int width_;
    int height_;
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// Passes when both pictures are equal; otherwise names the first bad pixel
// with its actual and expected colours.
using test_support::SamePixels;

// Selects a solid pen and a brush (null when brushColor is negative) for
// the lifetime of the object and deletes them afterwards.
class PenAndBrush {
public:
    PenAndBrush(HDC dc, int penWidth, COLORREF penColor, long long brushColor) : dc_(dc) {
        pen_ = CreatePen(PS_SOLID, penWidth, penColor);
        if (brushColor < 0) {
            LOGBRUSH hollow{BS_NULL, 0, 0};
            brush_ = CreateBrushIndirect(&hollow);
        } else {
            brush_ = CreateSolidBrush(static_cast<COLORREF>(brushColor));
        }
        oldPen_ = SelectObject(dc, pen_);
        oldBrush_ = SelectObject(dc, brush_);
    }
    ~PenAndBrush() {
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        DeleteObject(pen_);
        DeleteObject(brush_);
    }
    PenAndBrush(const PenAndBrush&) = delete;
    PenAndBrush& operator=(const PenAndBrush&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HBRUSH brush_;
    HGDIOBJ oldPen_;
    HGDIOBJ oldBrush_;
};

// Runs each test at a chosen display depth and checks it leaves no GDI
// object behind.
class GdiTest : public ::testing::Test {
protected:
    void SetUp() override {
        quorvel::platform::SetDisplayBitsPerPixel(32);
        quorvel::testing::ClearFailures();
        liveBefore_ = quorvel::testing::LiveGdiObjects();
    }
    void TearDown() override {
        quorvel::testing::ClearFailures();
        EXPECT_EQ(quorvel::testing::LiveGdiObjects(), liveBefore_) << "GDI objects left behind";
        quorvel::platform::SetDisplayBitsPerPixel(32);
    }
    int liveBefore_ = 0;
};

}  // namespace quorvel::gdi_test
