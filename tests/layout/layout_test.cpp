// SPDX-License-Identifier: MIT
// Grid layout: common screen sizes with their layouts computed by hand, the
// tiny-window rule and invariants over a broad sweep of sizes, checked
// against a reference written independently.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "layout_reference.h"
#include "pattern_window.h"

namespace {

// Checks PatternWindow::ComputeLayout in three ways: against rows worked by hand, against rules
// any usable layout must keep, and against ReferenceLayoutFor. LayoutFor fills in the size and
// orientation first and then computes, so each test gets a finished window from one call. Results
// are compared as the one-line text that Describe produces, which makes a failure show all counts,
// cell sizes and margins together. The sweeps at the end feed many sizes, in both orientations,
// through ExpectMatchesReference.
PatternWindow LayoutFor(int width, int height) {
    PatternWindow window;
    window.width = width;
    window.height = height;
    window.landscape = width >= height ? 1 : 0;
    window.ComputeLayout();
    return window;
}

// The wording must stay identical to ReferenceLayout::Describe and to the text WorkedSizes builds,
// because the tests compare these strings directly.
std::string Describe(const PatternWindow& w) {
    return std::to_string(w.columns) + "x" + std::to_string(w.rows) + " cells " +
           std::to_string(w.cellWidth) + "x" + std::to_string(w.cellHeight) + " margins " +
           std::to_string(w.marginLeft) + "/" + std::to_string(w.marginRight) + "/" +
           std::to_string(w.marginTop) + "/" + std::to_string(w.marginBottom);
}

// Rows are filled by position, so the field order matters. {1024, 600, 31, 18, 33, 33, 0, 1, 3, 3}
// means 31 x 18 cells of 33 x 33 pixels: 31 * 33 = 1023 leaves one pixel for the right margin, and
// 18 * 33 = 594 leaves three each above and below.
struct WorkedLayout {
    int width, height;
    int columns, rows, cellWidth, cellHeight;
    int marginLeft, marginRight, marginTop, marginBottom;
};

// Sizes worked by hand, landscape and portrait, including the search that
// runs out, the clamp of fine grids, the exact-size table and odd margins.
const WorkedLayout kWorked[] = {
    {640, 480, 16, 12, 40, 40, 0, 0, 0, 0},
    {800, 600, 16, 12, 50, 50, 0, 0, 0, 0},
    {1024, 768, 16, 12, 64, 64, 0, 0, 0, 0},
    {1152, 864, 16, 12, 72, 72, 0, 0, 0, 0},
    {1280, 720, 32, 18, 40, 40, 0, 0, 0, 0},
    {1280, 768, 20, 12, 64, 64, 0, 0, 0, 0},
    {1280, 800, 32, 20, 40, 40, 0, 0, 0, 0},
    {1280, 1024, 20, 16, 64, 64, 0, 0, 0, 0},
    {1360, 768, 28, 16, 48, 48, 8, 8, 0, 0},
    {1366, 768, 28, 16, 48, 48, 11, 11, 0, 0},
    {1400, 1050, 20, 15, 70, 70, 0, 0, 0, 0},
    {1440, 900, 24, 15, 60, 60, 0, 0, 0, 0},
    {1600, 900, 32, 18, 50, 50, 0, 0, 0, 0},
    {1600, 1200, 16, 12, 100, 100, 0, 0, 0, 0},
    {1680, 1050, 24, 15, 70, 70, 0, 0, 0, 0},
    {1920, 1080, 32, 18, 60, 60, 0, 0, 0, 0},
    {1920, 1200, 24, 15, 80, 80, 0, 0, 0, 0},
    {848, 480, 21, 12, 40, 40, 4, 4, 0, 0},
    {1024, 600, 31, 18, 33, 33, 0, 1, 3, 3},
    {2560, 1440, 32, 18, 80, 80, 0, 0, 0, 0},
    {768, 1024, 12, 16, 64, 64, 0, 0, 0, 0},
    {1080, 1920, 18, 32, 60, 60, 0, 0, 0, 0},
    {768, 1366, 16, 28, 48, 48, 0, 0, 11, 11},
    // Square windows count as landscape; the search runs out at 12 x 12.
    {1000, 1000, 12, 12, 83, 83, 2, 2, 2, 2},
    {1024, 1024, 12, 12, 85, 85, 2, 2, 2, 2},
    // The 480 threshold is strict.
    {480, 480, 10, 10, 48, 48, 0, 0, 0, 0},
    {481, 481, 12, 12, 40, 40, 0, 1, 0, 1},
    {720, 400, 18, 10, 40, 40, 0, 0, 0, 0},
    {719, 400, 32, 18, 22, 22, 7, 8, 2, 2},
    {1152, 870, 24, 18, 48, 48, 0, 0, 3, 3},
    // Cells need not be square after the clamp.
    {1049, 900, 20, 18, 52, 50, 4, 5, 0, 0},
    // The exact-size table in portrait, and a near miss that keeps the clamp.
    {768, 1360, 16, 28, 48, 48, 0, 0, 8, 8},
    {480, 848, 12, 21, 40, 40, 0, 0, 4, 4},
    {1360, 767, 32, 18, 42, 42, 8, 8, 5, 6},
    {1494, 249, 60, 10, 24, 24, 27, 27, 4, 5},
    {832, 688, 21, 18, 39, 38, 6, 7, 2, 2},
    {320, 240, 16, 12, 20, 20, 0, 0, 0, 0},
};

TEST(ComputeLayout, WorkedSizes) {
    for (const WorkedLayout& c : kWorked) {
        const PatternWindow w = LayoutFor(c.width, c.height);
        const std::string expected =
            std::to_string(c.columns) + "x" + std::to_string(c.rows) + " cells " +
            std::to_string(c.cellWidth) + "x" + std::to_string(c.cellHeight) + " margins " +
            std::to_string(c.marginLeft) + "/" + std::to_string(c.marginRight) + "/" +
            std::to_string(c.marginTop) + "/" + std::to_string(c.marginBottom);
        EXPECT_EQ(Describe(w), expected) << "at " << c.width << "x" << c.height;
        // Square rows such as 1000 x 1000 expect 1 here, since equal sides count as landscape.
        EXPECT_EQ(w.landscape, c.width >= c.height ? 1 : 0);
    }
}

// At 1366 x 768 the 28 columns of 48 pixels cover only 1344, so a computation that trimmed the
// width to the cells would be caught here. The depth is set by hand because LayoutFor does not
// touch it.
TEST(ComputeLayout, LeavesSizeOrientationAndDepthAlone) {
    PatternWindow w;
    w.width = 1366;
    w.height = 768;
    w.landscape = 1;
    w.bitsPerPixel = 8;
    w.ComputeLayout();
    EXPECT_EQ(w.width, 1366);
    EXPECT_EQ(w.height, 768);
    EXPECT_EQ(w.landscape, 1);
    EXPECT_EQ(w.bitsPerPixel, 8);
}

// Short sides of 0 to 9 pixels get no layout: no counts, no cells.
TEST(ComputeLayout, TinyWindowsGetNoLayout) {
    for (int shortSide = 0; shortSide < 10; ++shortSide) {
        for (int longSide : {0, 1, 9, 10, 11, 480, 4096, 16384}) {
            // Keeps shortSide the shorter of the two; the portrait flag below supplies the swapped
            // order.
            if (longSide < shortSide) continue;
            for (bool portrait : {false, true}) {
                const int width = portrait ? shortSide : longSide;
                const int height = portrait ? longSide : shortSide;
                const PatternWindow w = LayoutFor(width, height);
                EXPECT_FALSE(w.HasLayout()) << width << "x" << height;
                EXPECT_EQ(Describe(w), "0x0 cells 0x0 margins 0/0/0/0") << width << "x" << height;
            }
        }
    }
    // The first size past the tiny rule: a 10 x 10 grid with cells of a single pixel.
    EXPECT_TRUE(LayoutFor(10, 10).HasLayout());
}

// Checks the invariants every layer relies on; returns "" or the first fault.
std::string CheckInvariants(const PatternWindow& w) {
    // The short side runs along the rows in landscape and along the columns in portrait.
    const int shortCount = w.landscape ? w.rows : w.columns;
    if (w.cellWidth < 1 || w.cellHeight < 1) return "cells below 1 pixel: " + Describe(w);
    // Cells and margins must cover the window exactly, with no pixel lost or counted twice.
    if (w.marginLeft + w.columns * w.cellWidth + w.marginRight != w.width)
        return "widths do not add up: " + Describe(w);
    if (w.marginTop + w.rows * w.cellHeight + w.marginBottom != w.height)
        return "heights do not add up: " + Describe(w);
    // An odd spare pixel goes to the right or bottom, so the difference is 0 or 1. At 481 x 481,
    // 12 cells of 40 leave one pixel, giving margins 0 and 1.
    const int dx = w.marginRight - w.marginLeft;
    const int dy = w.marginBottom - w.marginTop;
    if (dx < 0 || dx > 1 || dy < 0 || dy > 1) return "margins uneven: " + Describe(w);
    // The search aims for at least 10 cells on the short side, or 12 when that side is over 480
    // pixels. Counts of twice the target or more are clamped to 18, so 23 is the highest that can
    // remain, reached only with the target of 12.
    if (shortCount < 10 || shortCount > 23) return "short-side count out of range: " + Describe(w);
    return "";
}

// Both sides must be at least 10, because a size without a layout has zero cells and fails the
// first invariant. ASSERT leaves only this helper, so a sweep carries on and reports further
// sizes. The invariants come first so that a broken rule is named before the plain mismatch.
void ExpectMatchesReference(int width, int height) {
    const PatternWindow w = LayoutFor(width, height);
    const std::string fault = CheckInvariants(w);
    ASSERT_EQ(fault, "") << "at " << width << "x" << height;
    const ReferenceLayout r = ReferenceLayoutFor(width, height);
    ASSERT_EQ(Describe(w), r.Describe()) << "at " << width << "x" << height;
}

// Every size with a short side of 10 to 2000 on a coarse grid, both ways.
TEST(ComputeLayout, InvariantsOverCoarseSweep) {
    // Steps by 1 below 100, where one pixel changes the result most, and by 7 above it.
    for (int shortSide = 10; shortSide <= 2000; shortSide += (shortSide < 100 ? 1 : 7)) {
        // The long side grows by about a thirty-seventh each time, by 1 at 10 and by 28 at 1000.
        // The extra 50 lets small windows reach longer shapes: a short side of 10 goes up to 90.
        for (int longSide = shortSide; longSide <= 4 * shortSide + 50 && longSide <= 8000;
             longSide += 1 + longSide / 37) {
            ExpectMatchesReference(longSide, shortSide);
            ExpectMatchesReference(shortSide, longSide);
        }
    }
}

// Every size up to 400 x 400, where small divisors and the clamp interact most.
TEST(ComputeLayout, InvariantsOverEverySmallSize) {
    // Both loops cover the same range, so portrait sizes need no swapped call. Short sides here
    // never pass 480, so the target of 12 is left to the other sweeps.
    for (int width = 10; width <= 400; ++width) {
        for (int height = 10; height <= 400; ++height) ExpectMatchesReference(width, height);
    }
}

// The coarse sweep steps over many real screen sizes, so they are listed here, including 1360 x
// 768 and 1366 x 768 from the exact-size table. 2560 x 1080 exercises the clamp: 64 x 27 becomes
// 42 x 18 cells of 60 pixels, with 20 spare on the left and right.
TEST(ComputeLayout, InvariantsOverCommonMonitorSizes) {
    const int sizes[][2] = {
        {640, 480},   {800, 480},   {800, 600},   {854, 480},   {1024, 576},  {1024, 600},
        {1024, 768},  {1152, 720},  {1152, 864},  {1280, 720},  {1280, 768},  {1280, 800},
        {1280, 960},  {1280, 1024}, {1360, 768},  {1366, 768},  {1400, 900},  {1400, 1050},
        {1440, 900},  {1440, 1080}, {1536, 864},  {1600, 900},  {1600, 1024}, {1600, 1200},
        {1680, 1050}, {1920, 1080}, {1920, 1200}, {1920, 1440}, {2048, 1152}, {2048, 1536},
        {2160, 1440}, {2256, 1504}, {2304, 1440}, {2560, 1080}, {2560, 1440}, {2560, 1600},
        {2560, 2048}, {2736, 1824}, {2880, 1800}, {3000, 2000}, {3200, 1800}, {3440, 1440},
        {3840, 1080}, {3840, 1600}, {3840, 2160}, {3840, 2400}, {4096, 2160}, {5120, 1440},
        {5120, 2160}, {5120, 2880}, {6016, 3384}, {7680, 2160}, {7680, 4320},
    };
    // Each size is also checked turned on its side.
    for (const auto& s : sizes) {
        ExpectMatchesReference(s[0], s[1]);
        ExpectMatchesReference(s[1], s[0]);
    }
}

}  // namespace
