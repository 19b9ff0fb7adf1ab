// Rectangle fills and spans: clip once, then fill whole rows.
#include <algorithm>
#include <cstring>

#include "pixmap.h"

namespace quorvel::raster {

namespace {

// Fills rows top..bottom-1, columns left..right-1. Callers must clip.
void FillClipped(const Pixmap& pixmap, const Rect& rect, uint32_t value) {
    const int width = rect.right - rect.left;
    uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(rect.top) * pixmap.stride;
    if (pixmap.format == Format::Indexed8) {
        row += rect.left;
        for (int y = rect.top; y < rect.bottom; ++y, row += pixmap.stride) {
            std::memset(row, static_cast<int>(value & 0xFF), static_cast<size_t>(width));
        }
        return;
    }
    row += static_cast<ptrdiff_t>(rect.left) * 4;
    for (int y = rect.top; y < rect.bottom; ++y, row += pixmap.stride) {
        uint32_t* pixel = reinterpret_cast<uint32_t*>(row);
        std::fill(pixel, pixel + width, value);
    }
}

}  // namespace

void FillRect(const Pixmap& pixmap, const Rect& clip, Rect rect, uint32_t value) {
    rect = Intersect(Intersect(rect, clip), Bounds(pixmap));
    if (rect.IsEmpty()) {
        return;
    }
    FillClipped(pixmap, rect, value);
}

void DrawHorizontalSpan(const Pixmap& pixmap, const Rect& clip, int y, int x0, int x1,
                        uint32_t value) {
    if (x0 > x1) {
        std::swap(x0, x1);
    }
    FillRect(pixmap, clip, Rect{x0, y, x1 + 1, y + 1}, value);
}

void DrawVerticalSpan(const Pixmap& pixmap, const Rect& clip, int x, int y0, int y1,
                      uint32_t value) {
    if (y0 > y1) {
        std::swap(y0, y1);
    }
    FillRect(pixmap, clip, Rect{x, y0, x + 1, y1 + 1}, value);
}

void SetPixel(const Pixmap& pixmap, const Rect& clip, int x, int y, uint32_t value) {
    const Rect area = Intersect(clip, Bounds(pixmap));
    if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) {
        return;
    }
    uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.stride;
    if (pixmap.format == Format::Indexed8) {
        row[x] = static_cast<uint8_t>(value);
    } else {
        reinterpret_cast<uint32_t*>(row)[x] = value;
    }
}

uint32_t PixelAt(const Pixmap& pixmap, int x, int y) {
    const uint8_t* row = pixmap.pixels + static_cast<ptrdiff_t>(y) * pixmap.stride;
    if (pixmap.format == Format::Indexed8) {
        return row[x];
    }
    return reinterpret_cast<const uint32_t*>(row)[x];
}

void DrawRectangle(const Pixmap& pixmap, const Rect& clip, const Rect& box, int penWidth,
                   bool drawOutline, uint32_t penValue, bool fillInside, uint32_t brushValue) {
    if (box.IsEmpty()) {
        return;
    }
    if (!drawOutline) {
        if (fillInside) {
            FillRect(pixmap, clip, box, brushValue);
        }
        return;
    }
    // The outline runs along the box's first and last pixel rows and columns;
    // a wider pen spreads half its width to either side of that line.
    const int before = penWidth / 2;
    const int after = penWidth - 1 - before;
    const Rect outer{box.left - before, box.top - before, box.right + after, box.bottom + after};
    const Rect inner{box.left + 1 + after, box.top + 1 + after, box.right - 1 - before,
                     box.bottom - 1 - before};
    if (fillInside && !inner.IsEmpty()) {
        FillRect(pixmap, clip, inner, brushValue);
    }
    if (inner.IsEmpty()) {
        FillRect(pixmap, clip, outer, penValue);
        return;
    }
    FillRect(pixmap, clip, Rect{outer.left, outer.top, outer.right, inner.top}, penValue);
    FillRect(pixmap, clip, Rect{outer.left, inner.bottom, outer.right, outer.bottom}, penValue);
    FillRect(pixmap, clip, Rect{outer.left, inner.top, inner.left, inner.bottom}, penValue);
    FillRect(pixmap, clip, Rect{inner.right, inner.top, outer.right, inner.bottom}, penValue);
}

}  // namespace quorvel::raster
