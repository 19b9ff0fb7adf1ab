// SPDX-License-Identifier: MIT
// The geometry of each layer: areas of the rendered screen that must be one
// colour, each at a size that shows its rule (margins, odd cell counts,
// portrait, clipping at the frame, 8 bits per pixel); and the invariants of
// the grid and the ramps.
#include <algorithm>
#include <set>

#include "reference_model.h"
#include "resource.h"

namespace pattern_test {
namespace {

// The three values are greys, so they read the same as a COLORREF (0x00BBGGRR) and as a 0xRRGGBB
// pixel. That lets the table mix them freely with RGB() and PALETTERGB() colours. Any other colour
// has its red and blue bytes in opposite places in the two forms.
const uint32_t W = 0xFFFFFF;
const uint32_t K = 0x000000;
const uint32_t S = 0xC0C0C0;

// One row of the table is one rendered window plus one rectangle that must be a single colour. The
// colour is the one the drawing code asks for, not the one a low-depth screen ends up with; the
// test converts it for the depth.
struct AreaCase {
    int width;
    int height;
    int depth;
    const char* what;
    RECT area;  // right and bottom excluded
    COLORREF color;
};

// GoogleTest finds this by argument lookup and uses it to name the failing row, as in "1024x768@32
// stripe x=1022". Without it a failure would show the parameter as raw bytes.
std::ostream& operator<<(std::ostream& out, const AreaCase& c) {
    return out << c.width << "x" << c.height << "@" << c.depth << " " << c.what;
}

// A PALETTERGB grey level.
COLORREF Grey(int level) {
    // PALETTERGB sets a flag in the high byte of the COLORREF, which asks GDI for the nearest
    // entry of the palette selected in the DC. With no palette device the same value acts as the
    // plain grey.
    return PALETTERGB(level, level, level);
}

// Edges are exact, so a shape one pixel off fails. The grey run starts at x=321 because the grid
// line at 320 stays white, while bar 0 starts at 320 because the bars cover it. Run levels follow
// step * 255 / 7 (36 at step 1, 109 at step 3), except that the brightest is 250. In a ramp at
// 1024x768, 511 pixels lie between the grid lines at 256 and 768: 255 steps take two pixels and
// step 128 takes one, at x=513.
const AreaCase kAreaCases[] = {
    // Background frame and grid lines.
    {1024, 768, 32, "frame right column", {1023, 1, 1024, 384}, W},
    {1024, 768, 32, "frame bottom row", {1, 767, 1023, 768}, W},
    {1024, 768, 32, "grid line x=960 above the stripes", {960, 200, 961, 383}, W},
    {1024, 768, 32, "black between grid lines", {961, 193, 1023, 256}, K},
    {1360, 768, 32, "left margin black but for the frame", {1, 250, 8, 288}, K},
    {1360, 768, 32, "grid line 0 at x=8", {8, 200, 9, 383}, W},
    {1360, 768, 32, "grid line 28 at x=1352", {1352, 200, 1353, 383}, W},
    {1360, 768, 32, "right margin black", {1353, 250, 1359, 288}, K},
    {1366, 768, 32, "grid line 0 at x=11", {11, 200, 12, 383}, W},
    {1024, 600, 32, "horizontal grid line y=3", {200, 3, 300, 4}, W},
    {1024, 600, 32, "top margin black", {100, 1, 132, 3}, K},
    {1494, 249, 32, "vertical line inside the right margin at x=1491", {1491, 30, 1492, 90}, W},
    {768, 1366, 32, "horizontal grid line y=11", {400, 11, 500, 12}, W},
    // Corner circles, ring, disc and emblems.
    {1024, 768, 32, "emblem disc top-left, off the emblem", {45, 90, 60, 100}, S},
    {1024, 768, 32, "corner circle inside hides the grid", {20, 64, 30, 65}, K},
    {1024, 768, 32, "centre disc left of the emblem", {388, 380, 440, 384}, S},
    {1920, 1080, 32, "centre disc edge row", {900, 440, 1020, 445}, S},
    {1024, 600, 32, "centre disc radius 75 (left end)", {440, 300, 444, 301}, S},
    {1024, 600, 32, "outside the centre disc", {430, 301, 436, 302}, K},
    // Stripe block.
    {1024, 768, 32, "stripe band top outline y=448", {0, 448, 1024, 449}, W},
    {1024, 768, 32, "stripe band bottom outline y=576", {0, 576, 1024, 577}, W},
    {1024, 768, 32, "stripe x=1022", {1022, 449, 1023, 576}, W},
    {1024, 768, 32, "gap x=1021", {1021, 449, 1022, 576}, K},
    {1024, 768, 32, "stripe band covers the centre disc (gap x=511)", {511, 449, 512, 511}, K},
    {720, 400, 32, "one-cell band: top y=240", {0, 240, 720, 241}, W},
    {720, 400, 32, "one-cell band: gap x=1", {1, 241, 2, 280}, K},
    {719, 400, 32, "odd width: last stripe on the frame x=718", {718, 244, 719, 333}, W},
    {719, 400, 32, "odd width: gap x=717", {717, 245, 718, 332}, K},
    {768, 1024, 32, "portrait band left outline x=192", {192, 0, 193, 320}, W},
    {768, 1024, 32, "portrait band right outline x=320", {320, 0, 321, 1024}, W},
    {768, 1024, 32, "portrait stripe y=1022", {193, 1022, 320, 1023}, W},
    {768, 1024, 32, "portrait gap y=1021", {193, 1021, 320, 1022}, K},
    {768, 1366, 32, "portrait band 144..288", {144, 100, 145, 101}, W},
    {768, 1366, 32, "portrait band right outline x=288", {288, 701, 289, 702}, W},
    // Grey runs.
    {1024, 768, 32, "run 1 step 0 starts past the grid line", {321, 641, 368, 704}, Grey(0)},
    {1024, 768, 32, "run 1 step 1", {368, 641, 416, 704}, Grey(36)},
    {1024, 768, 32, "run 1 step 7 is 250", {656, 641, 704, 704}, Grey(250)},
    {1024, 768, 32, "run 1 grid line x=320 stays", {320, 641, 321, 704}, W},
    {1024, 768, 32, "run 1 grid line x=704 stays", {704, 641, 705, 704}, W},
    {1024, 768, 32, "run 2 step 0 is 250", {321, 65, 368, 128}, Grey(250)},
    {1024, 768, 32, "run 2 step 7 is black", {656, 65, 704, 128}, Grey(0)},
    {1024, 768, 8, "8 bpp: run 1 level 36 on palette entry 32", {368, 641, 416, 704}, Grey(36)},
    {1024, 768, 8, "8 bpp: run 2 level 250 on palette entry 246", {321, 65, 368, 128}, Grey(250)},
    {1024, 768, 8, "8 bpp: run 1 level 109 on palette entry 106", {464, 641, 512, 704}, Grey(109)},
    {848, 480, 32, "odd count: run 1 step 0", {285, 401, 319, 440}, Grey(0)},
    {848, 480, 32, "odd count: run 1 step 7", {529, 401, 564, 440}, Grey(250)},
    {848, 480, 32, "odd count: run 2 step 1", {319, 41, 354, 80}, Grey(218)},
    {1920, 1080, 32, "run 2 in row 2", {781, 121, 825, 180}, Grey(250)},
    {1920, 1080, 32, "run 1 in row 16", {781, 961, 825, 1020}, Grey(0)},
    {1366, 768, 32, "margin shifts run 1 step 0 to x=540", {540, 673, 575, 720}, Grey(0)},
    {1366, 768, 32, "grid line x=539 stays", {539, 673, 540, 720}, W},
    {1024, 600, 32, "truncated edges: run 1 step 1", {424, 532, 453, 564}, Grey(36)},
    {768, 1024, 32, "portrait run 1 step 0", {65, 321, 128, 368}, Grey(0)},
    {768, 1024, 32, "portrait run 1 step 7", {65, 656, 128, 704}, Grey(250)},
    {768, 1024, 32, "portrait run 2 step 0", {641, 321, 704, 368}, Grey(250)},
    {768, 1024, 32, "portrait run 2 step 7", {641, 656, 704, 704}, Grey(0)},
    // Colour ramps.
    {1024, 768, 32, "red ramp step 0", {257, 129, 259, 160}, PALETTERGB(0, 0, 0)},
    {1024, 768, 32, "red ramp step 1", {259, 129, 261, 160}, PALETTERGB(1, 0, 0)},
    {1024, 768, 32, "green ramp step 128, one pixel", {513, 160, 514, 192}, PALETTERGB(0, 128, 0)},
    {1024, 768, 32, "green ramp step 129", {514, 160, 516, 192}, PALETTERGB(0, 129, 0)},
    {1024, 768, 32, "blue ramp step 255", {766, 192, 768, 224}, PALETTERGB(0, 0, 255)},
    {1024, 768, 32, "grey ramp step 255", {766, 224, 768, 256}, Grey(255)},
    {1024, 768, 32, "grid line 4 stays", {256, 129, 257, 256}, W},
    {1024, 768, 32, "grid line 12 stays", {768, 129, 769, 256}, W},
    {1024, 768, 32, "outer grid line y=256 stays", {257, 256, 380, 257}, W},
    {1024, 768, 8, "32 steps: red step 0", {257, 129, 273, 160}, PALETTERGB(0, 0, 0)},
    {1024, 768, 8, "32 steps: red step 1 on its entry", {273, 129, 289, 160}, PALETTERGB(8, 0, 0)},
    {1024, 768, 8, "32 steps: 15-pixel step 16", {513, 160, 528, 192}, PALETTERGB(0, 131, 0)},
    {1024, 768, 8, "32 steps: blue step 31", {752, 192, 768, 224}, PALETTERGB(0, 0, 255)},
    {1024, 768, 8, "32 steps: grey step 31 is white", {752, 224, 768, 256}, Grey(255)},
    {1920, 1080, 32, "ramp bands one cell inward: red", {247, 181, 252, 210}, PALETTERGB(1, 0, 0)},
    {1920, 1080, 32, "ramp bands: green starts y=210", {247, 210, 252, 240}, PALETTERGB(0, 1, 0)},
    {1024, 600, 32, "uneven bands: red y=103..117", {136, 103, 139, 118}, PALETTERGB(1, 0, 0)},
    {1024, 600, 32, "uneven bands: green y=118..134", {136, 118, 139, 135}, PALETTERGB(0, 1, 0)},
    {768, 1024, 32, "portrait red band x=608..639", {608, 259, 640, 261}, PALETTERGB(1, 0, 0)},
    {768, 1024, 32, "portrait grey band x=513..543", {513, 259, 544, 261}, Grey(1)},
    {768, 1024, 32, "portrait grid line x=512 stays", {512, 257, 513, 768}, W},
    {768, 1024, 32, "portrait blue step 255", {544, 766, 576, 768}, PALETTERGB(0, 0, 255)},
    // Colour bars.
    {1024, 768, 32, "bar 0 white covers grid line x=320", {320, 577, 368, 641}, RGB(255, 255, 255)},
    {1024, 768, 32, "bar 1 yellow", {368, 577, 416, 641}, RGB(255, 255, 0)},
    {1024, 768, 32, "bar 3 green", {464, 577, 512, 641}, RGB(0, 255, 0)},
    {1024, 768, 32, "bar 6 blue", {608, 577, 656, 641}, RGB(0, 0, 255)},
    {1024, 768, 32, "bar 7 black", {656, 577, 704, 641}, RGB(0, 0, 0)},
    {1024, 768, 32, "grid line x=704 beside the bars", {704, 577, 705, 640}, W},
    {1024, 768, 32, "stripe outline above the bars", {320, 576, 704, 577}, W},
    {848, 480, 32, "odd count bar 0", {284, 361, 319, 401}, RGB(255, 255, 255)},
    {848, 480, 32, "odd count bar 7", {529, 361, 564, 401}, RGB(0, 0, 0)},
    {1366, 768, 32, "margin bar 1", {575, 625, 611, 673}, RGB(255, 255, 0)},
    {1920, 1080, 32, "bar 0", {780, 901, 825, 961}, RGB(255, 255, 255)},
    {768, 1024, 32, "portrait bar 0 covers x=129..192", {129, 320, 193, 368}, RGB(255, 255, 255)},
    {768, 1024, 32, "portrait bar 7", {129, 656, 193, 704}, RGB(0, 0, 0)},
    {768, 1024, 32, "portrait grid line x=128 stays", {128, 321, 129, 704}, W},
    {1080, 1920, 32, "portrait bar 1", {121, 825, 181, 870}, RGB(255, 255, 0)},
    {1080, 1920, 32, "portrait grid line x=120 stays", {120, 781, 121, 1500}, W},
    // Swatch strips.
    {1024, 768, 32, "left full strip black swatch", {1, 385, 32, 416}, RGB(0, 0, 0)},
    {1024, 768, 32, "left full strip blue swatch", {33, 385, 64, 416}, RGB(0, 0, 255)},
    {1024, 768, 32, "left full strip white swatch", {225, 385, 256, 416}, RGB(255, 255, 255)},
    {1024, 768, 32, "shared outline at ym=416", {0, 416, 257, 417}, W},
    {1024, 768, 32, "left dark strip grey swatch", {1, 417, 32, 448}, RGB(128, 128, 128)},
    {1024, 768, 32, "left dark strip navy", {33, 417, 64, 448}, RGB(0, 0, 128)},
    {1024, 768, 32, "left dark strip dark green", {129, 417, 160, 448}, RGB(0, 128, 0)},
    {1024, 768, 32, "left dark strip silver", {225, 417, 256, 448}, RGB(192, 192, 192)},
    {1024, 768, 32, "swatch outline x=32", {32, 384, 33, 449}, W},
    {1024,
     768,
     32,
     "clipped last swatch fills the frame column",
     {993, 385, 1024, 416},
     RGB(255, 255, 255)},
    {1024, 768, 32, "clipped last dark swatch", {993, 417, 1024, 448}, RGB(192, 192, 192)},
    {1366, 768, 32, "margin strip first swatch", {12, 433, 35, 456}, RGB(0, 0, 0)},
    {1366, 768, 32, "right strip closing outline x=1355", {1355, 432, 1356, 481}, W},
    {1366, 768, 32, "right margin beyond the strip", {1356, 433, 1365, 456}, K},
    {1024, 600, 32, "odd cells: second swatch from x=16", {17, 334, 33, 349}, RGB(0, 0, 255)},
    {1024, 600, 32, "odd cells: outline x=33", {33, 333, 34, 366}, W},
    {1920, 1080, 32, "full swatch 1", {31, 601, 60, 630}, RGB(0, 0, 255)},
    {1920, 1080, 32, "dark swatch 1", {31, 631, 60, 660}, RGB(0, 0, 128)},
    {768, 1024, 32, "portrait full strip black swatch", {353, 1, 384, 32}, RGB(0, 0, 0)},
    {768, 1024, 32, "portrait full strip blue swatch", {353, 33, 384, 64}, RGB(0, 0, 255)},
    {768, 1024, 32, "portrait dark strip grey swatch", {321, 1, 352, 32}, RGB(128, 128, 128)},
    {768, 1024, 32, "portrait shared outline x=352", {352, 0, 353, 257}, W},
    {768,
     1024,
     32,
     "portrait clipped last swatch fills the frame row",
     {353, 993, 384, 1024},
     RGB(255, 255, 255)},
    {768,
     1024,
     8,
     "8 bpp portrait strip purple (static colour)",
     {321, 97, 352, 128},
     RGB(128, 0, 128)},
    {1024, 768, 8, "8 bpp bar magenta (static colour)", {512, 577, 560, 641}, RGB(255, 0, 255)},
};

class LayerAreas : public ::testing::TestWithParam<AreaCase> {};

TEST_P(LayerAreas, AreaHasItsColour) {
    const AreaCase c = GetParam();
    // Each row renders the complete pattern in a window of its own, so the area is checked after
    // all layers have been drawn over one another, and rows can't influence each other.
    RenderedWindow rendered(c.width, c.height, c.depth);
    // OnDisplay turns the requested colour into the one expected at this depth. At 8 bits,
    // Grey(36) lies 4 from palette level 32 and 5 from level 41, so the area must show 32; in the
    // same way 250 shows as 246 and 109 as 106.
    EXPECT_TRUE(AreaIs(rendered.Screen(), c.area, OnDisplay(c.color, c.depth)));
}

INSTANTIATE_TEST_SUITE_P(Rules, LayerAreas, ::testing::ValuesIn(kAreaCases));

// After background and grid alone every pixel is black or white, white
// exactly on the frame and on the grid lines. Each size gives its number of
// lines and its first line's position: no margin, side margins of 8 and 11,
// a top margin of 3, portrait, a square, and a wide strip with margins.
TEST(BackgroundAndGrid, WhiteExactlyOnFrameAndGridLines) {
    struct Case {
        // These numbers are written out rather than taken from the window, so that they check its
        // layout independently. The counts are of lines that fall inside the canvas, which can be
        // one less than the cell boundaries along that axis.
        int width, height, vertical, horizontal, firstX, firstY;
    };
    // At 1366x768, 28 cells of 48 pixels fill 1344; the 22 left over give a margin of 11 on each
    // side, and 28 cells have 29 lines. At 1024x768 the margin is 0 and 16 cells of 64 end exactly
    // at x=1024, outside the canvas, so there are 16 lines. An odd remainder is rounded down at
    // the near side: 249 - 10 * 24 = 9 puts the first row line at y=4.
    const Case cases[] = {{1024, 768, 16, 12, 0, 0},  {1360, 768, 29, 16, 8, 0},
                          {1366, 768, 29, 16, 11, 0}, {1024, 600, 32, 19, 0, 3},
                          {768, 1366, 16, 29, 0, 11}, {1000, 1000, 13, 13, 2, 2},
                          {1494, 249, 62, 11, 27, 4}};
    for (const Case& c : cases) {
        RenderedWindow rendered(c.width, c.height, 32);
        // The constructor has already painted the full pattern. Drawing the background again wipes
        // the canvas, and the grid must follow it, since the other order would erase the lines.
        // The result is read from the memory canvas, because these direct calls don't go through a
        // window paint.
        PatternWindow& w = rendered.window;
        w.DrawBackground(w.memDC);
        w.DrawGrid(w.memDC);
        const Image canvas = rendered.Canvas();
        // The lines at an even step from the first one, as long as they stay
        // inside the canvas.
        std::set<int> columns, rows;
        // The strict comparison drops a line that would land on the width itself, such as k = 16
        // at 1024x768. The loop relies on a positive cell size to end.
        for (int k = 0; c.firstX + k * w.cellWidth < c.width; ++k)
            columns.insert(c.firstX + k * w.cellWidth);
        for (int k = 0; c.firstY + k * w.cellHeight < c.height; ++k)
            rows.insert(c.firstY + k * w.cellHeight);
        // The expected image below is built from the window's own cell size, so a wrong size could
        // agree with itself there. Comparing the number of lines with the table is what catches
        // that.
        EXPECT_EQ(static_cast<int>(columns.size()), c.vertical) << c.width << "x" << c.height;
        EXPECT_EQ(static_cast<int>(rows.size()), c.horizontal) << c.width << "x" << c.height;
        Image expected = test_support::Filled(c.width, c.height, 0);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The last column and row belong to the frame and are white even where no grid
                // line falls: at 1024x768 the last vertical line is x=960, yet x=1023 is white.
                const bool white = x == 0 || y == 0 || x == c.width - 1 || y == c.height - 1 ||
                                   columns.count(x) || rows.count(y);
                if (white) expected.At(x, y) = 0xFFFFFF;
            }
        }
        EXPECT_TRUE(SameImage(canvas, expected)) << c.width << "x" << c.height;
    }
}

// The ramp steps tile the axis: every pixel column of each band belongs to
// exactly one step, levels rise by one step at a time, and step lengths
// differ by at most one pixel.
TEST(Ramps, StepsTileTheAxis) {
    struct Case {
        int width, height, depth;
    };
    for (const Case c : {Case{1024, 768, 32}, Case{1024, 768, 8}, Case{1920, 1080, 32},
                         Case{1366, 768, 32}, Case{768, 1024, 32}, Case{1080, 1920, 8}}) {
        RenderedWindow rendered(c.width, c.height, c.depth);
        const PatternWindow& w = rendered.window;
        const Image screen = rendered.Screen();
        // The palette used at 8 bits holds 32 levels for each ramp, so the drawing uses 32 steps
        // there and 256 at greater depths.
        const int steps = c.depth <= 8 ? 32 : 256;
        // The ramps run along the longer side, so their place across it is counted in rows for
        // landscape and in columns for portrait.
        const int n = w.landscape ? w.rows : w.columns;
        // The block starts three cells in from 14 cells up, and two cells in below that. Its four
        // bands are half a cell each, so the last one is centred 7/4 cells further on: at
        // 1024x768, 128 + 112 = 240, inside the grey band from 224 to 255. In portrait the same
        // distance is measured from the right edge, giving x = 768 - 128 - 112 = 528.
        const int place = n >= 14 ? 3 : 2;
        // A pixel in the middle of the grey band (the last of the four).
        const int across =
            w.landscape ? w.marginTop + place * w.cellHeight + (7 * w.cellHeight) / 4
                        : w.width - w.marginRight - place * w.cellWidth - (7 * w.cellWidth) / 4;
        // The extra pixel skips the grid line four cells in, which stays white; the line at the
        // far end is left out by the exclusive upper bound. At 1024x768 the scan covers x=257 to
        // 767.
        const int from =
            (w.landscape ? w.marginLeft + 4 * w.cellWidth : w.marginTop + 4 * w.cellHeight) + 1;
        const int to = w.landscape ? w.marginLeft + (w.columns - 4) * w.cellWidth
                                   : w.marginTop + (w.rows - 4) * w.cellHeight;
        std::vector<int> lengths(steps, 0);
        int step = 0;
        // Starting from the first pixel's own colour keeps that pixel from counting as a change,
        // so the scan begins in step 0.
        uint32_t previous = screen.At(w.landscape ? from : across, w.landscape ? across : from);
        for (int p = from; p < to; ++p) {
            const uint32_t colour = screen.At(w.landscape ? p : across, w.landscape ? across : p);
            // Any change of colour counts as exactly one step forward. A skipped level, or a
            // return to an earlier one, then disagrees with the level computed from the step and
            // fails the check below.
            if (colour != previous) ++step;
            previous = colour;
            // This must stop the test before the step is used as an index, as a surplus colour
            // change would write past the end of the lengths.
            ASSERT_LT(step, steps) << c.width << "x" << c.height << " at " << p;
            // At 8 bits the 32 levels are spread over 0 to 255 and rounded down: step 1 is 8, step
            // 16 is 4080 / 31 = 131, and step 31 is 255.
            const int level = c.depth <= 8 ? step * 255 / 31 : step;
            // The multiplication copies the level into all three channels, so level 131 (0x83)
            // becomes 0x838383.
            ASSERT_EQ(colour, uint32_t(level) * 0x010101u)
                << c.width << "x" << c.height << "@" << c.depth << " pixel " << p << " step "
                << step << ": actual " << Hex(colour);
            ++lengths[step];
        }
        // The check inside the loop only limits the step from above. This one fails a ramp that
        // ends before its brightest level.
        EXPECT_EQ(step, steps - 1) << c.width << "x" << c.height;
        const auto [shortest, longest] = std::minmax_element(lengths.begin(), lengths.end());
        // 511 pixels don't divide evenly, so one step is shorter at 1024x768: 255 * 2 + 1 for 256
        // steps, and 31 * 16 + 15 for 32 steps.
        EXPECT_LE(*longest - *shortest, 1) << c.width << "x" << c.height;
        EXPECT_GE(*shortest, 1);
    }
}

// On a 16-bit screen the 256 ramp steps show the levels that screen has:
// 32 of red and blue, 64 of green (32 on a 15-bit screen), each the level's
// top bits at full range, rising step by step from black to full intensity.
TEST(Ramps, SixteenBitScreensShowEveryLevelTheyHave) {
    struct Case {
        int depth;
        int band;  // red, green, blue, grey
        int levels;
    };
    // Grey has 64 distinct colours at 16 bits although red and blue have only 32 levels, because
    // its green part still changes at every one of the 64. At 15 bits all three channels have five
    // bits, so grey drops to 32.
    const Case cases[] = {{16, 0, 32}, {16, 1, 64}, {16, 2, 32}, {16, 3, 64},
                          {15, 0, 32}, {15, 1, 32}, {15, 2, 32}, {15, 3, 32}};
    // These multipliers follow the pixel order 0xRRGGBB, with red in the high byte, unlike a
    // COLORREF.
    const uint32_t channels[4] = {0x010000, 0x000100, 0x000001, 0x010101};
    for (const Case& c : cases) {
        RenderedWindow rendered(1024, 768, c.depth);
        const PatternWindow& w = rendered.window;
        const Image screen = rendered.Screen();
        const int place = w.rows >= 14 ? 3 : 2;
        // Each band is half a cell high, so the middle of band b lies (2b + 1) / 4 cells below the
        // start of the block. With 64-pixel cells starting at y=128, red is read at y=144 and grey
        // at y=240.
        const int y = w.marginTop + place * w.cellHeight + ((2 * c.band + 1) * w.cellHeight) / 4;
        const int from = w.marginLeft + 4 * w.cellWidth + 1;
        const int to = w.marginLeft + (w.columns - 4) * w.cellWidth;
        std::vector<uint32_t> seen;
        for (int x = from; x < to; ++x) {
            // Neighbouring ramp steps that the screen shows alike are merged into one entry. Only
            // the previous colour is compared, so a colour that came back later would be added
            // again and spoil the count.
            if (seen.empty() || screen.At(x, y) != seen.back()) seen.push_back(screen.At(x, y));
        }
        // The count must be settled first, because the loop below indexes the list up to the
        // expected number of levels.
        ASSERT_EQ(static_cast<int>(seen.size()), c.levels)
            << c.depth << " bits, band " << c.band << ": " << seen.size() << " levels";
        for (int i = 0; i < c.levels; ++i) {
            // Dividing by one less than the count makes the first level 0 and the last 255. Level
            // 1 is 8 of 32 levels and 4 of 64, the smallest values that set the lowest of five or
            // six top bits.
            const uint32_t level = static_cast<uint32_t>(i * 255 / (c.levels - 1));
            EXPECT_EQ(Hex(seen[i]), Hex(OnScreen(level * channels[c.band], c.depth)))
                << c.depth << " bits, band " << c.band << ", level " << i;
        }
    }
}

// The boxes leave out their right and bottom edges, and the points are the emblems' top-left
// pixels. Emblems are centred on their discs: at 1024x768 the top-left disc spans 42 to 150 with
// its centre at 96, so an emblem 66 wide starts at 96 - 33 = 63.
struct DiscCase {
    int width;
    int height;
    RECT centreDisc;
    POINT largeEmblem;
    RECT topLeftDisc;
    POINT topLeftEmblem;
    RECT bottomRightDisc;  // empty: not checked at this size
    POINT bottomRightEmblem;
    RECT topLeftCorner;
    RECT bottomRightCorner;  // ordered; empty: not checked at this size
};

std::ostream& operator<<(std::ostream& out, const DiscCase& c) {
    return out << c.width << "x" << c.height;
}

// Where `colour` begins and ends along one line through a shape,
// scanning in from beyond each end of the box (the emblem inside may hold
// other colours). `horizontal` scans row `line` from `from` to `to`.
std::pair<int, int> Extent(const Image& screen, uint32_t colour, bool horizontal, int line,
                           int from, int to) {
    // Despite its name this matches whatever colour the caller passed; the corner circles are
    // scanned for white.
    auto grey = [&](int t) {
        return (horizontal ? screen.At(t, line) : screen.At(line, t)) == colour;
    };
    // Both ends of the range are inclusive here, unlike a RECT. If the colour doesn't occur at
    // all, the result is reversed, with first at the far end and last at the near end, which the
    // caller's box comparison then rejects.
    int first = from;
    while (first < to && !grey(first)) ++first;
    int last = to;
    while (last > from && !grey(last)) --last;
    return {first, last};
}

// The shape of `colour` reaches the first and the last pixel of its box
// (right and bottom left out) along the middle row and the middle column.
::testing::AssertionResult ReachesBox(const Image& screen, const RECT& box,
                                      uint32_t colour = 0xC0C0C0) {
    const int midY = (box.top + box.bottom) / 2, midX = (box.left + box.right) / 2;
    // Scan from a little outside the box, but not from the white frame unless
    // the box itself reaches it.
    auto from = [](int start) { return std::max(start - 3, start > 0 ? 1 : 0); };
    // For a box ending at 1023 in a width of 1024, the scan starts at min(1025, 1022) = 1022, the
    // box's last pixel, and so misses the frame at 1023. For a box ending at 1024 it starts at
    // 1023, since the shape itself reaches the frame.
    auto to = [](int end, int size) { return std::min(end + 2, end < size ? size - 2 : size - 1); };
    const auto [left, right] =
        Extent(screen, colour, true, midY, from(box.left), to(box.right, screen.width));
    const auto [top, bottom] =
        Extent(screen, colour, false, midX, from(box.top), to(box.bottom, screen.height));
    // Each value is how far the shape falls short of its box on that side: positive when it stops
    // inside, negative when it sticks out. Both are failures, which is why the scan begins a few
    // pixels beyond the box.
    const int inLeft = left - box.left, inRight = box.right - 1 - right;
    const int inTop = top - box.top, inBottom = box.bottom - 1 - bottom;
    if (inLeft != 0 || inRight != 0 || inTop != 0 || inBottom != 0) {
        return ::testing::AssertionFailure()
               << Hex(colour) << " spans x " << left << ".." << right << " and y " << top << ".."
               << bottom << " in the box (" << box.left << ", " << box.top << ", " << box.right
               << ", " << box.bottom << ")";
    }
    return ::testing::AssertionSuccess();
}

// The emblem's pixels appear with their top-left at `at`.
::testing::AssertionResult EmblemAt(const Image& screen, const Image& emblem, POINT at) {
    // The emblem is pasted into a copy of the screen, so pixels outside it match by construction
    // and only those under it can differ. The position must keep the whole emblem inside the
    // image.
    Image expected = screen;
    for (int y = 0; y < emblem.height; ++y) {
        for (int x = 0; x < emblem.width; ++x) expected.At(at.x + x, at.y + y) = emblem.At(x, y);
    }
    return SameImage(screen, expected);
}

// The last row has cells 39 wide and 38 high, so its boxes aren't square: the corner circle spans
// three cells each way, 117 by 114. Its zero rectangles switch off the bottom-right checks.
const DiscCase kDiscCases[] = {
    {1024,
     768,
     {384, 256, 640, 512},
     {445, 351},
     {42, 42, 150, 150},
     {63, 78},
     {874, 618, 982, 726},
     {895, 654},
     {0, 0, 192, 192},
     {832, 576, 1024, 768}},
    {1920,
     1080,
     {840, 420, 1080, 660},
     {893, 507},
     {38, 38, 142, 142},
     {57, 72},
     {1778, 938, 1882, 1042},
     {1797, 972},
     {0, 0, 180, 180},
     {1740, 900, 1920, 1080}},
    {768,
     1024,
     {256, 384, 512, 640},
     {317, 479},
     {42, 42, 150, 150},
     {63, 78},
     {618, 874, 726, 982},
     {639, 910},
     {0, 0, 192, 192},
     {576, 832, 768, 1024}},
    {1024,
     600,
     {437, 225, 587, 375},
     {445, 267},
     {11, 14, 88, 91},
     {16, 34},
     {936, 510, 1013, 587},
     {941, 530},
     {0, 3, 99, 102},
     {924, 498, 1023, 597}},
    {832,
     688,
     {338, 268, 494, 420},
     {349, 311},
     {23, 18, 106, 100},
     {31, 41},
     {0, 0, 0, 0},
     {0, 0},
     {6, 2, 123, 116},
     {0, 0, 0, 0}},
};

class Discs : public ::testing::TestWithParam<DiscCase> {};

// The circles layer puts the discs, the emblems and the corner circles at
// the boxes given for each size: square cells, portrait, margins, and cells
// wider than high.
TEST_P(Discs, DiscsAndEmblemsAtTheirPlaces) {
    const DiscCase c = GetParam();
    RenderedWindow rendered(c.width, c.height, 32);
    // The first three layers alone, so no later layer covers part of a disc.
    PatternWindow& w = rendered.window;
    // The order counts: the background wipes the finished pattern, and the circles come last
    // because they hide the grid lines inside them.
    w.DrawBackground(w.memDC);
    w.DrawGrid(w.memDC);
    w.DrawCircles(w.memDC);
    const Image screen = rendered.Canvas();
    const Image small = LoadEmblemImage(IDB_EMBLEM_SMALL);
    const Image large = LoadEmblemImage(IDB_EMBLEM_LARGE);
    // The horizontal emblem positions in the table depend on these widths, for example 512 - 134 /
    // 2 = 445 for the large one at 1024x768. An emblem of another width stops the test here
    // instead of failing as a misplaced one.
    ASSERT_EQ(small.width, 66);
    ASSERT_EQ(large.width, 134);
    EXPECT_TRUE(ReachesBox(screen, c.centreDisc)) << "centre disc";
    EXPECT_TRUE(EmblemAt(screen, large, c.largeEmblem)) << "large emblem";
    EXPECT_TRUE(ReachesBox(screen, c.topLeftDisc)) << "top-left emblem disc";
    EXPECT_TRUE(EmblemAt(screen, small, c.topLeftEmblem)) << "top-left small emblem";
    // A right edge of 0 marks a rectangle left zeroed in the table, so the disc and its emblem are
    // skipped together.
    if (c.bottomRightDisc.right > 0) {
        EXPECT_TRUE(ReachesBox(screen, c.bottomRightDisc)) << "bottom-right emblem disc";
        EXPECT_TRUE(EmblemAt(screen, small, c.bottomRightEmblem)) << "bottom-right small emblem";
    }
    // The corner circles' white outlines, without the grid's white lines.
    w.DrawBackground(w.memDC);
    // With the grid drawn, the scan would take a grid line for the outline. At 1024x768 the
    // top-left circle's last pixel is x=191, but the scan starts at 194 and would meet the white
    // line at x=192 first.
    w.DrawCircles(w.memDC);
    const Image circles = rendered.Canvas();
    EXPECT_TRUE(ReachesBox(circles, c.topLeftCorner, 0xFFFFFF)) << "top-left corner circle";
    if (c.bottomRightCorner.right > 0) {
        EXPECT_TRUE(ReachesBox(circles, c.bottomRightCorner, 0xFFFFFF))
            << "bottom-right corner circle";
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Discs, ::testing::ValuesIn(kDiscCases));

}  // namespace
}  // namespace pattern_test
