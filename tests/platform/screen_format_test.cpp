// Pixels at other screen depths: the levels a 16-bit screen shows, and
// pixels packed into a screen's own layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/pixmap.h"

namespace quorvel::gdi_test {
namespace {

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
        {0xF8FCF8, raster::k565ColorBits, 0xFFFFFF}, {0x000000, raster::k565ColorBits, 0x000000},
        {0x201020, raster::k565ColorBits, 0x211021}, {0x808080, raster::k565ColorBits, 0x848284},
        {0xC0C0C0, raster::k565ColorBits, 0xC6C3C6}, {0x080408, raster::k565ColorBits, 0x080408},
        {0xF8F8F8, raster::k555ColorBits, 0xFFFFFF}, {0x808080, raster::k555ColorBits, 0x848484},
        {0x123456, raster::kAllColorBits, 0x123456}, {0xFEFEFE, 0xFEFEFE, 0xFFFFFF},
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
        {"16-bit 5-6-5, blue on top", 0x001F, 0x07E0, 0xF800, 16,
         {0xFFFF, 0x0000, 0x2104, 0x8410, 0x041F}},
        {"24-bit in 32", 0xFF0000, 0x00FF00, 0x0000FF, 32,
         {0xFFFFFF, 0x000000, 0x212121, 0x808080, 0xFF8001}},
        {"24-bit BGR in 32", 0x0000FF, 0x00FF00, 0xFF0000, 32,
         {0xFFFFFF, 0x000000, 0x212121, 0x808080, 0x0180FF}},
        {"24-bit packed in 3 bytes", 0xFF0000, 0x00FF00, 0x0000FF, 24,
         {0xFFFFFF, 0x000000, 0x212121, 0x808080, 0xFF8001}},
        {"30-bit 10-10-10", 0x3FF00000, 0x000FFC00, 0x000003FF, 32,
         {0x3FFFFFFF, 0x00000000, 0x08421084, 0x20280A02, 0x3FF80804}},
        {"30-bit, blue on top", 0x000003FF, 0x000FFC00, 0x3FF00000, 32,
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
            for (int byte = 0; byte < 4; ++byte) source.push_back(static_cast<uint8_t>(rgb >> (8 * byte)));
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

}  // namespace
}  // namespace quorvel::gdi_test
