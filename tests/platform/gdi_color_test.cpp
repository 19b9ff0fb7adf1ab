// SPDX-License-Identifier: MIT
// Colour: PALETTERGB and plain RGB at 8 bits per pixel, palettes and their
// realisation into the system palette; the colour bits kept at 16 bits.
#include "canvas.h"

namespace quorvel::gdi_test {
namespace {

// The colour FillRect gives `color` in a 1 x 1 canvas, with `palette`
// selected and realised (when not null).
uint32_t FilledColor(COLORREF color, HPALETTE palette) {
    Canvas canvas(1, 1);
    HPALETTE old = nullptr;
    if (palette) {
        old = SelectPalette(canvas.dc(), palette, FALSE);
        RealizePalette(canvas.dc());
    }
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, 1, 1};
    FillRect(canvas.dc(), &all, brush);
    DeleteObject(brush);
    const uint32_t result = canvas.Pixels()[0];
    if (palette) {
        SelectPalette(canvas.dc(), old, FALSE);
    }
    return result;
}

TEST_F(GdiTest, ColorsAt8BitsPerPixel) {
    quorvel::platform::SetDisplayBitsPerPixel(8);
    HPALETTE greys = MakePalette({0x000000, 0x101010, 0x202020, 0x303030, 0x404040, 0x505050});
    struct Case {
        const char* name;
        COLORREF color;
        bool withPalette;
        uint32_t expected;
    };
    const Case cases[] = {
        // PALETTERGB: the nearest entry of the selected palette, solid.
        {"exact palette entry", PALETTERGB(0x30, 0x30, 0x30), true, 0x303030},
        {"nearest palette entry", PALETTERGB(0x29, 0x29, 0x29), true, 0x303030},
        {"nearest, below the middle", PALETTERGB(0x17, 0x17, 0x17), true, 0x101010},
        {"beyond the palette", PALETTERGB(0xF0, 0xF0, 0xF0), true, 0x505050},
        // Plain RGB: the nearest static colour, whatever palette is selected.
        {"RGB ignores the palette", RGB(0x30, 0x30, 0x30), true, 0x000000},
        {"RGB nearest static colour", RGB(0x70, 0x70, 0x78), false, 0x808080},
        {"RGB static colour", RGB(0xC0, 0xC0, 0xC0), false, 0xC0C0C0},
        {"RGB dark red", RGB(0x90, 0x10, 0x00), false, 0x800000},
        {"PALETTERGB without a palette", PALETTERGB(0xF0, 0xF8, 0xF0), false, 0xFFFBF0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilledColor(c.color, c.withPalette ? greys : nullptr), c.expected) << c.name;
    }
    DeleteObject(greys);
}

TEST_F(GdiTest, ColorsAbove8BitsPerPixelIgnoreThePaletteFlag) {
    HPALETTE greys = MakePalette({0x000000, 0x808080});
    for (uint32_t rgb : {0x292929u, 0x123456u, 0xFEDCBAu}) {
        const COLORREF plain = RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
        EXPECT_EQ(FilledColor(plain, greys), rgb);
        EXPECT_EQ(FilledColor(0x02000000u | plain, greys), rgb);
    }
    DeleteObject(greys);
}

// At 16 bits per pixel (5-6-5) and on a 15-bit display (5-5-5, reported as
// 16) every colour drawn keeps only each channel's top bits, as Windows'
// 16-bit bitmaps do: GetDIBits and GetPixel read back the low bits as 0.
TEST_F(GdiTest, ColorsAt16BitsPerPixelKeepEachChannelsTopBits) {
    struct Case {
        int display;
        COLORREF color;
        uint32_t expected;
    };
    const Case cases[] = {
        {16, RGB(255, 255, 255), 0xF8FCF8},
        {16, RGB(0x21, 0x83, 0x47), 0x208040},
        {16, RGB(8, 4, 8), 0x080408},
        {16, RGB(7, 3, 7), 0x000000},
        {16, PALETTERGB(0x84, 0x86, 0x87), 0x808480},
        {15, RGB(255, 255, 255), 0xF8F8F8},
        {15, RGB(0x21, 0x83, 0x47), 0x208040},
        {15, RGB(8, 4, 8), 0x080008},
        {15, PALETTERGB(0x84, 0x86, 0x87), 0x808080},
        {32, RGB(0x21, 0x83, 0x47), 0x218347},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display) + " bits, colour " + std::to_string(c.color));
        quorvel::platform::SetDisplayBitsPerPixel(c.display);
        HDC screen = CreateCompatibleDC(nullptr);
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), c.display == 32 ? 32 : 16);
        DeleteDC(screen);
        EXPECT_EQ(FilledColor(c.color, nullptr), c.expected);
        // A pen's line and GetPixel agree with the brush.
        Canvas canvas(3, 1);
        {
            PenAndBrush pen(canvas.dc(), 1, c.color, -1);
            MoveToEx(canvas.dc(), 0, 0, nullptr);
            LineTo(canvas.dc(), 3, 0);
        }
        EXPECT_EQ(canvas.Pixels()[2], c.expected);
        const COLORREF read = GetPixel(canvas.dc(), 1, 0);
        EXPECT_EQ(read, RGB(c.expected >> 16, (c.expected >> 8) & 0xFF, c.expected & 0xFF));
    }
}

// Copies into 16-bit pixels keep only their colour bits: from a 32-bit
// bitmap made before the display changed depth, and from an 8-bit one
// through the system palette; a 16-bit window surface does the same.
TEST_F(GdiTest, CopiesIntoSixteenBitPixelsKeepTheirColourBits) {
    Canvas deep(2, 1);
    HBRUSH odd = CreateSolidBrush(RGB(0x37, 0x37, 0x37));
    RECT all{0, 0, 2, 1};
    FillRect(deep.dc(), &all, odd);
    DeleteObject(odd);
    quorvel::platform::SetDisplayBitsPerPixel(8);
    Canvas indexed(2, 1);
    HBRUSH silver = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
    FillRect(indexed.dc(), &all, silver);
    DeleteObject(silver);

    quorvel::platform::SetDisplayBitsPerPixel(16);
    Canvas high(4, 1);
    BitBlt(high.dc(), 0, 0, 2, 1, deep.dc(), 0, 0, SRCCOPY);
    BitBlt(high.dc(), 2, 0, 2, 1, indexed.dc(), 0, 0, SRCCOPY);
    EXPECT_TRUE(SamePixels(high.Pixels(), {0x303430, 0x303430, 0xC0C0C0, 0xC0C0C0}, 4));

    uint32_t pixels[4] = {};
    quorvel::platform::Surface surface{reinterpret_cast<uint8_t*>(pixels), 4, 1, 16,
                                       quorvel::platform::PixelFormat::BGRx8888};
    HDC window = quorvel::platform::CreateSurfaceDC(&surface, RECT{0, 0, 4, 1});
    EXPECT_EQ(GetDeviceCaps(window, BITSPIXEL), 16);
    BitBlt(window, 0, 0, 2, 1, deep.dc(), 0, 0, SRCCOPY);
    HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0x0F, 0x07));
    RECT right{2, 0, 4, 1};
    FillRect(window, &right, brush);
    DeleteObject(brush);
    EXPECT_EQ(pixels[0], 0x303430u);
    EXPECT_EQ(pixels[3], 0xF80C00u);
    quorvel::platform::DestroySurfaceDC(window);
}

// Realising puts the palette's colours into the system palette between the
// static colours; a colour drawn through it survives a copy to another 8-bit
// DC, as BitBlt between equal depths copies indices.
TEST_F(GdiTest, RealizedPaletteColorsSurviveBitBltAt8Bits) {
    quorvel::platform::SetDisplayBitsPerPixel(8);
    HPALETTE ramp = MakePalette({0x0A0B0C, 0x3C3D3E, 0x6E6F70});
    Canvas source(3, 1);
    Canvas copy(3, 1);
    HPALETTE old = SelectPalette(source.dc(), ramp, FALSE);
    EXPECT_EQ(RealizePalette(source.dc()), 3u);
    const COLORREF colors[3] = {PALETTERGB(0x0A, 0x0B, 0x0C), PALETTERGB(0x3C, 0x3D, 0x3E),
                                PALETTERGB(0x6E, 0x6F, 0x70)};
    for (int x = 0; x < 3; ++x) {
        HBRUSH brush = CreateSolidBrush(colors[x]);
        RECT pixel{x, 0, x + 1, 1};
        FillRect(source.dc(), &pixel, brush);
        DeleteObject(brush);
    }
    BitBlt(copy.dc(), 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY);
    const std::vector<uint32_t> expected = {0x0A0B0C, 0x3C3D3E, 0x6E6F70};
    EXPECT_TRUE(SamePixels(copy.Pixels(), expected, 3));
    const uint32_t* system = quorvel::platform::SystemPalette();
    for (uint32_t color : expected) {
        bool found = false;
        for (int i = 10; i < 246; ++i) {
            found |= system[i] == color;
        }
        EXPECT_TRUE(found) << std::hex << color << " not realised between the static colours";
    }
    EXPECT_EQ(system[0], 0x000000u);
    EXPECT_EQ(system[9], 0xA6CAF0u);
    EXPECT_EQ(system[246], 0xFFFBF0u);
    EXPECT_EQ(system[255], 0xFFFFFFu);
    SelectPalette(source.dc(), old, FALSE);
    DeleteObject(ramp);
}

TEST_F(GdiTest, PaletteEntriesResizeAndRoundTrip) {
    LOGPALETTE one{0x300, 1, {{9, 9, 9, 0}}};
    HPALETTE palette = CreatePalette(&one);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 1u);
    EXPECT_TRUE(ResizePalette(palette, 128));
    EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 128u);
    WORD count = 0;
    EXPECT_EQ(GetObjectA(palette, sizeof(count), &count), static_cast<int>(sizeof(WORD)));
    EXPECT_EQ(count, 128);
    std::vector<PALETTEENTRY> entries(128);
    for (int i = 0; i < 128; ++i) {
        entries[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(2 * i), 7, 0};
    }
    EXPECT_EQ(SetPaletteEntries(palette, 0, 128, entries.data()), 128u);
    EXPECT_EQ(SetPaletteEntries(palette, 120, 20, entries.data()), 8u) << "set past the end";
    EXPECT_EQ(SetPaletteEntries(palette, 128, 1, entries.data()), 0u);
    std::vector<PALETTEENTRY> back(128);
    EXPECT_EQ(GetPaletteEntries(palette, 0, 128, back.data()), 128u);
    EXPECT_EQ(back[5].peRed, 5);
    EXPECT_EQ(back[5].peGreen, 10);
    EXPECT_EQ(back[120].peRed, 0) << "entries 120.. were overwritten from entry 0";
    EXPECT_EQ(back[127].peGreen, 14);
    // Malformed palettes are refused.
    LOGPALETTE wrongVersion{0x200, 1, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&wrongVersion), nullptr);
    LOGPALETTE empty{0x300, 0, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&empty), nullptr);
    EXPECT_EQ(CreatePalette(nullptr), nullptr);
    EXPECT_FALSE(ResizePalette(palette, 0));
    DeleteObject(palette);
}

TEST_F(GdiTest, SelectPaletteReturnsThePreviousPalette) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGPALETTE one{0x300, 1, {{0, 0, 0, 0}}};
    HPALETTE first = CreatePalette(&one);
    HPALETTE second = CreatePalette(&one);
    HPALETTE stock = SelectPalette(dc, first, FALSE);
    EXPECT_EQ(stock, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(SelectPalette(dc, second, FALSE), first);
    EXPECT_EQ(SelectPalette(dc, stock, FALSE), second);
    EXPECT_EQ(SelectPalette(dc, reinterpret_cast<HPALETTE>(dc), FALSE), nullptr);
    DeleteObject(first);
    DeleteObject(second);
    DeleteDC(dc);
}

}  // namespace
}  // namespace quorvel::gdi_test

namespace quorvel::gdi_test {
namespace {

// On an 8-bit window surface the pixels are system palette indices: a
// PALETTERGB colour drawn through a realised palette lands on the index that
// holds it, and a canvas copied in keeps its indices.
TEST_F(GdiTest, EightBitWindowSurfaceHoldsSystemPaletteIndices) {
    quorvel::platform::SetDisplayBitsPerPixel(8);
    uint8_t pixels[2 * 4] = {};
    quorvel::platform::Surface surface{pixels, 4, 2, 4, quorvel::platform::PixelFormat::Indexed8};
    HDC window = quorvel::platform::CreateSurfaceDC(&surface, RECT{0, 0, 4, 2});
    HPALETTE ramp = MakePalette({0x112233, 0x445566});
    HPALETTE old = SelectPalette(window, ramp, FALSE);
    RealizePalette(window);
    HBRUSH brush = CreateSolidBrush(PALETTERGB(0x44, 0x55, 0x66));
    RECT left{0, 0, 2, 2};
    FillRect(window, &left, brush);
    DeleteObject(brush);
    const uint32_t* system = quorvel::platform::SystemPalette();
    EXPECT_EQ(system[pixels[0]], 0x445566u);

    Canvas canvas(2, 2);
    HPALETTE canvasOld = SelectPalette(canvas.dc(), ramp, FALSE);
    RealizePalette(canvas.dc());
    HBRUSH dark = CreateSolidBrush(PALETTERGB(0x11, 0x22, 0x33));
    RECT all{0, 0, 2, 2};
    FillRect(canvas.dc(), &all, dark);
    DeleteObject(dark);
    BitBlt(window, 2, 0, 2, 2, canvas.dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(system[pixels[3]], 0x112233u);
    EXPECT_EQ(system[pixels[4 + 2]], 0x112233u);
    EXPECT_EQ(system[pixels[4 + 1]], 0x445566u);

    SelectPalette(canvas.dc(), canvasOld, FALSE);
    SelectPalette(window, old, FALSE);
    quorvel::platform::DestroySurfaceDC(window);
    DeleteObject(ramp);
}

}  // namespace
}  // namespace quorvel::gdi_test
