// SPDX-License-Identifier: MIT
// The seam between the window layer (user/, display) and the GDI: a window's
// pixels are either a Surface owned by the display, which BeginPaint/GetDC's
// DC draws into, or kept by the display itself (on X, in the server), which
// then takes the DC's fills and blits as a PixelSink.
#pragma once

#include <cstdint>
#include <functional>

#include "raster/pixmap.h"
#include "win32.h"

namespace quorvel::platform {

// A window's pixels are a raster pixmap: the display owns the memory, the
// GDI draws into it through a window DC.
using PixelFormat = raster::Format;
using Surface = raster::Pixmap;

// A window whose pixels the display keeps itself: a window DC sends it the
// two operations the program draws windows with, a fill (the class
// background) and a copy of a bitmap's rows (the canvas). Callers clip
// `area` to the window and to what they may draw.
class PixelSink {
public:
    virtual ~PixelSink() = default;
    // Fills `area` (right and bottom excluded) with `value`, a pixel of the
    // window's format (0x00RRGGBB, or a system palette index).
    virtual void Fill(const raster::Rect& area, uint32_t value) = 0;
    // Shows `source`'s pixels (of the window's format) at `area`: the window
    // pixel (x, y) takes the source pixel (x - area.left + sourceX,
    // y - area.top + sourceY), which callers keep inside `source`.
    virtual void Put(const raster::Rect& area, const raster::Pixmap& source, int sourceX,
                     int sourceY) = 0;
    // Runs `job` against the sink once what was asked of it before is done,
    // and before what is asked of it after. A display may run it later, on
    // another thread, while the caller goes on (X sends a canvas while the
    // program makes its next window): the job owns what it reads, and must
    // not throw. Here, at once.
    virtual void Later(std::function<void(PixelSink&)> job) { job(*this); }
};

// Win32 rectangles and the raster core's: the same half-open rectangle.
inline raster::Rect ToRaster(const RECT& r) {
    return raster::Rect{r.left, r.top, r.right, r.bottom};
}
inline RECT ToRect(const raster::Rect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

// The display's depth: 32, 16 (5-6-5 pixels), 15 (5-5-5 pixels) or 8. What
// CreateCompatibleDC(NULL), CreateCompatibleBitmap and GetDeviceCaps
// (BITSPIXEL) report for screen DCs: 32, 16 or 8, a 15-bit screen counting
// as 16 bits, as on Windows.
void SetDisplayBitsPerPixel(int bitsPerPixel);
int DisplayBitsPerPixel();

// The colour bits that pixels at the display's depth keep
// (raster::k565ColorBits on a 16-bit display, raster::k555ColorBits on a
// 15-bit one, else raster::kAllColorBits): drawing at 16 bits drops the
// rest, as Windows' 16-bit bitmaps do.
uint32_t DisplayColorBits();

// A DC that draws into `surface`, clipped to `clip` (surface coordinates);
// with a `sink`, `surface` only gives the window's size and format and what
// is drawn goes to the sink. Window DCs are not counted as live GDI objects.
HDC CreateSurfaceDC(Surface* surface, const RECT& clip, PixelSink* sink = nullptr);
void DestroySurfaceDC(HDC dc);

// Told when a bitmap for a window DC (the window's canvas) cannot be made
// for lack of memory: `surface` is the window's pixels, width x height the
// bitmap asked for. The window layer installs it and says which monitor
// stays black; the GDI itself says nothing.
using CanvasFailureHook = void (*)(const Surface* surface, int width, int height);
void SetCanvasFailureHook(CanvasFailureHook hook);

// A bitmap at the display's depth holding `rgb` (width x height pixels,
// 0x00RRGGBB, row by row) as the display keeps them: at 8 bits each colour
// the nearest static colour, at 16 its colour bits. Null when it cannot be
// made.
HBITMAP CreateDisplayBitmap(int width, int height, const uint32_t* rgb);

// The system palette of an 8-bit display as 0x00RRGGBB: the 20 static
// colours at 0-9 and 246-255, realised logical palettes in between.
const uint32_t* SystemPalette();

}  // namespace quorvel::platform
