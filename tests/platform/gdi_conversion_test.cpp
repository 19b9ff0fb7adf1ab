// SPDX-License-Identifier: MIT
// Colour paths the program's own painting does not take: BitBlt between
// 32-bit and 8-bit bitmaps, the system-colour brushes (HBRUSH)(COLOR_* + 1),
// and realising more colours than the system palette has free slots.
#include <cstdio>
#include <cstdlib>

#include "canvas.h"

namespace quorvel::gdi_test {
namespace {

// Fills pixel x of row 0 with colours[x] (0x00RRGGBB), as `kind` says:
// 0 for RGB, 0x02 for PALETTERGB.
void FillRow(HDC dc, const std::vector<uint32_t>& colours, uint32_t kind = 0) {
    for (size_t x = 0; x < colours.size(); ++x) {
        const uint32_t c = colours[x];
        HBRUSH brush = CreateSolidBrush((kind << 24) | RGB(c >> 16, (c >> 8) & 0xFF, c & 0xFF));
        RECT pixel{static_cast<LONG>(x), 0, static_cast<LONG>(x) + 1, 1};
        FillRect(dc, &pixel, brush);
        DeleteObject(brush);
    }
}

// BitBlt from a 32-bit bitmap into an 8-bit one (its DC holding the default
// palette) gives each colour the nearest of the 20 static colours; a static
// colour comes through exactly. Copied on into a 32-bit bitmap, every pixel
// keeps the colour it has at 8 bits.
TEST_F(GdiTest, BitBltFrom32To8BitsTakesTheNearestStaticColour) {
    struct Case {
        uint32_t source;
        uint32_t eightBit;
    };
    const Case cases[] = {
        {0xFF0000, 0xFF0000},
        {0xA0A0A4, 0xA0A0A4},
        {0xFFFBF0, 0xFFFBF0},
        {0xC0DCC0, 0xC0DCC0},
        // Wine at 8 bits per pixel maps these two the same way.
        {0xFE0101, 0xFF0000},
        {0x7F7F7F, 0x808080},
        {0x123456, 0x000080},
        {0xC1DDC1, 0xC0DCC0},
        {0x202020, 0x000000},
        {0xF0F0F0, 0xFFFBF0},
    };
    std::vector<uint32_t> source, expected;
    for (const Case& c : cases) {
        source.push_back(c.source);
        expected.push_back(c.eightBit);
    }
    const int width = static_cast<int>(source.size());
    Canvas wide(width, 1);
    Canvas wideAgain(width, 1);
    FillRow(wide.dc(), source);
    ASSERT_TRUE(SamePixels(wide.Pixels(), source, width)) << "the 32-bit source";
    quorvel::platform::SetDisplayBitsPerPixel(8);
    Canvas narrow(width, 1);

    EXPECT_TRUE(BitBlt(narrow.dc(), 0, 0, width, 1, wide.dc(), 0, 0, SRCCOPY));
    EXPECT_TRUE(SamePixels(narrow.Pixels(), expected, width)) << "32 to 8 bits";
    EXPECT_TRUE(BitBlt(wideAgain.dc(), 0, 0, width, 1, narrow.dc(), 0, 0, SRCCOPY));
    EXPECT_TRUE(SamePixels(wideAgain.Pixels(), expected, width)) << "back to 32 bits";
}

// An 8-bit bitmap's indices become their system palette colours in a 32-bit
// bitmap: realised palette colours as well as static ones.
TEST_F(GdiTest, BitBltFrom8To32BitsGivesTheSystemPaletteColours) {
    Canvas wide(5, 1);
    quorvel::platform::SetDisplayBitsPerPixel(8);
    Canvas narrow(5, 1);
    HPALETTE ramp = MakePalette({0x3C3D3E, 0x6E6F70, 0x0A0B0C});
    HPALETTE old = SelectPalette(narrow.dc(), ramp, FALSE);
    RealizePalette(narrow.dc());
    FillRow(narrow.dc(), {0x3C3D3E, 0x6E6F70, 0x0A0B0C}, 0x02);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT right{3, 0, 5, 1};
    FillRect(narrow.dc(), &right, red);
    DeleteObject(red);
    const std::vector<uint32_t> expected = {0x3C3D3E, 0x6E6F70, 0x0A0B0C, 0xFF0000, 0xFF0000};
    ASSERT_TRUE(SamePixels(narrow.Pixels(), expected, 5)) << "the 8-bit source";

    EXPECT_TRUE(BitBlt(wide.dc(), 0, 0, 5, 1, narrow.dc(), 0, 0, SRCCOPY));
    EXPECT_TRUE(SamePixels(wide.Pixels(), expected, 5));
    SelectPalette(narrow.dc(), old, FALSE);
    DeleteObject(ramp);
}

// FillRect takes the system-colour brushes that window classes use: the
// classic scheme's colours, at both depths, with no GDI object made. A value
// past the last system colour is no brush at all: nothing is drawn.
TEST_F(GdiTest, SystemColourBrushesFillWithTheirColours) {
    struct Case {
        const char* name;
        int index;
        uint32_t expected;
    };
    const Case cases[] = {
        {"COLOR_WINDOW", COLOR_WINDOW, 0xFFFFFF},
        {"COLOR_WINDOWTEXT", COLOR_WINDOWTEXT, 0x000000},
        {"COLOR_BTNFACE", COLOR_BTNFACE, 0xC0C0C0},
        {"COLOR_BTNTEXT", COLOR_BTNTEXT, 0x000000},
    };
    for (int bits : {32, 8}) {
        quorvel::platform::SetDisplayBitsPerPixel(bits);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(bits) + " bpp");
            Canvas canvas(3, 2);
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            RECT all{0, 0, 3, 2};
            FillRect(canvas.dc(), &all, blue);
            DeleteObject(blue);
            const int live = quorvel::testing::LiveGdiObjects();
            RECT left{0, 0, 2, 2};
            EXPECT_EQ(FillRect(canvas.dc(), &left, reinterpret_cast<HBRUSH>(c.index + 1)), 1);
            EXPECT_TRUE(SamePixels(
                canvas.Pixels(),
                {c.expected, c.expected, 0x0000FF, c.expected, c.expected, 0x0000FF}, 3));
            EXPECT_EQ(quorvel::testing::LiveGdiObjects(), live);
        }
        Canvas canvas(2, 1);
        RECT all{0, 0, 2, 1};
        EXPECT_EQ(FillRect(canvas.dc(), &all, reinterpret_cast<HBRUSH>(32)), 0);
        EXPECT_TRUE(SamePixels(canvas.Pixels(), {0, 0}, 2)) << "past the last system colour";
    }
}

// Squared distance of two 0x00RRGGBB colours.
int Distance(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// What the colours drawn through a realised palette show against the rule:
// a colour the system palette holds shows exactly, any other shows one of
// the system palette's colours nearest to it. "" when all do, else the first
// that does not. `exactUpTo` entries must be held exactly.
std::string CheckAgainstSystemPalette(const std::vector<uint32_t>& colours,
                                      const std::vector<uint32_t>& shown, size_t exactUpTo) {
    const uint32_t* system = quorvel::platform::SystemPalette();
    for (size_t i = 0; i < colours.size(); ++i) {
        int nearest = Distance(colours[i], system[0]);
        bool held = false;
        for (int slot = 0; slot < 256; ++slot) {
            nearest = std::min(nearest, Distance(colours[i], system[slot]));
            held |= system[slot] == colours[i];
        }
        char text[200];
        if (i < exactUpTo && (!held || shown[i] != colours[i])) {
            std::snprintf(text, sizeof text, "entry %zu (0x%06X) %s, shows 0x%06X", i, colours[i],
                          held ? "is held" : "got no free slot", shown[i]);
            return text;
        }
        if (Distance(colours[i], shown[i]) != nearest) {
            std::snprintf(text, sizeof text,
                          "entry %zu (0x%06X) shows 0x%06X at distance %d; the nearest colour "
                          "held is at %d",
                          i, colours[i], shown[i], Distance(colours[i], shown[i]), nearest);
            return text;
        }
    }
    return "";
}

// Realises 300 new colours at 8 bits per pixel into a fresh system palette
// and draws each; returns the failures, one per line.
std::string RealiseMoreColoursThanFreeSlots() {
    quorvel::platform::SetDisplayBitsPerPixel(8);
    std::string failures;
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < 300; ++i) {
        colours.push_back(((2 + (i % 100) * 2) << 16) | ((50 + (i / 100) * 60) << 8) | 90);
    }
    const int width = static_cast<int>(colours.size());
    Canvas canvas(width, 1);
    HPALETTE many = MakePalette(colours);
    HPALETTE old = SelectPalette(canvas.dc(), many, FALSE);
    RealizePalette(canvas.dc());
    FillRow(canvas.dc(), colours, 0x02);
    // 236 slots lie between the 20 static colours.
    std::string problem = CheckAgainstSystemPalette(colours, canvas.Pixels(), 236);
    if (!problem.empty()) failures += problem + "\n";
    const uint32_t kStatic[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                  0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
                                  0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                  0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const uint32_t* system = quorvel::platform::SystemPalette();
    for (int i = 0; i < 20; ++i) {
        const int slot = i < 10 ? i : 236 + i;
        if (system[slot] != kStatic[i]) {
            failures += "static slot " + std::to_string(slot) + " now holds " +
                        test_support::Hex(system[slot]) + "\n";
        }
    }
    SelectPalette(canvas.dc(), old, FALSE);

    // A later palette: a colour already held shares its slot, a new one
    // finds no slot and shows the nearest colour held.
    const std::vector<uint32_t> later = {colours[5], 0x10E0F0};
    Canvas second(2, 1);
    HPALETTE next = MakePalette(later);
    old = SelectPalette(second.dc(), next, FALSE);
    RealizePalette(second.dc());
    FillRow(second.dc(), later, 0x02);
    problem = CheckAgainstSystemPalette(later, second.Pixels(), 1);
    if (!problem.empty()) failures += "later palette: " + problem + "\n";
    SelectPalette(second.dc(), old, FALSE);
    DeleteObject(next);
    DeleteObject(many);
    return failures;
}

// Realising more new colours than the 236 free slots of the system palette:
// the first 236 take the free slots and show exactly, every later one shows
// the nearest colour the system palette holds, and the static colours stay.
// The system palette lasts as long as the process, so the case runs in a
// fresh process of its own and leaves the other tests their free slots.
TEST_F(GdiTest, ExhaustedSystemPaletteShowsTheNearestColourHeld) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failures = RealiseMoreColoursThanFreeSlots();
            std::fputs(failures.c_str(), stderr);
            std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvel::gdi_test
