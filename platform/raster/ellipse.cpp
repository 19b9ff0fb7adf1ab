// Ellipses inscribed in a box: the outline is a closed 8-connected curve
// traced one step at a time through the pixel grid, the inside is what lies
// between its left and right halves on each row.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "pixmap.h"

namespace quorvel::raster {

namespace {

using Wide = __int128;

// The ellipse through the centres of the box's outermost pixels, in doubled
// coordinates so that every quantity is an integer: a box w x h has
// semi-axes (w - 1) / 2 and (h - 1) / 2; a pixel (x, y) sits at
// X = 2x - (w - 1), Y = 2y - (h - 1).
struct Ellipse {
    int64_t a;  // w - 1
    int64_t b;  // h - 1

    // The implicit function X^2 b^2 + Y^2 a^2 - a^2 b^2, scaled: zero on
    // the curve, negative inside.
    Wide Error(int x, int y) const {
        const Wide X = 2 * Wide{x} - a;
        const Wide Y = 2 * Wide{y} - b;
        return X * X * b * b + Y * Y * a * a - Wide{a} * a * b * b;
    }
};

Wide Magnitude(Wide value) {
    return value < 0 ? -value : value;
}

// Per row of the box's top half, the run of outline pixels in its left
// half (x0..x1, box-relative; empty rows have x0 > x1).
//
// The curve is traced from the middle of the left side (0, (h - 1) / 2)
// towards the top: each step goes up, right, or diagonally to whichever
// pixel lies nearest the curve by the implicit function, preferring the
// diagonal on ties. It ends on reaching the middle column; with an even
// width, the column left of the middle is followed upwards while its next
// pixel is still inside. Once on the top row it runs along it to the middle.
std::vector<Span> TraceTopLeft(int width, int height) {
    const Ellipse ellipse{width - 1, height - 1};
    const int middleColumn = (width - 1) / 2;
    const bool oddWidth = width % 2 == 1;
    std::vector<Span> rows(static_cast<size_t>((height + 1) / 2), Span{0, 1, 0});
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y].y = static_cast<int>(y);
    }
    int x = 0;
    int y = (height - 1) / 2;
    auto visit = [&](int px, int py) {
        Span& row = rows[static_cast<size_t>(py)];
        if (row.x0 > row.x1) {
            row.x0 = px;
            row.x1 = px;
        } else {
            row.x0 = std::min(row.x0, px);
            row.x1 = std::max(row.x1, px);
        }
    };
    visit(x, y);
    for (;;) {
        if (x == middleColumn) {
            if (oddWidth || y == 0 || ellipse.Error(x, y - 1) > 0) {
                break;
            }
            --y;
        } else if (y == 0) {
            ++x;
        } else {
            const Wide up = Magnitude(ellipse.Error(x, y - 1));
            const Wide right = Magnitude(ellipse.Error(x + 1, y));
            const Wide diagonal = Magnitude(ellipse.Error(x + 1, y - 1));
            if (diagonal <= up && diagonal <= right) {
                ++x;
                --y;
            } else if (up < right) {
                --y;
            } else {
                ++x;
            }
        }
        visit(x, y);
    }
    return rows;
}

// The outline of the ellipse in a w x h box as spans (box-relative), and
// per row the extent of the whole figure (outline and inside).
void EllipseSpans(int width, int height, std::vector<Span>* outline, std::vector<Span>* extent) {
    // Boxes one or two pixels thin are all outline; a single pixel is a
    // closed curve of no length and draws nothing.
    if (width <= 2 || height <= 2) {
        if (width == 1 && height == 1) {
            return;
        }
        for (int y = 0; y < height; ++y) {
            outline->push_back(Span{y, 0, width - 1});
            extent->push_back(Span{y, 0, width - 1});
        }
        return;
    }
    const std::vector<Span> top = TraceTopLeft(width, height);
    for (int y = 0; y < height; ++y) {
        const int mirrored = y < static_cast<int>(top.size()) ? y : height - 1 - y;
        const Span& row = top[static_cast<size_t>(mirrored)];
        if (row.x0 > row.x1) {
            continue;
        }
        const int rightX0 = width - 1 - row.x1;
        const int rightX1 = width - 1 - row.x0;
        if (rightX0 <= row.x1 + 1) {
            outline->push_back(Span{y, row.x0, rightX1});
        } else {
            outline->push_back(Span{y, row.x0, row.x1});
            outline->push_back(Span{y, rightX0, rightX1});
        }
        extent->push_back(Span{y, row.x0, rightX1});
    }
}

// Moves spans from box-relative to pixmap coordinates.
void Offset(std::vector<Span>* spans, int dx, int dy) {
    for (Span& span : *spans) {
        span.x0 += dx;
        span.x1 += dx;
        span.y += dy;
    }
}

}  // namespace

void DrawEllipse(const Pixmap& pixmap, const Rect& clip, const Rect& box, int penWidth,
                 bool drawOutline, uint32_t penValue, bool fillInside, uint32_t brushValue) {
    if (box.IsEmpty()) {
        return;
    }
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    std::vector<Span> outline;
    std::vector<Span> extent;
    EllipseSpans(width, height, &outline, &extent);
    Offset(&outline, box.left, box.top);
    Offset(&extent, box.left, box.top);
    if (fillInside) {
        for (const Span& span : extent) {
            FillRect(pixmap, clip, Rect{span.x0, span.y, span.x1 + 1, span.y + 1}, brushValue);
        }
    }
    if (!drawOutline) {
        return;
    }
    // A wide pen still marks a single-pixel box: its disc at that pixel.
    if (width == 1 && height == 1 && penWidth > 1) {
        outline.push_back(Span{box.top, box.left, box.left});
    }
    StrokeSpans(pixmap, clip, outline.data(), outline.size(), penWidth, penValue);
}

}  // namespace quorvel::raster
