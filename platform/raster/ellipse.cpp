// SPDX-License-Identifier: MIT
// Ellipses inscribed in a box: the outline is a closed 8-connected curve
// traced one step at a time through the pixel grid, the inside is what lies
// between its left and right halves on each row. Wide pens cover a band
// around the curve; wide lines use the same band around one segment.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixmap.h"

namespace quorvel::raster {

namespace {

using Wide = __int128;

struct Point {
    int x;
    int y;
};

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
std::vector<Span> TraceTopLeft(int width, int height, std::vector<Point>* points) {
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
        points->push_back(Point{px, py});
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
// per row the extent of the whole figure (outline and inside), for rows
// firstRow..lastRow only; with `curve`, also the whole closed curve.
void EllipseSpans(int width, int height, int firstRow, int lastRow, std::vector<Span>* outline,
                  std::vector<Span>* extent, std::vector<Point>* curve) {
    // Boxes one or two pixels thin are all outline; a single pixel is a
    // closed curve of no length and draws nothing.
    if (width <= 2 || height <= 2) {
        if (width == 1 && height == 1) {
            return;
        }
        for (int y = std::max(0, firstRow); y <= std::min(height - 1, lastRow); ++y) {
            outline->push_back(Span{y, 0, width - 1});
            extent->push_back(Span{y, 0, width - 1});
        }
        return;
    }
    std::vector<Point> quadrant;
    const std::vector<Span> top = TraceTopLeft(width, height, &quadrant);
    // The whole closed curve, clockwise from the middle of the left side.
    for (auto it = quadrant.begin(); curve && it != quadrant.end(); ++it) {
        curve->push_back(*it);
    }
    for (auto it = quadrant.rbegin(); curve && it != quadrant.rend(); ++it) {
        curve->push_back(Point{width - 1 - it->x, it->y});
    }
    for (auto it = quadrant.begin(); curve && it != quadrant.end(); ++it) {
        curve->push_back(Point{width - 1 - it->x, height - 1 - it->y});
    }
    for (auto it = quadrant.rbegin(); curve && it != quadrant.rend(); ++it) {
        curve->push_back(Point{it->x, height - 1 - it->y});
    }
    for (int y = std::max(0, firstRow); y <= std::min(height - 1, lastRow); ++y) {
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

// The points within `radius` of the segment a-b (a capsule), with what its
// rows need worked out once: the band's corners along the segment.
struct Capsule {
    Point a;
    Point b;
    bool hasBand;
    double corners[4][2];
};

// The capsule around a-b.
Capsule MakeCapsule(Point a, Point b, double radius) {
    Capsule capsule{a, b, false, {}};
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length > 0) {
        // The band along the segment: a rectangle with these corners.
        const double nx = -dy / length * radius;
        const double ny = dx / length * radius;
        capsule.hasBand = true;
        capsule.corners[0][0] = a.x + nx;
        capsule.corners[0][1] = a.y + ny;
        capsule.corners[1][0] = b.x + nx;
        capsule.corners[1][1] = b.y + ny;
        capsule.corners[2][0] = b.x - nx;
        capsule.corners[2][1] = b.y - ny;
        capsule.corners[3][0] = a.x - nx;
        capsule.corners[3][1] = a.y - ny;
    }
    return capsule;
}

// Half the width of a pen's disc on the rows around its centre: for the row
// offsets 0..reach, sqrt(radius^2 - offset^2), or -1 where the row misses
// the disc (and every offset beyond reach misses it).
std::vector<double> DiscHalfWidths(double radius, int reach) {
    std::vector<double> halves(static_cast<size_t>(reach) + 1);
    for (int offset = 0; offset <= reach; ++offset) {
        const double dy = offset;
        const double room = radius * radius - dy * dy;
        halves[static_cast<size_t>(offset)] = room >= 0 ? std::sqrt(room) : -1;
    }
    return halves;
}

// The part of row y inside the capsule, as [low, high]; false when the row
// misses it.
bool CapsuleRow(const Capsule& capsule, const std::vector<double>& halves, int y, double* low,
                double* high) {
    double lo = HUGE_VAL;
    double hi = -HUGE_VAL;
    for (const Point& end : {capsule.a, capsule.b}) {
        const int64_t offset = std::abs(int64_t{y} - end.y);
        if (offset < static_cast<int64_t>(halves.size()) &&
            halves[static_cast<size_t>(offset)] >= 0) {
            const double half = halves[static_cast<size_t>(offset)];
            lo = std::min(lo, end.x - half);
            hi = std::max(hi, end.x + half);
        }
    }
    if (capsule.hasBand) {
        for (int i = 0; i < 4; ++i) {
            const double* p = capsule.corners[i];
            const double* q = capsule.corners[(i + 1) % 4];
            if (p[1] == q[1]) {
                if (p[1] == y) {
                    lo = std::min({lo, p[0], q[0]});
                    hi = std::max({hi, p[0], q[0]});
                }
            } else if ((p[1] - y) * (q[1] - y) <= 0) {
                const double x = p[0] + (y - p[1]) / (q[1] - p[1]) * (q[0] - p[0]);
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    *low = lo;
    *high = hi;
    return lo <= hi;
}

// A closed interval of a row's covered part.
struct Covered {
    double low;
    double high;
};

// Adds [low, high] to a row's covered part, kept as disjoint intervals in
// order: the new one swallows every interval it overlaps or touches.
void Cover(std::vector<Covered>* row, double low, double high) {
    auto first = row->begin();
    while (first != row->end() && first->high < low) {
        ++first;
    }
    auto last = first;
    while (last != row->end() && last->low <= high) {
        low = std::min(low, last->low);
        high = std::max(high, last->high);
        ++last;
    }
    if (first == last) {
        row->insert(first, Covered{low, high});
        return;
    }
    *first = Covered{low, high};
    row->erase(first + 1, last);
}

// A wide pen along a closed curve of pixel centres: every point within half
// the pen's width of the curve is covered, and a pixel is painted when its
// row's covered part reaches into its left half, x - 0.5 < covered <= x.
// This is how Wine draws wide ellipse outlines, pixel for pixel.
//
// Each segment between neighbouring points covers a capsule; each row keeps
// the union of what the capsules cover on it as it grows, which stays a few
// intervals, so a ring at 8K needs no list of every (segment, row) piece.
std::vector<Span> WideCurveSpans(const std::vector<Point>& curve, int penWidth, int firstRow,
                                 int lastRow) {
    if (curve.empty()) {
        return {};
    }
    const double radius = penWidth / 2.0;
    const int reach = penWidth / 2 + 1;
    int top = curve.front().y;
    int bottom = top;
    for (const Point& point : curve) {
        top = std::min(top, point.y);
        bottom = std::max(bottom, point.y);
    }
    top = static_cast<int>(std::max<int64_t>(int64_t{top} - reach, firstRow));
    bottom = static_cast<int>(std::min<int64_t>(int64_t{bottom} + reach, lastRow));
    if (top > bottom) {
        return {};
    }
    const std::vector<double> halves = DiscHalfWidths(radius, reach);
    std::vector<std::vector<Covered>> rows(static_cast<size_t>(bottom - top) + 1);
    const size_t count = curve.size();
    for (size_t i = 0; i < count; ++i) {
        const Capsule capsule = MakeCapsule(curve[i], curve[(i + 1) % count], radius);
        const int from = std::max(std::min(capsule.a.y, capsule.b.y) - reach, top);
        const int to = std::min(std::max(capsule.a.y, capsule.b.y) + reach, bottom);
        for (int y = from; y <= to; ++y) {
            double low;
            double high;
            if (CapsuleRow(capsule, halves, y, &low, &high)) {
                Cover(&rows[static_cast<size_t>(y - top)], low, high);
            }
        }
    }
    std::vector<Span> spans;
    for (size_t row = 0; row < rows.size(); ++row) {
        for (const Covered& covered : rows[row]) {
            const int first = static_cast<int>(std::floor(covered.low - 0.5)) + 1;
            const int last = static_cast<int>(std::floor(covered.high));
            if (first <= last) {
                spans.push_back(Span{top + static_cast<int>(row), first, last});
            }
        }
    }
    return spans;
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

void DrawWideLine(const Pixmap& pixmap, const Rect& clip, int x0, int y0, int x1, int y1,
                  int penWidth, uint32_t value) {
    const Rect area = Intersect(clip, Bounds(pixmap));
    const std::vector<Span> spans =
        WideCurveSpans({Point{x0, y0}, Point{x1, y1}}, penWidth, area.top, area.bottom - 1);
    StrokeSpans(pixmap, clip, spans.data(), spans.size(), 1, value);
}

EllipseFigure TraceEllipse(const Pixmap& pixmap, const Rect& clip, const Rect& box,
                           const FigureStyle& style) {
    EllipseFigure figure{};
    figure.style = style;
    if (box.IsEmpty()) {
        return figure;
    }
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // Only the rows the clip lets through (and a wide pen's reach beyond
    // them) are turned into spans, so a huge, mostly hidden figure stays cheap.
    const Rect area = Intersect(clip, Bounds(pixmap));
    const int reach = style.penWidth / 2 + 1;
    const int firstRow =
        static_cast<int>(std::max<int64_t>(int64_t{area.top} - box.top - reach, 0));
    const int lastRow = static_cast<int>(
        std::min<int64_t>(int64_t{area.bottom} - 1 - box.top + reach, int64_t{height} - 1));
    if (area.IsEmpty() || firstRow > lastRow) {
        return figure;
    }
    std::vector<Span> outline;
    std::vector<Point> curve;
    EllipseSpans(width, height, firstRow, lastRow, &outline, &figure.inside,
                 style.outline && style.penWidth > 1 ? &curve : nullptr);
    Offset(&outline, box.left, box.top);
    Offset(&figure.inside, box.left, box.top);
    if (!style.outline) {
        return figure;
    }
    if (style.penWidth > 1 && !curve.empty()) {
        figure.outline = WideCurveSpans(curve, style.penWidth, firstRow - reach, lastRow + reach);
        Offset(&figure.outline, box.left, box.top);
        figure.outlinePen = 1;
        return figure;
    }
    // Boxes too thin for a curve: their pixels with the pen's disc; a wide
    // pen still marks a single-pixel box.
    if (width == 1 && height == 1 && style.penWidth > 1) {
        outline.push_back(Span{box.top, box.left, box.left});
    }
    figure.outline = std::move(outline);
    figure.outlinePen = style.penWidth;
    return figure;
}

void PaintEllipse(const Pixmap& pixmap, const Rect& clip, const EllipseFigure& figure) {
    if (figure.style.fill) {
        for (const Span& span : figure.inside) {
            FillRect(pixmap, clip, Rect{span.x0, span.y, span.x1 + 1, span.y + 1},
                     figure.style.brushValue);
        }
    }
    if (figure.style.outline) {
        StrokeSpans(pixmap, clip, figure.outline.data(), figure.outline.size(), figure.outlinePen,
                    figure.style.penValue);
    }
}

void DrawEllipse(const Pixmap& pixmap, const Rect& clip, const Rect& box,
                 const FigureStyle& style) {
    PaintEllipse(pixmap, clip, TraceEllipse(pixmap, clip, box, style));
}

}  // namespace quorvel::raster
