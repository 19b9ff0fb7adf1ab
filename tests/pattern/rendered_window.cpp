// SPDX-License-Identifier: MIT
#include "rendered_window.h"

namespace pattern_test {

// Runs a pattern window on a headless display of its own size and reads the pixels back for
// comparison. The display is started before the window is created, and painting is forced at once,
// so a read after showing or repainting sees the result. The screen and the window's own canvas
// can be read separately, both as rows from the top down. The free functions predict how a colour
// changes at low depths and check an area for a single colour.
RenderedWindow::RenderedWindow(int width, int height, int depth, bool show)
    : width(width), height(height), depth(depth) {
    quorvel::headless::Start({{0, 0, width, height}}, depth);
    const RECT rectangle = {0, 0, width, height};
    window.Create(GetModuleHandleA(nullptr), rectangle);
    if (show) Show();
}

RenderedWindow::~RenderedWindow() {
    quorvel::testing::ClearFailures();
    window.Close();
}

void RenderedWindow::Show() {
    ShowWindow(window.hwnd, SW_SHOWMAXIMIZED);
    // Sends the pending paint message directly, so the picture is complete on return without a
    // message loop.
    UpdateWindow(window.hwnd);
}

void RenderedWindow::Repaint(const RECT* area) {
    InvalidateRect(window.hwnd, area, TRUE);
    UpdateWindow(window.hwnd);
}

Image RenderedWindow::Screen() const {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels = quorvel::headless::ReadScreen(RECT{0, 0, width, height});
    return image;
}

Image RenderedWindow::Canvas() const {
    Image image;
    if (window.memDC == nullptr) return image;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // Negative for rows from the top down, the order Image is read in.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height);
    GetDIBits(window.memDC, window.canvasBitmap, 0, height, image.pixels.data(), &info,
              DIB_RGB_COLORS);
    for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
    return image;
}

uint32_t OnDisplay(COLORREF color, int depth) {
    const uint32_t rgb = Rgb(color);
    // The high byte 0x02 is what PALETTERGB sets; colours without it are not matched to the
    // palette.
    if (depth > 8 || (color >> 24) != 0x02) return rgb;
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    uint32_t best = 0;
    int bestDistance = 1 << 30;
    for (int ramp = 0; ramp < 4; ++ramp) {
        for (int i = 0; i < 32; ++i) {
            // The palette is modelled as four ramps of 32 levels. PALETTERGB(36, 36, 36) lies
            // between grey levels 32 and 41 and becomes 0x202020.
            const int level = 255 * i / 31;
            const int er = (ramp == 0 || ramp == 3) ? level : 0;
            const int eg = (ramp == 1 || ramp == 3) ? level : 0;
            const int eb = (ramp == 2 || ramp == 3) ? level : 0;
            const int distance = (r - er) * (r - er) + (g - eg) * (g - eg) + (b - eb) * (b - eb);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = static_cast<uint32_t>((er << 16) | (eg << 8) | eb);
            }
        }
    }
    return best;
}

uint32_t OnScreen(uint32_t rgb, int depth) {
    if (depth != 16 && depth != 15) return rgb;
    uint32_t shown = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int bits = shift == 8 && depth == 16 ? 6 : 5;
        const uint32_t level = ((rgb >> shift) & 0xFF) >> (8 - bits);
        // The top bits are repeated below to fill the byte. At depth 16, 0xC0C0C0 becomes
        // 0xC6C3C6: red and blue keep 24 of 31, green 48 of 63.
        shown |= ((level << (8 - bits)) | (level >> (2 * bits - 8))) << shift;
    }
    return shown;
}

::testing::AssertionResult AreaIs(const Image& image, const RECT& area, uint32_t expected) {
    return test_support::NoMismatch(
        test_support::AreaMismatch(image, area.left, area.top, area.right, area.bottom, expected));
}

}  // namespace pattern_test
