// SPDX-License-Identifier: MIT
// Whole canvases against the reference model, and the ellipses by their own
// properties.
#include <algorithm>
#include <set>

#include "reference_model.h"
#include "resource.h"

namespace pattern_test {
namespace {

struct PictureCase {
    int width;
    int height;
    int depth;
};

std::ostream& operator<<(std::ostream& out, const PictureCase& c) {
    return out << c.width << "x" << c.height << "@" << c.depth;
}

class FullPicture : public ::testing::TestWithParam<PictureCase> {};

// Every pixel that the model decides, with the first mismatch named.
TEST_P(FullPicture, EveryPixelMatchesTheModel) {
    const PictureCase c = GetParam();
    RenderedWindow rendered(c.width, c.height, c.depth);
    ASSERT_NE(rendered.window.memDC, nullptr);
    const Image screen = rendered.Screen();
    const ReferenceModel model(rendered.window, c.depth, LoadEmblemImage(IDB_EMBLEM_SMALL),
                               LoadEmblemImage(IDB_EMBLEM_LARGE));
    // What the screen shows of the model's colours at this depth.
    const test_support::PictureModel shown = [&](int x, int y) {
        ExpectedPixel expected = model.At(x, y);
        expected.rgb = OnScreen(expected.rgb, c.depth);
        return expected;
    };
    long compared = 0;
    EXPECT_TRUE(MatchesModel(screen, shown,
                             "pattern-" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                                 "-" + std::to_string(c.depth),
                             &compared));
    // Outlines are a small share of the picture; the model decides the rest.
    EXPECT_GT(compared, static_cast<long>(c.width) * c.height * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FullPicture,
                         ::testing::Values(PictureCase{1024, 768, 32}, PictureCase{768, 1024, 32},
                                           PictureCase{1024, 768, 8}, PictureCase{768, 1024, 8},
                                           PictureCase{1366, 768, 32}, PictureCase{768, 1366, 32},
                                           PictureCase{1024, 600, 32}, PictureCase{1920, 1080, 32},
                                           PictureCase{1080, 1920, 8}, PictureCase{848, 480, 32},
                                           PictureCase{832, 688, 32}, PictureCase{719, 400, 32},
                                           PictureCase{480, 480, 32}, PictureCase{320, 240, 8},
                                           PictureCase{1024, 768, 16}, PictureCase{768, 1024, 16},
                                           PictureCase{1920, 1080, 15}, PictureCase{1366, 768, 15}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "_" +
                                    std::to_string(info.param.depth);
                         });

// Redraws background and circles alone on the canvas with both emblems
// failing to load, so only the ellipses are on it.
Image EllipsesAlone(RenderedWindow& rendered) {
    quorvel::testing::FailCall(quorvel::testing::FailingCall::LoadBitmapA, 2);
    rendered.window.DrawBackground(rendered.window.memDC);
    rendered.window.DrawCircles(rendered.window.memDC);
    quorvel::testing::ClearFailures();
    return rendered.Canvas();
}

struct EllipseCase {
    int width;
    int height;
};

std::ostream& operator<<(std::ostream& out, const EllipseCase& c) {
    return out << c.width << "x" << c.height;
}

class Ellipses : public ::testing::TestWithParam<EllipseCase> {};
class SymmetricEllipses : public ::testing::TestWithParam<EllipseCase> {};

// Frame, corner circles and disc are symmetric about the canvas's centre
// lines when opposite margins are equal, so the canvas mirrors exactly but
// on the five-pixel ring, whose rows Wine starts from the left half of each
// pixel: there a pixel may move by one, no more.
TEST_P(SymmetricEllipses, MirrorSymmetricWithoutEmblems) {
    const EllipseCase c = GetParam();
    RenderedWindow rendered(c.width, c.height, 32);
    const PatternWindow& w = rendered.window;
    ASSERT_NE(w.memDC, nullptr);
    ASSERT_EQ(w.marginLeft, w.marginRight);
    ASSERT_EQ(w.marginTop, w.marginBottom);
    const Image canvas = EllipsesAlone(rendered);
    const test_support::EllipseBox ring = test_support::CirclesOf(LayoutOf(w), 0).ring;
    // The colour at (x, y), black outside the canvas.
    auto at = [&](int x, int y) {
        return x < 0 || y < 0 || x >= c.width || y >= c.height ? 0u : canvas.At(x, y);
    };
    int moved = 0;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint32_t here = canvas.At(x, y);
            const int mx = c.width - 1 - x, my = c.height - 1 - y;
            for (const bool acrossX : {true, false}) {
                const int px = acrossX ? mx : x, py = acrossX ? y : my;
                if (at(px, py) == here) continue;
                ASSERT_TRUE(NearEllipse(x, y, ring, 4.0))
                    << "(" << x << ", " << y << ") is " << Hex(here) << " but its mirror (" << px
                    << ", " << py << ") is " << Hex(at(px, py));
                // A white ring pixel has a white counterpart beside its mirror
                // (for a black one, its white mirror is checked the same way).
                if (here == 0xFFFFFFu) {
                    const bool nearby = acrossX ? at(px - 1, py) == here || at(px + 1, py) == here
                                                : at(px, py - 1) == here || at(px, py + 1) == here;
                    ASSERT_TRUE(nearby) << "ring pixel (" << x << ", " << y
                                        << ") has no counterpart within one pixel of its mirror";
                }
                ++moved;
            }
        }
    }
    // The ring's outline is a few thousand pixels; only a share may move.
    EXPECT_LT(moved, 2 * (c.width + c.height));
}

// Corner circles: white outline within the box, black inside, untouched
// outside; the ring's outline is white and five pixels thick where it
// crosses the centre lines; the disc is solid grey.
TEST_P(Ellipses, OutlinesInsideAndOutside) {
    const EllipseCase c = GetParam();
    RenderedWindow rendered(c.width, c.height, 32);
    ASSERT_NE(rendered.window.memDC, nullptr);
    const PatternWindow& w = rendered.window;
    const Image canvas = EllipsesAlone(rendered);
    const test_support::PatternCircles circles = test_support::CirclesOf(LayoutOf(w), 0);
    const int block = 3 * w.cellWidth;
    const int blockH = 3 * w.cellHeight;
    const int cx = circles.centreX, cy = circles.centreY;

    // Top-left corner circle along its middle row and column: its far ends
    // touch the box's last pixel or the one before (right and bottom are
    // left out), and it is black inside.
    const int midX = w.marginLeft + block / 2, midY = w.marginTop + blockH / 2;
    int lastWhite = -1;
    for (int x = w.marginLeft + block / 2; x < w.marginLeft + block + 3; ++x)
        if (canvas.At(x, midY) == 0xFFFFFFu) lastWhite = x;
    EXPECT_GE(lastWhite, w.marginLeft + block - 2) << "right end of the corner circle";
    EXPECT_LE(lastWhite, w.marginLeft + block - 1) << "right end of the corner circle";
    lastWhite = -1;
    for (int y = w.marginTop + blockH / 2; y < w.marginTop + blockH + 3; ++y)
        if (canvas.At(midX, y) == 0xFFFFFFu) lastWhite = y;
    EXPECT_GE(lastWhite, w.marginTop + blockH - 2) << "bottom end of the corner circle";
    EXPECT_LE(lastWhite, w.marginTop + blockH - 1) << "bottom end of the corner circle";
    EXPECT_TRUE(
        AreaIs(canvas, {w.marginLeft + 3, midY, w.marginLeft + block - 3, midY + 1}, 0x000000))
        << "inside of the corner circle";
    EXPECT_TRUE(
        AreaIs(canvas, {midX, w.marginTop + 3, midX + 1, w.marginTop + blockH - 3}, 0x000000))
        << "inside of the corner circle";

    // Ring along each centre line where it is not clipped: about 5 white
    // pixels about each end of its box, nothing painted just inside.
    const int ringX = cx - circles.ring.left, ringY = cy - circles.ring.top;
    // Pixel `t` along the centre line of `horizontal` from the canvas centre.
    auto along = [&](bool horizontal, int t) {
        return horizontal ? canvas.At(cx + t, cy) : canvas.At(cx, cy + t);
    };
    for (const bool horizontal : {true, false}) {
        const int radius = horizontal ? ringX : ringY;
        const int centre = horizontal ? cx : cy;
        if (centre - radius < 6) continue;  // clipped by the canvas edge
        int whiteRun = 0;
        for (int t = -radius - 5; t < -radius + 6; ++t)
            whiteRun += along(horizontal, t) == 0xFFFFFFu;
        EXPECT_GE(whiteRun, 4) << "ring outline width, horizontal " << horizontal;
        EXPECT_LE(whiteRun, 6) << "ring outline width, horizontal " << horizontal;
        EXPECT_EQ(along(horizontal, -radius + 4), 0x000000u) << "inside of the ring";
        EXPECT_EQ(along(horizontal, radius - 5), 0x000000u) << "inside of the ring";
    }

    // Centre disc solid grey along both centre lines, black beyond its box.
    const int discX = cx - circles.centreDisc.left, discY = cy - circles.centreDisc.top;
    EXPECT_TRUE(AreaIs(canvas, {cx - discX + 1, cy, cx + discX - 1, cy + 1}, 0xC0C0C0));
    EXPECT_TRUE(AreaIs(canvas, {cx, cy - discY + 1, cx + 1, cy + discY - 1}, 0xC0C0C0));
    EXPECT_EQ(canvas.At(cx - discX - 1, cy), 0x000000u);
    EXPECT_EQ(canvas.At(cx + discX, cy), 0x000000u);

    // Only the four colours of the layer appear.
    std::set<uint32_t> colours(canvas.pixels.begin(), canvas.pixels.end());
    for (uint32_t colour : colours) {
        EXPECT_TRUE(colour == 0xFFFFFF || colour == 0 || colour == 0xC0C0C0) << Hex(colour);
    }
}

std::string EllipseCaseName(const ::testing::TestParamInfo<EllipseCase>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// Sizes whose opposite margins are equal.
INSTANTIATE_TEST_SUITE_P(Sizes, SymmetricEllipses,
                         ::testing::Values(EllipseCase{1024, 768}, EllipseCase{768, 1024},
                                           EllipseCase{1920, 1080}, EllipseCase{1000, 1000},
                                           EllipseCase{1366, 768}),
                         EllipseCaseName);

// Square and non-square cells; the ring of a square grid crosses the corner
// circles, so those are left out here.
INSTANTIATE_TEST_SUITE_P(Sizes, Ellipses,
                         ::testing::Values(EllipseCase{1024, 768}, EllipseCase{768, 1024},
                                           EllipseCase{1920, 1080}, EllipseCase{832, 688}),
                         EllipseCaseName);

}  // namespace
}  // namespace pattern_test
