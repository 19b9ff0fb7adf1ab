// SPDX-License-Identifier: MIT
// Deferred drawing: a large bitmap keeps its drawing calls and draws them
// in bands of rows (on worker threads) when its pixels are read. Whatever
// the bands, the pixels are those of drawing every call at once, also where
// a call's result depends on earlier ones.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "canvas.h"
#include "pixel_sink.h"
#include "raster/pixmap.h"

namespace quorvel::gdi_test {
namespace {

using quorvel::platform::PixelFormat;
using quorvel::platform::Surface;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Drawing at once, never deferred.
void DrawAtOnce() {
    quorvel::testing::SetDeferredDrawing(std::numeric_limits<int64_t>::max(), 0);
}

// A colour that names entry `index` of the DC's palette (PALETTEINDEX).
COLORREF PaletteIndex(int index) {
    return 0x01000000 | static_cast<COLORREF>(index);
}

// Selects a pen and a brush of its own into a DC, deleting the ones it
// made before; puts the DC's own back at the end.
class Tools {
public:
    explicit Tools(HDC dc) : dc_(dc) {}
    ~Tools() {
        if (pen_) {
            DeleteObject(SelectObject(dc_, originalPen_));
            DeleteObject(SelectObject(dc_, originalBrush_));
        }
    }
    // A pen `width` wide of `pen` (width < 0: none) and a brush of `brush`
    // (< 0: hollow).
    void Set(int width, COLORREF pen, int64_t brush) {
        LOGBRUSH style{brush < 0 ? static_cast<UINT>(BS_NULL) : static_cast<UINT>(BS_SOLID),
                       brush < 0 ? 0 : static_cast<COLORREF>(brush), 0};
        HPEN newPen = CreatePen(width < 0 ? PS_NULL : PS_SOLID, width < 0 ? 1 : width, pen);
        HBRUSH newBrush = CreateBrushIndirect(&style);
        HGDIOBJ oldPen = SelectObject(dc_, newPen);
        HGDIOBJ oldBrush = SelectObject(dc_, newBrush);
        if (pen_) {
            DeleteObject(oldPen);
            DeleteObject(oldBrush);
        } else {
            originalPen_ = oldPen;
            originalBrush_ = oldBrush;
        }
        pen_ = newPen;
    }

private:
    HDC dc_;
    HPEN pen_ = nullptr;
    HGDIOBJ originalPen_ = nullptr;
    HGDIOBJ originalBrush_ = nullptr;
};

// Fills `rect` (any corner order) with a brush of `color`.
void Fill(HDC dc, RECT rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A scene whose calls depend on earlier ones: overlapping figures and
// fills, lines at every slope across many bands, wide pens, copies of a
// small bitmap deleted right after, a copy within the canvas that reads
// what was drawn, GetPixel choosing a later colour, and palette entries
// changed between calls (palette indices and PALETTERGB resolve at the
// call). Without `reads`, the scene leaves out the two calls that read what
// was drawn.
void DrawScene(HDC dc, bool reads = true) {
    HPALETTE palette = MakePalette({0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xE01020});
    HPALETTE oldPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    {
        Tools tools(dc);
        if (reads) {
            Fill(dc, RECT{0, 0, kWidth, kHeight}, RGB(0, 0, 128));
        }
        Fill(dc, RECT{900, 700, 40, 30}, RGB(255, 255, 0));  // reversed corners
        tools.Set(1, RGB(255, 255, 255), RGB(0, 128, 0));
        Rectangle(dc, 5, 5, 1200, 790);
        for (int i = 0; i < 40; ++i) {
            MoveToEx(dc, 17 * i, 3, nullptr);
            LineTo(dc, kWidth - 1 - 29 * i, kHeight - 2 - i);  // every slope, every band
        }
        tools.Set(7, RGB(255, 0, 0), -1);
        Ellipse(dc, 100, 50, 1100, 760);
        MoveToEx(dc, 30, 790, nullptr);
        LineTo(dc, 1250, 10);
        tools.Set(1, RGB(0, 255, 255), PaletteIndex(2));
        Ellipse(dc, 300, 200, 301 + 333, 201 + 401);
        tools.Set(-1, 0, PALETTERGB(0x40, 0x50, 0x60));
        Rectangle(dc, 700, 100, 1000, 400);

        // A small bitmap copied in twice, then deleted: the copies keep its
        // pixels.
        HDC small = CreateCompatibleDC(dc);
        HBITMAP smallBitmap = CreateCompatibleBitmap(dc, 61, 47);
        HGDIOBJ oldSmall = SelectObject(small, smallBitmap);
        for (int y = 0; y < 47; ++y) {
            Fill(small, RECT{0, y, 61, y + 1}, RGB(y * 5, 255 - y * 5, (y * 37) & 0xFF));
        }
        BitBlt(dc, 613, 377, 61, 47, small, 0, 0, SRCCOPY);
        BitBlt(dc, -20, 760, 61, 47, small, 5, 3, SRCCOPY);  // past the canvas's edges
        SelectObject(small, oldSmall);
        DeleteObject(smallBitmap);
        DeleteDC(small);

        if (reads) {
            // What was drawn so far decides a colour.
            const COLORREF seen = GetPixel(dc, 640, 400);
            Fill(dc, RECT{10, 600, 400, 640}, seen ^ 0x00FFFFFF);

            // A copy within the canvas, overlapping itself.
            BitBlt(dc, 37, 41, 700, 500, dc, 0, 0, SRCCOPY);
        }

        // Palette entries change between calls of the same colour.
        PALETTEENTRY entry{0xFF, 0x80, 0x00, 0};
        Fill(dc, RECT{1000, 500, 1270, 560}, PaletteIndex(1));
        SetPaletteEntries(palette, 1, 1, &entry);
        RealizePalette(dc);
        Fill(dc, RECT{1000, 560, 1270, 620}, PaletteIndex(1));
        Fill(dc, RECT{1000, 620, 1270, 680}, PALETTERGB(0xFF, 0x80, 0x00));
        tools.Set(3, RGB(192, 192, 192), RGB(128, 0, 128));
        Ellipse(dc, 1100, 700, 1300, 820);  // past the edges
        MoveToEx(dc, 640, 0, nullptr);
        LineTo(dc, 641, kHeight);  // steep, one column over
    }
    SelectPalette(dc, oldPalette, FALSE);
    DeleteObject(palette);
}

struct Split {
    const char* name;
    int64_t minimumPixels;  // bitmaps at least this large defer
    int bandRows;           // 0: the default
};

class DeferredDrawingTest : public GdiTest {
protected:
    void TearDown() override {
        quorvel::testing::SetDeferredDrawing(0, 0);
        GdiTest::TearDown();
    }
};

// Every split of the same scene gives the pixels of drawing it at once, at
// every depth.
TEST_F(DeferredDrawingTest, BandsGiveThePixelsOfDrawingEachCallAtOnce) {
    const Split splits[] = {
        {"one-row bands", 1, 1}, {"three-row bands", 1, 3}, {"seven-row bands", 1, 7},
        {"64-row bands", 1, 64}, {"the default", 0, 0},
    };
    for (int bits : {32, 16, 8}) {
        quorvel::platform::SetDisplayBitsPerPixel(bits);
        DrawAtOnce();
        std::vector<uint32_t> expected;
        // Twice: the first realises the scene's palette in the system palette.
        for (int pass = 0; pass < 2; ++pass) {
            Canvas canvas(kWidth, kHeight);
            DrawScene(canvas.dc());
            expected = canvas.Pixels();
        }
        for (const Split& split : splits) {
            SCOPED_TRACE(std::string(split.name) + " at " + std::to_string(bits) + " bpp");
            quorvel::testing::SetDeferredDrawing(split.minimumPixels, split.bandRows);
            Canvas canvas(kWidth, kHeight);
            DrawScene(canvas.dc());
            EXPECT_TRUE(SamePixels(canvas.Pixels(), expected, kWidth));
        }
    }
}

// More calls than a bitmap keeps: the first ones are drawn on the way, and
// the pixels are still those of drawing every call at once.
TEST_F(DeferredDrawingTest, CallsBeyondWhatABitmapKeepsAreDrawnInOrder) {
    auto draw = [](HDC dc) {
        for (int i = 0; i < 70000; ++i) {
            const int x = (i * 37) % kWidth;
            const int y = (i * 11) % kHeight;
            Fill(dc, RECT{x, y, x + 9, y + 5}, RGB(i & 0xFF, (i >> 8) & 0xFF, 0x80));
        }
    };
    DrawAtOnce();
    Canvas expected(kWidth, kHeight);
    draw(expected.dc());
    quorvel::testing::SetDeferredDrawing(0, 0);
    Canvas canvas(kWidth, kHeight);
    draw(canvas.dc());
    EXPECT_TRUE(SamePixels(canvas.Pixels(), expected.Pixels(), kWidth));
}

// What a paint does to the window before it blits the canvas.
struct Erase {
    const char* name;
    std::vector<std::pair<RECT, COLORREF>> fills;
};

// A deferred canvas sent to a window the display keeps (as solid areas and
// rows, in bands) shows what a blit into pixels of ours shows: for an update
// area inside the window, and after fills of the window that the blit may
// or may not cover again (the scene is mostly navy).
TEST_F(DeferredDrawingTest, ADeferredCanvasReachesTheDisplayAsItReachesPixelsOfOurs) {
    const RECT all{0, 0, kWidth, kHeight};
    const Erase erases[] = {
        {"no erase", {}},
        {"erased navy", {{all, RGB(0, 0, 128)}}},
        {"erased navy, then a red patch",
         {{all, RGB(0, 0, 128)}, {RECT{0, 300, 900, 600}, RGB(255, 0, 0)}}},
        {"a navy patch, then erased red",
         {{RECT{0, 300, 900, 600}, RGB(0, 0, 128)}, {all, RGB(255, 0, 0)}}},
    };
    for (int bits : {32, 8}) {
        for (const RECT clip : {all, RECT{13, 111, 1201, 517}}) {
            for (const Erase& erase : erases) {
                SCOPED_TRACE(std::to_string(bits) + " bpp, update area from " +
                             std::to_string(clip.left) + "," + std::to_string(clip.top) + ", " +
                             erase.name);
                quorvel::platform::SetDisplayBitsPerPixel(bits);
                quorvel::testing::SetDeferredDrawing(0, 0);
                const PixelFormat format = raster::FormatOfDepth(bits);
                WindowPixels ours(kWidth, kHeight, format);
                ServerSide server(kWidth, kHeight, format);
                Canvas canvas(kWidth, kHeight);
                DrawScene(canvas.dc());
                HDC direct = quorvel::platform::CreateSurfaceDC(&ours.surface, clip);
                Surface shape{nullptr, kWidth, kHeight, 0, format};
                HDC sent = quorvel::platform::CreateSurfaceDC(&shape, clip, &server);
                for (HDC window : {direct, sent}) {
                    for (const auto& fill : erase.fills) {
                        Fill(window, fill.first, fill.second);
                    }
                    BitBlt(window, 0, 0, kWidth, kHeight, canvas.dc(), 0, 0, SRCCOPY);
                }
                quorvel::platform::DestroySurfaceDC(direct);
                quorvel::platform::DestroySurfaceDC(sent);
                EXPECT_TRUE(SamePixels(server.pixels.Values(), ours.Values(), kWidth));
            }
        }
    }
}

// A canvas whose calls are all still pending reaches a window without being
// drawn: to a window the display keeps, the calls go as fills (and the
// small copies as their own pixels) in order, over the fresh bitmap's
// black; into pixels of ours they are drawn in place. Either window shows
// what drawing them at once and copying the pixels shows. The canvas keeps
// them, so reading it later still gives the same pixels.
TEST_F(DeferredDrawingTest, PendingCallsReachTheDisplayRecordedWithoutBeingDrawn) {
    const RECT all{0, 0, kWidth, kHeight};
    struct Blit {
        const char* name;
        RECT clip;  // the update area
        int x, y, sourceX, sourceY;
        std::vector<std::pair<RECT, COLORREF>> erase;
    };
    const Blit blits[] = {
        {"whole, erased black", all, 0, 0, 0, 0, {{all, RGB(0, 0, 0)}}},
        {"whole, erased grey", all, 0, 0, 0, 0, {{all, RGB(192, 192, 192)}}},
        {"whole, half erased black", all, 0, 0, 0, 0, {{RECT{0, 0, 640, 800}, RGB(0, 0, 0)}}},
        {"update area", RECT{13, 111, 1201, 517}, 0, 0, 0, 0, {}},
        {"moved, past the edges", all, -31, 17, 5, -9, {}},
    };
    for (int bits : {32, 16, 8}) {
        quorvel::platform::SetDisplayBitsPerPixel(bits);
        DrawAtOnce();
        std::vector<uint32_t> expected;
        for (int pass = 0; pass < 2; ++pass) {  // the first realises the palette
            Canvas canvas(kWidth, kHeight);
            DrawScene(canvas.dc(), false);
            expected = canvas.Pixels();
        }
        for (const Blit& blit : blits) {
            SCOPED_TRACE(std::string(blit.name) + " at " + std::to_string(bits) + " bpp");
            quorvel::testing::SetDeferredDrawing(0, 0);
            const PixelFormat format = raster::FormatOfDepth(bits);
            WindowPixels ours(kWidth, kHeight, format);
            ServerSide server(kWidth, kHeight, format);
            // The steps go out once the bitmap and its calls are gone, as
            // they may from a display that sends in the background.
            server.holdLater = true;
            // A fresh bitmap, not cleared by a call: its zeros are part of
            // the picture.
            HDC canvas = CreateCompatibleDC(nullptr);
            HBITMAP bitmap = CreateCompatibleBitmap(canvas, kWidth, kHeight);
            HGDIOBJ old = SelectObject(canvas, bitmap);
            DrawScene(canvas, false);
            HDC direct = quorvel::platform::CreateSurfaceDC(&ours.surface, blit.clip);
            Surface shape{nullptr, kWidth, kHeight, 0, format};
            HDC sent = quorvel::platform::CreateSurfaceDC(&shape, blit.clip, &server);
            // Sent first, while every call is pending; then drawn.
            for (HDC window : {sent, direct}) {
                for (const auto& fill : blit.erase) {
                    Fill(window, fill.first, fill.second);
                }
                BitBlt(window, blit.x, blit.y, kWidth, kHeight, canvas, blit.sourceX,
                       blit.sourceY, SRCCOPY);
            }
            quorvel::platform::DestroySurfaceDC(direct);
            quorvel::platform::DestroySurfaceDC(sent);
            EXPECT_FALSE(server.held.empty());
            Canvas read(kWidth, kHeight);
            BitBlt(read.dc(), 0, 0, kWidth, kHeight, canvas, 0, 0, SRCCOPY);
            SelectObject(canvas, old);
            DeleteObject(bitmap);
            DeleteDC(canvas);
            server.RunLater();
            EXPECT_TRUE(SamePixels(server.pixels.Values(), ours.Values(), kWidth));
            // (At 8 bits the window holds indices, the bitmap's read-back colours.)
            if (bits != 8 && blit.x == 0 && blit.y == 0 && blit.clip.left == 0 &&
                blit.clip.top == 0 &&
                blit.clip.right == kWidth && blit.clip.bottom == kHeight) {
                EXPECT_TRUE(SamePixels(ours.Values(), expected, kWidth));
            }
            // Rows of pixels only for the two small copies.
            EXPECT_LE(server.putPixels, 2 * 61 * 47);
            EXPECT_TRUE(SamePixels(read.Pixels(), expected, kWidth));
        }
    }
}

}  // namespace
}  // namespace quorvel::gdi_test
