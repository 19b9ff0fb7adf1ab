#include "emblem.h"

#include <algorithm>
#include <numeric>

namespace gen {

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

void Append(std::vector<Shape>& to, const std::vector<Shape>& shapes) {
    to.insert(to.end(), shapes.begin(), shapes.end());
}

// Capital L: stem and foot.
std::vector<Shape> LetterL(double left, double right, double top, double bottom, double stem,
                           double foot) {
    return {Rect(left, top, left + stem, bottom), Rect(left, bottom - foot, right, bottom)};
}

// Capital C: an elliptical ring open on the right between horizontal terminals
// `gap` above and below the centre.
std::vector<Shape> LetterC(double left, double right, double top, double bottom, double strokeX,
                           double strokeY, double gap) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double ox = (right - left) / 2, oy = (bottom - top) / 2;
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
std::vector<Shape> LetterI(double left, double right, double dotTop, double dotBottom,
                           double top, double bottom) {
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

EmblemDesign LargeEmblemDesign() {
    EmblemDesign d{134, 67, {}, 0.15, {}, 3736, 385, 306, 435};
    // "LCD": straight strokes on rows 1 to 34, the round C overshooting by a pixel.
    Append(d.ink, LetterL(5.15, 39.2, 1, 35, 10.8, 9.4));
    Append(d.ink, LetterC(39.3, 83.8, 0.45, 35.55, 11.6, 9.6, 5.6));
    Append(d.ink, LetterD(87.25, 129.75, 1, 35, 10.8, 9.4, 11.6, 107));
    // The rule: rows 40 and 41 across the whole width.
    d.solid.push_back({0, 40, 134, 42});
    // "monitor": x-height rows 50 to 66, i's dot and t's top from row 45.
    const double top = 50, bottom = 67, stem = 6.6, strokeY = 5.6, rise = 8;
    Append(d.ink, LetterNM(2, 1.25, 27.75, top, bottom, stem, strokeY, rise));
    Append(d.ink, LetterO(30.25, 48.75, top - 0.3, bottom + 0.3, 6.8, 5.6));
    Append(d.ink, LetterNM(1, 51.25, 68.75, top, bottom, stem, strokeY, rise));
    Append(d.ink, LetterI(72.2, 78.8, 45, 49.2, top, bottom));
    Append(d.ink, LetterT(80.25, 94.75, 82.6, stem, 45.3, top, top + 4.8, bottom, 7, 5.4));
    Append(d.ink, LetterO(96.25, 114.75, top - 0.3, bottom + 0.3, 6.8, 5.6));
    Append(d.ink, LetterR(117.25, 131.75, top, bottom, stem, strokeY, 9, 56));
    return d;
}

EmblemDesign SmallEmblemDesign() {
    EmblemDesign d{66, 36, {}, 0.0, {}, 695, 156, 230, 67};
    // "LCD" on rows 2 to 17.
    Append(d.ink, LetterL(4.2, 20.3, 2, 18, 5.2, 4.6));
    Append(d.ink, LetterC(20.3, 40.8, 1.8, 18.2, 5.6, 4.6, 2.6));
    Append(d.ink, LetterD(43.2, 62.8, 2, 18, 5.2, 4.6, 5.6, 52));
    // The rule: row 20 across the whole width.
    d.solid.push_back({0, 20, 66, 21});
    // "monitor": x-height rows 25 to 34, i's dot and t's top from row 23; row 35 stays silver.
    const double top = 25, bottom = 35, stem = 3.4, strokeY = 2.9, rise = 4.4;
    Append(d.ink, LetterNM(2, 4.2, 15.8, top, bottom, stem, strokeY, rise));
    Append(d.ink, LetterO(16.6, 24.4, top - 0.15, bottom + 0.15, 3.4, 2.9));
    Append(d.ink, LetterNM(1, 25.6, 32.4, top, bottom, stem, strokeY, rise));
    Append(d.ink, LetterI(33.4, 36.6, 23, 24.6, top, bottom));
    Append(d.ink, LetterT(37.3, 42.7, 38.2, 3.2, 23.2, top, top + 2.4, bottom, 3.6, 2.8));
    Append(d.ink, LetterO(43.4, 51.2, top - 0.15, bottom + 0.15, 3.4, 2.9));
    Append(d.ink, LetterR(52.2, 58.8, top, bottom, 3.4, 2.9, 4.6, 28.2));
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

IndexedImage RenderEmblem(const EmblemDesign& design) {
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
