// SPDX-License-Identifier: MIT
// The raster core: pixel buffers and the primitives that draw into them.
// It knows nothing of DCs or handles; the GDI files turn DC state into these
// calls. Coordinates are pixels; rectangles exclude their right and bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::raster {

enum class Format {
    BGRx8888,  // 4 bytes per pixel, blue in the lowest byte: value 0x00RRGGBB
    Indexed8,  // 1 byte per pixel, an index into a palette
};

class Recording;

// A view of pixels owned elsewhere. With a `recording`, the pixmap has no
// pixels (`pixels` may be null): what the primitives would write is told to
// the recording instead, in order.
struct Pixmap {
    uint8_t* pixels;
    int width;
    int height;
    int stride;  // bytes per row
    Format format;
    Recording* recording = nullptr;
};

// Half-open rectangle: left and top included, right and bottom excluded.
struct Rect {
    int left;
    int top;
    int right;
    int bottom;

    bool IsEmpty() const { return left >= right || top >= bottom; }
};

// The colour bits a BGRx8888 pixel keeps, as a 0x00RRGGBB mask of each
// channel's top bits: all of them for a 24/32-bit screen, or those of one of
// Windows' two 16-bit formats, 5-6-5 and (on a 15-bit screen) 5-5-5.
constexpr uint32_t kAllColorBits = 0xFFFFFF;
constexpr uint32_t k565ColorBits = 0xF8FCF8;
constexpr uint32_t k555ColorBits = 0xF8F8F8;

// The colour a screen shows for `value` (0x00RRGGBB) whose channels hold
// only the bits of `kept`: each channel's kept bits repeated down through the
// dropped ones, so that a channel's top level is full intensity (0xF8 shows
// as 0xFF) and black stays black.
uint32_t ShownColor(uint32_t value, uint32_t kept);

// A screen's own pixel layout: for each channel (red, green, blue) and each
// 8-bit level, the channel's bits in place in a pixel value; and the bytes
// of a pixel, least significant first.
struct PackedFormat {
    uint32_t levels[3][256];
    int bytesPerPixel;
};

// The layout with these channel masks in pixels of `bitsPerPixel` (8, 16,
// 24 or 32). A channel narrower than 8 bits keeps the top bits of a level; a
// wider one repeats the level's bits from the top down (0xFF becomes 0x3FF
// in 10 bits, 0x80 becomes 0x202). False when a mask is empty, not one run
// of bits, wider than 16 bits, overlaps another or lies outside the pixel.
bool MakePackedFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask, int bitsPerPixel,
                      PackedFormat* format);

// Converts `count` BGRx8888 pixels at `source` to `format` at `dest`.
void PackPixels(const uint8_t* source, int count, const PackedFormat& format, uint8_t* dest);

// Zeroed memory for `bytes` of pixels, released with ReleasePixels (never
// free); null when memory runs out. Buffers of 2 MiB and more start on a
// 2 MiB boundary and are backed by huge pages where the system grants them,
// so a first paint does not pay a page fault per 4 KiB.
uint8_t* AllocatePixels(size_t bytes);

// Gives back a buffer from AllocatePixels, whichever way it was made; null
// does nothing.
void ReleasePixels(uint8_t* pixels);

// Deletes with ReleasePixels, for owning pointers to pixel buffers.
struct PixelsDeleter {
    void operator()(uint8_t* pixels) const { ReleasePixels(pixels); }
};

// Bytes per pixel of `format`.
inline int BytesPerPixel(Format format) {
    return format == Format::BGRx8888 ? 4 : 1;
}

// The pixel format of a bitmap or screen of `bitsPerPixel`: palette indices
// at 8 bits, BGRx8888 at every other depth (15 and 16 bits keep fewer colour
// bits in the same layout).
inline Format FormatOfDepth(int bitsPerPixel) {
    return bitsPerPixel == 8 ? Format::Indexed8 : Format::BGRx8888;
}

// Bytes per row of `width` pixels of `format`, rounded up to a multiple of 4
// as the rows of Windows bitmaps are (64 bits wide, for callers that check a
// size before they allocate it).
inline int64_t RowStride(int64_t width, Format format) {
    return (width * BytesPerPixel(format) + 3) / 4 * 4;
}

// A colour as 0x00RRGGBB.
inline uint32_t PackRgb(uint32_t red, uint32_t green, uint32_t blue) {
    return (red << 16) | (green << 8) | blue;
}

// The squared distance of two 0x00RRGGBB colours.
inline int ColorDistance(uint32_t a, uint32_t b) {
    const int red = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int green = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int blue = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return red * red + green * green + blue * blue;
}

// Of the indices 0 .. count - 1, the one whose colour `colorOf(i)` (0x00RRGGBB,
// or a negative number for an index to pass over) lies nearest to `rgb`: the
// first of equally near ones, -1 when every index is passed over.
template <typename ColorOf>
int NearestColor(int count, uint32_t rgb, ColorOf colorOf) {
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const int64_t color = colorOf(i);
        if (color < 0) {
            continue;
        }
        const int distance = ColorDistance(rgb, static_cast<uint32_t>(color));
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) {
                break;
            }
        }
    }
    return best;
}

// The intersection of two rectangles (empty ones keep left >= right).
inline Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// The smallest rectangle holding both; an empty one adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
    if (a.IsEmpty()) {
        return b;
    }
    if (b.IsEmpty()) {
        return a;
    }
    return Rect{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
                a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The whole pixmap as a rectangle.
inline Rect Bounds(const Pixmap& pixmap) {
    return Rect{0, 0, pixmap.width, pixmap.height};
}

// Fills `rect` with `value` (0x00RRGGBB or an index), clipped to `clip` and the pixmap.
void FillRect(const Pixmap& pixmap, const Rect& clip, Rect rect, uint32_t value);

// A run of pixels on row y from x0 to x1, both included; clipped.
void DrawHorizontalSpan(const Pixmap& pixmap, const Rect& clip, int y, int x0, int x1,
                        uint32_t value);

// A run of pixels on column x from y0 to y1, both included; clipped.
void DrawVerticalSpan(const Pixmap& pixmap, const Rect& clip, int x, int y0, int y1,
                      uint32_t value);

// Sets the fourth byte of every BGRx8888 pixel of `rect`, clipped to the
// pixmap, to 0xFF, leaving the colours alone: for readers of the pixels
// that take that byte for opacity where it ought to be ignored.
void MarkOpaque(const Pixmap& pixmap, Rect rect);

// A one-pixel line from (x0, y0) towards (x1, y1), the end point left out.
void DrawLine(const Pixmap& pixmap, const Rect& clip, int x0, int y0, int x1, int y1,
              uint32_t value);

// A line `penWidth` pixels wide from (x0, y0) to (x1, y1): every point within
// half the width of the segment, round ends included (both end points).
void DrawWideLine(const Pixmap& pixmap, const Rect& clip, int x0, int y0, int x1, int y1,
                  int penWidth, uint32_t value);

// Sets one pixel if it lies inside `clip` and the pixmap.
void SetPixel(const Pixmap& pixmap, const Rect& clip, int x, int y, uint32_t value);

// Reads one pixel (callers check the bounds).
uint32_t PixelAt(const Pixmap& pixmap, int x, int y);

// One run of pixels on a row, x0..x1 both included.
struct Span {
    int y;
    int x0;
    int x1;
};

// Paints each span widened by a round pen `penWidth` pixels across: the
// pen's disc (offsets -penWidth/2 .. (penWidth-1)/2 each way, corners cut)
// swept along every pixel of the spans. A width of 1 paints the spans as
// they are.
void StrokeSpans(const Pixmap& pixmap, const Rect& clip, const Span* spans, size_t count,
                 int penWidth, uint32_t value);

// How a figure is painted: its inside with `brushValue` when `fill`, then
// its outline with a round pen `penWidth` pixels wide centred on it, in
// `penValue`, when `outline`.
struct FigureStyle {
    bool outline;
    int penWidth;
    uint32_t penValue;
    bool fill;
    uint32_t brushValue;
};

// The ellipse inscribed in `box` (right and bottom excluded), painted as
// `style` says.
void DrawEllipse(const Pixmap& pixmap, const Rect& clip, const Rect& box, const FigureStyle& style);

// DrawEllipse in two steps: the figure traced once for the rows of `clip`,
// then painted, clipped again, as often as needed (each band of a canvas);
// painting it with `clip` draws what DrawEllipse draws.
struct EllipseFigure {
    FigureStyle style;
    std::vector<Span> inside;   // the brush's rows
    std::vector<Span> outline;  // stroked with a pen `outlinePen` wide
    int outlinePen;
};
EllipseFigure TraceEllipse(const Pixmap& pixmap, const Rect& clip, const Rect& box,
                           const FigureStyle& style);
void PaintEllipse(const Pixmap& pixmap, const Rect& clip, const EllipseFigure& figure);

// The rectangle `box` (right and bottom excluded), painted as `style` says:
// the outline along its first and last rows and columns.
void DrawRectangle(const Pixmap& pixmap, const Rect& clip, const Rect& box,
                   const FigureStyle& style);

// The part of `dest` that Blit with these arguments writes: the rectangle
// at (destX, destY), cut by `destClip`, `dest`'s bounds and `source`'s
// bounds moved to (destX - sourceX, destY - sourceY).
Rect BlitArea(const Pixmap& dest, const Rect& destClip, int destX, int destY, const Pixmap& source,
              int sourceX, int sourceY, int width, int height);

// Copies `width` x `height` pixels from `source` at (sourceX, sourceY) to
// `dest` at (destX, destY). Both ends are clipped: pixels whose source lies
// outside `source` or whose destination lies outside `destClip` are left
// alone. Formats must match, or `convert` maps source values to dest values.
void Blit(const Pixmap& dest, const Rect& destClip, int destX, int destY, const Pixmap& source,
          int sourceX, int sourceY, int width, int height,
          uint32_t (*convert)(uint32_t value, const void* context) = nullptr,
          const void* context = nullptr);

// A rectangle of one value.
struct Solid {
    Rect rect;
    uint32_t value;
};

// `area` of a pixmap as fills and pixels: `background` over the whole area,
// then each of `fills` (disjoint, grouped by value) and the pixmap's own
// pixels at each of `pixels` (disjoint from the fills) give back every pixel.
// Parts where values change every few pixels go as pixels.
struct SolidPlan {
    uint32_t background = 0;
    std::vector<Solid> fills;
    std::vector<Rect> pixels;
};
SolidPlan PlanSolidAreas(const Pixmap& pixmap, const Rect& area);

// One step of a recording: a fill of `rect` with `value`, or (with `first`)
// a copy of pixels to `rect` whose top-left pixel is at `first`, rows
// `stride` bytes apart, in the recorded pixmap's format.
struct RecordedStep {
    Rect rect;
    uint32_t value;
    const uint8_t* first;
    int stride;
};

// What drawing into a pixmap without pixels writes, step by step in the
// order it is written: replayed in that order onto any picture, the steps
// give what the drawing gives, pixel for pixel, since every primitive only
// writes. A step that continues the one before it (the next pixels of the
// same row or rows, in the same value) widens that step, so lines and
// spans come out as few rectangles. A recording holds at most `maxSteps`
// steps; beyond that, or after a write it cannot hold (a converting copy),
// it is incomplete and says so. The pixels of a copy are not copied: they
// must outlive the steps.
class Recording {
public:
    explicit Recording(size_t maxSteps) : maxSteps(maxSteps) {}

    // Called by the primitives with rectangles already clipped and not
    // empty. May throw std::bad_alloc.
    void Fill(const Rect& rect, uint32_t value);
    void Copy(const Rect& rect, const uint8_t* first, int stride);
    void Abandon() { complete = false; }

    bool Complete() const { return complete; }
    const std::vector<RecordedStep>& Steps() const { return steps; }
    // True when the first step fills all of `area`: nothing under it shows.
    bool FirstCovers(const Rect& area) const;

private:
    size_t maxSteps;
    bool complete = true;
    std::vector<RecordedStep> steps;
};

// Writes `steps`, moved by (dx, dy), into `target` within `clip`, in order,
// over zeros where `black`; copies are in the target's format.
void ReplaySteps(const Pixmap& target, const Rect& clip, const std::vector<RecordedStep>& steps,
                 int dx, int dy, bool black);

}  // namespace quorvel::raster
