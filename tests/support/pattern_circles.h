// SPDX-License-Identifier: MIT
// The ellipses of the pattern's circles layer, worked out from a window's
// grid and the small emblem's width: the one copy that the reference model
// of the pattern tests and the mask of screen-compare both use.
#pragma once

namespace test_support {

// The grid of one pattern window, as `quorvel-render --layout` prints it.
struct PatternLayout {
    int width = 0, height = 0;
    int columns = 0, rows = 0, cellWidth = 0, cellHeight = 0;
    int marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    int landscape = 1;
};

// A box as Ellipse takes it: the corners in the order the layer passes them
// (either may come first); once ordered, right and bottom are excluded.
struct EllipseBox {
    int left, top, right, bottom;
};

struct PatternCircles {
    // Each from its canvas-side grid corner, three cells across: top-left,
    // bottom-left, top-right, bottom-right.
    EllipseBox corners[4];
    EllipseBox ring;        // drawn with a pen of kRingPenWidth
    EllipseBox centreDisc;  // the large emblem is centred on its centre
    int centreX, centreY;
    // Grey discs under the small emblems, in the corner circles: top-left,
    // top-right, bottom-left, bottom-right; none without the small emblem.
    bool emblemDiscs;
    EllipseBox emblemDisc[4];
    int emblemCentre[4][2];  // where each small emblem is centred (x, y)
};

constexpr int kRingPenWidth = 5;

// The circles of a window with this grid; `smallEmblemWidth` 0 stands for a
// small emblem that did not load (no emblem discs then).
PatternCircles CirclesOf(const PatternLayout& layout, int smallEmblemWidth);

// The small emblem's width as the program measures it: from the header of
// the bitmap resource it loads. 0 when the resource is missing.
int SmallEmblemWidth();

}  // namespace test_support
