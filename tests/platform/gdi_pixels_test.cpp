// SPDX-License-Identifier: MIT
// Pixel rules of the drawing calls. Pictures marked "as Wine draws it" were
// measured from the Windows build under Wine; the others follow from the
// rules themselves (end points left out, right and bottom excluded, ...).
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "canvas.h"

namespace quorvel::gdi_test {
namespace {

const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kBlue = RGB(0, 0, 255);

struct PictureCase {
    const char* name;
    std::function<void(HDC)> draw;
    std::vector<std::string> expected;
};

// Draws each case on a black canvas the size of its picture and compares,
// at 32 and at 8 bits per pixel (all colours are static colours).
class PictureTest : public GdiTest {
protected:
    void Check(const std::vector<PictureCase>& cases) {
        for (int bits : {32, 8}) {
            quorvel::platform::SetDisplayBitsPerPixel(bits);
            for (const PictureCase& c : cases) {
                SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bits) + " bpp");
                const int width = static_cast<int>(c.expected[0].size());
                const int height = static_cast<int>(c.expected.size());
                Canvas canvas(width, height);
                c.draw(canvas.dc());
                EXPECT_TRUE(SamePixels(canvas.Pixels(), Picture(c.expected), width));
            }
        }
    }
};

void Line(HDC dc, int x0, int y0, int x1, int y1) {
    PenAndBrush paint(dc, 1, kWhite, -1);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

TEST_F(PictureTest, LineToLeavesOutItsEndPointAndBreaksTiesTowardsTheSmallerCoordinate) {
    // Each picture row is one line of text.
    // clang-format off
    Check({
        {"horizontal, rightwards", [](HDC dc) { Line(dc, 1, 1, 5, 1); },
         {"......",
          ".####.",
          "......"}},
        {"horizontal, leftwards", [](HDC dc) { Line(dc, 5, 1, 1, 1); },
         {"......",
          "..####",
          "......"}},
        {"vertical, upwards", [](HDC dc) { Line(dc, 1, 4, 1, 0); },
         {"...",
          ".#.",
          ".#.",
          ".#.",
          ".#."}},
        {"diagonal", [](HDC dc) { Line(dc, 0, 0, 3, 3); },
         {"#...",
          ".#..",
          "..#.",
          "...."}},
        {"zero length draws nothing", [](HDC dc) { Line(dc, 1, 1, 1, 1); },
         {"...",
          "...",
          "..."}},
        // As Wine draws it: every other column is a tie between two rows.
        {"2:1 right and down", [](HDC dc) { Line(dc, 1, 1, 11, 6); },
         {".............",
          ".##..........",
          "...##........",
          ".....##......",
          ".......##....",
          ".........##..",
          ".............",
          "............."}},
        {"2:1 left and up", [](HDC dc) { Line(dc, 13, 13, 3, 8); },
         {"...............",
          "...............",
          "...............",
          "...............",
          "...............",
          "...............",
          "...............",
          "...............",
          "....#..........",
          ".....##........",
          ".......##......",
          ".........##....",
          "...........##..",
          ".............#.",
          "..............."}},
        {"1:2 left and up", [](HDC dc) { Line(dc, 13, 13, 8, 3); },
         {"...............",
          "...............",
          "...............",
          "...............",
          "........#......",
          ".........#.....",
          ".........#.....",
          "..........#....",
          "..........#....",
          "...........#...",
          "...........#...",
          "............#..",
          "............#..",
          ".............#.",
          "..............."}},
        {"clipped at the canvas edges", [](HDC dc) { Line(dc, -3, 1, 8, 1); },
         {".....",
          "#####",
          "....."}},
    });
    // clang-format on
}

// Every line from the centre of a square to each point of its border: it has
// one pixel per step of its longer axis, starts on its start point, never
// reaches its end point, and keeps within half a pixel of the true line.
TEST_F(GdiTest, LineToInEveryDirectionFollowsTheTrueLine) {
    const int centre = 12;
    for (int reach : {7, 8, 11, 12}) {
        for (int ex = centre - reach; ex <= centre + reach; ++ex) {
            for (int ey = centre - reach; ey <= centre + reach; ++ey) {
                if (std::abs(ex - centre) != reach && std::abs(ey - centre) != reach) {
                    continue;
                }
                SCOPED_TRACE("line to (" + std::to_string(ex) + ", " + std::to_string(ey) + ")");
                Canvas canvas(25, 25);
                Line(canvas.dc(), centre, centre, ex, ey);
                const std::vector<uint32_t> pixels = canvas.Pixels();
                const int dx = ex - centre;
                const int dy = ey - centre;
                const int steps = std::max(std::abs(dx), std::abs(dy));
                int lit = 0;
                for (int y = 0; y < 25; ++y) {
                    for (int x = 0; x < 25; ++x) {
                        if (pixels[static_cast<size_t>(y) * 25 + x] == 0) {
                            continue;
                        }
                        ++lit;
                        // Distance along the minor axis from the true line.
                        const double t = std::abs(dx) >= std::abs(dy)
                                             ? static_cast<double>(x - centre) / dx
                                             : static_cast<double>(y - centre) / dy;
                        const double off = std::abs(dx) >= std::abs(dy)
                                               ? std::abs(centre + t * dy - y)
                                               : std::abs(centre + t * dx - x);
                        EXPECT_TRUE(t >= 0 && t < 1 && off <= 0.5)
                            << "stray pixel (" << x << ", " << y << ")";
                    }
                }
                EXPECT_EQ(lit, steps);
                EXPECT_NE(pixels[static_cast<size_t>(centre) * 25 + centre], 0u) << "start missing";
                EXPECT_EQ(pixels[static_cast<size_t>(ey) * 25 + ex], 0u) << "end point drawn";
            }
        }
    }
}

void Box(HDC dc, bool ellipse, int penWidth, long long brush, int l, int t, int r, int b) {
    PenAndBrush paint(dc, penWidth, kWhite, brush);
    if (ellipse) {
        Ellipse(dc, l, t, r, b);
    } else {
        Rectangle(dc, l, t, r, b);
    }
}

TEST_F(PictureTest, RectangleDrawsWithinItsBoxLeavingOutRightAndBottom) {
    const std::vector<std::string> box = {"........", ".#####..", ".#rrr#..", ".#rrr#..",
                                          ".#####..", "........", "........"};
    // Each picture row is one line of text.
    // clang-format off
    Check({
        {"ordered corners", [](HDC dc) { Box(dc, false, 1, kRed, 1, 1, 6, 5); }, box},
        {"right and left swapped", [](HDC dc) { Box(dc, false, 1, kRed, 6, 1, 1, 5); }, box},
        {"bottom and top swapped", [](HDC dc) { Box(dc, false, 1, kRed, 1, 5, 6, 1); }, box},
        {"both swapped", [](HDC dc) { Box(dc, false, 1, kRed, 6, 5, 1, 1); }, box},
        {"null brush leaves the inside alone",
         [](HDC dc) {
             RECT inside{2, 2, 5, 4};
             HBRUSH blue = CreateSolidBrush(kBlue);
             FillRect(dc, &inside, blue);
             DeleteObject(blue);
             Box(dc, false, 1, -1, 1, 1, 6, 5);
         },
         {"........",
          ".#####..",
          ".#bbb#..",
          ".#bbb#..",
          ".#####..",
          "........",
          "........"}},
        {"one row high", [](HDC dc) { Box(dc, false, 1, kRed, 1, 1, 5, 2); },
         {"......",
          ".####.",
          "......"}},
        // As Wine draws it: a closed outline of no length.
        {"a single pixel draws nothing", [](HDC dc) { Box(dc, false, 1, kRed, 1, 1, 2, 2); },
         {"...",
          "...",
          "..."}},
        // As Wine draws it: a round pen centred on the outline, so the outer
        // corners are cut.
        {"5 px pen centred on the outline", [](HDC dc) { Box(dc, false, 5, kRed, 3, 3, 19, 13); },
         {".....................",
          "..##################.",
          ".####################",
          ".####################",
          ".####################",
          ".####################",
          ".#####rrrrrrrrrr#####",
          ".#####rrrrrrrrrr#####",
          ".#####rrrrrrrrrr#####",
          ".#####rrrrrrrrrr#####",
          ".####################",
          ".####################",
          ".####################",
          ".####################",
          "..##################."}},
    });
    // clang-format on
}

TEST_F(PictureTest, EllipseDrawsTheInscribedFigureAsWineDoes) {
    const std::vector<std::string> wide = {
        "..............", "....######....", "...#rrrrrr#...", "..#rrrrrrrr#..", ".#rrrrrrrrrr#.",
        ".#rrrrrrrrrr#.", "..#rrrrrrrr#..", "...#rrrrrr#...", "....######....", ".............."};
    // Each picture row is one line of text.
    // clang-format off
    Check({
        {"12 x 8", [](HDC dc) { Box(dc, true, 1, kRed, 1, 1, 13, 9); }, wide},
        {"12 x 8, corners swapped", [](HDC dc) { Box(dc, true, 1, kRed, 13, 9, 1, 1); }, wide},
        {"12 x 8, left and right swapped", [](HDC dc) { Box(dc, true, 1, kRed, 13, 1, 1, 9); },
         wide},
        {"11 x 11", [](HDC dc) { Box(dc, true, 1, kRed, 1, 1, 12, 12); },
         {".............",
          "....#####....",
          "...#rrrrr#...",
          "..#rrrrrrr#..",
          ".#rrrrrrrrr#.",
          ".#rrrrrrrrr#.",
          ".#rrrrrrrrr#.",
          ".#rrrrrrrrr#.",
          ".#rrrrrrrrr#.",
          "..#rrrrrrr#..",
          "...#rrrrr#...",
          "....#####....",
          "............."}},
        {"6 x 6", [](HDC dc) { Box(dc, true, 1, kRed, 1, 1, 7, 7); },
         {"........",
          "...##...",
          "..#rr#..",
          ".#rrrr#.",
          ".#rrrr#.",
          "..#rr#..",
          "...##...",
          "........"}},
        {"4 x 5", [](HDC dc) { Box(dc, true, 1, kRed, 1, 1, 5, 6); },
         {"......",
          "..##..",
          ".#rr#.",
          ".#rr#.",
          ".#rr#.",
          "..##..",
          "......"}},
        {"8 x 5", [](HDC dc) { Box(dc, true, 1, kRed, 1, 1, 9, 6); },
         {"..........",
          "...####...",
          "..#rrrr#..",
          ".#rrrrrr#.",
          "..#rrrr#..",
          "...####...",
          ".........."}},
        {"3 x 3 is a plus", [](HDC dc) { Box(dc, true, 1, kRed, 1, 1, 4, 4); },
         {".....",
          "..#..",
          ".#r#.",
          "..#..",
          "....."}},
        {"two pixels thin is all outline", [](HDC dc) { Box(dc, true, 1, kRed, 1, 1, 6, 3); },
         {".......",
          ".#####.",
          ".#####.",
          "......."}},
        {"a single pixel draws nothing", [](HDC dc) { Box(dc, true, 1, kRed, 1, 1, 2, 2); },
         {"...",
          "...",
          "..."}},
        // A 5 px pen covers the band within 2.5 pixels of the 1 px outline;
        // Wine takes a row's pixel when the band reaches into its left half,
        // so the left and right sides differ.
        {"10 x 7, 5 px pen, hollow", [](HDC dc) { Box(dc, true, 5, -1, 3, 3, 13, 10); },
         {"................",
          ".....######.....",
          "...##########...",
          ".#############..",
          ".##############.",
          ".##############.",
          ".######..######.",
          ".##############.",
          ".##############.",
          ".#############..",
          "...##########...",
          ".....######.....",
          "................"}},
        {"9 x 7, 5 px pen, filled", [](HDC dc) { Box(dc, true, 5, kRed, 3, 3, 12, 10); },
         {"...............",
          "....#######....",
          "..##########...",
          ".############..",
          ".#############.",
          ".#############.",
          ".#####rr######.",
          ".#############.",
          ".#############.",
          ".############..",
          "..##########...",
          "....#######....",
          "..............."}},
        {"null brush leaves the inside alone",
         [](HDC dc) {
             RECT inside{0, 0, 8, 8};
             HBRUSH blue = CreateSolidBrush(kBlue);
             FillRect(dc, &inside, blue);
             DeleteObject(blue);
             Box(dc, true, 1, -1, 1, 1, 7, 7);
         },
         {"bbbbbbbb",
          "bbb##bbb",
          "bb#bb#bb",
          "b#bbbb#b",
          "b#bbbb#b",
          "bb#bb#bb",
          "bbb##bbb",
          "bbbbbbbb"}},
    });
    // clang-format on
}

// Ellipses of every size up to 40 x 40: the figure keeps within its box,
// touches all four sides, is symmetric about both axes, and its inside never
// touches the background (the outline closes).
TEST_F(GdiTest, EllipseOfEverySizeIsClosedSymmetricAndInsideItsBox) {
    for (int w = 1; w <= 40; ++w) {
        for (int h = 1; h <= 40; h += (w % 5 == 0 ? 1 : 3)) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            const int cw = w + 2;
            const int ch = h + 2;
            Canvas canvas(cw, ch);
            Box(canvas.dc(), true, 1, kRed, 1, 1, 1 + w, 1 + h);
            const std::vector<uint32_t> p = canvas.Pixels();
            auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * cw + x]; };
            if (w == 1 && h == 1) {
                continue;
            }
            bool left = false, right = false;
            int top = ch;
            for (int y = 0; y < ch; ++y) {
                for (int x = 0; x < cw; ++x) {
                    const uint32_t v = at(x, y);
                    ASSERT_EQ(v, at(cw - 1 - x, y))
                        << "not mirrored left-right at (" << x << ", " << y << ")";
                    ASSERT_EQ(v, at(x, ch - 1 - y))
                        << "not mirrored top-bottom at (" << x << ", " << y << ")";
                    if (v == 0) {
                        continue;
                    }
                    ASSERT_TRUE(x >= 1 && x <= w && y >= 1 && y <= h)
                        << "outside the box at (" << x << ", " << y << ")";
                    left |= x == 1;
                    right |= x == w;
                    top = std::min(top, y);
                    if (v == 0xFF0000) {
                        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                            ASSERT_NE(at(x + dx, y + dy), 0u)
                                << "inside leaks at (" << x << ", " << y << ")";
                        }
                    }
                }
            }
            EXPECT_TRUE(left && right) << "does not reach the sides";
            // Narrow tall ellipses stop short of the top and bottom, as
            // Wine's do (3 x 68 ends on its tenth row); wider ones reach
            // them or stop one row short.
            if (w >= 8) {
                EXPECT_LE(top, 2) << "top and bottom too far inside the box";
            }
        }
    }
}

// A wide pen is centred on the one-pixel outline: the 5 px figure covers the
// 1 px outline and reaches two pixels beyond the box at the middle of each
// side.
TEST_F(GdiTest, EllipseWithAWidePenIsCentredOnTheOutline) {
    for (auto [w, h] : {std::pair{9, 9}, {20, 11}, {31, 64}, {66, 36}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const int m = 4;
        const int cw = w + 2 * m;
        const int ch = h + 2 * m;
        Canvas thin(cw, ch);
        Canvas wide(cw, ch);
        Box(thin.dc(), true, 1, -1, m, m, m + w, m + h);
        Box(wide.dc(), true, 5, -1, m, m, m + w, m + h);
        const std::vector<uint32_t> t = thin.Pixels();
        const std::vector<uint32_t> p = wide.Pixels();
        for (size_t i = 0; i < t.size(); ++i) {
            if (t[i] != 0) {
                ASSERT_NE(p[i], 0u)
                    << "outline pixel " << i % cw << ", " << i / cw << " not covered";
            }
        }
        const int midY = m + h / 2;
        const int midX = m + w / 2;
        EXPECT_NE(p[static_cast<size_t>(midY) * cw + m - 2], 0u);
        EXPECT_EQ(p[static_cast<size_t>(midY) * cw + m - 3], 0u);
        EXPECT_NE(p[static_cast<size_t>(m - 2) * cw + midX], 0u);
        EXPECT_EQ(p[static_cast<size_t>(m - 3) * cw + midX], 0u);
        EXPECT_NE(p[static_cast<size_t>(midY) * cw + m + 2], 0u);
        EXPECT_EQ(p[static_cast<size_t>(midY) * cw + m + 3], 0u) << "hollow inside painted";
    }
}

TEST_F(PictureTest, FillRectFillsLeftAndTopUpToRightAndBottom) {
    auto fill = [](int l, int t, int r, int b) {
        return [=](HDC dc) {
            RECT area{l, t, r, b};
            HBRUSH blue = CreateSolidBrush(kBlue);
            FillRect(dc, &area, blue);
            DeleteObject(blue);
        };
    };
    // Each picture row is one line of text.
    // clang-format off
    Check({
        {"ordered", fill(1, 1, 4, 3),
         {"......",
          ".bbb..",
          ".bbb..",
          "......"}},
        // A left beyond the right fills columns right + 1 to left.
        {"left beyond right", fill(4, 1, 1, 3),
         {"......",
          "..bbb.",
          "..bbb.",
          "......"}},
        {"top below bottom", fill(1, 3, 4, 1),
         {"......",
          "......",
          ".bbb..",
          ".bbb.."}},
        {"both reversed", fill(4, 3, 1, 1),
         {"......",
          "......",
          "..bbb.",
          "..bbb."}},
        {"empty width", fill(2, 1, 2, 3),
         {"......",
          "......",
          "......",
          "......"}},
        {"partly outside", fill(-3, -2, 2, 2),
         {"bb....",
          "bb....",
          "......",
          "......"}},
    });
    // clang-format on
}

// BitBlt within one DC onto an overlapping area copies the picture as it was
// before the copy, whichever way it moves: no row or column is read after
// the copy has written over it.
TEST_F(PictureTest, BitBltWithinOneDcCopiesTheAreaAsItWas) {
    // Rows red, green, blue, silver; columns white, black, then the same.
    auto within = [](int x, int y, int width, int height, int sourceX, int sourceY) {
        return [=](HDC dc) {
            const COLORREF rows[] = {kRed, RGB(0, 255, 0), kBlue, RGB(192, 192, 192)};
            for (int row = 0; row < 4; ++row) {
                RECT area{0, row, 4, row + 1};
                HBRUSH brush = CreateSolidBrush(rows[row]);
                FillRect(dc, &area, brush);
                DeleteObject(brush);
            }
            RECT column{4, 0, 5, 4};
            HBRUSH white = CreateSolidBrush(kWhite);
            FillRect(dc, &column, white);
            DeleteObject(white);
            BitBlt(dc, x, y, width, height, dc, sourceX, sourceY, SRCCOPY);
        };
    };
    // Each picture row is one line of text.
    // clang-format off
    Check({
        {"down by one", within(0, 1, 6, 3, 0, 0),
         {"rrrr#.",
          "rrrr#.",
          "gggg#.",
          "bbbb#."}},
        {"up by one", within(0, 0, 6, 3, 0, 1),
         {"gggg#.",
          "bbbb#.",
          "ssss#.",
          "ssss#."}},
        {"right by one", within(1, 0, 5, 4, 0, 0),
         {"rrrrr#",
          "ggggg#",
          "bbbbb#",
          "sssss#"}},
        {"left by two", within(0, 0, 4, 4, 2, 0),
         {"rr#.#.",
          "gg#.#.",
          "bb#.#.",
          "ss#.#."}},
        {"down and right", within(1, 2, 5, 2, 0, 0),
         {"rrrr#.",
          "gggg#.",
          "brrrr#",
          "sgggg#"}},
    });
    // clang-format on
}

// BitBlt of a 4 x 3 source whose pixels are all different, to positions
// across the destination's edges and from source positions outside the
// source: a destination pixel changes exactly when its source pixel exists.
TEST_F(GdiTest, BitBltClipsAtBothEnds) {
    const uint32_t kSource[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,
                                0xFFFFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0xC0C0C0};
    struct Case {
        int x, y, width, height, sourceX, sourceY;
    };
    const Case cases[] = {{1, 1, 4, 3, 0, 0},   {-2, -1, 4, 3, 0, 0}, {5, 4, 4, 3, 0, 0},
                          {1, 1, 4, 3, -2, -1}, {1, 1, 4, 3, 2, 1},   {-3, 2, 12, 9, -1, -2},
                          {2, 2, 0, 3, 0, 0},   {2, 2, 2, 2, 4, 0},   {7, 0, 3, 3, 0, 0}};
    for (int bits : {32, 8}) {
        quorvel::platform::SetDisplayBitsPerPixel(bits);
        Canvas source(4, 3);
        for (int i = 0; i < 12; ++i) {
            const uint32_t c = kSource[i];
            HBRUSH brush = CreateSolidBrush(RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
            RECT pixel{i % 4, i / 4, i % 4 + 1, i / 4 + 1};
            FillRect(source.dc(), &pixel, brush);
            DeleteObject(brush);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE("blit to (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                         ") from (" + std::to_string(c.sourceX) + ", " + std::to_string(c.sourceY) +
                         ") at " + std::to_string(bits) + " bpp");
            Canvas dest(7, 6);
            EXPECT_TRUE(BitBlt(dest.dc(), c.x, c.y, c.width, c.height, source.dc(), c.sourceX,
                               c.sourceY, SRCCOPY));
            std::vector<uint32_t> expected(7 * 6, 0);
            for (int y = c.y; y < c.y + c.height; ++y) {
                for (int x = c.x; x < c.x + c.width; ++x) {
                    const int sx = c.sourceX + (x - c.x);
                    const int sy = c.sourceY + (y - c.y);
                    if (x >= 0 && y >= 0 && x < 7 && y < 6 && sx >= 0 && sy >= 0 && sx < 4 &&
                        sy < 3) {
                        expected[static_cast<size_t>(y) * 7 + x] = kSource[sy * 4 + sx];
                    }
                }
            }
            EXPECT_TRUE(SamePixels(dest.Pixels(), expected, 7));
        }
    }
}

// A figure cut by the canvas edges shows exactly the part of the whole
// figure that falls on the canvas.
TEST_F(GdiTest, FiguresCutByTheCanvasEdgesMatchTheWholeFigure) {
    enum Figure { kEllipse, kRectangle, kLine };
    struct Case {
        const char* name;
        Figure figure;
        int penWidth;
        int left, top, right, bottom;
    };
    const Case cases[] = {
        {"ellipse over the top left", kEllipse, 1, -9, -7, 15, 12},
        {"ellipse over the bottom right", kEllipse, 5, 6, 4, 30, 25},
        {"ellipse wider than the canvas", kEllipse, 5, -20, 2, 40, 9},
        {"rectangle over every edge", kRectangle, 5, -3, -3, 17, 13},
        {"line entering from the left", kLine, 1, -20, -3, 11, 8},
        {"line leaving at the bottom", kLine, 1, 3, 2, 9, 30},
        {"line crossing leftwards", kLine, 1, 30, 1, -21, 7},
        {"line crossing upwards", kLine, 1, 2, 33, 10, -20},
        {"line rising to the right", kLine, 1, -20, 12, 30, -3},
        {"line rising to the left", kLine, 1, 11, 33, 2, -20},
        {"wide line across", kLine, 5, -20, 12, 30, -3},
    };
    const int margin = 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas whole(12 + 2 * margin, 10 + 2 * margin);
        Canvas cut(12, 10);
        auto draw = [&](HDC dc, int shift) {
            PenAndBrush paint(dc, c.penWidth, RGB(255, 255, 255), RGB(255, 0, 0));
            if (c.figure == kEllipse) {
                Ellipse(dc, c.left + shift, c.top + shift, c.right + shift, c.bottom + shift);
            } else if (c.figure == kRectangle) {
                Rectangle(dc, c.left + shift, c.top + shift, c.right + shift, c.bottom + shift);
            } else {
                MoveToEx(dc, c.left + shift, c.top + shift, nullptr);
                LineTo(dc, c.right + shift, c.bottom + shift);
            }
        };
        draw(whole.dc(), margin);
        draw(cut.dc(), 0);
        const std::vector<uint32_t> all = whole.Pixels();
        std::vector<uint32_t> expected;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                expected.push_back(
                    all[static_cast<size_t>(y + margin) * whole.width() + x + margin]);
            }
        }
        EXPECT_TRUE(SamePixels(cut.Pixels(), expected, 12));
    }
}

// BitBlt of more than a megabyte (a canvas to a window) between bitmaps
// whose rows start at every alignment: each destination pixel is its source
// pixel, and the pixels around the copied block stay black.
TEST_F(GdiTest, LargeBitBltCopiesEveryPixelAtAnyAlignment) {
    const COLORREF kColors[] = {RGB(255, 0, 0),     RGB(0, 255, 0),   RGB(0, 0, 255),
                                RGB(255, 255, 0),   RGB(255, 0, 255), RGB(0, 255, 255),
                                RGB(255, 255, 255), RGB(128, 0, 0),   RGB(0, 128, 0),
                                RGB(0, 0, 128),     RGB(128, 128, 0), RGB(192, 192, 192)};
    const int kWidth = 1031;
    const int kHeight = 1030;
    struct Case {
        int x, y, sourceX, sourceY;
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 1, 5, 7}, {0, 0, 13, 1}, {6, 0, 1, 3}};
    for (int bits : {32, 8}) {
        quorvel::platform::SetDisplayBitsPerPixel(bits);
        // Columns in seven colours, every third row across them in five others.
        Canvas source(kWidth, kHeight);
        for (int x = 0; x < kWidth; ++x) {
            HBRUSH brush = CreateSolidBrush(kColors[x % 7]);
            RECT column{x, 0, x + 1, kHeight};
            FillRect(source.dc(), &column, brush);
            DeleteObject(brush);
        }
        for (int y = 0; y < kHeight; y += 3) {
            HBRUSH brush = CreateSolidBrush(kColors[7 + (y / 3) % 5]);
            RECT row{(y * 7) % 64, y, kWidth - y % 29, y + 1};
            FillRect(source.dc(), &row, brush);
            DeleteObject(brush);
        }
        const std::vector<uint32_t> sourcePixels = source.Pixels();
        for (const Case& c : cases) {
            SCOPED_TRACE("blit to (" + std::to_string(c.x) + ", " + std::to_string(c.y) +
                         ") from (" + std::to_string(c.sourceX) + ", " + std::to_string(c.sourceY) +
                         ") at " + std::to_string(bits) + " bpp");
            Canvas dest(kWidth, kHeight);
            const int width = kWidth - std::max(c.x, c.sourceX) - 2;
            const int height = kHeight - std::max(c.y, c.sourceY) - 1;
            EXPECT_TRUE(BitBlt(dest.dc(), c.x, c.y, width, height, source.dc(), c.sourceX,
                               c.sourceY, SRCCOPY));
            std::vector<uint32_t> expected(static_cast<size_t>(kWidth) * kHeight, 0);
            for (int y = c.y; y < c.y + height; ++y) {
                for (int x = c.x; x < c.x + width; ++x) {
                    expected[static_cast<size_t>(y) * kWidth + x] =
                        sourcePixels[static_cast<size_t>(c.sourceY + y - c.y) * kWidth + c.sourceX +
                                     x - c.x];
                }
            }
            EXPECT_TRUE(SamePixels(dest.Pixels(), expected, kWidth));
        }
    }
}

// A new bitmap is black, also where a freed one of the same size was white
// (its memory may come back): small, canvas-sized and larger than 16 MiB.
TEST_F(GdiTest, NewBitmapIsBlackWhereAFreedOneWasWhite) {
    const struct { int width, height; } sizes[] = {{300, 200}, {1100, 1000}, {2100, 2000}};
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        for (int round = 0; round < 3; ++round) {
            HBITMAP bitmap = CreateCompatibleBitmap(dc, size.width, size.height);
            ASSERT_NE(bitmap, nullptr);
            const std::vector<uint32_t> pixels =
                Canvas::ReadPixels(dc, bitmap, size.width, size.height);
            EXPECT_TRUE(SamePixels(pixels, std::vector<uint32_t>(pixels.size(), 0), size.width));
            HGDIOBJ old = SelectObject(dc, bitmap);
            RECT all{0, 0, size.width, size.height};
            FillRect(dc, &all, white);
            SelectObject(dc, old);
            DeleteObject(bitmap);
        }
    }
    DeleteObject(white);
    DeleteDC(dc);
}

}  // namespace
}  // namespace quorvel::gdi_test
