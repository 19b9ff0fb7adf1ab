// SPDX-License-Identifier: MIT
#include "reference_model.h"

#include <algorithm>
#include <cmath>

namespace pattern_test {

namespace {

// Works out the colour that a finished pattern should have at a given pixel, without drawing
// anything. The query asks the layers from the topmost down (bars, ramps, stripes, circles) and
// stops at the first that reports a hit; the ground layer answers for whatever is left. All layers
// measure from the same grid copy, with the landscape flag swapping the roles of rows and columns.
// The circle geometry is fixed at construction, from that grid and the small emblem's width.
// Helpers classify pixels against ellipses and read emblem bitmaps into plain pixel arrays.
const uint32_t kWhite = 0xFFFFFF;
const uint32_t kBlack = 0x000000;
const uint32_t kSilver = 0xC0C0C0;

// Bars and swatches, as 0x00RRGGBB, in their table order.
const uint32_t kFull[8] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                           0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
// Paired with kFull by index, so both tables must keep the same order: white goes with 0xC0C0C0
// and black with 0x808080.
const uint32_t kDark[8] = {0xC0C0C0, 0x808000, 0x008080, 0x008000,
                           0x800080, 0x800000, 0x000080, 0x808080};

// from <= v <= toInclusive.
bool In(int v, int from, int toInclusive) {
    return v >= from && v <= toInclusive;
}

enum class Side { Inside, Outline, Outside };

// Where pixel (x, y) lies relative to the ellipse inscribed in the box
// [left, right) x [top, bottom), corners in either order: `band` pixels
// either side of the curve count as outline.
Side EllipseSide(int x, int y, const test_support::EllipseBox& box, double band) {
    // Sorting the corners first keeps both radii from going negative. The box needs some width and
    // height, because both radii are divisors below.
    const int left = std::min(box.left, box.right), right = std::max(box.left, box.right);
    const int top = std::min(box.top, box.bottom), bottom = std::max(box.top, box.bottom);
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    // Measured from the pixel's centre, hence the half.
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    const double f = dx * dx / (rx * rx) + dy * dy / (ry * ry) - 1.0;
    // Dividing the ellipse equation's value by the length of its gradient estimates the distance
    // to the curve in pixels, negative inside. For the box 0..20 by 0..20, pixel (19, 9) gives f =
    // -0.095 and gradient 0.19, so about -0.5: outline at a band of 2. The estimate is close near
    // the curve and coarser further off.
    const double gradient =
        2.0 * std::sqrt(dx * dx / (rx * rx * rx * rx) + dy * dy / (ry * ry * ry * ry));
    // The gradient is zero only at the exact centre, where the shorter radius is the true
    // distance.
    const double distance = gradient > 0 ? f / gradient : -std::min(rx, ry);
    if (distance < -band) return Side::Inside;
    if (distance > band) return Side::Outside;
    return Side::Outline;
}

// Colour of the emblem pixel at (x, y) when the emblem's top-left is at
// (left, top); false outside it.
bool EmblemPixel(const Image& emblem, int left, int top, int x, int y, uint32_t* rgb) {
    // An emblem that failed to load covers nothing, so the disc beneath it shows through.
    if (emblem.pixels.empty()) return false;
    if (x < left || y < top || x >= left + emblem.width || y >= top + emblem.height) return false;
    *rgb = emblem.At(x - left, y - top);
    return true;
}

}  // namespace

bool NearEllipse(int x, int y, const test_support::EllipseBox& box, double band) {
    return EllipseSide(x, y, box, band) == Side::Outline;
}

// The constructor passes this copy to CirclesOf, so the circles follow the same grid as the other
// layers.
test_support::PatternLayout LayoutOf(const PatternWindow& w) {
    test_support::PatternLayout layout;
    layout.width = w.width;
    layout.height = w.height;
    layout.columns = w.columns;
    layout.rows = w.rows;
    layout.cellWidth = w.cellWidth;
    layout.cellHeight = w.cellHeight;
    layout.marginLeft = w.marginLeft;
    layout.marginRight = w.marginRight;
    layout.marginTop = w.marginTop;
    layout.marginBottom = w.marginBottom;
    layout.landscape = w.landscape ? 1 : 0;
    return layout;
}

Image LoadEmblemImage(int id) {
    Image image;
    HBITMAP bitmap = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    if (bitmap == nullptr) return image;
    BITMAP info = {};
    GetObjectA(bitmap, sizeof(info), &info);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks for rows from the top down, which puts pixel (0, 0) first in the
    // array.
    header.bmiHeader.biHeight = -info.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    image.width = info.bmWidth;
    image.height = info.bmHeight;
    // At 32 bits per pixel the rows need no padding, so width times height entries hold the whole
    // bitmap.
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    GetDIBits(dc, bitmap, 0, image.height, image.pixels.data(), &header, DIB_RGB_COLORS);
    // The fourth byte of a BI_RGB pixel carries no colour; clearing it lets pixels compare equal
    // to 0x00RRGGBB values.
    for (uint32_t& pixel : image.pixels) pixel &= 0xFFFFFF;
    DeleteDC(dc);
    DeleteObject(bitmap);
    return image;
}

// The circles read this->small because the parameter of that name has already been moved from.
// This relies on `circles` being declared after `small` in the class, as members are initialised
// in declaration order. A missing emblem counts as width 0.
ReferenceModel::ReferenceModel(const PatternWindow& layout, int depth, Image small, Image large)
    : l(layout),
      depth(depth),
      small(std::move(small)),
      large(std::move(large)),
      circles(test_support::CirclesOf(LayoutOf(layout),
                                      this->small.pixels.empty() ? 0 : this->small.width)) {}

// Edge k of the eight-step runs, in whole-number arithmetic.
int ReferenceModel::Edge(int k) const {
    const int count = l.landscape ? l.columns : l.rows;
    const int cell = l.landscape ? l.cellWidth : l.cellHeight;
    const int margin = l.landscape ? l.marginLeft : l.marginTop;
    const int first = count / 2 - 3;
    const int factor = count % 2 ? 7 : 6;
    return margin + (8 * first + k * factor) * cell / 8;
}

ExpectedPixel ReferenceModel::At(int x, int y) const {
    // One flag serves all the layers, since each sets it to true on entry and to false before
    // returning without a colour.
    bool hit = false;
    ExpectedPixel pixel = Bars(x, y, &hit);
    if (hit) return pixel;
    pixel = Ramps(x, y, &hit);
    if (hit) return pixel;
    pixel = Stripes(x, y, &hit);
    if (hit) return pixel;
    pixel = Circles(x, y, &hit);
    if (hit) return pixel;
    return Ground(x, y);
}

// Swatch strips (drawn last, so checked first), then the eight bars.
ExpectedPixel ReferenceModel::Bars(int x, int y, bool* hit) const {
    *hit = true;
    const int n = l.landscape ? l.rows : l.columns;
    // Six tenths of the cells across, rounded to nearest: 12 gives 7 and 14 gives 8. Stripes must
    // use the same formula, because its band starts on the line where the dark swatches end.
    const int band = (6 * n + 5) / 10;
    const int along = l.landscape ? x : y;
    const int across = l.landscape ? y : x;
    const int cell = l.landscape ? l.cellWidth : l.cellHeight;
    const int lastGrid = l.landscape ? l.columns : l.rows;
    // Across the long axis: the full half and the dark half of the strip cell.
    int fullFrom, fullTo, darkFrom, darkTo;
    if (l.landscape) {
        fullFrom = Hl(band - 1);
        fullTo = fullFrom + l.cellHeight / 2;
        darkFrom = fullTo;
        darkTo = Hl(band);
    } else {
        // Portrait is the landscape layout turned by a quarter, so positions across count back
        // from the right-hand side and the dark half lies on the lower x side.
        fullTo = V(l.columns - band + 1);
        fullFrom = fullTo - l.cellWidth / 2;
        darkFrom = V(l.columns - band);
        darkTo = fullFrom;
    }
    // Each strip is eight half-cell swatches, four cells long: one strip at the start of the grid
    // and one at its end.
    const int starts[2] = {l.landscape ? V(0) : Hl(0),
                           l.landscape ? V(lastGrid - 4) : Hl(lastGrid - 4)};
    // The dark strips are drawn after the full ones.
    for (int dark = 1; dark >= 0; --dark) {
        const int from = dark ? darkFrom : fullFrom;
        const int to = dark ? darkTo : fullTo;
        if (!In(across, from, to)) continue;
        for (int s = 0; s < 2; ++s) {
            for (int i = 7; i >= 0; --i) {
                const int a = starts[s] + i * cell / 2;
                const int b = starts[s] + (i + 1) * cell / 2;
                if (!In(along, a, b)) continue;
                if (along == a || along == b || across == from || across == to)
                    return {kWhite, "swatch outline", false};
                // The tables run backwards along the strip: swatch 0 takes entry 7 (black or grey)
                // and swatch 7 takes entry 0 (white or silver).
                return {(dark ? kDark : kFull)[7 - i], dark ? "dark swatch" : "full swatch", false};
            }
        }
    }
    for (int k = 0; k < 8; ++k) {
        if (!In(along, Edge(k), Edge(k + 1) - 1)) continue;
        const bool inRow =
            l.landscape ? In(y, Hl(l.rows - 3) + 1, Hl(l.rows - 2)) : In(x, V(2) + 1, V(3));
        if (inRow) return {kFull[k], "colour bar", false};
    }
    *hit = false;
    return {};
}

// Grey runs and the four ramps: every fill palette-relative.
ExpectedPixel ReferenceModel::Ramps(int x, int y, bool* hit) const {
    *hit = true;
    const int n = l.landscape ? l.rows : l.columns;
    const int runTwo = n >= 14 ? 2 : 1;
    const int along = l.landscape ? x : y;
    // Across-axis pixel ranges (inclusive) of run 1 and run 2.
    int runFrom[2], runTo[2], across;
    if (l.landscape) {
        across = y;
        // Both runs stay strictly between their two grid lines, hence the + 1 and - 1.
        runFrom[0] = Hl(l.rows - 2) + 1;
        runTo[0] = Hl(l.rows - 1) - 1;
        runFrom[1] = Hl(runTwo) + 1;
        runTo[1] = Hl(runTwo + 1) - 1;
    } else {
        across = x;
        runFrom[0] = V(1) + 1;
        runTo[0] = V(2) - 1;
        runFrom[1] = V(l.columns - 1 - runTwo) + 1;
        runTo[1] = V(l.columns - runTwo) - 1;
    }
    const int risingLevels[8] = {0, 36, 72, 109, 145, 182, 218, 250};
    for (int run = 0; run < 2; ++run) {
        if (!In(across, runFrom[run], runTo[run])) continue;
        for (int k = 0; k < 8; ++k) {
            // Edge(0) falls on a grid line, so the first step starts one pixel later; the other
            // steps meet without a gap.
            if (!In(along, Edge(k) + (k == 0), Edge(k + 1) - 1)) continue;
            const int level = risingLevels[run == 0 ? k : 7 - k];
            return {OnDisplay(PALETTERGB(level, level, level), depth),
                    run == 0 ? "rising grey step" : "falling grey step", false};
        }
    }

    // The ramps begin at the grid line where the second grey run ends and fill the next two cells,
    // half a cell per colour.
    const int place = runTwo + 1;
    const int axisFrom = (l.landscape ? V(4) : Hl(4)) + 1;
    const int axisTo = l.landscape ? V(l.columns - 4) : Hl(l.rows - 4);  // exclusive
    if (along < axisFrom || along >= axisTo) {
        *hit = false;
        return {};
    }
    // Band b (red, green, blue, grey) covers [bandFrom[b], bandTo[b]).
    int bandFrom[4], bandTo[4];
    if (l.landscape) {
        const int y0 = Hl(place), c = l.cellHeight;
        const int edges[5] = {y0 + 1, y0 + c / 2, y0 + c, y0 + 3 * c / 2, y0 + 2 * c};
        for (int b = 0; b < 4; ++b) {
            bandFrom[b] = edges[b];
            bandTo[b] = edges[b + 1];
        }
    } else {
        const int x0 = V(l.columns - place), c = l.cellWidth;
        // Edges run downwards here, so red lies nearest x0 and each pair is swapped to give from <
        // to. The last + 1 keeps the far grid line out of the grey band.
        const int edges[5] = {x0, x0 - c / 2, x0 - c, x0 - 3 * c / 2, x0 - 2 * c + 1};
        for (int b = 0; b < 4; ++b) {
            bandFrom[b] = edges[b + 1];
            bandTo[b] = edges[b];
        }
    }
    const int steps = depth <= 8 ? 32 : 256;
    // At least 1 here, since an empty span has already returned above; the division below depends
    // on that.
    const int length = axisTo - axisFrom;
    for (int b = 0; b < 4; ++b) {
        if (across < bandFrom[b] || across >= bandTo[b]) continue;
        // Step i starts at the nearest pixel to i x length / steps, halves up:
        // find the last step whose start is at or before the pixel.
        const int offset = along - axisFrom;
        // The quotient is only a first guess, which the loops correct for rounded starts. With
        // length 700 and 256 steps, offset 101 gives 36, but step 37 starts at 101.17, rounded to
        // 101, so i becomes 37.
        int i = (offset * steps) / length;
        while (i + 1 < steps && (2 * (i + 1) * length + steps) / (2 * steps) <= offset) ++i;
        while (i > 0 && (2 * i * length + steps) / (2 * steps) > offset) --i;
        // The 32 levels use the same rounding as the palette in OnDisplay, so each one matches an
        // entry exactly.
        const int level = steps == 256 ? i : i * 255 / 31;
        const COLORREF colors[4] = {PALETTERGB(level, 0, 0), PALETTERGB(0, level, 0),
                                    PALETTERGB(0, 0, level), PALETTERGB(level, level, level)};
        static const char* const names[4] = {"red ramp", "green ramp", "blue ramp", "grey ramp"};
        return {OnDisplay(colors[b], depth), names[b], false};
    }
    *hit = false;
    return {};
}

// The framed band of one-pixel stripes.
ExpectedPixel ReferenceModel::Stripes(int x, int y, bool* hit) const {
    *hit = true;
    const int n = l.landscape ? l.rows : l.columns;
    const int band = (6 * n + 5) / 10;
    if (l.landscape) {
        const int top = Hl(band), lower = Hl(l.rows - 3);
        if (In(y, top, lower)) {
            // The outermost pixels are white whatever their parity: at width 320, x = 319 is odd
            // but still white.
            const bool white = y == top || y == lower || x == 0 || x == l.width - 1 || x % 2 == 0;
            return {white ? kWhite : kBlack, white ? "stripe" : "stripe gap", false};
        }
    } else {
        const int left = V(3), right = V(l.columns - band);
        if (In(x, left, right)) {
            const bool white = x == left || x == right || y == 0 || y == l.height - 1 || y % 2 == 0;
            return {white ? kWhite : kBlack, white ? "stripe" : "stripe gap", false};
        }
    }
    *hit = false;
    return {};
}

// Emblems and their discs, the centre disc, the ring and the corner circles,
// from the topmost down.
ExpectedPixel ReferenceModel::Circles(int x, int y, bool* hit) const {
    *hit = true;
    uint32_t rgb = 0;
    const test_support::PatternCircles& c = circles;
    // Without emblem discs the small emblems are skipped too. Each emblem is tested before its own
    // disc because it lies on top of it.
    for (int i = 3; i >= 0 && c.emblemDiscs; --i) {
        const int* centre = c.emblemCentre[i];
        if (EmblemPixel(small, centre[0] - small.width / 2, centre[1] - small.height / 2, x, y,
                        &rgb))
            return {rgb, "small emblem", false};
        const Side side = EllipseSide(x, y, c.emblemDisc[i], 2.0);
        if (side == Side::Inside) return {kSilver, "emblem disc", false};
        if (side == Side::Outline) return {kSilver, "emblem disc outline", true};
    }
    if (EmblemPixel(large, c.centreX - large.width / 2, c.centreY - large.height / 2, x, y, &rgb))
        return {rgb, "large emblem", false};
    const Side disc = EllipseSide(x, y, c.centreDisc, 2.0);
    if (disc == Side::Inside) return {kSilver, "centre disc", false};
    if (disc == Side::Outline) return {kSilver, "centre disc outline", true};

    // Only the curve counts: pixels inside the ring fall through to the layers below.
    if (EllipseSide(x, y, c.ring, 4.0) == Side::Outline) return {kWhite, "centre ring", true};

    for (const test_support::EllipseBox& corner : c.corners) {
        const Side side = EllipseSide(x, y, corner, 2.0);
        if (side == Side::Outline) return {kWhite, "corner circle outline", true};
        // The corner circles are filled, so they hide the grid lines behind them.
        if (side == Side::Inside) return {kBlack, "corner circle inside", false};
    }
    *hit = false;
    return {};
}

// Grid lines over the framed black field.
ExpectedPixel ReferenceModel::Ground(int x, int y) const {
    if (x == 0 || y == 0 || x == l.width - 1 || y == l.height - 1) return {kWhite, "frame", false};
    // The lower bound matters because the remainder of a negative multiple is also 0, which would
    // put grid lines in the margin.
    const bool onColumn = x >= l.marginLeft && (x - l.marginLeft) % l.cellWidth == 0;
    const bool onRow = y >= l.marginTop && (y - l.marginTop) % l.cellHeight == 0;
    if (onColumn || onRow) return {kWhite, "grid line", false};
    return {kBlack, "background", false};
}

}  // namespace pattern_test
