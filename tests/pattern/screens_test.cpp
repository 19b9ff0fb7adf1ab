// SPDX-License-Identifier: MIT
// Every test screen but the pattern (full_picture_test.cpp has that one),
// pixel for pixel against a model of each written from what the screen is
// meant to show, at both orientations and every depth; and the table.
#include <cstring>
#include <set>
#include <string>

#include "rendered_window.h"
#include "screens.h"

namespace pattern_test {
namespace {

// What a screen puts at (x, y) of a width x height window, as a COLORREF:
// PALETTERGB where the screen asks for a palette-relative colour.
using ScreenModel = std::function<COLORREF(int x, int y, int width, int height)>;

COLORREF Grey(int level) {
    return PALETTERGB(level, level, level);
}

COLORREF Solid(COLORREF color) {
    return color;
}

// Alternate white (even y) and black rows; in each fifth of the long side a
// centred square half the fifth's short extent, of the grey that gives half
// of white's light at gamma 1.8, 2.0, 2.2, 2.4 and 2.6.
COLORREF Gamma(int x, int y, int width, int height) {
    const int levels[5] = {174, 180, 186, 191, 195};
    const bool landscape = width >= height;
    const int longSide = landscape ? width : height;
    const int shortSide = landscape ? height : width;
    const int along = landscape ? x : y;
    const int across = landscape ? y : x;
    // The band that holds `along`: the last k with k * long / 5 <= along.
    int k = 4;
    while (k > 0 && k * longSide / 5 > along) --k;
    const int from = k * longSide / 5;
    const int length = (k + 1) * longSide / 5 - from;
    const int side = std::min(length, shortSide) / 2;
    const int start = from + (length - side) / 2;
    const int top = (shortSide - side) / 2;
    if (along >= start && along < start + side && across >= top && across < top + side) {
        return Grey(levels[k]);
    }
    return y % 2 == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

// Sixteen levels from `first` in a 4 x 4 grid of equal cells, each patch an
// eighth of the cell's shorter side in from the cell's edges, on `field`.
COLORREF LevelSteps(int x, int y, int width, int height, int field, int first) {
    int column = 3, row = 3;
    while (column * width / 4 > x) --column;
    while (row * height / 4 > y) --row;
    const int left = column * width / 4, right = (column + 1) * width / 4;
    const int top = row * height / 4, bottom = (row + 1) * height / 4;
    const int inset = std::min(right - left, bottom - top) / 8;
    if (x >= left + inset && x < right - inset && y >= top + inset && y < bottom - inset) {
        return Grey(first + row * 4 + column);
    }
    return Grey(field);
}

// Mid grey with black one-pixel lines at the inner edges of 5 x 5 zones.
COLORREF Uniformity(int x, int y, int width, int height) {
    for (int k = 1; k < 5; ++k) {
        if (x == k * width / 5 || y == k * height / 5) return RGB(0, 0, 0);
    }
    return RGB(128, 128, 128);
}

struct ScreenCase {
    const char* name;
    ScreenModel model;
};

const ScreenCase kScreens[] = {
    {"black", [](int, int, int, int) { return Solid(RGB(0, 0, 0)); }},
    {"white", [](int, int, int, int) { return Solid(RGB(255, 255, 255)); }},
    {"red", [](int, int, int, int) { return Solid(RGB(255, 0, 0)); }},
    {"green", [](int, int, int, int) { return Solid(RGB(0, 255, 0)); }},
    {"blue", [](int, int, int, int) { return Solid(RGB(0, 0, 255)); }},
    {"grey", [](int, int, int, int) { return Solid(RGB(128, 128, 128)); }},
    {"checkerboard",
     [](int x, int y, int, int) { return (x + y) % 2 == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0); }},
    {"gamma", Gamma},
    {"blacklevel", [](int x, int y, int w, int h) { return LevelSteps(x, y, w, h, 0, 1); }},
    {"whitelevel", [](int x, int y, int w, int h) { return LevelSteps(x, y, w, h, 255, 239); }},
    {"uniformity", Uniformity},
};

struct PictureCase {
    int screen;  // index into kScreens
    int width;
    int height;
    int depth;
};

std::string NameOf(const PictureCase& c) {
    return std::string(kScreens[c.screen].name) + "_" + std::to_string(c.width) + "x" +
           std::to_string(c.height) + "_" + std::to_string(c.depth);
}

std::ostream& operator<<(std::ostream& out, const PictureCase& c) {
    return out << NameOf(c);
}

std::vector<PictureCase> AllCases() {
    const int sizes[][2] = {{1024, 768}, {768, 1024}, {1366, 768}, {601, 999}, {1920, 1080}};
    std::vector<PictureCase> cases;
    for (int screen = 0; screen < static_cast<int>(std::size(kScreens)); ++screen) {
        for (const auto& size : sizes) {
            for (int depth : {32, 16, 8}) cases.push_back({screen, size[0], size[1], depth});
        }
        cases.push_back({screen, 1366, 768, 15});
    }
    return cases;
}

class ScreenPicture : public ::testing::TestWithParam<PictureCase> {};

// Every pixel of the screen as the display shows it: at 8 bits the
// palette-relative greys take the nearest ramp entry, at 16 and 15 bits
// every colour loses its low bits.
TEST_P(ScreenPicture, EveryPixelMatchesTheModel) {
    const PictureCase c = GetParam();
    const int index = FindTestScreen(kScreens[c.screen].name);
    ASSERT_GT(index, 0) << kScreens[c.screen].name << " is not in the table";
    RenderedWindow rendered(c.width, c.height, c.depth, false);
    rendered.window.screen = index;
    rendered.Show();
    ASSERT_NE(rendered.window.memDC, nullptr);
    const ScreenModel& model = kScreens[c.screen].model;
    const test_support::PictureModel shown = [&](int x, int y) {
        const COLORREF color = model(x, y, c.width, c.height);
        return test_support::ExpectedPixel{OnScreen(OnDisplay(color, c.depth), c.depth),
                                           kScreens[c.screen].name, false};
    };
    EXPECT_TRUE(MatchesModel(rendered.Screen(), shown, NameOf(c)));
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenPicture, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return NameOf(info.param);
                         });

// The table: the pattern first, then the screens in the order the keys step
// through them, each name lower case and unique, with a purpose and what to
// look for; the names and numbers find their screens.
TEST(ScreenTable, OrderNamesAndLookUp) {
    const char* const order[] = {"pattern", "black",      "white",      "red",
                                 "green",   "blue",       "grey",       "checkerboard",
                                 "gamma",   "blacklevel", "whitelevel", "uniformity"};
    ASSERT_EQ(kTestScreenCount, static_cast<int>(std::size(order)));
    std::set<std::string> names;
    for (int i = 0; i < kTestScreenCount; ++i) {
        const TestScreen& screen = kTestScreens[i];
        EXPECT_STREQ(screen.name, order[i]);
        for (const char* c = screen.name; *c; ++c)
            EXPECT_TRUE(*c >= 'a' && *c <= 'z') << screen.name;
        EXPECT_TRUE(names.insert(screen.name).second) << screen.name;
        EXPECT_GT(std::strlen(screen.purpose), 10u) << screen.name;
        EXPECT_GT(std::strlen(screen.lookFor), 10u) << screen.name;
        EXPECT_NE(screen.draw, nullptr);
        EXPECT_EQ(FindTestScreen(screen.name), i);
        EXPECT_EQ(FindTestScreen(std::to_string(i + 1).c_str()), i);
    }
    EXPECT_EQ(kTestScreens[0].draw, &PatternWindow::DrawPattern);
    for (const char* bad : {"", "0", "13", "01", "-1", "+2", "Pattern", "grey ", "1x", "99999"}) {
        EXPECT_EQ(FindTestScreen(bad), -1) << "'" << bad << "'";
    }
}

}  // namespace
}  // namespace pattern_test
