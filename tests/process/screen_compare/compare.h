// SPDX-License-Identifier: MIT
// Pixel comparison of a screen area with an expected image, with a mask that
// sets apart ellipse outlines (counted separately) and skipped areas.
#pragma once

#include <string>
#include <vector>

#include "image.h"
#include "pattern_circles.h"

// How one pixel of the compared area is judged.
enum class PixelClass : uint8_t {
    Exact,    // must match
    Outline,  // on an ellipse outline: a difference is counted apart
    Skipped,  // not compared
};

// Box as GDI's Ellipse takes it (either corner first), with its pen width.
struct EllipseOutline {
    int left, top, right, bottom;
    int penWidth;
    std::string name;  // for reports; may be empty
};

// Rectangle, left and top inclusive, right and bottom exclusive.
struct Area {
    int left, top, right, bottom;
};

struct Mask {
    int width = 0;
    int height = 0;
    std::vector<PixelClass> classes;
    std::vector<int> outlineOwner;  // index of the ellipse an outline pixel belongs to, or -1

    Mask(int maskWidth, int maskHeight)
        : width(maskWidth),
          height(maskHeight),
          classes(size_t(maskWidth) * maskHeight, PixelClass::Exact),
          outlineOwner(classes.size(), -1) {}
    PixelClass At(int x, int y) const { return classes[size_t(y) * width + x]; }
};

// Marks the pixels within half the pen width plus 1.5 pixels of the ideal
// ellipse curve as outline pixels of ellipse number `index` (pixels already
// classed keep their class and owner).
void MarkOutline(Mask* mask, const EllipseOutline& ellipse, int index = 0);

// Marks the area as skipped, clipped to the mask.
void MarkSkipped(Mask* mask, const Area& area);

// The grid layout of one pattern window, as `quorvel-render --layout` prints it.
using PatternLayout = test_support::PatternLayout;

// Parses "columns=16 rows=12 ... landscape=1"; false and `error` when a field
// is missing or malformed.
bool ParseLayout(const std::string& text, int width, int height, PatternLayout* layout,
                 std::string* error);

// The ellipses of the pattern: four corner circles, the centre ring, the
// centre disc and the four emblem discs, sized from the small emblem's
// bitmap resource.
std::vector<EllipseOutline> PatternEllipses(const PatternLayout& layout);

// Where the pattern uses palette-relative colours: both grey runs and the
// colour ramps.
std::vector<Area> PaletteColourAreas(const PatternLayout& layout);

// Marks every pixel whose colour in `fullColour` (the same picture at more
// than 8 bits per pixel) is not a static colour as skipped.
void MarkNonStaticSkipped(Mask* mask, const Image& fullColour);

struct PixelDifference {
    int x = -1;
    int y = -1;
    uint32_t actual = 0;
    uint32_t expected = 0;
};

struct CompareResult {
    long exactDiffering = 0;    // differing pixels that must match
    long outlineDiffering = 0;  // differing pixels on ellipse outlines
    long outlinePixels = 0;     // pixels classed as outline
    long skippedPixels = 0;
    std::vector<long> outlineDifferingByEllipse;  // indexed by the ellipse's number
    PixelDifference firstBad;                     // first differing exact pixel, row by row
    PixelDifference firstOutline;                 // first differing outline pixel
};

// Compares two images of the same size under the mask.
CompareResult Compare(const Image& actual, const Image& expected, const Mask& mask);

// An image of the comparison: expected dimmed, exact differences red,
// outline differences yellow, skipped areas tinted blue.
Image DiffImage(const Image& actual, const Image& expected, const Mask& mask);

// Keeps the top `bits[0]`, `bits[1]` and `bits[2]` bits (1 to 8) of each
// pixel's red, green and blue and clears the rest: a comparison at the
// precision of a screen that keeps fewer bits than it is shown with.
void KeepTopBits(Image* image, const int bits[3]);

// "#RRGGBB".
std::string HexColour(uint32_t pixel);
