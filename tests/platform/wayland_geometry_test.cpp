// SPDX-License-Identifier: MIT
// The Wayland display's arithmetic without a compositor: how a buffer of an
// output's device size is shown at each scale (buffer scale or viewport, and
// whether one buffer pixel lands on one device pixel), where a surface point
// falls in device pixels, and the outputs' layout in device pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "display/wayland/geometry.h"

namespace {

using quorvel::platform::ChooseSurfaceScale;
using quorvel::platform::LayOutOutputs;
using quorvel::platform::OutputPlace;
using quorvel::platform::OutputScaling;
using quorvel::platform::SurfaceScale;
using quorvel::platform::SurfaceToDevice;

// Four table-driven tests feed sizes and scales to the geometry functions and compare the results
// with worked-out values; they share no state and can run in any order. ChooseSurfaceScale picks
// how a surface shows its buffer, SurfaceToDevice maps one coordinate, OutputScaleOf gives one
// factor for an output and LayOutOutputs places the outputs' rectangles. The scale test also
// recomputes the device size from results marked exact, so a table row and the function cannot
// agree on a size that does not fit.
struct ScaleCase {
    const char* what;
    OutputScaling output;
    SurfaceScale expected;
};

TEST(WaylandGeometryTest, ShowsTheDeviceSizeBufferAtEveryScale) {
    // width, height, wl_output scale, preferred/120, configured w, h, viewporter
    const ScaleCase cases[] = {
        {"scale 1", {1920, 1080, 1, 0, 0, 0, true}, {1, false, 1920, 1080, true}},
        {"scale 1, configured", {512, 384, 1, 0, 512, 384, false}, {1, false, 512, 384, true}},
        {"scale 2", {2560, 1440, 2, 0, 1280, 720, true}, {2, false, 1280, 720, true}},
        {"scale 2, no viewporter", {1024, 768, 2, 0, 0, 0, false}, {2, false, 512, 384, true}},
        {"scale 3", {3840, 2160, 3, 0, 0, 0, false}, {3, false, 1280, 720, true}},
        {"preferred 2", {2560, 1440, 2, 240, 1280, 720, true}, {2, false, 1280, 720, true}},
        {"preferred 1 on a scale-2 output", {1280, 720, 2, 120, 0, 0, true},
         {1, false, 1280, 720, true}},
        {"150 %", {1920, 1080, 2, 180, 1280, 720, true}, {1, true, 1280, 720, true}},
        {"125 %", {1920, 1080, 2, 150, 0, 0, true}, {1, true, 1536, 864, true}},
        // 1366 / 1.25 = 1092.8: 1093 * 1.25 = 1366.25, rounded 1366.
        {"125 %, rounded", {1366, 768, 2, 150, 0, 0, true}, {1, true, 1093, 614, true}},
        // 1.5 * 910 = 1365 and 1.5 * 911 = 1366.5, rounded away: 1367.
        {"150 %, no logical size fits", {1366, 768, 2, 180, 0, 0, true},
         {1, true, 910, 512, false}},
        // No fractional protocol: the configured logical size tells the scale.
        {"150 % without the protocol", {1920, 1080, 2, 0, 1280, 720, true},
         {1, true, 1280, 720, true}},
        {"150 % with neither protocol", {1920, 1080, 2, 0, 1280, 720, false},
         {2, false, 960, 540, false}},
        {"150 %, preferred, no viewporter", {1920, 1080, 2, 180, 0, 0, false},
         {2, false, 960, 540, false}},
        // No fractional protocol, and a logical size the compositor cut from a
        // device size that is no whole multiple of the scale (sway 1.7):
        // 1366 / 1.75 = 780.57 is configured as 780, and 780 x 1.75 = 1365
        // device columns cannot show 1366 buffer columns one to one.
        {"175 % of 1366x768 without the protocol", {1366, 768, 2, 0, 780, 438, true},
         {1, true, 780, 438, false}},
        {"300 % of 1366x768 without the protocol", {1366, 768, 3, 0, 455, 256, true},
         {1, true, 455, 256, false}},
        {"150 % of 2560x1440 without the protocol", {2560, 1440, 2, 0, 1706, 960, true},
         {1, true, 1706, 960, false}},
        {"175 % of 2560x1440 without the protocol", {2560, 1440, 2, 0, 1462, 822, true},
         {1, true, 1462, 822, false}},
        {"300 % of 2560x1440 without the protocol", {2560, 1440, 3, 0, 853, 480, true},
         {1, true, 853, 480, false}},
        {"200 % of 1023x767 without the protocol", {1023, 767, 2, 0, 511, 383, true},
         {1, true, 511, 383, false}},
        // One scale takes both configured lengths to the device size.
        {"125 % of 1600x900 without the protocol", {1600, 900, 2, 0, 1280, 720, true},
         {1, true, 1280, 720, true}},
        {"230.77 % of 1920x1080 without the protocol", {1920, 1080, 3, 0, 832, 468, true},
         {1, true, 832, 468, true}},
        {"175.34 % of 1280x1024 without the protocol", {1280, 1024, 2, 0, 730, 584, true},
         {1, true, 730, 584, true}},
        // An odd device size that an integer scale does not divide.
        {"scale 2, odd width", {1367, 768, 2, 0, 0, 0, true}, {1, true, 683, 384, false}},
        {"scale 2, odd width, no viewporter", {1367, 768, 2, 0, 0, 0, false},
         {1, false, 1367, 768, false}},
    };
    for (const ScaleCase& c : cases) {
        SurfaceScale got = ChooseSurfaceScale(c.output);
        EXPECT_EQ(got.bufferScale, c.expected.bufferScale) << c.what;
        EXPECT_EQ(got.viewport, c.expected.viewport) << c.what;
        EXPECT_EQ(got.logicalWidth, c.expected.logicalWidth) << c.what;
        EXPECT_EQ(got.logicalHeight, c.expected.logicalHeight) << c.what;
        EXPECT_EQ(got.exact, c.expected.exact) << c.what;
        if (got.exact && got.viewport && c.output.preferred120 > 0) {
            // The compositor's buffer size for this surface is the device size.
            const double scale = c.output.preferred120 / 120.0;
            EXPECT_EQ(std::round(got.logicalWidth * scale), c.output.width) << c.what;
            // std::round takes halves away from zero, which the 125 % row of 1366 x 768 needs: 614
            // * 1.25 = 767.5 must give 768.
            EXPECT_EQ(std::round(got.logicalHeight * scale), c.output.height) << c.what;
        }
        // With no preferred scale to multiply by, the two ratios are compared as integer cross
        // products, free of rounding: 1280 * 1080 = 720 * 1920 = 1382400. For 780 x 438 on 1366 x
        // 768 they are 599040 and 598308, hence that row expects an inexact result.
        if (got.exact && got.viewport && c.output.preferred120 == 0) {
            // One scale maps both logical lengths to the device lengths.
            EXPECT_EQ(static_cast<long long>(got.logicalWidth) * c.output.height,
                      static_cast<long long>(got.logicalHeight) * c.output.width)
                << c.what;
        }
        // An integer buffer scale must give the size back with no rounding: 1280 * 3 = 3840. The
        // odd width without a viewporter is not checked here: 1 * 1367 would fit, but its row
        // expects an inexact result on an output of scale 2.
        if (got.exact && !got.viewport) {
            EXPECT_EQ(got.logicalWidth * got.bufferScale, c.output.width) << c.what;
            EXPECT_EQ(got.logicalHeight * got.bufferScale, c.output.height) << c.what;
        }
    }
}

// The expected pixel is position * device / logical, rounded down and kept within 0 to device - 1.
// At a ratio of 1.5, 100.7 gives 151.05 and so 151; 1280.0 gives 1920, one past the end, and so
// 1919; -0.5 gives 0. A logical length of 0 also gives 0.
TEST(WaylandGeometryTest, SurfacePointsFallOnDevicePixels) {
    struct PointCase {
        double position;
        int logical;
        int device;
        int expected;
    };
    const PointCase cases[] = {
        {0.0, 1920, 1920, 0},      {17.0, 1920, 1920, 17},   {17.5, 1920, 1920, 17},
        {17.0, 1280, 2560, 34},    {17.5, 1280, 2560, 35},   {100.0, 1280, 1920, 150},
        {100.4, 1280, 1920, 150},  {100.7, 1280, 1920, 151}, {1279.99, 1280, 1920, 1919},
        {1280.0, 1280, 1920, 1919}, {-0.5, 1280, 1920, 0},   {5.0, 0, 1920, 0},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(SurfaceToDevice(c.position, c.logical, c.device), c.expected)
            << c.position << " of " << c.logical << " on " << c.device;
    }
}

// The rows fix which source wins: the preferred scale in 120ths, then device size over logical
// size, then the integer scale, and 1 when that is 0 too. With 150 preferred, 1.25 is expected
// although 1920 / 1280 is 1.5.
TEST(WaylandGeometryTest, MonitorsReportTheirOutputsScale) {
    struct ScaleOfCase {
        const char* what;
        int width, height, logicalWidth, logicalHeight, integerScale, preferred120;
        double expected;
    };
    // It matters which side gives the ratio once a logical size was cut: 1366 / 780 is about
    // 1.7513, 768 / 438 about 1.7534.
    const ScaleOfCase cases[] = {
        {"nothing but wl_output's scale", 2560, 1440, 0, 0, 2, 0, 2.0},
        {"no scale at all", 1920, 1080, 0, 0, 0, 0, 1.0},
        {"xdg-output at 150 %", 1920, 1080, 1280, 720, 2, 0, 1.5},
        {"xdg-output at 125 %", 1600, 900, 1280, 720, 2, 0, 1.25},
        // 1366 / 780: the logical size was cut, so the ratio is near 1.75.
        {"xdg-output, a cut logical size", 1366, 768, 780, 438, 2, 0, 1366.0 / 780},
        {"a portrait output: the longer side", 1080, 1920, 720, 1280, 2, 0, 1.5},
        {"the fractional protocol's 175 %", 1920, 1080, 1097, 617, 2, 210, 1.75},
        {"the protocol's scale over xdg-output", 1920, 1080, 1280, 720, 2, 150, 1.25},
    };
    for (const ScaleOfCase& c : cases) {
        EXPECT_DOUBLE_EQ(quorvel::platform::OutputScaleOf(c.width, c.height, c.logicalWidth,
                                                          c.logicalHeight, c.integerScale,
                                                          c.preferred120),
                         c.expected)
            << c.what;
    }
}

// Puts a rectangle into one string, so a mismatch prints all four edges at once. In
// "-1920,0-0,1080" the first hyphen is a sign, the second parts the corners.
std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// The first output listed is expected at (0, 0) whatever its logical place, and the others adjoin
// it by device edges. Side by side, a logical left of 1280 becomes 2560, the first one's device
// width, and the right edge 2560 + 1920 = 4480. An output left of the first gets negative
// coordinates: logical 0 to 1920 becomes -1920 to 0.
TEST(WaylandGeometryTest, LaysOutputsOutInDevicePixels) {
    struct LayoutCase {
        const char* what;
        std::vector<OutputPlace> outputs;
        std::vector<std::string> expected;
    };
    const LayoutCase cases[] = {
        {"one", {{{0, 0, 1280, 720}, 2560, 1440}}, {"0,0-2560,1440"}},
        {"side by side, scales 2 and 1",
         {{{0, 0, 1280, 720}, 2560, 1440}, {{1280, 0, 3200, 1080}, 1920, 1080}},
         {"0,0-2560,1440", "2560,0-4480,1080"}},
        {"the first on the right",
         {{{1920, 0, 3200, 720}, 2560, 1440}, {{0, 0, 1920, 1080}, 1920, 1080}},
         {"0,0-2560,1440", "-1920,0-0,1080"}},
        {"stacked",
         {{{0, 0, 1280, 720}, 1280, 720}, {{0, 720, 1280, 1440}, 2560, 1440}},
         {"0,0-1280,720", "0,720-2560,2160"}},
        {"a grid of four at 150 %",
         {{{0, 0, 1280, 720}, 1920, 1080},
          {{1280, 0, 2560, 720}, 1920, 1080},
          {{0, 720, 1280, 1440}, 1920, 1080},
          {{1280, 720, 2560, 1440}, 1920, 1080}},
         {"0,0-1920,1080", "1920,0-3840,1080", "0,1080-1920,2160", "1920,1080-3840,2160"}},
        {"mirrored",
         {{{0, 0, 1280, 720}, 1280, 720}, {{0, 0, 1280, 720}, 1280, 720}},
         {"0,0-1280,720", "0,0-1280,720"}},
    };
    for (const LayoutCase& c : cases) {
        std::vector<RECT> got = LayOutOutputs(c.outputs);
        // Stops before the loop could index past `expected`; this ends the whole test, so later
        // rows do not run.
        ASSERT_EQ(got.size(), c.expected.size()) << c.what;
        // Rectangles are matched by position, so the result must keep the order of the input.
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(Text(got[i]), c.expected[i]) << c.what << ", output " << i;
        }
    }
}

}  // namespace
