// SPDX-License-Identifier: MIT
// The two emblems: "LCD", a rule and "monitor" in red on silver, drawn from vector
// shapes and smoothed with three edge tones chosen by how much of each pixel is ink.
#pragma once

#include <string>
#include <vector>

#include "image_files.h"

namespace gen {

// Colour-table indices of the emblems' colours.
enum EmblemIndex : uint8_t {
    kRed = 2,         // (255, 0, 0): letters and rule
    kNearRed = 3,     // (239, 49, 49): edge tone closest to red
    kMiddle = 4,      // (231, 99, 99): middle edge tone
    kNearSilver = 5,  // (212, 164, 164): edge tone closest to the background
    kSilver = 254,    // (192, 192, 192): background
};

// An axis-aligned box; left and top inside, right and bottom outside.
struct Box {
    double left, top, right, bottom;
};

// A region: the points of `clip` inside the outer ellipse and outside the inner
// one. A zero outer radius means no outer ellipse (the whole clip box), a zero
// inner radius no hole.
struct Shape {
    Box clip;
    double centreX = 0, centreY = 0;
    double outerX = 0, outerY = 0;
    double innerX = 0, innerY = 0;

    bool Contains(double x, double y) const;
};

struct EmblemDesign {
    int width, height;
    std::vector<Shape> ink;  // union of the letters
    // How far, in pixels, each pixel's sampling square reaches past its own edges: a
    // little more than the pixel itself gives the smooth edges two tones' width.
    double spread;
    std::vector<Box> solid;  // pixel-aligned areas of full colour (the rule), not spread
    // How many pixels get each colour, from the most covered down; the rest are silver.
    int redCount, nearRedCount, middleCount, nearSilverCount;
};

EmblemDesign SmallEmblemDesign();
EmblemDesign LargeEmblemDesign();

// How much of each pixel the ink covers, row-major: the fraction of a 16 x 16 grid
// of samples over the pixel's square widened by `spread` on each side; 1 inside
// the solid areas.
std::vector<double> InkCoverage(const EmblemDesign& design);

// The emblem: pixels ranked by coverage (ties in reading order), the most covered
// ones red, the next ones the three edge tones in turn, the rest silver. A design
// whose counts do not fit its shapes (a pixel without ink would be coloured, or a
// fully covered one would not be red) sets `fault` to say so.
IndexedImage RenderEmblem(const EmblemDesign& design, std::string* fault);

// The emblems' 256-entry colour table.
std::vector<Rgb> EmblemColourTable();

}  // namespace gen
