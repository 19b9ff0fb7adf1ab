// SPDX-License-Identifier: MIT
// The drawing calls: each turns the DC's pen, brush and position into
// raster calls on the DC's pixels.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <new>
#include <vector>

#include "gdi/boundary.h"
#include "gdi/objects.h"

using quorvel::platform::AtBoundary;

namespace quorvel::platform::gdi {

namespace {

// A DC's pen and brush as the raster core takes them.
using Paint = raster::FigureStyle;

// The pen and brush selected into `dc`, with their colours as pixel values.
Paint PaintOf(const Object& dc) {
    const Object* pen = Lookup(dc.dc.pen, Kind::Pen);
    const Object* brush = Lookup(dc.dc.brush, Kind::Brush);
    Paint paint{};
    paint.outline = pen && pen->pen.style != PS_NULL;
    paint.penWidth = pen ? pen->pen.width : 1;
    paint.penValue = pen ? DeviceValue(dc, pen->pen.color) : 0;
    paint.fill = brush && brush->brush.style != BS_NULL;
    paint.brushValue = brush ? DeviceValue(dc, brush->brush.color) : 0;
    return paint;
}

// True when every coordinate lies within the range drawing calls accept.
bool InRange(std::initializer_list<int> coordinates) {
    for (int c : coordinates) {
        if (c < -kMaxCoordinate || c > kMaxCoordinate) {
            return false;
        }
    }
    return true;
}

// A box with its corners put in order.
raster::Rect OrderedBox(int left, int top, int right, int bottom) {
    return raster::Rect{std::min(left, right), std::min(top, bottom), std::max(left, right),
                        std::max(top, bottom)};
}

// Converts a source pixel to the target's depth: 8-bit indices through the
// system palette, colours to the nearest static colour, and colours to the
// colour bits that the target keeps (`context`, a uint32_t mask).
uint32_t IndexToRgb(uint32_t value, const void* colorBits) {
    return PixelToRgb(value, raster::Format::Indexed8) & *static_cast<const uint32_t*>(colorBits);
}
uint32_t KeepColorBits(uint32_t value, const void* colorBits) {
    return value & *static_cast<const uint32_t*>(colorBits);
}
uint32_t RgbToIndex(uint32_t value, const void*) {
    return NearestStaticIndex(value & 0xFFFFFF);
}

// A window DC whose pixels the display keeps takes fills and blits from
// pixels of ours, and nothing else: the program draws nothing else into a
// window, and those pixels cannot be read back.
bool KeptByDisplay(const Object& dc) {
    return dc.dc.sink != nullptr;
}

// Rows per band of a blit to a window whose pixels the display keeps: each
// band is planned on its own (on a worker thread) and sent in order.
constexpr int kSendBandRows = 256;

// Sends `source`'s pixels from (sourceX, sourceY) to `area` of the window as
// fills where the pixels are solid and as pixels elsewhere, band by band.
// Where the window shows `filledValue` (inside `filled`), a band of that
// background is not filled again.
void SendSolidAreas(PixelSink& sink, const raster::Rect& area, const raster::Pixmap& source,
                    int sourceX, int sourceY, const raster::Rect& filled, uint32_t filledValue) {
    const int bands = (area.bottom - area.top + kSendBandRows - 1) / kSendBandRows;
    std::vector<raster::SolidPlan> plans;
    try {
        plans.resize(static_cast<size_t>(bands));
        ForEachBand(bands, int64_t{area.right - area.left} * (area.bottom - area.top),
                    [&](int band) {
                        const int top = sourceY + band * kSendBandRows;
                        const raster::Rect rows{
                            sourceX, top, sourceX + (area.right - area.left),
                            std::min(top + kSendBandRows, sourceY + (area.bottom - area.top))};
                        plans[static_cast<size_t>(band)] = raster::PlanSolidAreas(source, rows);
                    });
    } catch (const std::bad_alloc&) {
        // No room to plan: the pixels as they are, which need no memory of
        // ours.
        sink.Put(area, source, sourceX, sourceY);
        return;
    }
    const int dx = area.left - sourceX;
    const int dy = area.top - sourceY;
    auto moved = [&](const raster::Rect& r) {
        return raster::Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    };
    for (int band = 0; band < bands; ++band) {
        const raster::SolidPlan& plan = plans[static_cast<size_t>(band)];
        const int top = area.top + band * kSendBandRows;
        const raster::Rect rows{area.left, top, area.right,
                                std::min(top + kSendBandRows, area.bottom)};
        const raster::Rect shown = raster::Intersect(rows, filled);
        if (plan.background != filledValue || shown.left != rows.left || shown.top != rows.top ||
            shown.right != rows.right || shown.bottom != rows.bottom) {
            sink.Fill(rows, plan.background);
        }
        for (const raster::Solid& solid : plan.fills) {
            sink.Fill(moved(solid.rect), solid.value);
        }
        for (const raster::Rect& pixels : plan.pixels) {
            sink.Put(moved(pixels), source, pixels.left, pixels.top);
        }
    }
}

// A recording of a canvas's pending calls holds at most one step for every
// this many pixels of the blit: beyond that the picture changes so often
// that drawing it and sending its solid areas costs less.
constexpr int64_t kPixelsPerRecordedStep = 32;

// Blits the calls still pending on the bitmap of memory DC `from` to a
// window DC without drawing them into the bitmap: their recording reaches
// the window step by step over the zeros of the fresh bitmap, in order.
// A window whose pixels the display keeps takes the fills as fills and the
// copies as the copied pixels; pixels of ours take the steps drawn in
// place, one write of the window's pixels instead of drawing the bitmap
// and copying it. The calls stay pending for whoever reads the bitmap
// later. False, with nothing done, where that cannot be done (the bitmap
// holds drawn pixels, a call cannot be recorded, too many steps, no
// memory): the caller draws the bitmap and copies it instead.
bool BlitRecorded(Object& dc, const raster::Pixmap& target, int x, int y, Object& from,
                  const raster::Pixmap& source, int sourceX, int sourceY, int width, int height) {
    if (from.dc.window || !dc.dc.window) {
        return false;
    }
    Object* bitmap = Lookup(from.dc.bitmap, Kind::Bitmap);
    if (!bitmap || bitmap->bitmap.pending.empty() || bitmap->bitmap.drawn) {
        return false;
    }
    const raster::Rect area =
        raster::BlitArea(target, TargetClip(dc), x, y, source, sourceX, sourceY, width, height);
    if (area.IsEmpty()) {
        return true;
    }
    const int dx = x - sourceX;
    const int dy = y - sourceY;
    if (!KeptByDisplay(dc) && dx == 0 && dy == 0) {
        try {
            DrawPendingInto(bitmap->bitmap, area, target);
        } catch (const std::bad_alloc&) {
            // Black, as the fresh bitmap, rather than part of the picture,
            // should the copy that follows fail as well.
            raster::FillRect(target, area, area, 0);
            return false;
        }
        return true;
    }
    const raster::Rect read{area.left - dx, area.top - dy, area.right - dx, area.bottom - dy};
    const int64_t pixels = int64_t{area.right - area.left} * (area.bottom - area.top);
    std::vector<raster::Recording> parts;
    try {
        parts = RecordPending(
            bitmap->bitmap, read,
            static_cast<size_t>(std::max<int64_t>(1024, pixels / kPixelsPerRecordedStep)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const raster::Recording& part : parts) {
        if (!part.Complete()) {
            return false;
        }
    }
    const bool firstCovers = !parts.empty() && parts.front().FirstCovers(read);
    if (!KeptByDisplay(dc)) {
        // Band by band, every step in order.
        const int rows = std::max(8, (1 << 20) / std::max(target.stride, 1));
        const int bands = (area.bottom - area.top + rows - 1) / rows;
        try {
            ForEachBand(bands, pixels, [&](int band) {
                const raster::Rect clip{area.left, area.top + band * rows, area.right,
                                        std::min(area.bottom, area.top + (band + 1) * rows)};
                bool black = !firstCovers;
                for (const raster::Recording& part : parts) {
                    raster::ReplaySteps(target, clip, part.Steps(), dx, dy, black);
                    black = false;
                }
            });
        } catch (const std::bad_alloc&) {
            raster::FillRect(target, area, area, 0);
            return false;
        }
        return true;
    }
    const raster::Rect filled = dc.dc.filled;
    dc.dc.filled = raster::Rect{0, 0, 0, 0};
    // The fresh bitmap's zeros, unless the first step covers them all or
    // the window shows them already.
    const bool showsBlack = dc.dc.filledValue == 0 && filled.left <= area.left &&
                            filled.top <= area.top && filled.right >= area.right &&
                            filled.bottom >= area.bottom;
    // The steps go out in the background of the paint where the display
    // sends them so: the job keeps the recording and the pixels its copies
    // read (the calls' own, which the bitmap may drop meanwhile).
    struct Transfer {
        std::vector<raster::Recording> parts;
        std::vector<std::shared_ptr<const std::vector<uint8_t>>> pixels;
    };
    std::shared_ptr<Transfer> transfer;
    try {
        transfer = std::make_shared<Transfer>();
        for (const DrawCommand& command : bitmap->bitmap.pending) {
            if (command.pixels) {
                transfer->pixels.push_back(command.pixels);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    transfer->parts = std::move(parts);
    const bool black = !firstCovers && !showsBlack;
    const raster::Format format = source.format;
    dc.dc.sink->Later([transfer, area, black, dx, dy, format](PixelSink& sink) {
        if (black) {
            sink.Fill(area, 0);
        }
        for (const raster::Recording& part : transfer->parts) {
            for (const raster::RecordedStep& step : part.Steps()) {
                const raster::Rect shown{step.rect.left + dx, step.rect.top + dy,
                                         step.rect.right + dx, step.rect.bottom + dy};
                if (!step.first) {
                    sink.Fill(shown, step.value);
                    continue;
                }
                const raster::Pixmap copied{const_cast<uint8_t*>(step.first),
                                            shown.right - shown.left, shown.bottom - shown.top,
                                            step.stride, format};
                sink.Put(shown, copied, 0, 0);
            }
        }
    });
    return true;
}

// Blits to a window DC whose pixels the display keeps: the source's own
// pixels as solid areas and rows where they need no conversion, else
// converted a band of rows at a time through a buffer of about 1 MiB.
void SendBlit(Object& dc, const raster::Pixmap& target, int x, int y, const raster::Pixmap& source,
              int sourceX, int sourceY, int width, int height,
              uint32_t (*convert)(uint32_t, const void*), const void* context) {
    PixelSink& sink = *dc.dc.sink;
    const raster::Rect area =
        raster::BlitArea(target, TargetClip(dc), x, y, source, sourceX, sourceY, width, height);
    if (area.IsEmpty()) {
        return;
    }
    const raster::Rect filled = dc.dc.filled;
    dc.dc.filled = raster::Rect{0, 0, 0, 0};
    const int firstX = area.left - x + sourceX;
    const int firstY = area.top - y + sourceY;
    if (!convert) {
        SendSolidAreas(sink, area, source, firstX, firstY, filled, dc.dc.filledValue);
        return;
    }
    const int columns = area.right - area.left;
    const int stride = static_cast<int>(raster::RowStride(columns, target.format));
    int bandRows = std::min(std::max(1, (1 << 20) / stride), area.bottom - area.top);
    std::vector<uint8_t> band;
    try {
        band.resize(static_cast<size_t>(stride) * static_cast<size_t>(bandRows));
    } catch (const std::bad_alloc&) {
        // Short of memory: a row at a time.
        bandRows = 1;
        band.resize(static_cast<size_t>(stride));
    }
    for (int top = area.top; top < area.bottom; top += bandRows) {
        const int rows = std::min(bandRows, area.bottom - top);
        const raster::Pixmap buffer{band.data(), columns, rows, stride, target.format};
        raster::Blit(buffer, raster::Bounds(buffer), 0, 0, source, firstX,
                     firstY + (top - area.top), columns, rows, convert, context);
        sink.Put(raster::Rect{area.left, top, area.right, top + rows}, buffer, 0, 0);
    }
}

// The colour of the system brushes (HBRUSH)(COLOR_* + 1) that window classes use.
bool SystemColorBrush(HBRUSH brush, COLORREF* color) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value == 0 || value > 31) {
        return false;
    }
    switch (value - 1) {
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: *color = RGB(0, 0, 0); break;
    case COLOR_BTNFACE: *color = RGB(0xC0, 0xC0, 0xC0); break;
    default: *color = RGB(255, 255, 255); break;
    }
    return true;
}

}  // namespace
}  // namespace quorvel::platform::gdi

using namespace quorvel::platform::gdi;
namespace raster = quorvel::raster;

// Moves the current position, reporting the old one.
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    Object* object = Lookup(dc, Kind::Dc);
    if (!object || !InRange({x, y})) {
        return FALSE;
    }
    if (previous) {
        *previous = object->dc.position;
    }
    object->dc.position = POINT{x, y};
    return TRUE;
}

// A line with the pen from the current position to (x, y): a one-pixel pen
// leaves that end point out, a wider one has round ends. The position moves
// to (x, y).
BOOL LineTo(HDC dc, int x, int y) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        Object* object = Lookup(dc, Kind::Dc);
        if (!object || !InRange({x, y}) || KeptByDisplay(*object)) {
            return FALSE;
        }
        const Paint paint = PaintOf(*object);
        const POINT from = object->dc.position;
        object->dc.position = POINT{x, y};
        if (!paint.outline) {
            return TRUE;
        }
        const raster::Rect clip = TargetClip(*object);
        if (DefersDrawing(*object)) {
            DrawCommand command{};
            command.kind =
                paint.penWidth <= 1 ? DrawCommand::Kind::Line : DrawCommand::Kind::WideLine;
            command.clip = clip;
            command.x0 = from.x;
            command.y0 = from.y;
            command.x1 = x;
            command.y1 = y;
            command.style = paint;
            Defer(*object, std::move(command));
            return TRUE;
        }
        const raster::Pixmap pixmap = TargetPixmap(*object);
        if (paint.penWidth <= 1) {
            raster::DrawLine(pixmap, clip, from.x, from.y, x, y, paint.penValue);
            return TRUE;
        }
        // Wide pens have round ends and cover both end points.
        raster::DrawWideLine(pixmap, clip, from.x, from.y, x, y, paint.penWidth, paint.penValue);
        return TRUE;
    });
}

// Draws a box figure with the DC's pen and brush. Corners may come in either
// order; without a pen the figure is one pixel smaller each way.
static BOOL DrawBoxFigure(HDC dc, int left, int top, int right, int bottom,
                          void (*draw)(const raster::Pixmap&, const raster::Rect&,
                                       const raster::Rect&, const raster::FigureStyle&),
                          DrawCommand::Kind kind) {
    Object* object = Lookup(dc, Kind::Dc);
    if (!object || !InRange({left, top, right, bottom}) || KeptByDisplay(*object)) {
        return FALSE;
    }
    const Paint paint = PaintOf(*object);
    raster::Rect box = OrderedBox(left, top, right, bottom);
    if (!paint.outline) {
        box.right -= 1;
        box.bottom -= 1;
    }
    if (DefersDrawing(*object)) {
        DrawCommand command{};
        command.kind = kind;
        command.clip = TargetClip(*object);
        command.box = box;
        command.style = paint;
        Defer(*object, std::move(command));
        return TRUE;
    }
    draw(TargetPixmap(*object), TargetClip(*object), box, paint);
    return TRUE;
}

// A rectangle: outline with the pen, inside with the brush; right and bottom
// left out with a one-pixel pen.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        return DrawBoxFigure(dc, left, top, right, bottom, raster::DrawRectangle,
                             DrawCommand::Kind::Rectangle);
    });
}

// The ellipse inscribed in the box: outline with the pen, inside with the
// brush; right and bottom left out with a one-pixel pen.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        if (std::abs(int64_t{right} - left) > kMaxEllipseSize ||
            std::abs(int64_t{bottom} - top) > kMaxEllipseSize) {
            return FALSE;
        }
        return DrawBoxFigure(dc, left, top, right, bottom, raster::DrawEllipse,
                             DrawCommand::Kind::Ellipse);
    });
}

// Fills left/top up to, not including, right/bottom with the brush. A
// rectangle whose left exceeds its right fills columns right + 1 to left,
// and likewise for rows.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    return AtBoundary(0, [&]() -> int {
        Object* object = Lookup(dc, Kind::Dc);
        if (!object || !rect) {
            return 0;
        }
        COLORREF color = 0;
        if (!SystemColorBrush(brush, &color)) {
            Object* brushObject = Lookup(brush, Kind::Brush);
            if (!brushObject) {
                return 0;
            }
            if (brushObject->brush.style == BS_NULL) {
                return 1;
            }
            color = brushObject->brush.color;
        }
        if (!InRange({rect->left, rect->top, rect->right, rect->bottom})) {
            return 0;
        }
        raster::Rect area{rect->left, rect->top, rect->right, rect->bottom};
        if (area.left > area.right) {
            area = raster::Rect{area.right + 1, area.top, area.left + 1, area.bottom};
        }
        if (area.top > area.bottom) {
            area = raster::Rect{area.left, area.bottom + 1, area.right, area.top + 1};
        }
        const uint32_t value = DeviceValue(*object, color);
        if (DefersDrawing(*object)) {
            DrawCommand command{};
            command.kind = DrawCommand::Kind::Fill;
            command.clip = TargetClip(*object);
            command.box = area;
            command.style.brushValue = value;
            Defer(*object, std::move(command));
            return 1;
        }
        const raster::Pixmap pixmap = TargetPixmap(*object);
        if (KeptByDisplay(*object)) {
            area = raster::Intersect(raster::Intersect(area, TargetClip(*object)),
                                     raster::Bounds(pixmap));
            if (!area.IsEmpty()) {
                object->dc.sink->Fill(area, value);
                object->dc.filled = area;
                object->dc.filledValue = value;
            }
            return 1;
        }
        raster::FillRect(pixmap, TargetClip(*object), area, value);
        return 1;
    });
}

// SRCCOPY only. Clipped at both ends: pixels whose source lies outside the
// source or whose destination lies outside the target are left alone. The
// same depth copies pixels as they are (indices at 8 bits); a target of 16
// bits keeps only its colour bits of a deeper source.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    return AtBoundary(FALSE, [&]() -> BOOL {
        Object* to = Lookup(dest, Kind::Dc);
        Object* from = Lookup(source, Kind::Dc);
        if (!to || !from || rop != SRCCOPY || !InRange({x, y, width, height, sourceX, sourceY}) ||
            KeptByDisplay(*from)) {
            return FALSE;
        }
        // The source's size and format; its pixels are drawn only where
        // they are read.
        raster::Pixmap origin = TargetShape(*from);
        const raster::Pixmap shape = TargetShape(*to);
        uint32_t (*convert)(uint32_t, const void*) = nullptr;
        const uint32_t colorBits = TargetColorBits(*to);
        if (shape.format != origin.format) {
            convert = origin.format == raster::Format::Indexed8 ? IndexToRgb : RgbToIndex;
        } else if (shape.format == raster::Format::BGRx8888 &&
                   (TargetColorBits(*from) & ~colorBits) != 0) {
            convert = KeepColorBits;
        }
        if (!convert &&
            BlitRecorded(*to, shape, x, y, *from, origin, sourceX, sourceY, width, height)) {
            return TRUE;
        }
        if (KeptByDisplay(*to)) {
            SendBlit(*to, shape, x, y, TargetPixmap(*from), sourceX, sourceY, width, height,
                     convert, &colorBits);
            return TRUE;
        }
        origin = TargetPixmap(*from);
        // A copy from another, small bitmap is kept with its pixels converted
        // now: neither a later palette nor the source's deletion reaches it.
        if (DefersDrawing(*to) && from != to && !from->dc.window &&
            int64_t{origin.width} * origin.height <= kMaxDeferredBlitPixels) {
            const raster::Rect area = raster::BlitArea(shape, TargetClip(*to), x, y, origin,
                                                       sourceX, sourceY, width, height);
            if (area.IsEmpty()) {
                return TRUE;
            }
            DrawCommand command{};
            command.kind = DrawCommand::Kind::Blit;
            command.clip = area;
            command.box = area;
            const int columns = area.right - area.left;
            const int rows = area.bottom - area.top;
            command.stride = static_cast<int>(raster::RowStride(columns, shape.format));
            auto pixels = std::make_shared<std::vector<uint8_t>>(
                static_cast<size_t>(command.stride) * static_cast<size_t>(rows));
            const raster::Pixmap copy{pixels->data(), columns, rows, command.stride, shape.format};
            raster::Blit(copy, raster::Bounds(copy), 0, 0, origin, area.left - x + sourceX,
                         area.top - y + sourceY, columns, rows, convert, &colorBits);
            command.pixels = std::move(pixels);
            Defer(*to, std::move(command));
            return TRUE;
        }
        const raster::Pixmap target = TargetPixmap(*to);
        raster::Blit(target, TargetClip(*to), x, y, origin, sourceX, sourceY, width, height,
                     convert, &colorBits);
        return TRUE;
    });
}

// The colour at (x, y), or CLR_INVALID outside the DC's pixels.
COLORREF GetPixel(HDC dc, int x, int y) {
    return AtBoundary(COLORREF{CLR_INVALID}, [&]() -> COLORREF {
        Object* object = Lookup(dc, Kind::Dc);
        if (!object || KeptByDisplay(*object)) {
            return CLR_INVALID;
        }
        const raster::Pixmap pixmap = TargetPixmap(*object);
        const raster::Rect clip = raster::Intersect(TargetClip(*object), raster::Bounds(pixmap));
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) {
            return CLR_INVALID;
        }
        const uint32_t rgb = PixelToRgb(raster::PixelAt(pixmap, x, y), pixmap.format);
        return RGB(rgb >> 16, rgb >> 8, rgb);
    });
}
