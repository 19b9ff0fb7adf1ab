// Ellipses inscribed in a box, filled and outlined.
#include <algorithm>
#include <cmath>
#include <vector>

#include "pixmap.h"

namespace quorvel::raster {

namespace {

// Per row of the box: the first and last column inside the ellipse inscribed
// in a box of this size, relative to the box (empty rows have first > last).
struct RowSpan {
    int first;
    int last;
};

std::vector<RowSpan> EllipseRows(int width, int height) {
    std::vector<RowSpan> rows(static_cast<size_t>(height), RowSpan{1, 0});
    const double cx = (width - 1) / 2.0;
    const double cy = (height - 1) / 2.0;
    const double rx = width / 2.0;
    const double ry = height / 2.0;
    for (int y = 0; y < height; ++y) {
        const double dy = (y - cy) / ry;
        const double inside = 1.0 - dy * dy;
        if (inside < 0) {
            continue;
        }
        const double half = rx * std::sqrt(inside);
        int first = static_cast<int>(std::ceil(cx - half + 0.5 - 1e-9));
        int last = width - 1 - first;
        if (first <= last) {
            rows[static_cast<size_t>(y)] = RowSpan{first, last};
        }
    }
    return rows;
}

}  // namespace

void DrawEllipse(const Pixmap& pixmap, const Rect& clip, const Rect& box, int penWidth,
                 bool drawOutline, uint32_t penValue, bool fillInside, uint32_t brushValue) {
    if (box.IsEmpty()) {
        return;
    }
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    const std::vector<RowSpan> rows = EllipseRows(width, height);
    for (int y = 0; y < height; ++y) {
        const RowSpan& span = rows[static_cast<size_t>(y)];
        if (span.first > span.last) {
            continue;
        }
        if (fillInside) {
            DrawHorizontalSpan(pixmap, clip, box.top + y, box.left + span.first,
                               box.left + span.last, brushValue);
        }
        if (!drawOutline) {
            continue;
        }
        // Outline: the span's pixels that touch a pixel outside the ellipse,
        // that is its two ends and whatever sticks out past the narrower of
        // the rows above and below. Drawn as two runs, not pixel by pixel.
        const RowSpan above = y > 0 ? rows[static_cast<size_t>(y - 1)] : RowSpan{1, 0};
        const RowSpan below = y + 1 < height ? rows[static_cast<size_t>(y + 1)] : RowSpan{1, 0};
        const bool bothInside = above.first <= above.last && below.first <= below.last;
        const int leftEnd = bothInside ? std::max(span.first, std::max(above.first, below.first) - 1)
                                       : span.last;
        const int rightStart = bothInside ? std::min(span.last, std::min(above.last, below.last) + 1)
                                          : span.last + 1;
        if (leftEnd + 1 >= rightStart) {
            DrawHorizontalSpan(pixmap, clip, box.top + y, box.left + span.first,
                               box.left + span.last, penValue);
            continue;
        }
        DrawHorizontalSpan(pixmap, clip, box.top + y, box.left + span.first, box.left + leftEnd,
                           penValue);
        DrawHorizontalSpan(pixmap, clip, box.top + y, box.left + rightStart, box.left + span.last,
                           penValue);
    }
    (void)penWidth;
}

}  // namespace quorvel::raster
