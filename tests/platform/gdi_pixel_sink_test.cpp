// SPDX-License-Identifier: MIT
// Window DCs over a display that keeps the window's pixels itself (a
// PixelSink, as on X): fills and blits reach it as the same pixels that a
// window DC over pixels of ours gets; every other drawing call fails.
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "pixel_sink.h"
#include "raster/pixmap.h"

namespace quorvel::gdi_test {
namespace {

using quorvel::platform::PixelFormat;
using quorvel::platform::Surface;

// A bitmap of `bitsPerPixel` holding a pattern of distinct static colours,
// in its own memory DC.
struct Source {
    Source(int width, int height, int bitsPerPixel) {
        quorvel::platform::SetDisplayBitsPerPixel(bitsPerPixel);
        canvas = std::make_unique<Canvas>(width, height);
        const COLORREF colors[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                                   RGB(255, 255, 255), RGB(128, 128, 128)};
        for (int y = 0; y < height; y += 3) {
            for (int x = 0; x < width; x += 5) {
                HBRUSH brush = CreateSolidBrush(colors[(x / 5 + y / 3) % 5]);
                RECT cell{x, y, x + 5, y + 3};
                FillRect(canvas->dc(), &cell, brush);
                DeleteObject(brush);
            }
        }
    }
    std::unique_ptr<Canvas> canvas;
};

struct SinkCase {
    const char* name;
    int windowBits;  // the window's depth: 32 or 8
    int sourceBits;  // the bitmap's depth
    int width;
    int height;
    RECT clip;  // the DC's clip, as BeginPaint's update area
    std::function<void(HDC window, HDC source)> draw;
};

// Draws each case into a window DC over pixels of ours and into one over a
// sink, from the same starting pixels: both end the same.
TEST_F(GdiTest, FillsAndBlitsReachTheSinkAsTheyReachPixelsOfOurs) {
    const RECT all{0, 0, 40, 30};
    const auto erase = [](HDC window) {
        RECT client{0, 0, 40, 30};
        FillRect(window, &client, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    };
    const auto fillRed = [](RECT rect) {
        return [rect](HDC window, HDC) {
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(window, &rect, red);
            DeleteObject(red);
        };
    };
    // clang-format off
    const SinkCase cases[] = {
        {"erase and whole blit", 32, 32, 40, 30, all,
         [&](HDC w, HDC s) { erase(w); BitBlt(w, 0, 0, 40, 30, s, 0, 0, SRCCOPY); }},
        {"update area clips both", 32, 32, 40, 30, RECT{7, 5, 23, 19},
         [&](HDC w, HDC s) { erase(w); BitBlt(w, 0, 0, 40, 30, s, 0, 0, SRCCOPY); }},
        {"reversed fill", 32, 32, 40, 30, all, fillRed(RECT{20, 25, 3, 2})},
        {"fill outside the window", 32, 32, 40, 30, all, fillRed(RECT{50, 40, 60, 50})},
        {"blit past the source's edges", 32, 32, 40, 30, all,
         [](HDC w, HDC s) { BitBlt(w, -4, 6, 50, 50, s, 3, -2, SRCCOPY); }},
        {"blit of nothing", 32, 32, 40, 30, all,
         [](HDC w, HDC s) { BitBlt(w, 0, 0, -5, 10, s, 0, 0, SRCCOPY); }},
        {"8-bit window", 8, 8, 40, 30, RECT{0, 3, 40, 29},
         [&](HDC w, HDC s) { erase(w); BitBlt(w, 0, 0, 40, 30, s, 0, 0, SRCCOPY); }},
        {"32-bit bitmap into an 8-bit window", 8, 32, 40, 30, all,
         [](HDC w, HDC s) { BitBlt(w, 2, 1, 40, 30, s, 0, 0, SRCCOPY); }},
        {"8-bit bitmap into a 32-bit window", 32, 8, 40, 30, all,
         [](HDC w, HDC s) { BitBlt(w, 0, 0, 40, 30, s, 1, 1, SRCCOPY); }},
        // Converted a band of about 1 MiB at a time: three bands.
        {"converted in bands", 8, 32, 2048, 1100, RECT{0, 0, 2048, 1100},
         [](HDC w, HDC s) { BitBlt(w, 0, 0, 2048, 1100, s, 0, 0, SRCCOPY); }},
    };
    // clang-format on
    for (const SinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Source source(c.width, c.height, c.sourceBits);
        quorvel::platform::SetDisplayBitsPerPixel(c.windowBits);
        const PixelFormat format = raster::FormatOfDepth(c.windowBits);
        WindowPixels ours(c.width, c.height, format);
        ServerSide server(c.width, c.height, format);
        HDC direct = quorvel::platform::CreateSurfaceDC(&ours.surface, c.clip);
        Surface shape{nullptr, c.width, c.height, 0, format};
        HDC sent = quorvel::platform::CreateSurfaceDC(&shape, c.clip, &server);
        c.draw(direct, source.canvas->dc());
        c.draw(sent, source.canvas->dc());
        quorvel::platform::DestroySurfaceDC(direct);
        quorvel::platform::DestroySurfaceDC(sent);
        EXPECT_TRUE(SamePixels(server.pixels.Values(), ours.Values(), c.width));
    }
}

// Lines, rectangles, ellipses and reading pixels need pixels of ours: on a
// window kept by the display they fail and send nothing; so does a blit
// from such a window.
TEST_F(GdiTest, OtherDrawingFailsOnAWindowTheDisplayKeeps) {
    ServerSide server(8, 8, PixelFormat::BGRx8888);
    const std::vector<uint32_t> before = server.pixels.Values();
    Surface shape{nullptr, 8, 8, 0, PixelFormat::BGRx8888};
    HDC window = quorvel::platform::CreateSurfaceDC(&shape, RECT{0, 0, 8, 8}, &server);
    Canvas canvas(8, 8);
    EXPECT_TRUE(MoveToEx(window, 1, 1, nullptr));
    EXPECT_FALSE(LineTo(window, 6, 6));
    EXPECT_FALSE(Rectangle(window, 1, 1, 6, 6));
    EXPECT_FALSE(Ellipse(window, 1, 1, 6, 6));
    EXPECT_EQ(GetPixel(window, 2, 2), CLR_INVALID);
    EXPECT_FALSE(BitBlt(canvas.dc(), 0, 0, 8, 8, window, 0, 0, SRCCOPY));
    EXPECT_EQ(GetDeviceCaps(window, BITSPIXEL), 32);
    quorvel::platform::DestroySurfaceDC(window);
    EXPECT_EQ(server.requests, 0);
    EXPECT_TRUE(SamePixels(server.pixels.Values(), before, 8));
}

}  // namespace
}  // namespace quorvel::gdi_test
