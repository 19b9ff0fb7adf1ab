// SPDX-License-Identifier: MIT
// A picture told as solid areas: the background, the fills and the pixel
// rectangles of a plan give back every pixel of the area, whatever the
// picture, and the fills and pixel rectangles never overlap.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canvas.h"
#include "raster/pixmap.h"

namespace quorvel::gdi_test {
namespace {

// Each case paints a pixmap from a function of x and y, has PlanSolidAreas describe one area of
// it, then replays the plan on a second pixmap: background, fills, then pixel rectangles copied
// from the source. The replayed area must equal the source. A counter per pixel, kept beside the
// replay, shows overlaps and strays that the picture alone would hide, since two draws of the
// right value still look right.
struct PlanCase {
    const char* name;
    raster::Format format;
    raster::Rect area;
    // Asked for the whole pixmap, also outside `area`; gives a 24-bit colour for BGRx8888 and an
    // index of 0 to 255 for Indexed8.
    std::function<uint32_t(int x, int y)> pixel;
};

// A value that changes at every pixel, from a seeded generator.
uint32_t Noise(int x, int y) {
    // The products are taken before the XOR, in unsigned arithmetic so that overflow wraps.
    // Nothing but the coordinates goes in, so the picture is the same on each run; Noise(0, 0) is
    // 0.
    uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return (h ^ (h >> 12)) & 0xFFFFFF;
}

TEST(SolidAreasTest, APlanGivesBackEveryPixelOfItsArea) {
    constexpr int kWidth = 300;
    constexpr int kHeight = 70;
    const raster::Rect all{0, 0, kWidth, kHeight};
    // clang-format off
    const PlanCase cases[] = {
        {"one value", raster::Format::BGRx8888, all, [](int, int) { return 0x123456u; }},
        {"noise", raster::Format::BGRx8888, all, [](int x, int y) { return Noise(x, y); }},
        {"stripes on every other column", raster::Format::BGRx8888, all,
         [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; }},
        {"steps of a ramp", raster::Format::BGRx8888, all,
         [](int x, int y) { return y < 30 ? static_cast<uint32_t>(x / 3) << 16 : 0u; }},
        {"a circle's outline and a noisy patch", raster::Format::BGRx8888, all,
         [](int x, int y) {
             // Weighting y by 4 makes the ring twice as wide as it is high: on row 35 it takes the
             // columns 31 to 34 away from x = 150 (961 to 1156), in column 150 the rows 16 and 17
             // away from y = 35 (1024 and 1156).
             const int d = (x - 150) * (x - 150) + (y - 35) * (y - 35) * 4;
             if (x > 200 && x < 260 && y > 10 && y < 50) return Noise(x, y);
             return d > 900 && d < 1200 ? 0xFFFFFFu : 0x000080u;
         }},
        {"indices", raster::Format::Indexed8, all,
         [](int x, int y) { return x > 100 && x < 170 ? Noise(x, y) & 0xFF : (y / 9) & 0xFFu; }},
        {"an area inside the pixmap", raster::Format::BGRx8888, raster::Rect{37, 5, 251, 61},
         [](int x, int y) { return (x / 50 + y / 20) % 3 ? Noise(x, y) : 0xFF0000u; }},
    };
    // clang-format on
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int stride = static_cast<int>(raster::RowStride(kWidth, c.format));
        std::vector<uint8_t> bytes(static_cast<size_t>(stride) * kHeight);
        const raster::Pixmap source{bytes.data(), kWidth, kHeight, stride, c.format};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                raster::SetPixel(source, all, x, y, c.pixel(x, y));
            }
        }
        const raster::SolidPlan plan = raster::PlanSolidAreas(source, c.area);
        // What a display given the plan shows; 7 marks a pixel drawn twice
        // after the background.
        std::vector<uint8_t> shownBytes(bytes.size(), 0xA5);
        const raster::Pixmap shown{shownBytes.data(), kWidth, kHeight, stride, c.format};
        std::vector<int> drawn(static_cast<size_t>(kWidth) * kHeight, 0);
        // The background goes first because it covers the whole area and would wipe out earlier
        // draws. It is not counted, so a count of 0 inside the area means that the background
        // shows.
        raster::FillRect(shown, all, c.area, plan.background);
        auto mark = [&](const raster::Rect& r) {
            for (int y = r.top; y < r.bottom; ++y) {
                for (int x = r.left; x < r.right; ++x) {
                    ++drawn[static_cast<size_t>(y) * kWidth + x];
                }
            }
        };
        for (const raster::Solid& solid : plan.fills) {
            raster::FillRect(shown, all, solid.rect, solid.value);
            mark(solid.rect);
        }
        for (const raster::Rect& pixels : plan.pixels) {
            raster::Blit(shown, all, pixels.left, pixels.top, source, pixels.left, pixels.top,
                         pixels.right - pixels.left, pixels.bottom - pixels.top);
            mark(pixels);
        }
        std::vector<uint32_t> actual;
        std::vector<uint32_t> expected;
        int overlaps = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Right and bottom edges are exclusive: the area 37, 5, 251, 61 holds columns 37
                // to 250 and rows 5 to 60.
                const bool inside =
                    x >= c.area.left && x < c.area.right && y >= c.area.top && y < c.area.bottom;
                actual.push_back(raster::PixelAt(shown, x, y));
                // Outside the area a pixel is compared with itself, so a stray draw shows up only
                // in `overlaps`.
                expected.push_back(inside ? raster::PixelAt(source, x, y)
                                          : raster::PixelAt(shown, x, y));
                overlaps += drawn[static_cast<size_t>(y) * kWidth + x] > 1 ||
                            (!inside && drawn[static_cast<size_t>(y) * kWidth + x] > 0);
            }
        }
        EXPECT_TRUE(SamePixels(actual, expected, kWidth));
        EXPECT_EQ(overlaps, 0) << "pixels drawn twice or outside the area";
    }
}

}  // namespace
}  // namespace quorvel::gdi_test
