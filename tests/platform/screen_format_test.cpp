// SPDX-License-Identifier: MIT
// Pixels at other screen depths: the levels a 16-bit screen shows, pixels
// packed into a screen's own layout, and which X screens the Xlib display
// shows and at what depth the GDI then draws; the fourth byte of pixels
// given to a compositor.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/x11/display.h"
#include "raster/pixmap.h"

// After our headers: X.h's Expose macro would rename a display event kind.
#include <X11/X.h>

namespace quorvel::gdi_test {
namespace {

using quorvel::platform::ChooseX11ScreenFormat;
using quorvel::platform::X11ScreenFormat;

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

// Kept bits shown at full range: the top level of a channel is 255, black
// stays black, and each level's bits repeat downwards.
TEST(ShownColor, RepeatsTheKeptBitsOfEachChannel) {
    struct Case {
        uint32_t value;
        uint32_t kept;
        uint32_t shown;
    };
    const Case cases[] = {
        {0xF8FCF8, raster::k565ColorBits, 0xFFFFFF},
        {0x000000, raster::k565ColorBits, 0x000000},
        {0x201020, raster::k565ColorBits, 0x211021},
        {0x808080, raster::k565ColorBits, 0x848284},
        {0xC0C0C0, raster::k565ColorBits, 0xC6C3C6},
        {0x080408, raster::k565ColorBits, 0x080408},
        {0xF8F8F8, raster::k555ColorBits, 0xFFFFFF},
        {0x808080, raster::k555ColorBits, 0x848484},
        {0x123456, raster::kAllColorBits, 0x123456},
        {0xFEFEFE, 0xFEFEFE, 0xFFFFFF},
        {0x800000, 0xC00000, 0xAA0000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(raster::ShownColor(c.value, c.kept)), Hex(c.shown))
            << Hex(c.value) << " keeping " << Hex(c.kept);
    }
}

// Each layout packs the same five colours: white, black, a 5-bit level 4
// grey (0x21), mid grey, and a colour whose channels differ.
TEST(PackPixels, PacksIntoEveryLayout) {
    const uint32_t colors[] = {0xFFFFFF, 0x000000, 0x212121, 0x808080, 0xFF8001};
    struct Case {
        const char* name;
        uint32_t red, green, blue;
        int bitsPerPixel;
        std::vector<uint32_t> packed;
    };
    const Case cases[] = {
        {"16-bit 5-6-5", 0xF800, 0x07E0, 0x001F, 16, {0xFFFF, 0x0000, 0x2104, 0x8410, 0xFC00}},
        {"15-bit 5-5-5", 0x7C00, 0x03E0, 0x001F, 16, {0x7FFF, 0x0000, 0x1084, 0x4210, 0x7E00}},
        {"16-bit 5-6-5, blue on top",
         0x001F,
         0x07E0,
         0xF800,
         16,
         {0xFFFF, 0x0000, 0x2104, 0x8410, 0x041F}},
        {"24-bit in 32",
         0xFF0000,
         0x00FF00,
         0x0000FF,
         32,
         {0xFFFFFF, 0x000000, 0x212121, 0x808080, 0xFF8001}},
        {"24-bit BGR in 32",
         0x0000FF,
         0x00FF00,
         0xFF0000,
         32,
         {0xFFFFFF, 0x000000, 0x212121, 0x808080, 0x0180FF}},
        {"24-bit packed in 3 bytes",
         0xFF0000,
         0x00FF00,
         0x0000FF,
         24,
         {0xFFFFFF, 0x000000, 0x212121, 0x808080, 0xFF8001}},
        {"30-bit 10-10-10",
         0x3FF00000,
         0x000FFC00,
         0x000003FF,
         32,
         {0x3FFFFFFF, 0x00000000, 0x08421084, 0x20280A02, 0x3FF80804}},
        {"30-bit, blue on top",
         0x000003FF,
         0x000FFC00,
         0x3FF00000,
         32,
         {0x3FFFFFFF, 0x00000000, 0x08421084, 0x20280A02, 0x00480BFF}},
        {"8-bit 3-3-2", 0xE0, 0x1C, 0x03, 8, {0xFF, 0x00, 0x24, 0x92, 0xF0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        raster::PackedFormat format;
        ASSERT_TRUE(raster::MakePackedFormat(c.red, c.green, c.blue, c.bitsPerPixel, &format));
        EXPECT_EQ(format.bytesPerPixel, c.bitsPerPixel / 8);
        std::vector<uint8_t> source;
        for (uint32_t rgb : colors) {
            for (int byte = 0; byte < 4; ++byte)
                source.push_back(static_cast<uint8_t>(rgb >> (8 * byte)));
        }
        // One spare byte after the pixels shows that nothing beyond them is written.
        std::vector<uint8_t> packed(5 * format.bytesPerPixel + 1, 0xA5);
        raster::PackPixels(source.data(), 5, format, packed.data());
        EXPECT_EQ(packed.back(), 0xA5);
        for (int i = 0; i < 5; ++i) {
            uint32_t value = 0;
            for (int byte = 0; byte < format.bytesPerPixel; ++byte) {
                value |= uint32_t{packed[i * format.bytesPerPixel + byte]} << (8 * byte);
            }
            EXPECT_EQ(Hex(value), Hex(c.packed[i])) << "colour " << Hex(colors[i]);
        }
    }
}

TEST(PackPixels, RefusesMasksThatAreNoChannels) {
    struct Case {
        const char* name;
        uint32_t red, green, blue;
        int bitsPerPixel;
    };
    const Case cases[] = {
        {"empty mask", 0xF800, 0x0000, 0x001F, 16},
        {"mask with a gap", 0xF800, 0x07A0, 0x001F, 16},
        {"overlapping masks", 0xF800, 0x0FE0, 0x001F, 16},
        {"mask outside the pixel", 0x1F0000, 0x07E0, 0x001F, 16},
        {"channel over 16 bits", 0xFFFF8000, 0x7FC0, 0x3F, 32},
        {"odd pixel size", 0x7C00, 0x03E0, 0x001F, 15},
    };
    for (const Case& c : cases) {
        raster::PackedFormat format;
        EXPECT_FALSE(raster::MakePackedFormat(c.red, c.green, c.blue, c.bitsPerPixel, &format))
            << c.name;
    }
}

// Every TrueColor screen of 15 bits or more and 8-bit PseudoColor are shown;
// 15- and 16-bit screens are 16 bits deep for the GDI (5-5-5 and 5-6-5), all
// deeper ones 32. Only BGRx8888 pixels go out without conversion.
TEST(X11ScreenFormat, EveryTrueColorVisualAndEightBitPseudoColor) {
    using Kind = X11ScreenFormat::Kind;
    struct Case {
        const char* name;
        int visualClass, depth, pixmapBits, mapEntries;
        unsigned long red, green, blue;
        Kind kind;
        int bitsPerPixel;
    };
    const Case cases[] = {
        {"24-bit RGB", TrueColor, 24, 32, 256, 0xFF0000, 0xFF00, 0xFF, Kind::Direct, 32},
        {"32-bit RGB", TrueColor, 32, 32, 256, 0xFF0000, 0xFF00, 0xFF, Kind::Direct, 32},
        {"24-bit BGR", TrueColor, 24, 32, 256, 0xFF, 0xFF00, 0xFF0000, Kind::Converted, 32},
        {"24-bit in 3 bytes", TrueColor, 24, 24, 256, 0xFF0000, 0xFF00, 0xFF, Kind::Converted, 32},
        {"30-bit", TrueColor, 30, 32, 1024, 0x3FF00000, 0xFFC00, 0x3FF, Kind::Converted, 32},
        {"16-bit", TrueColor, 16, 16, 64, 0xF800, 0x7E0, 0x1F, Kind::Converted, 16},
        {"15-bit", TrueColor, 15, 16, 32, 0x7C00, 0x3E0, 0x1F, Kind::Converted, 15},
        {"8-bit PseudoColor", PseudoColor, 8, 8, 256, 0, 0, 0, Kind::Indexed, 8},
        {"8-bit PseudoColor of 64 cells", PseudoColor, 8, 8, 64, 0, 0, 0, Kind::Unsupported, 0},
        {"8-bit TrueColor", TrueColor, 8, 8, 8, 0xE0, 0x1C, 0x03, Kind::Unsupported, 0},
        {"12-bit TrueColor", TrueColor, 12, 16, 16, 0xF00, 0xF0, 0xF, Kind::Unsupported, 0},
        {"24-bit DirectColor", DirectColor, 24, 32, 256, 0xFF0000, 0xFF00, 0xFF, Kind::Unsupported,
         0},
        {"8-bit StaticGray", StaticGray, 8, 8, 256, 0, 0, 0, Kind::Unsupported, 0},
        {"8-bit GrayScale", GrayScale, 8, 8, 256, 0, 0, 0, Kind::Unsupported, 0},
        {"8-bit StaticColor", StaticColor, 8, 8, 256, 0, 0, 0, Kind::Unsupported, 0},
        {"4-bit PseudoColor", PseudoColor, 4, 8, 16, 0, 0, 0, Kind::Unsupported, 0},
        {"TrueColor with a gap in a mask", TrueColor, 24, 32, 256, 0xFF0000, 0xF0F0, 0xFF,
         Kind::Unsupported, 0},
    };
    for (const Case& c : cases) {
        const X11ScreenFormat format = ChooseX11ScreenFormat(c.visualClass, c.depth, c.pixmapBits,
                                                             c.mapEntries, c.red, c.green, c.blue);
        EXPECT_EQ(format.kind, c.kind) << c.name;
        if (c.kind != Kind::Unsupported) {
            EXPECT_EQ(format.bitsPerPixel, c.bitsPerPixel) << c.name;
        }
    }
    // The converted layout is the visual's: 16-bit white packs to 0xFFFF.
    const X11ScreenFormat high = ChooseX11ScreenFormat(TrueColor, 16, 16, 64, 0xF800, 0x7E0, 0x1F);
    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0};
    uint8_t packed[2] = {};
    raster::PackPixels(white, 1, high.packed, packed);
    EXPECT_EQ(packed[0], 0xFF);
    EXPECT_EQ(packed[1], 0xFF);
}

// MarkOpaque sets the fourth byte of each BGRx8888 pixel of the rectangle,
// clipped to the pixmap, and nothing else: not the colours, not the pixels
// beside it, not the padding at the end of a row; palette indices it leaves.
TEST(MarkOpaque, SetsTheFourthByteInsideTheRectangleOnly) {
    struct Case {
        const char* name;
        raster::Rect rect;
        raster::Rect marked;  // the rectangle clipped to the 5x4 pixmap
    };
    const Case cases[] = {
        {"inside", {1, 1, 3, 3}, {1, 1, 3, 3}},
        {"the whole pixmap", {0, 0, 5, 4}, {0, 0, 5, 4}},
        {"over the right and bottom edges", {3, 2, 9, 9}, {3, 2, 5, 4}},
        {"over the left and top edges", {-2, -3, 2, 1}, {0, 0, 2, 1}},
        {"empty", {2, 2, 2, 4}, {0, 0, 0, 0}},
        {"outside", {6, 0, 8, 4}, {0, 0, 0, 0}},
    };
    const int width = 5, height = 4, stride = width * 4 + 8;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(static_cast<size_t>(stride) * height);
        for (size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = i % 4 == 3 ? 0 : static_cast<uint8_t>(i * 7);
        }
        const std::vector<uint8_t> before = bytes;
        raster::MarkOpaque(raster::Pixmap{bytes.data(), width, height, stride,
                                          raster::Format::BGRx8888},
                           c.rect);
        for (int y = 0; y < height; ++y) {
            for (int byte = 0; byte < stride; ++byte) {
                const size_t at = static_cast<size_t>(y) * stride + byte;
                const int x = byte / 4;
                const bool marked = byte % 4 == 3 && x < width && x >= c.marked.left &&
                                    x < c.marked.right && y >= c.marked.top &&
                                    y < c.marked.bottom;
                EXPECT_EQ(int{bytes[at]}, marked ? 0xFF : int{before[at]})
                    << c.name << ": byte " << byte % 4 << " of (" << x << ", " << y << ")";
            }
        }
    }
    std::vector<uint8_t> indices(8, 0x11);
    raster::MarkOpaque(raster::Pixmap{indices.data(), 8, 1, 8, raster::Format::Indexed8},
                       raster::Rect{0, 0, 8, 1});
    EXPECT_EQ(indices, std::vector<uint8_t>(8, 0x11));
}

}  // namespace
}  // namespace quorvel::gdi_test
