// SPDX-License-Identifier: MIT
// An independent model of the finished pattern: for each pixel, the colour
// that the topmost layer covering it gives, decided by predicates on the
// pixel's position. Ellipse outlines are left out (`excluded`): their exact
// pixels are checked by their own properties elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "pattern_circles.h"
#include "rendered_window.h"

namespace pattern_test {

using test_support::ExpectedPixel;

class ReferenceModel {
public:
    // `small` and `large` are the emblems as the display shows them; empty
    // images stand for emblems that failed to load.
    ReferenceModel(const PatternWindow& layout, int depth, Image small, Image large);
    ExpectedPixel At(int x, int y) const;
    // The model as the picture comparison takes it.
    test_support::PictureModel Model() const {
        return [this](int x, int y) { return At(x, y); };
    }

private:
    ExpectedPixel Bars(int x, int y, bool* hit) const;
    ExpectedPixel Ramps(int x, int y, bool* hit) const;
    ExpectedPixel Stripes(int x, int y, bool* hit) const;
    ExpectedPixel Circles(int x, int y, bool* hit) const;
    ExpectedPixel Ground(int x, int y) const;
    int V(int k) const { return l.marginLeft + k * l.cellWidth; }
    int Hl(int k) const { return l.marginTop + k * l.cellHeight; }
    int Edge(int k) const;

    PatternWindow l;
    int depth;
    Image small;
    Image large;
    test_support::PatternCircles circles;
};

// The grid of the window, as the circle geometry takes it.
test_support::PatternLayout LayoutOf(const PatternWindow& window);

// True when pixel (x, y) lies within `band` pixels of the ellipse inscribed
// in the box, corners in either order.
bool NearEllipse(int x, int y, const test_support::EllipseBox& box, double band);

// Emblem bitmap `id` loaded and read back as the display shows it; empty if
// it cannot be loaded.
Image LoadEmblemImage(int id);

}  // namespace pattern_test
