// SPDX-License-Identifier: MIT
// The GDI's object table: every pen, brush, bitmap, palette and DC lives
// here behind a handle that is checked on each use, so a stale or wrong
// handle makes a call fail instead of touching freed memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "gdi/surface.h"
#include "raster/pixmap.h"
#include "win32.h"

namespace quorvel::platform::gdi {

enum class Kind { Dc, Bitmap, Pen, Brush, Palette };

// The widest pen CreatePen makes.
constexpr int kMaxPenWidth = 256;

// Drawing calls take coordinates within +-2^27, as Windows does; beyond that
// they fail.
constexpr int kMaxCoordinate = 1 << 27;

// Ellipses are traced step by step along their whole outline, so their
// boxes are limited to 2^18 pixels each way (far beyond any screen), which
// keeps every call well under a second.
constexpr int64_t kMaxEllipseSize = 1 << 18;

// A copy into a bitmap whose drawing is deferred keeps its source pixels
// with it when the source is at most this large (the emblems); larger ones
// are drawn at once.
constexpr int64_t kMaxDeferredBlitPixels = 1 << 18;

// A drawing call on a large bitmap, kept until the bitmap's pixels are
// needed (gdi/deferred.cpp): every value in it is resolved when the call is
// made, so a later change of pen, brush or palette cannot reach it.
struct DrawCommand {
    enum class Kind { Fill, Line, WideLine, Rectangle, Ellipse, Blit };
    Kind kind;
    raster::Rect clip;
    raster::Rect box;  // Fill: the area; Rectangle, Ellipse: the box; Blit: where it lands
    int x0, y0, x1, y1;
    raster::FigureStyle style;  // lines: penWidth and penValue; Fill: brushValue
    // Blit: the source's pixels for `box`, already at the bitmap's depth.
    std::shared_ptr<const std::vector<uint8_t>> pixels;
    // Ellipse: traced once before the calls are drawn or recorded, painted
    // in each band; null: not traced (yet), drawn whole.
    std::shared_ptr<const raster::EllipseFigure> ellipse;
    // Ellipse: its tracing, started in the background when the call was
    // kept; taken into `ellipse` once done.
    std::shared_ptr<struct EllipseTrace> trace;
    int stride;
};

struct BitmapData {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;                       // 32, 16 or 8; 32 and 16 are stored as BGRx8888
    uint32_t colorBits = raster::kAllColorBits;  // what pixels keep (16 bits: 5-6-5 or 5-5-5)
    int stride = 0;                              // bytes per row, a multiple of 4
    std::unique_ptr<uint8_t, raster::PixelsDeleter> pixels;
    HDC selectedInto = nullptr;        // a bitmap sits in at most one DC
    std::vector<DrawCommand> pending;  // drawing not yet in `pixels`
    // False while `pixels` hold the zeros they were made with: what is
    // pending is then the whole picture.
    bool drawn = false;
};

struct PenData {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BrushData {
    UINT style = BS_SOLID;
    COLORREF color = 0;
};

struct PaletteData {
    std::vector<PALETTEENTRY> entries;
    std::vector<uint8_t> systemIndex;  // per entry, after realisation
    bool realized = false;
};

struct DcData {
    bool window = false;         // from CreateSurfaceDC: draws into a Surface
    Surface* surface = nullptr;  // window DCs only
    PixelSink* sink = nullptr;   // window DCs whose pixels the display keeps
    // What the DC's last request to its sink was, if a fill: the window
    // shows `filledValue` there, so a blit need not fill it again.
    raster::Rect filled{0, 0, 0, 0};
    uint32_t filledValue = 0;
    RECT clip{0, 0, 0, 0};  // window DCs only, surface coordinates
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ bitmap = nullptr;  // memory DCs only
    HPALETTE palette = nullptr;
    POINT position{0, 0};
};

struct Object {
    Kind kind;
    bool stock = false;
    int selections = 0;  // how many DCs hold this pen, brush or palette
    BitmapData bitmap;
    PenData pen;
    BrushData brush;
    PaletteData palette;
    DcData dc;
};

// The live object behind `handle` if it is of `kind`, else null.
Object* Lookup(const void* handle, Kind kind);

// Registers `object` and returns its new handle.
void* AddObject(std::unique_ptr<Object> object);

// Removes the object behind `handle` (which must be live).
void RemoveObject(const void* handle);

// The stock 1 x 1 bitmap every new memory DC starts with.
HBITMAP StockBitmap();

// What a DC draws into: its surface or its selected bitmap (whatever is
// pending drawn first), the clip within it, and the colour bits its pixels
// keep. A DC with a sink has no pixels of ours: TargetPixmap gives only its
// size and format. TargetShape is TargetPixmap without drawing what is
// pending: for its size and format.
raster::Pixmap TargetPixmap(const Object& dc);
raster::Pixmap TargetShape(const Object& dc);
raster::Rect TargetClip(const Object& dc);
uint32_t TargetColorBits(const Object& dc);

// Before a bitmap of `pixels` pixels is made: where its drawing will be
// deferred, holds back the room for drawing a call at once when memory
// runs out (once for all such bitmaps). False when not even that is there,
// so the bitmap should not be made.
bool HoldDrawingReserve(int64_t pixels);

// True when drawing into the DC's bitmap is kept as DrawCommands until its
// pixels are read (large bitmaps only).
bool DefersDrawing(const Object& dc);

// Keeps `command` for the DC's bitmap (DefersDrawing must hold). A call
// that cannot be kept for lack of memory is drawn at once, after what is
// pending; where even that fails, std::bad_alloc leaves with every queued
// call still queued.
void Defer(const Object& dc, DrawCommand command);

// Draws what is pending on `bitmap` into its pixels, in bands of rows (on
// worker threads where the build has them), each band taking every call in
// order; pixel for pixel what drawing each call at once gives. Without
// memory for the bands, each call over the whole bitmap in turn; a call
// that cannot be drawn throws std::bad_alloc and stays queued with those
// after it, so nothing queued is lost.
void DrawPending(BitmapData& bitmap);

// Records what drawing the calls pending on `bitmap` would write inside
// `area`, without drawing them (they stay pending): in parts recorded side
// by side (on worker threads where the build has them), whose steps in turn
// are the calls' steps in order. Incomplete (one part or more) where a call
// cannot be recorded or the parts' steps come to more than `maxSteps`.
// std::bad_alloc may leave here.
std::vector<raster::Recording> RecordPending(BitmapData& bitmap, const raster::Rect& area,
                                             size_t maxSteps);

// Draws the calls pending on `bitmap` that reach `area` straight into
// `target` (of the bitmap's format, the same coordinates), over the fresh
// bitmap's zeros, band by band (on the pool's workers), without drawing
// them into the bitmap: they stay pending. std::bad_alloc may leave here
// with the target partly written.
void DrawPendingInto(BitmapData& bitmap, const raster::Rect& area, const raster::Pixmap& target);

// Calls `work(band)` for every band 0 .. bands - 1, on worker threads where
// the build has them (one for every 256 Ki of the `pixels` the bands cover
// together, up to the cores the process may use), and returns when all are
// done. A band whose work ran
// out of memory (std::bad_alloc) is done again on the calling thread, so
// `work` must give the same result when called again.
void ForEachBand(int bands, int64_t pixels, const std::function<void(int)>& work);

// The pixels of `bitmap` as a pixmap (nothing pending drawn).
raster::Pixmap BitmapPixmap(const BitmapData& bitmap);

// The depth a window surface has for the GDI: 8 for indexed pixels, else
// the display's 16 or 32.
int SurfaceBitsPerPixel(const Surface& surface);

// The value that `color` has in the DC's pixels (0x00RRGGBB with only the
// target's colour bits, or an index).
uint32_t DeviceValue(const Object& dc, COLORREF color);

// The nearest of the 20 static colours of an 8-bit display: its index.
uint8_t NearestStaticIndex(uint32_t rgb);

// A raster pixel of `format` as 0x00RRGGBB.
uint32_t PixelToRgb(uint32_t value, raster::Format format);

}  // namespace quorvel::platform::gdi
