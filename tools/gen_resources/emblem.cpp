// SPDX-License-Identifier: MIT
#include "emblem.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace gen {

// True if the point lies in the region.
bool Shape::Contains(double x, double y) const {
    if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return false;
    auto inside = [&](double rx, double ry) {
        const double dx = (x - centreX) / rx, dy = (y - centreY) / ry;
        return dx * dx + dy * dy < 1.0;
    };
    if (outerX > 0 && !inside(outerX, outerY)) return false;
    if (innerX > 0 && inside(innerX, innerY)) return false;
    return true;
}

namespace {

// The box itself.
Shape Rect(double left, double top, double right, double bottom) {
    return Shape{{left, top, right, bottom}};
}

// Part of an elliptical ring (or, with zero inner radii, of a filled ellipse) within clip.
Shape Arc(double cx, double cy, double ox, double oy, double ix, double iy, Box clip) {
    Shape s{clip};
    s.centreX = cx;
    s.centreY = cy;
    s.outerX = ox;
    s.outerY = oy;
    s.innerX = ix;
    s.innerY = iy;
    return s;
}

// Adds a letter's shapes to the emblem's.
void Append(std::vector<Shape>& to, const std::vector<Shape>& shapes) {
    to.insert(to.end(), shapes.begin(), shapes.end());
}

// Capital L: stem and foot.
std::vector<Shape> LetterL(double left, double right, double top, double bottom, double stem,
                           double foot) {
    return {Rect(left, top, left + stem, bottom), Rect(left, bottom - foot, right, bottom)};
}

// Capital C: an elliptical ring open on the right between horizontal terminals
// `gap` above and below the centre; the terminals end at `right`, the bowl is a
// little wider.
std::vector<Shape> LetterC(double left, double right, double top, double bottom, double strokeX,
                           double strokeY, double gap) {
    const double cy = (top + bottom) / 2, oy = (bottom - top) / 2;
    const double ox = (right - left) / (1 + std::sqrt(1 - (gap / oy) * (gap / oy)));
    const double cx = left + ox;
    const double ix = ox - strokeX, iy = oy - strokeY;
    return {Arc(cx, cy, ox, oy, ix, iy, {left, top, cx, bottom}),
            Arc(cx, cy, ox, oy, ix, iy, {cx, top, right, cy - gap}),
            Arc(cx, cy, ox, oy, ix, iy, {cx, cy + gap, right, bottom})};
}

// Capital D: stem, straight top and bottom bars, and a half-elliptical bowl from bowlX.
std::vector<Shape> LetterD(double left, double right, double top, double bottom, double stem,
                           double strokeY, double strokeX, double bowlX) {
    const double cy = (top + bottom) / 2, ox = right - bowlX, oy = (bottom - top) / 2;
    return {Rect(left, top, left + stem, bottom), Rect(left, top, bowlX, top + strokeY),
            Rect(left, bottom - strokeY, bowlX, bottom),
            Arc(bowlX, cy, ox, oy, ox - strokeX, oy - strokeY, {bowlX, top, right, bottom})};
}

// A shoulder: the upper half of a ring from `left` to `right` with its top at `top`,
// continued down to `bottom` by its right-hand stem.
std::vector<Shape> Shoulder(double left, double right, double top, double bottom, double stem,
                            double strokeY, double rise) {
    const double cx = (left + right) / 2, ox = (right - left) / 2, cy = top + rise;
    return {Arc(cx, cy, ox, rise, ox - stem, rise - strokeY, {left, top, right, cy}),
            Rect(right - stem, cy, right, bottom)};
}

// Lower-case n (one bay) or m (two bays): a full stem on the left and shoulders.
std::vector<Shape> LetterNM(int bays, double left, double right, double top, double bottom,
                            double stem, double strokeY, double rise) {
    std::vector<Shape> shapes{Rect(left, top + strokeY, left + stem, bottom)};
    const double bay = (right - left - stem) / bays;  // from one stem's left edge to the next
    for (int i = 0; i < bays; ++i) {
        Append(shapes, Shoulder(left + i * bay, left + (i + 1) * bay + stem, top, bottom, stem,
                                strokeY, rise));
    }
    return shapes;
}

// Lower-case o: an elliptical ring.
std::vector<Shape> LetterO(double left, double right, double top, double bottom, double strokeX,
                           double strokeY) {
    const double ox = (right - left) / 2, oy = (bottom - top) / 2;
    return {Arc((left + right) / 2, (top + bottom) / 2, ox, oy, ox - strokeX, oy - strokeY,
                {left, top, right, bottom})};
}

// Lower-case i: stem and a square dot.
std::vector<Shape> LetterI(double left, double right, double dotTop, double dotBottom, double top,
                           double bottom) {
    return {Rect(left, dotTop, right, dotBottom), Rect(left, top, right, bottom)};
}

// Lower-case t: stem from `stemTop`, crossbar, and a tail curving right at the foot.
std::vector<Shape> LetterT(double left, double right, double stemLeft, double stem, double stemTop,
                           double barTop, double barBottom, double bottom, double tailRise,
                           double tailStroke) {
    const double stemRight = stemLeft + stem;
    const double cy = bottom - tailRise;
    const double ox = right - stemLeft;
    return {Rect(stemLeft, stemTop, stemRight, cy), Rect(left, barTop, right, barBottom),
            Arc(right, cy, ox, tailRise, ox - stem, tailRise - tailStroke,
                {stemLeft, cy, right, bottom})};
}

// Lower-case r: stem and an arm rising to a vertical terminal at `right`.
std::vector<Shape> LetterR(double left, double right, double top, double bottom, double stem,
                           double strokeY, double rise, double armEnd) {
    const double ox = right - left, cy = top + rise;
    return {Rect(left, top, left + stem, bottom),
            Arc(right, cy, ox, rise, ox - stem, rise - strokeY,
                {left + stem, top, right, std::min(cy, armEnd)})};
}

}  // namespace

// Edges sit a spread inside the first and last pixel of each listed row and column,
// so that the widened sampling squares of the pixels outside see no ink.

EmblemDesign LargeEmblemDesign() {
    const double s = 0.3;
    EmblemDesign d{134, 67, {}, s, {}, 3736, 385, 306, 435};
    // "LCD": straight strokes on rows 1 to 34, the round C overshooting by a pixel.
    const double capTop = 1 + s, capBottom = 35 - s, stem = 11.6, bar = 10.2;
    Append(d.ink, LetterL(5 + s, 39 - s, capTop, capBottom, stem, bar));
    Append(d.ink, LetterC(39 + s, 84 - s, 0.3, 35.7, 12.6, 10.4, 5.2));
    Append(d.ink, LetterD(87 + s, 130 - s, capTop, capBottom, stem, bar, 12.6, 107));
    // The rule: rows 40 and 41 across the whole width.
    d.solid.push_back({0, 40, 134, 42});
    // "monitor": x-height rows 50 to 66, i's dot and t's top from row 45.
    const double top = 50 + s, bottom = 67, lower = 6.9, strokeY = 5.9, rise = 8;
    Append(d.ink, LetterNM(2, 1 + s, 28 - s, top, bottom, lower, strokeY, rise));
    Append(d.ink, LetterO(30 + s, 49 - s, top, bottom, 6.7, 5.5));
    Append(d.ink, LetterNM(1, 51 + s, 69 - s, top, bottom, lower, strokeY, rise));
    Append(d.ink, LetterI(72 + s, 79 - s, 45 + s, 48.6, top, bottom));
    Append(d.ink, LetterT(80 + s, 95 - s, 82.7, lower, 45 + s, top, top + 5, bottom, 7, 5.6));
    Append(d.ink, LetterO(96 + s, 115 - s, top, bottom, 6.7, 5.5));
    Append(d.ink, LetterR(117 + s, 132 - s, top, bottom, lower, strokeY, 9, 56.2));
    return d;
}

EmblemDesign SmallEmblemDesign() {
    const double s = 0.2;
    EmblemDesign d{66, 36, {}, s, {}, 695, 156, 230, 67};
    // "LCD" on rows 2 to 17.
    const double capTop = 2 + s, capBottom = 18 - s, stem = 5.2, bar = 4.6;
    Append(d.ink, LetterL(4 + s, 20 - s, capTop, capBottom, stem, bar));
    Append(d.ink, LetterC(20 + s, 41 - s, capTop, capBottom, 5.3, 4.4, 2.4));
    Append(d.ink, LetterD(43 + s, 63 - s, capTop, capBottom, stem, bar, 5.3, 52));
    // The rule: row 20 across the whole width.
    d.solid.push_back({0, 20, 66, 21});
    // "monitor": x-height rows 25 to 34, i's dot and t's top from row 23; row 35 stays silver.
    const double top = 25 + s, bottom = 35 - s, lower = 3.1, strokeY = 2.8, rise = 4.4;
    Append(d.ink, LetterNM(2, 4 + s, 16.7, top, bottom, 2.7, strokeY, rise));
    Append(d.ink, LetterO(17.7, 25.9, top, bottom, 3.0, 2.6));
    Append(d.ink, LetterNM(1, 26.9, 34.5, top, bottom, lower, strokeY, rise));
    // The i's dot has one row to itself: its middle is set in full colour, as the
    // spread would otherwise leave it a pale smudge.
    Append(d.ink, LetterI(35.4, 38.7, 23 + s, 24 - s, top, bottom));
    d.solid.push_back({36, 23, 38, 24});
    Append(d.ink, LetterT(39.7, 45.7, 40.8, lower, 23 + s, top, top + 2.3, bottom, 3.6, 2.7));
    Append(d.ink, LetterO(46.7, 54.9, top, bottom, 3.0, 2.6));
    Append(d.ink, LetterR(55.9, 63 - s, top, bottom, lower, strokeY, 4.6, 28.2));
    return d;
}

std::vector<double> InkCoverage(const EmblemDesign& design) {
    constexpr int kSamples = 16;
    const double side = 1 + 2 * design.spread;
    std::vector<double> coverage(size_t(design.width) * design.height, 0.0);
    for (int y = 0; y < design.height; ++y) {
        for (int x = 0; x < design.width; ++x) {
            bool solid = false;
            for (const Box& b : design.solid) {
                solid = solid || (x >= b.left && x < b.right && y >= b.top && y < b.bottom);
            }
            if (solid) {
                coverage[size_t(y) * design.width + x] = 1.0;
                continue;
            }
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x - design.spread + side * (sx + 0.5) / kSamples;
                    const double py = y - design.spread + side * (sy + 0.5) / kSamples;
                    for (const Shape& s : design.ink) {
                        if (s.Contains(px, py)) {
                            ++hits;
                            break;
                        }
                    }
                }
            }
            coverage[size_t(y) * design.width + x] = double(hits) / (kSamples * kSamples);
        }
    }
    return coverage;
}

IndexedImage RenderEmblem(const EmblemDesign& design, std::string* fault) {
    const std::vector<double> coverage = InkCoverage(design);
    std::vector<size_t> order(coverage.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return coverage[a] > coverage[b]; });

    IndexedImage image(design.width, design.height, kSilver);
    const int counts[] = {design.redCount, design.nearRedCount, design.middleCount,
                          design.nearSilverCount};
    const uint8_t colours[] = {kRed, kNearRed, kMiddle, kNearSilver};
    size_t rank = 0;
    for (int tone = 0; tone < 4; ++tone) {
        for (int i = 0; i < counts[tone] && rank < order.size(); ++i, ++rank) {
            image.pixels[order[rank]] = colours[tone];
        }
    }
    fault->clear();
    if (rank < size_t(design.redCount + design.nearRedCount + design.middleCount +
                      design.nearSilverCount)) {
        *fault = "more coloured pixels than the emblem has";
    }
    for (size_t i = 0; i < coverage.size() && fault->empty(); ++i) {
        if (coverage[i] == 0.0 && image.pixels[i] != kSilver) {
            *fault = "a pixel without ink is coloured";
        } else if (coverage[i] == 1.0 && image.pixels[i] != kRed) {
            *fault = "a fully covered pixel is not red";
        }
    }
    return image;
}

std::vector<Rgb> EmblemColourTable() {
    std::vector<Rgb> table(256, Rgb{0, 0, 0});
    table[1] = {206, 173, 173};
    table[kRed] = {255, 0, 0};
    table[kNearRed] = {239, 49, 49};
    table[kMiddle] = {231, 99, 99};
    table[kNearSilver] = {212, 164, 164};
    const uint8_t greys[] = {63, 107, 149, 192, 255};
    for (int i = 0; i < 5; ++i) table[251 + i] = {greys[i], greys[i], greys[i]};
    return table;
}

}  // namespace gen
