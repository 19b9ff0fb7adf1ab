// SPDX-License-Identifier: MIT
// The canvas's life: first paint, repaints, failures, the ramp palette and
// the release; and what each layer leaves in the DC.
#include "reference_model.h"
#include "resource.h"

namespace pattern_test {
namespace {

using quorvel::testing::FailCall;
using quorvel::testing::FailingCall;
using quorvel::testing::LiveGdiObjects;

// The screen of a window whose first paint went through undisturbed.
Image NormalScreen(int width, int height, int depth) {
    RenderedWindow rendered(width, height, depth);
    return rendered.Screen();
}

TEST(RampPalette, HoldsFourRampsOf32Levels) {
    RenderedWindow rendered(1024, 768, 8);
    ASSERT_NE(rendered.window.palette, nullptr);
    PALETTEENTRY entries[129] = {};
    ASSERT_EQ(GetPaletteEntries(rendered.window.palette, 0, 129, entries), 128u);
    const int levels[32] = {0,   8,   16,  24,  32,  41,  49,  57,  65,  74,  82,
                            90,  98,  106, 115, 123, 131, 139, 148, 156, 164, 172,
                            180, 189, 197, 205, 213, 222, 230, 238, 246, 255};
    for (int i = 0; i < 32; ++i) {
        const int v = levels[i];
        const int expected[4][3] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}, {v, v, v}};
        for (int ramp = 0; ramp < 4; ++ramp) {
            const PALETTEENTRY& e = entries[32 * ramp + i];
            EXPECT_EQ(e.peRed, expected[ramp][0]) << "entry " << 32 * ramp + i;
            EXPECT_EQ(e.peGreen, expected[ramp][1]) << "entry " << 32 * ramp + i;
            EXPECT_EQ(e.peBlue, expected[ramp][2]) << "entry " << 32 * ramp + i;
            EXPECT_EQ(e.peFlags, 0) << "entry " << 32 * ramp + i;
        }
    }
}

TEST(RampPalette, NoneAbove8BitsPerPixel) {
    RenderedWindow rendered(1024, 768, 32);
    EXPECT_EQ(rendered.window.bitsPerPixel, 32);
    EXPECT_EQ(rendered.window.palette, nullptr);
    EXPECT_NE(rendered.window.memDC, nullptr);
}

// Each of the 32 ramp steps of each colour lands on its own palette entry.
TEST(RampPalette, EveryRampStepShowsItsEntry) {
    RenderedWindow rendered(1024, 768, 8);
    const Image screen = rendered.Screen();
    const int bandY[4] = {140, 170, 200, 240};  // red, green, blue, grey at y0 = 128
    for (int i = 0; i < 32; ++i) {
        const int v = i * 255 / 31;
        const uint32_t expected[4] = {uint32_t(v) << 16, uint32_t(v) << 8, uint32_t(v),
                                      uint32_t(v) * 0x010101u};
        const int x = 257 + 16 * i + 7;  // middle of step i (16 pixels wide but for step 16)
        for (int band = 0; band < 4; ++band) {
            EXPECT_EQ(screen.At(x, bandY[band]), expected[band])
                << "step " << i << " of ramp " << band << " at (" << x << ", " << bandY[band]
                << "): actual " << Hex(screen.At(x, bandY[band]));
        }
    }
}

TEST(Paint, FirstPaintBuildsTheCanvasLaterPaintsOnlyCopy) {
    RenderedWindow rendered(1024, 768, 32, false);
    const int before = LiveGdiObjects();
    rendered.Show();
    ASSERT_NE(rendered.window.memDC, nullptr);
    EXPECT_EQ(LiveGdiObjects(), before + 2) << "canvas DC and bitmap";
    const HDC canvas = rendered.window.memDC;
    const HBITMAP bitmap = rendered.window.canvasBitmap;
    const Image first = rendered.Screen();

    // A repaint of a small area: same canvas, nothing redrawn, screen unchanged.
    rendered.window.columns = -1;  // a recomputed layout would restore it
    const RECT corner = {100, 100, 140, 130};
    rendered.Repaint(&corner);
    EXPECT_EQ(rendered.window.memDC, canvas);
    EXPECT_EQ(rendered.window.canvasBitmap, bitmap);
    EXPECT_EQ(rendered.window.columns, -1) << "the layout was computed again";
    EXPECT_EQ(LiveGdiObjects(), before + 2);
    EXPECT_TRUE(SameImage(rendered.Screen(), first));
}

// The repaint copies the whole canvas over the erased window.
TEST(Paint, RepaintAtEightBitsKeepsEveryPixel) {
    RenderedWindow rendered(768, 1024, 8);
    const Image first = rendered.Screen();
    const HPALETTE palette = rendered.window.palette;
    rendered.Repaint();
    EXPECT_EQ(rendered.window.palette, palette);
    EXPECT_TRUE(SameImage(rendered.Screen(), first));
}

struct FirstPaintFailure {
    FailingCall call;
    const char* name;
};

class FailedFirstPaint : public ::testing::TestWithParam<FirstPaintFailure> {};

TEST_P(FailedFirstPaint, WindowStaysBlackAndTheNextPaintBuildsTheCanvas) {
    const Image normal = NormalScreen(1024, 768, 32);
    RenderedWindow rendered(1024, 768, 32, false);
    const int before = LiveGdiObjects();
    FailCall(GetParam().call, 1);
    rendered.Show();
    EXPECT_EQ(rendered.window.memDC, nullptr);
    EXPECT_EQ(LiveGdiObjects(), before) << "the failed paint left an object behind";
    EXPECT_TRUE(AreaIs(rendered.Screen(), {0, 0, 1024, 768}, 0x000000));

    rendered.Repaint();
    ASSERT_NE(rendered.window.memDC, nullptr);
    EXPECT_TRUE(SameImage(rendered.Screen(), normal));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailedFirstPaint,
    ::testing::Values(FirstPaintFailure{FailingCall::CreateCompatibleDC, "CreateCompatibleDC"},
                      FirstPaintFailure{FailingCall::CreateCompatibleBitmap,
                                        "CreateCompatibleBitmap"}),
    [](const ::testing::TestParamInfo<FirstPaintFailure>& info) { return info.param.name; });

// Without its palette an 8-bit canvas still gets the whole pattern; the
// plain colours are unchanged and the palette-relative ones fall on static
// colours.
TEST(Paint, WithoutPaletteAtEightBitsThePatternIsDrawn) {
    const Image normal = NormalScreen(1024, 768, 8);
    RenderedWindow rendered(1024, 768, 8, false);
    FailCall(FailingCall::CreatePalette, 1);
    rendered.Show();
    ASSERT_NE(rendered.window.memDC, nullptr);
    EXPECT_EQ(rendered.window.palette, nullptr);
    const Image screen = rendered.Screen();

    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            ASSERT_TRUE(test_support::IsStaticColour(screen.At(x, y)))
                << "(" << x << ", " << y << ") is " << Hex(screen.At(x, y));
        }
    }
    // Off the palette-relative shapes, the picture drawn with the palette.
    const ReferenceModel model(rendered.window, 8, Image(), Image());
    const auto unchanged = [&](int x, int y) {
        const ExpectedPixel shape = model.At(x, y);
        const std::string what = shape.what;
        const bool paletteRelative =
            what.find("ramp") != std::string::npos || what.find("grey step") != std::string::npos;
        return ExpectedPixel{normal.At(x, y), shape.what, paletteRelative};
    };
    EXPECT_TRUE(MatchesModel(screen, unchanged, "no-palette-1024x768-8"));
    rendered.Repaint();
    EXPECT_EQ(rendered.window.palette, nullptr);
    EXPECT_TRUE(SameImage(rendered.Screen(), screen));
}

struct TinyCase {
    int width;
    int height;
};

class TinyWindow : public ::testing::TestWithParam<TinyCase> {};

// Below 10 pixels on a side there is no grid: no canvas, nothing copied, and
// the window keeps its black background.
TEST_P(TinyWindow, GetsNoCanvas) {
    const TinyCase c = GetParam();
    RenderedWindow rendered(c.width, c.height, 32, false);
    const int before = LiveGdiObjects();
    rendered.Show();
    EXPECT_FALSE(rendered.window.HasLayout());
    EXPECT_EQ(rendered.window.memDC, nullptr);
    EXPECT_EQ(LiveGdiObjects(), before);
    EXPECT_TRUE(AreaIs(rendered.Screen(), {0, 0, c.width, c.height}, 0x000000));
    rendered.Repaint();
    EXPECT_EQ(rendered.window.memDC, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyWindow,
                         ::testing::Values(TinyCase{9, 400}, TinyCase{400, 9}, TinyCase{1, 1},
                                           TinyCase{9, 9}),
                         [](const ::testing::TestParamInfo<TinyCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The smallest window that has a grid does get the pattern.
TEST(TinyWindow, TenPixelsGetTheCanvas) {
    RenderedWindow rendered(10, 10, 32);
    EXPECT_TRUE(rendered.window.HasLayout());
    EXPECT_NE(rendered.window.memDC, nullptr);
}

TEST(ReleaseCanvas, TwiceFreesEachObjectOnce) {
    for (int depth : {32, 8}) {
        RenderedWindow rendered(1024, 768, depth, false);
        const int before = LiveGdiObjects();
        rendered.Show();
        EXPECT_EQ(LiveGdiObjects(), before + (depth == 8 ? 3 : 2)) << depth;
        rendered.window.ReleaseCanvas();
        EXPECT_EQ(rendered.window.memDC, nullptr);
        EXPECT_EQ(rendered.window.palette, nullptr);
        EXPECT_EQ(LiveGdiObjects(), before) << depth;
        rendered.window.ReleaseCanvas();
        EXPECT_EQ(LiveGdiObjects(), before) << depth;
    }
}

// An emblem that cannot be loaded is not drawn, and with the small one its
// four discs go too; the rest of the pattern is unchanged and nothing leaks.
TEST(Emblems, FailingToLoadLeavesThemOut) {
    struct Case {
        int skip;  // LoadBitmapA calls let through first: 0 fails the large emblem
        bool smallLoads;
        bool largeLoads;
    };
    for (const Case c : {Case{0, true, false}, Case{1, false, true}}) {
        for (int depth : {32, 8}) {
            RenderedWindow rendered(1024, 768, depth, false);
            const int before = LiveGdiObjects();
            FailCall(FailingCall::LoadBitmapA, 1, c.skip);
            rendered.Show();
            ASSERT_NE(rendered.window.memDC, nullptr);
            EXPECT_EQ(LiveGdiObjects(), before + (depth == 8 ? 3 : 2));
            const Image screen = rendered.Screen();
            const ReferenceModel model(rendered.window, depth,
                                       c.smallLoads ? LoadEmblemImage(IDB_EMBLEM_SMALL) : Image(),
                                       c.largeLoads ? LoadEmblemImage(IDB_EMBLEM_LARGE) : Image());
            const std::string name =
                "emblem-skip" + std::to_string(c.skip) + "-1024x768-" + std::to_string(depth);
            EXPECT_TRUE(MatchesModel(screen, model.Model(), name))
                << "skip " << c.skip << " depth " << depth;
            rendered.window.ReleaseCanvas();
            EXPECT_EQ(LiveGdiObjects(), before);
        }
    }
}

// The corner circle stays black where the small emblem's disc would be.
TEST(Emblems, NoEmblemDiscsWithoutTheSmallEmblem) {
    RenderedWindow rendered(1024, 768, 32, false);
    FailCall(FailingCall::LoadBitmapA, 1, 1);
    rendered.Show();
    EXPECT_TRUE(AreaIs(rendered.Screen(), {50, 50, 63, 140}, 0x000000));
    EXPECT_TRUE(AreaIs(rendered.Screen(), {880, 630, 894, 720}, 0x000000));
}

using Layer = void (PatternWindow::*)(HDC);

struct LayerCase {
    Layer layer;
    const char* name;
};

class LayerHygiene : public ::testing::TestWithParam<LayerCase> {};

// Each layer, drawn again into a finished canvas with a pen and brush of the
// test's own selected, puts them back and leaves no object behind.
TEST_P(LayerHygiene, RestoresPenAndBrushAndFreesItsObjects) {
    for (int depth : {32, 8}) {
        for (const auto& size : {std::pair<int, int>{1024, 768}, {768, 1024}}) {
            RenderedWindow rendered(size.first, size.second, depth);
            const HDC dc = rendered.window.memDC;
            ASSERT_NE(dc, nullptr);
            HPEN pen = CreatePen(PS_SOLID, 3, RGB(1, 2, 3));
            HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
            HGDIOBJ originalPen = SelectObject(dc, pen);
            HGDIOBJ originalBrush = SelectObject(dc, brush);
            const int before = LiveGdiObjects();

            (rendered.window.*GetParam().layer)(dc);

            EXPECT_EQ(LiveGdiObjects(), before) << size.first << "x" << size.second << "@" << depth;
            EXPECT_EQ(SelectObject(dc, originalPen), pen) << "pen not restored";
            EXPECT_EQ(SelectObject(dc, originalBrush), brush) << "brush not restored";
            DeleteObject(pen);
            DeleteObject(brush);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, LayerHygiene,
    ::testing::Values(LayerCase{&PatternWindow::DrawBackground, "DrawBackground"},
                      LayerCase{&PatternWindow::DrawGrid, "DrawGrid"},
                      LayerCase{&PatternWindow::DrawCircles, "DrawCircles"},
                      LayerCase{&PatternWindow::DrawStripeBlock, "DrawStripeBlock"},
                      LayerCase{&PatternWindow::DrawRamps, "DrawRamps"},
                      LayerCase{&PatternWindow::DrawColorBars, "DrawColorBars"}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pattern_test
