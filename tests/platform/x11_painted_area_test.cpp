// SPDX-License-Identifier: MIT
// What a paint of an X window drew into its pixmap, and the copies that
// show it: they cover every pixel drawn and no other (the pixmap's other
// pixels are undefined), in one copy where the paint drew all of its
// bounds, the usual paint (a background fill first, then what lies on it).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/x11/painted_area.h"
#include "raster/pixmap.h"

namespace quorvel::platform {
namespace {

constexpr int kSize = 48;

// The pixels of a kSize x kSize grid that rectangles cover, row by row.
class Grid {
public:
    void Mark(const raster::Rect& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                cells[static_cast<size_t>(y * kSize + x)] = true;
            }
        }
    }
    bool operator==(const Grid& other) const { return cells == other.cells; }
    std::string Text() const {
        std::string text;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                text += cells[static_cast<size_t>(y * kSize + x)] ? '#' : '.';
            }
            text += '\n';
        }
        return text;
    }

private:
    std::vector<bool> cells = std::vector<bool>(kSize * kSize, false);
};

// Adds `drawn` in order; checks that the copies cover exactly the pixels
// drawn, inside the bounds, and returns them.
std::vector<raster::Rect> Copies(const std::vector<raster::Rect>& drawn) {
    PaintedArea painted;
    Grid expected;
    raster::Rect bounds{0, 0, 0, 0};
    for (const raster::Rect& r : drawn) {
        EXPECT_TRUE(painted.Add(r));
        expected.Mark(r);
        bounds = raster::Union(bounds, r);
    }
    std::vector<raster::Rect> copies;
    Grid shown;
    painted.ForEachCopy([&](const raster::Rect& r) {
        EXPECT_FALSE(r.IsEmpty());
        EXPECT_TRUE(RectCovers(bounds, r));
        copies.push_back(r);
        shown.Mark(r);
    });
    EXPECT_TRUE(shown == expected) << "copied:\n" << shown.Text() << "drawn:\n" << expected.Text();
    const raster::Rect& got = painted.Bounds();
    EXPECT_TRUE(got.left == bounds.left && got.top == bounds.top && got.right == bounds.right &&
                got.bottom == bounds.bottom);
    return copies;
}

TEST(X11PaintedArea, OneCopyWhereThePaintDrewAllOfItsBounds) {
    struct Case {
        const char* name;
        std::vector<raster::Rect> drawn;
    };
    const Case cases[] = {
        {"one fill", {{0, 0, 48, 48}}},
        {"a background, then what lies on it",
         {{4, 4, 40, 40}, {10, 10, 20, 20}, {4, 4, 40, 40}, {39, 5, 40, 6}}},
        {"bands of rows one below the other", {{0, 0, 48, 16}, {0, 16, 48, 32}, {0, 32, 48, 48}}},
        {"columns side by side, overlapping", {{0, 0, 20, 48}, {10, 0, 30, 48}, {30, 0, 48, 48}}},
        {"a small part first, then the whole", {{5, 5, 6, 6}, {0, 0, 48, 48}, {7, 7, 9, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintedArea painted;
        for (const raster::Rect& r : c.drawn) {
            painted.Add(r);
        }
        EXPECT_TRUE(painted.CoversBounds());
        EXPECT_EQ(Copies(c.drawn).size(), 1u);
    }
}

TEST(X11PaintedArea, PartsApartAreCopiedEachAndNothingBetweenThem) {
    struct Case {
        const char* name;
        std::vector<raster::Rect> drawn;
        size_t copies;
    };
    const Case cases[] = {
        {"two apart", {{0, 0, 10, 10}, {20, 20, 30, 30}}, 2},
        {"a larger one later that does not hold the first",
         {{0, 0, 10, 10}, {5, 5, 40, 40}, {12, 12, 14, 14}},
         2},
        {"bands of unequal widths", {{0, 0, 48, 16}, {0, 16, 30, 32}}, 2},
        {"an L", {{0, 0, 10, 48}, {0, 38, 48, 48}}, 2},
        {"parts the larger one came to hold later", {{0, 0, 4, 4}, {0, 0, 30, 30}, {2, 2, 3, 3}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintedArea painted;
        for (const raster::Rect& r : c.drawn) {
            painted.Add(r);
        }
        EXPECT_FALSE(painted.CoversBounds() && c.copies > 1);
        EXPECT_EQ(Copies(c.drawn).size(), c.copies);
    }
}

// Any order of any rectangles: the copies show the drawn pixels exactly.
TEST(X11PaintedArea, RandomPaintsAreCopiedExactly) {
    std::mt19937 random(24);
    std::uniform_int_distribution<int> coordinate(0, kSize);
    std::uniform_int_distribution<int> count(1, 12);
    for (int round = 0; round < 400; ++round) {
        std::vector<raster::Rect> drawn;
        const int n = count(random);
        while (static_cast<int>(drawn.size()) < n) {
            int a = coordinate(random), b = coordinate(random);
            int c = coordinate(random), d = coordinate(random);
            const raster::Rect r{std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d)};
            if (!r.IsEmpty()) {
                drawn.push_back(r);
            }
        }
        SCOPED_TRACE(round);
        Copies(drawn);
    }
}

TEST(X11PaintedArea, ClearForgetsEverything) {
    PaintedArea painted;
    painted.Add(raster::Rect{0, 0, 10, 10});
    painted.Add(raster::Rect{20, 20, 30, 30});
    painted.Clear();
    EXPECT_TRUE(painted.IsEmpty());
    int copies = 0;
    painted.ForEachCopy([&](const raster::Rect&) { ++copies; });
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(Copies({{1, 1, 2, 2}}).size(), 1u);
}

}  // namespace
}  // namespace quorvel::platform
