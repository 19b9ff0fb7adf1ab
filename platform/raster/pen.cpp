// SPDX-License-Identifier: MIT
// Wide pens and the outline of rectangles.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "pixmap.h"

namespace quorvel::raster {

namespace {

// One row of a pen's disc: the columns it covers relative to the pen's centre.
struct DiscRow {
    int dy;
    int left;
    int right;
};

// The disc of a round pen `width` pixels across. Offsets run from -width/2
// to (width-1)/2; a pixel belongs to it when its doubled offset from the
// disc's true centre, (2d + e) with e = 1 for even widths, satisfies
// x^2 + y^2 <= width^2 - width: a 3-pixel pen is a plus, a 5-pixel pen a
// 5 x 5 square without its corners. The rows of pens up to kStackRows wide
// (every pen the GDI makes) live in the object itself, so drawing with a
// wide pen needs no memory of its own: neither a band's thread nor a call
// drawn when memory has run out.
class PenDisc {
public:
    explicit PenDisc(int width) {
        const int before = width / 2;
        const int after = width - 1 - before;
        const int64_t even = width % 2 == 0 ? 1 : 0;
        const int64_t limit = int64_t{width} * width - width;
        if (width > kStackRows) {
            heap_.reserve(static_cast<size_t>(width));
        }
        for (int dy = -before; dy <= after; ++dy) {
            const int64_t v = 2 * dy + even;
            int left = after + 1;
            int right = -before - 1;
            for (int dx = -before; dx <= after; ++dx) {
                const int64_t u = 2 * dx + even;
                if (u * u + v * v <= limit) {
                    left = std::min(left, dx);
                    right = std::max(right, dx);
                }
            }
            if (left <= right) {
                Add(DiscRow{dy, left, right});
            }
        }
    }
    const DiscRow* begin() const { return heap_.empty() ? local_.data() : heap_.data(); }
    const DiscRow* end() const { return begin() + count_; }

private:
    static constexpr int kStackRows = 256;

    void Add(const DiscRow& row) {
        if (heap_.capacity() > 0) {
            heap_.push_back(row);
        } else {
            local_[static_cast<size_t>(count_)] = row;
        }
        ++count_;
    }

    std::array<DiscRow, kStackRows> local_;
    std::vector<DiscRow> heap_;
    int count_ = 0;
};

}  // namespace

void StrokeSpans(const Pixmap& pixmap, const Rect& clip, const Span* spans, size_t count,
                 int penWidth, uint32_t value) {
    if (penWidth <= 1) {
        for (size_t i = 0; i < count; ++i) {
            FillRect(pixmap, clip, Rect{spans[i].x0, spans[i].y, spans[i].x1 + 1, spans[i].y + 1},
                     value);
        }
        return;
    }
    const PenDisc disc(penWidth);
    for (size_t i = 0; i < count; ++i) {
        for (const DiscRow& row : disc) {
            const int y = spans[i].y + row.dy;
            FillRect(pixmap, clip,
                     Rect{spans[i].x0 + row.left, y, spans[i].x1 + row.right + 1, y + 1}, value);
        }
    }
}

void DrawRectangle(const Pixmap& pixmap, const Rect& clip, const Rect& box,
                   const FigureStyle& style) {
    if (box.IsEmpty()) {
        return;
    }
    if (style.fill) {
        const Rect inside =
            style.outline ? Rect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1} : box;
        FillRect(pixmap, clip, inside, style.brushValue);
    }
    if (!style.outline) {
        return;
    }
    const int right = box.right - 1;
    const int bottom = box.bottom - 1;
    // A one-pixel pen draws the outline as a closed run of lines, each
    // leaving out its end point, so a 1 x 1 box draws nothing.
    if (style.penWidth <= 1 && right == box.left && bottom == box.top) {
        return;
    }
    if (style.penWidth <= 1) {
        FillRect(pixmap, clip, Rect{box.left, box.top, box.right, box.top + 1}, style.penValue);
        FillRect(pixmap, clip, Rect{box.left, bottom, box.right, box.bottom}, style.penValue);
        FillRect(pixmap, clip, Rect{box.left, box.top, box.left + 1, box.bottom}, style.penValue);
        FillRect(pixmap, clip, Rect{right, box.top, box.right, box.bottom}, style.penValue);
        return;
    }
    // Wide pens: the edges as spans, then the disc swept along them. The
    // side edges are thick columns, painted as one rectangle each.
    const PenDisc disc(style.penWidth);
    const int before = style.penWidth / 2;
    const int after = style.penWidth - 1 - before;
    for (const DiscRow& row : disc) {
        FillRect(pixmap, clip,
                 Rect{box.left + row.left, box.top + row.dy, right + row.right + 1,
                      box.top + row.dy + 1},
                 style.penValue);
        FillRect(
            pixmap, clip,
            Rect{box.left + row.left, bottom + row.dy, right + row.right + 1, bottom + row.dy + 1},
            style.penValue);
    }
    FillRect(pixmap, clip, Rect{box.left - before, box.top, box.left + after + 1, box.bottom},
             style.penValue);
    FillRect(pixmap, clip, Rect{right - before, box.top, right + after + 1, box.bottom},
             style.penValue);
}

}  // namespace quorvel::raster
