// SPDX-License-Identifier: MIT
// Tests of screen-compare's parts: XWD decoding of every layout xwd writes,
// the outline and skip mask, the pattern geometry it masks, and PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "compare.h"
#include "pixel_assertions.h"

namespace {

// Checks the decoding, masking, comparison and PNG code on small inputs with known answers. For X
// dumps, an XwdFormat and a list of pixel values go through MakeXwd, and the decoded result is
// held against the expected colours. The comparison tests mark a mask, change a few pixels of a
// uniform image and read the counts and first positions from Compare. The pattern tests parse a
// layout line and check the boxes computed from it. The tests share only constants and helpers, so
// they can run in any order.
struct XwdFormat {
    uint32_t bitsPerPixel;
    uint32_t byteOrder;  // 0: least significant byte first, 1: most
    uint32_t visualClass;
    uint32_t redMask, greenMask, blueMask;
    uint32_t padBytes;   // extra bytes at the end of every row
    uint32_t depth = 0;  // the screen's depth; 0: 24 at 32 bits per pixel, else the bits per pixel
};

// Shifts the value instead of copying its memory, so the bytes come out the same on any host:
// 0x01020304 gives 01 02 03 04.
void PutBig32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

// Writes a dump as xwd does: big-endian header with a window name, the
// colormap entries, then rows of raw pixel values in the given byte order.
std::vector<uint8_t> MakeXwd(const XwdFormat& format, int width, int height,
                             const std::vector<uint32_t>& values,
                             const std::vector<std::pair<uint32_t, uint32_t>>& colormap = {}) {
    const std::string windowName = "xwdump";
    // The 25 header fields take 100 bytes; the name and its closing zero byte count as part of the
    // header. With "xwdump" that is 100 + 6 + 1 = 107, the offset where the colormap entries
    // start.
    const uint32_t headerSize = 100 + uint32_t(windowName.size()) + 1;
    // Works for whole bytes only, so bitsPerPixel has to be a multiple of 8.
    const uint32_t bytesPerPixel = format.bitsPerPixel / 8;
    // The row length includes the padding: four pixels at 32 bits with 4 extra bytes give 20. A
    // decoder has to step by this value and not by the width.
    const uint32_t bytesPerLine = width * bytesPerPixel + format.padBytes;
    std::vector<uint8_t> out;
    const uint32_t depth = format.depth                ? format.depth
                           : format.bitsPerPixel == 32 ? 24
                                                       : format.bitsPerPixel;
    // The header's fields in xwd's order, several a line.
    // clang-format off
    const uint32_t header[25] = {headerSize, 7, 2, depth,
                                 uint32_t(width), uint32_t(height), 0, format.byteOrder, 32, format.byteOrder, 32,
                                 format.bitsPerPixel, bytesPerLine, format.visualClass, format.redMask, format.greenMask,
                                 format.blueMask, 8, 256, uint32_t(colormap.size()), uint32_t(width),
                                 uint32_t(height), 0, 0, 0};
    // clang-format on
    for (uint32_t field : header) PutBig32(&out, field);
    for (char c : windowName) out.push_back(uint8_t(c));
    out.push_back(0);
    // Each entry takes 12 bytes: the 4-byte pixel value, three 2-byte channels, a flags byte and a
    // pad byte.
    for (const auto& entry : colormap) {
        PutBig32(&out, entry.first);
        const uint32_t rgb = entry.second;
        // 16-bit channels: the high byte carries the colour, the low byte noise.
        for (int shift = 16; shift >= 0; shift -= 8) {
            // 0xC0 is stored as C0 5A, so a decoder that took the low byte would return 5A for
            // every channel.
            out.push_back(uint8_t(rgb >> shift));
            out.push_back(0x5A);
        }
        out.push_back(7);
        out.push_back(0);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t v = values[size_t(y) * width + x];
            for (uint32_t i = 0; i < bytesPerPixel; ++i) {
                // Picks the byte to write next. For 0x123456 at 3 bytes a pixel, least significant
                // first shifts by 0, 8 and 16 and writes 56 34 12; most significant first shifts
                // by 16, 8 and 0 and writes 12 34 56.
                const uint32_t shift = format.byteOrder == 1 ? 8 * (bytesPerPixel - 1 - i) : 8 * i;
                out.push_back(uint8_t(v >> shift));
            }
        }
        // The padding is not zero, so a decoder that ignored the row length would read visible
        // wrong colours from the second row on.
        for (uint32_t i = 0; i < format.padBytes; ++i) out.push_back(0xEE);
    }
    return out;
}

// Names the first pixel where the decoded image differs from `expected`.
::testing::AssertionResult SamePixels(const Image& actual, const std::vector<uint32_t>& expected) {
    return test_support::SamePixels(actual.pixels, expected, actual.width);
}

// Twelve colours that fill a 4 x 3 image. Values with three different channels, such as 0x123456,
// reveal swapped channels, which the greys among them cannot.
const std::vector<uint32_t> kRgb = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000,
                                    0xC0C0C0, 0x808000, 0x010203, 0xFEFDFC, 0x800080, 0x7F7F7F};

// Stores the same colours in several byte orders, paddings and mask orders; each dump must decode
// to the same image.
TEST(XwdDecode, TrueColorLayouts) {
    struct Case {
        const char* name;
        XwdFormat format;
    };
    const Case cases[] = {
        {"32 bpp, LSB first, padded rows", {32, 0, 4, 0xFF0000, 0x00FF00, 0x0000FF, 4}},
        {"32 bpp, MSB first", {32, 1, 4, 0xFF0000, 0x00FF00, 0x0000FF, 0}},
        {"24 bpp, LSB first, padded rows", {24, 0, 4, 0xFF0000, 0x00FF00, 0x0000FF, 3}},
        {"32 bpp, BGR masks", {32, 0, 4, 0x0000FF, 0x00FF00, 0xFF0000, 0}},
        {"32 bpp DirectColor", {32, 0, 5, 0xFF0000, 0x00FF00, 0x0000FF, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> values;
        for (uint32_t rgb : kRgb) {
            const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            // With red in the low byte the value has to be stored swapped, 0x123456 as 0x563412,
            // so that decoding through the masks gives 0x123456 back.
            const bool bgr = c.format.redMask == 0x0000FF;
            values.push_back(bgr ? (b << 16) | (g << 8) | r : rgb);
        }
        Image image;
        std::string error;
        ASSERT_TRUE(DecodeXwd(MakeXwd(c.format, 4, 3, values), &image, &error)) << error;
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 3);
        EXPECT_TRUE(SamePixels(image, kRgb));
    }
}

// A channel with all its bits set must reach 0xFF: five red bits of ones are 31, and a plain shift
// by three would give only 0xF8. Three pixels and the padding make a row of 8 bytes.
TEST(XwdDecode, SixteenBitChannelsScaleToFullRange) {
    const XwdFormat format = {16, 0, 4, 0xF800, 0x07E0, 0x001F, 2};
    Image image;
    std::string error;
    ASSERT_TRUE(DecodeXwd(MakeXwd(format, 3, 1, {0xF800, 0x07E0, 0xFFFF}), &image, &error))
        << error;
    EXPECT_TRUE(SamePixels(image, {0xFF0000, 0x00FF00, 0xFFFFFF}));
}

// Dumps of 15-, 16- and 30-bit screens: each channel comes back as the 8-bit
// level the screen shows, narrow channels with their bits repeated from the
// top, wide ones by their top 8 bits (which undoes both a plain shift, as
// Wine widens 8 bits to 10, and repeated bits).
TEST(XwdDecode, ChannelsOfEveryScreenDepthDecodeToEightBitLevels) {
    struct Case {
        const char* name;
        XwdFormat format;
        // One row of pixel values; `expected` has the decoded colour for each, in the same order.
        std::vector<uint32_t> values;
        std::vector<uint32_t> expected;
    };
    // In 5-6-5, 0x2084 holds 4 in each channel. Five bits give (4 << 3) | (4 >> 2) = 0x21 and six
    // give (4 << 2) | (4 >> 4) = 0x10, hence 0x211021. In 5-5-5, 0x8000 sets just the bit outside
    // the masks and must come out black. In 10-10-10, 0x20080200 holds 0x200 and 0x20280A02 holds
    // 0x202 in each channel; both lose their low two bits and give 0x80.
    const Case cases[] = {
        {"16-bit 5-6-5",
         {16, 0, 4, 0xF800, 0x07E0, 0x001F, 2, 16},
         {0xFFFF, 0x0000, 0x2084, 0x8410, 0x0821, 0xF7DE},
         {0xFFFFFF, 0x000000, 0x211021, 0x848284, 0x080408, 0xF7FBF7}},
        {"16-bit 5-6-5, MSB first",
         {16, 1, 4, 0xF800, 0x07E0, 0x001F, 0, 16},
         {0xFFFF, 0x2084, 0x8410},
         {0xFFFFFF, 0x211021, 0x848284}},
        {"16-bit 5-6-5 with blue on top",
         {16, 0, 4, 0x001F, 0x07E0, 0xF800, 0, 16},
         {0x001F, 0xF800, 0x07E0, 0x2084},
         {0xFF0000, 0x0000FF, 0x00FF00, 0x211021}},
        {"15-bit 5-5-5",
         {16, 0, 4, 0x7C00, 0x03E0, 0x001F, 2, 15},
         {0x7FFF, 0x1084, 0x4210, 0x0421, 0x8000},
         {0xFFFFFF, 0x212121, 0x848484, 0x080808, 0x000000}},
        {"30-bit 10-10-10",
         {32, 0, 4, 0x3FF00000, 0x000FFC00, 0x000003FF, 0, 30},
         {0x3FFFFFFF, 0x3FCFF3FC, 0x20080200, 0x20280A02, 0x00401004, 0x00000003},
         {0xFFFFFF, 0xFFFFFF, 0x808080, 0x808080, 0x010101, 0x000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string error;
        const int width = static_cast<int>(c.values.size());
        ASSERT_TRUE(DecodeXwd(MakeXwd(c.format, width, 1, c.values), &image, &error)) << error;
        EXPECT_TRUE(SamePixels(image, c.expected));
    }
}

// Pixels must be looked up by the value stored in an entry, not by the entry's position: pixel 1
// is 0x800000, while the entry at position 1 belongs to pixel 0 and is black.
TEST(XwdDecode, PseudoColorGoesThroughTheColormap) {
    // Entries out of order and not starting at 0, as a server's colormap may be.
    const std::vector<std::pair<uint32_t, uint32_t>> colormap = {{246, 0xFFFBF0}, {0, 0x000000},
                                                                 {255, 0xFFFFFF}, {7, 0xC0C0C0},
                                                                 {1, 0x800000},   {9, 0xA6CAF0}};
    // The channel masks are zero because a PseudoColor pixel is an index. Three pixels and three
    // padding bytes make rows of 6 bytes.
    const XwdFormat format = {8, 0, 3, 0, 0, 0, 3};
    Image image;
    std::string error;
    ASSERT_TRUE(DecodeXwd(MakeXwd(format, 3, 2, {255, 0, 7, 1, 246, 9}, colormap), &image, &error))
        << error;
    EXPECT_TRUE(SamePixels(image, {0xFFFFFF, 0x000000, 0xC0C0C0, 0x800000, 0xFFFBF0, 0xA6CAF0}));
}

TEST(BgraDecode, BytesAreBlueGreenRedAlphaAndRowsFollowTheStride) {
    // Two rows of two pixels, 12 bytes a row: 4 bytes of padding each.
    const std::vector<uint8_t> data = {
        0x01, 0x02, 0x03, 0xff, 0x10, 0x20, 0x30, 0x00, 0xee, 0xee, 0xee, 0xee,
        0xaa, 0xbb, 0xcc, 0x80, 0x00, 0x00, 0xff, 0xff, 0xee, 0xee, 0xee, 0xee};
    Image image;
    std::string error;
    ASSERT_TRUE(DecodeBgra(data, 2, 2, 12, &image, &error)) << error;
    // The first four bytes are 01 02 03 ff: blue, green, red and alpha. The top byte of the result
    // is zero, so the alpha is gone and does not end up in the pixel.
    EXPECT_EQ(image.At(0, 0), 0x030201u);
    EXPECT_EQ(image.At(1, 0), 0x302010u);
    EXPECT_EQ(image.At(0, 1), 0xccbbaau);
    EXPECT_EQ(image.At(1, 1), 0xff0000u);
    // The last row needs no padding; one byte less is too short.
    const std::vector<uint8_t> exact(data.begin(), data.begin() + 20);
    // 20 bytes are one full row of 12 plus the 2 x 4 bytes of pixels in the last row.
    EXPECT_TRUE(DecodeBgra(exact, 2, 2, 12, &image, &error)) << error;
    const std::vector<uint8_t> shortData(data.begin(), data.begin() + 19);
    EXPECT_FALSE(DecodeBgra(shortData, 2, 2, 12, &image, &error));
    // Four pixels need 16 bytes, more than the stride of 12, so rows would overlap; this must be
    // refused although the buffer itself holds 24 bytes.
    EXPECT_FALSE(DecodeBgra(data, 4, 2, 12, &image, &error)) << "a stride below 4 bytes a pixel";
}

// Each case breaks one thing in an otherwise valid dump, so a refusal can be traced to that one
// cause. Every refusal must also set an error text.
TEST(XwdDecode, RefusesBrokenDumps) {
    const XwdFormat trueColor = {32, 0, 4, 0xFF0000, 0x00FF00, 0x0000FF, 0};
    const std::vector<uint8_t> good = MakeXwd(trueColor, 4, 3, kRgb);
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated pixels", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    // 60 bytes end inside the 100 bytes of fixed fields, before the decoder can have the whole
    // header.
    cases.push_back({"header only part", std::vector<uint8_t>(good.begin(), good.begin() + 60)});
    std::vector<uint8_t> wrongVersion = good;
    // Byte 7 is the low byte of the second big-endian header field, the version, which MakeXwd
    // sets to 7.
    wrongVersion[7] = 6;
    cases.push_back({"version 6", wrongVersion});
    // The colormap describes pixels 0 and 1 only, and the second pixel is 5. It must be reported
    // and not drawn in some default colour.
    cases.push_back({"pixel without colormap entry",
                     MakeXwd({8, 0, 3, 0, 0, 0, 0}, 2, 1, {0, 5}, {{0, 0x000000}, {1, 0xFFFFFF}})});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        std::string error;
        EXPECT_FALSE(DecodeXwd(c.data, &image, &error));
        EXPECT_FALSE(error.empty());
    }
}

using test_support::Filled;

// Compared at 5-5-5 bits, two pictures that differ only below those bits
// match, and one that differs in a kept bit does not.
TEST(Compare, KeepTopBitsComparesAtAScreensPrecision) {
    struct Case {
        const char* name;
        int bits[3];
        uint32_t before;
        uint32_t after;
    };
    // Keeping n bits clears the low 8 - n: 0xFF becomes 0xF8 with five bits and 0xFC with six, and
    // 0x21 becomes 0x20. The 1-2-3 case has a different count for each channel, so a mix-up of the
    // three would show.
    const Case cases[] = {
        {"5-5-5", {5, 5, 5}, 0xFFFFFF, 0xF8F8F8},
        {"5-5-5, green's sixth bit", {5, 5, 5}, 0x21FF21, 0x20F820},
        {"5-6-5", {5, 6, 5}, 0x21FF21, 0x20FC20},
        {"8-8-8 keeps every bit", {8, 8, 8}, 0x123456, 0x123456},
        {"1-2-3", {1, 2, 3}, 0xFFFFFF, 0x80C0E0},
    };
    for (const Case& c : cases) {
        Image image = Filled(1, 1, c.before);
        KeepTopBits(&image, c.bits);
        EXPECT_EQ(HexColour(image.At(0, 0)), HexColour(c.after)) << c.name;
    }
    // Cut to five bits, green 0x82 and 0x86 both become 0x80, so the first pixels match. Red 0x21
    // becomes 0x20 but 0x29 becomes 0x28, so the second pixels still differ.
    Image wine = Filled(2, 1, 0x000000);
    wine.At(0, 0) = 0x218221;  // differs from ours below green's top 5 bits only
    wine.At(1, 0) = 0x218621;
    Image ours = Filled(2, 1, 0x000000);
    ours.At(0, 0) = 0x218621;
    ours.At(1, 0) = 0x298621;  // red differs in a kept bit
    const int bits[3] = {5, 5, 5};
    KeepTopBits(&wine, bits);
    KeepTopBits(&ours, bits);
    // A fresh mask has each pixel classed as exact, so nothing is excused here.
    const CompareResult result = Compare(ours, wine, Mask(2, 1));
    EXPECT_EQ(result.exactDiffering, 1);
    EXPECT_EQ(result.firstBad.x, 1);
}

TEST(Compare, OutlineDifferencesAreCountedApart) {
    // A 41 x 41 box: the curve passes through (20, 0), (0, 20), (40, 20), (20, 40).
    const EllipseOutline circle = {0, 0, 41, 41, 1, "circle"};
    Mask mask(50, 50);
    MarkOutline(&mask, circle);
    struct Case {
        const char* name;
        int x, y;
        PixelClass expected;
    };
    // The circle has its centre at (20, 20) and a radius of 20. With pen 1 the band reaches 0.5 +
    // 1.5 = 2 pixels to either side, so a distance of 1 is outline and a distance of 3 is not. The
    // box corner is about 28.3 from the centre, some 8 pixels off the curve.
    const Case cases[] = {
        {"top of the curve", 20, 0, PixelClass::Outline},
        {"left of the curve", 0, 20, PixelClass::Outline},
        {"one pixel inside the curve", 20, 1, PixelClass::Outline},
        {"one pixel outside the right of the curve", 41, 20, PixelClass::Outline},
        {"centre", 20, 20, PixelClass::Exact},
        {"three pixels inside", 20, 3, PixelClass::Exact},
        {"box corner, far from the curve", 0, 0, PixelClass::Exact},
        {"three pixels outside", 43, 20, PixelClass::Exact},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mask.At(c.x, c.y), c.expected) << c.name << " (" << c.x << ", " << c.y << ")";
    }

    const Image expected = Filled(50, 50, 0x000000);
    // Starts as a copy of the expected image, so the three pixels set below are the only
    // differences.
    Image actual = expected;
    actual.At(20, 0) = 0xFFFFFF;   // outline
    actual.At(0, 20) = 0xFFFFFF;   // outline
    actual.At(20, 20) = 0x808080;  // inside: must match
    const CompareResult result = Compare(actual, expected, mask);
    EXPECT_EQ(result.exactDiffering, 1);
    EXPECT_EQ(result.outlineDiffering, 2);
    EXPECT_EQ(result.firstBad.x, 20);
    EXPECT_EQ(result.firstBad.y, 20);
    EXPECT_EQ(HexColour(result.firstBad.actual), "#808080");
    EXPECT_EQ(HexColour(result.firstBad.expected), "#000000");
    // Two outline pixels differ; (20, 0) lies in an earlier row than (0, 20) and is therefore the
    // first.
    EXPECT_EQ(result.firstOutline.x, 20);
    EXPECT_EQ(result.firstOutline.y, 0);
}

TEST(Compare, OutlineDifferencesAreCountedPerEllipse) {
    Mask mask(100, 50);
    MarkOutline(&mask, {0, 0, 41, 41, 1, "left"}, 0);
    // The second box is centred on x = 70, so (70, 0) and (70, 40) below are its top and bottom,
    // while (0, 20) is the left edge of the first. The last argument is the slot in
    // outlineDifferingByEllipse.
    MarkOutline(&mask, {50, 0, 91, 41, 1, "right"}, 1);
    const Image expected = Filled(100, 50, 0x000000);
    Image actual = expected;
    actual.At(70, 0) = 0xFFFFFF;
    actual.At(70, 40) = 0xFFFFFF;
    actual.At(0, 20) = 0xFFFFFF;
    const CompareResult result = Compare(actual, expected, mask);
    EXPECT_EQ(result.exactDiffering, 0);
    // Stops the test on a wrong size, because the next lines index the vector.
    ASSERT_EQ(result.outlineDifferingByEllipse.size(), 2u);
    EXPECT_EQ(result.outlineDifferingByEllipse[0], 1);
    EXPECT_EQ(result.outlineDifferingByEllipse[1], 2);
}

TEST(Compare, NonStaticColoursOfTheFullColourPictureAreLeftOut) {
    Image full = Filled(4, 1, 0xC0C0C0);
    full.At(1, 0) = 0xD4A4A4;  // a smoothing tone of the emblems
    full.At(2, 0) = 0x808080;
    full.At(3, 0) = 0x7F7F7F;  // one step off grey: not static
    Mask mask(4, 1);
    MarkNonStaticSkipped(&mask, full);
    // A colour has to equal a static one exactly: 0x808080 stays compared, while 0x7F7F7F, just
    // one step away, is left out.
    const PixelClass expected[] = {PixelClass::Exact, PixelClass::Skipped, PixelClass::Exact,
                                   PixelClass::Skipped};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(mask.At(x, 0), expected[x]) << "pixel " << x;
}

TEST(Compare, WidePenWidensTheBandAndSkippedAreasAreLeftOut) {
    Mask thin(100, 100);
    Mask wide(100, 100);
    // The top of both curves is at (40, 0). Pen 1 gives a band of 0.5 + 1.5 = 2 pixels and pen 5
    // one of 2.5 + 1.5 = 4, so row 3 is outline for the wide pen only and row 5 lies outside both.
    MarkOutline(&thin, {0, 0, 81, 81, 1, "thin"});
    MarkOutline(&wide, {0, 0, 81, 81, 5, "wide"});
    EXPECT_EQ(thin.At(40, 3), PixelClass::Exact);
    EXPECT_EQ(wide.At(40, 3), PixelClass::Outline);
    EXPECT_EQ(wide.At(40, 5), PixelClass::Exact);

    Mask mask(10, 10);
    // Covers x = 2 to 4 of row 3: (5 - 2) x (4 - 3) = 3 pixels, the count expected below.
    MarkSkipped(&mask, {2, 3, 5, 4});
    Image expected = Filled(10, 10, 0);
    Image actual = Filled(10, 10, 0);
    for (int x = 2; x < 5; ++x) actual.At(x, 3) = 0xFF00FF;
    actual.At(5, 3) = 0xFF00FF;  // right edge is exclusive: compared
    const CompareResult result = Compare(actual, expected, mask);
    EXPECT_EQ(result.skippedPixels, 3);
    EXPECT_EQ(result.exactDiffering, 1);
    EXPECT_EQ(result.firstBad.x, 5);
}

PatternLayout Layout(const std::string& line, int width, int height) {
    PatternLayout layout;
    std::string error;
    // EXPECT is used because gtest's ASSERT macros work only in functions that return void. After
    // a failed parse the caller goes on with whatever the layout then holds.
    EXPECT_TRUE(ParseLayout(line, width, height, &layout, &error)) << error;
    return layout;
}

// Compares the corners as given, without sorting them, so a box that starts at its right-bottom
// corner does not equal the same box written from the left-top. The name is not compared.
bool SameBox(const EllipseOutline& e, int left, int top, int right, int bottom, int pen) {
    return e.left == left && e.top == top && e.right == right && e.bottom == bottom &&
           e.penWidth == pen;
}

// Square cells in landscape and portrait, and margins with an odd cell count.
TEST(PatternMask, EllipsesOfThreeLayouts) {
    struct Case {
        const char* line;
        int width, height;
        EllipseOutline corner, ring, disc, emblemDisc;
    };
    // The corner box runs from the grid's right-bottom corner three cells inwards: 1024 - 3 x 64 =
    // 832 in the first case. In the third the grid ends at 31 x 33 = 1023 and 3 + 18 x 33 = 597,
    // so the margins shift it, and 1023 - 99 = 924. The ring spans the short side of the grid, 12
    // x 64 = 768 or 18 x 33 = 594.
    const Case cases[] = {
        {"columns=16 rows=12 cellWidth=64 cellHeight=64 marginLeft=0 marginRight=0 marginTop=0 "
         "marginBottom=0 "
         "landscape=1",
         1024,
         768,
         {1024, 768, 832, 576, 1, ""},
         {128, 0, 896, 768, 5, ""},
         {384, 256, 640, 512, 1, ""},
         {42, 42, 150, 150, 1, ""}},
        {"columns=12 rows=16 cellWidth=64 cellHeight=64 marginLeft=0 marginRight=0 marginTop=0 "
         "marginBottom=0 "
         "landscape=0",
         768,
         1024,
         {768, 1024, 576, 832, 1, ""},
         {0, 128, 768, 896, 5, ""},
         {256, 384, 512, 640, 1, ""},
         {42, 42, 150, 150, 1, ""}},
        {"columns=31 rows=18 cellWidth=33 cellHeight=33 marginLeft=0 marginRight=1 marginTop=3 "
         "marginBottom=3 "
         "landscape=1",
         1024,
         600,
         {1023, 597, 924, 498, 1, ""},
         {215, 3, 809, 597, 5, ""},
         {437, 225, 587, 375, 1, ""},
         {11, 14, 88, 91, 1, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<EllipseOutline> e = PatternEllipses(Layout(c.line, c.width, c.height));
        // Four corner circles, the ring, the centre disc and four emblem discs make ten. The
        // indexes below depend on that order: 3 is the right-bottom corner, 4 the ring, 5 the disc
        // and 6 the first emblem disc.
        ASSERT_EQ(e.size(), 10u);
        const EllipseOutline& k = c.corner;
        EXPECT_TRUE(SameBox(e[3], k.left, k.top, k.right, k.bottom, 1));
        EXPECT_TRUE(SameBox(e[4], c.ring.left, c.ring.top, c.ring.right, c.ring.bottom, 5));
        EXPECT_TRUE(SameBox(e[5], c.disc.left, c.disc.top, c.disc.right, c.disc.bottom, 1));
        EXPECT_TRUE(SameBox(e[6], c.emblemDisc.left, c.emblemDisc.top, c.emblemDisc.right,
                            c.emblemDisc.bottom, 1));
    }
}

// Landscape and portrait with 12 short-side cells, 18 cells (the second grey
// run one row in), and side margins with an odd long-side count.
TEST(PatternMask, PaletteColourAreasOfFourLayouts) {
    struct Case {
        const char* line;
        int width, height;
        Area runRising, runFalling, ramps;
    };
    // Areas start one pixel past a grid line and end at one. The first ramps box is 4 x 64 + 1 =
    // 257 to 12 x 64 = 768 across and 2 x 64 + 1 = 129 to 4 x 64 = 256 down. In portrait the runs
    // go down the picture instead of across. A margin is added first: in the last case 4 + 7 x 40
    // + 1 = 285.
    const Case cases[] = {
        {"columns=16 rows=12 cellWidth=64 cellHeight=64 marginLeft=0 marginRight=0 marginTop=0 "
         "marginBottom=0 "
         "landscape=1",
         1024,
         768,
         {321, 641, 704, 704},
         {321, 65, 704, 128},
         {257, 129, 768, 256}},
        {"columns=12 rows=16 cellWidth=64 cellHeight=64 marginLeft=0 marginRight=0 marginTop=0 "
         "marginBottom=0 "
         "landscape=0",
         768,
         1024,
         {65, 321, 128, 704},
         {641, 321, 704, 704},
         {513, 257, 640, 768}},
        {"columns=32 rows=18 cellWidth=60 cellHeight=60 marginLeft=0 marginRight=0 marginTop=0 "
         "marginBottom=0 "
         "landscape=1",
         1920,
         1080,
         {781, 961, 1140, 1020},
         {781, 121, 1140, 180},
         {241, 181, 1680, 300}},
        {"columns=21 rows=12 cellWidth=40 cellHeight=40 marginLeft=4 marginRight=4 marginTop=0 "
         "marginBottom=0 "
         "landscape=1",
         848,
         480,
         {285, 401, 564, 440},
         {285, 41, 564, 80},
         {165, 81, 684, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<Area> areas = PaletteColourAreas(Layout(c.line, c.width, c.height));
        ASSERT_EQ(areas.size(), 3u);
        // Has the order in which PaletteColourAreas returns its areas: rising run, falling run,
        // ramps.
        const Area* expected[] = {&c.runRising, &c.runFalling, &c.ramps};
        for (int i = 0; i < 3; ++i) {
            const Area& a = areas[i];
            const Area& e = *expected[i];
            EXPECT_TRUE(a.left == e.left && a.top == e.top && a.right == e.right &&
                        a.bottom == e.bottom)
                << "area " << i << ": (" << a.left << ", " << a.top << ", " << a.right << ", "
                << a.bottom << "), expected (" << e.left << ", " << e.top << ", " << e.right << ", "
                << e.bottom << ")";
        }
    }
}

TEST(PatternMask, LayoutLineMustBeComplete) {
    PatternLayout layout;
    std::string error;
    EXPECT_FALSE(ParseLayout("columns=16 rows=12", 1024, 768, &layout, &error));
    EXPECT_NE(error.find("lacks the field"), std::string::npos) << error;
    // Here each field is present, so the refusal has to come from "6x4": digits at the start of a
    // value are not enough.
    EXPECT_FALSE(
        ParseLayout("columns=16 rows=12 cellWidth=6x4 cellHeight=64 marginLeft=0 marginRight=0 "
                    "marginTop=0 marginBottom=0 landscape=1",
                    1024, 768, &layout, &error));
}

// Writes, reads back and compares, so an error in either direction shows, unless both made the
// same one.
TEST(PngFiles, WrittenImageReadsBackPixelForPixel) {
    Image image;
    image.width = 4;
    image.height = 3;
    image.pixels = kRgb;
    const std::string path = ::testing::TempDir() + "/screen_compare_roundtrip.png";
    std::string error;
    ASSERT_TRUE(WritePng(path, image, &error)) << error;
    Image read;
    ASSERT_TRUE(ReadPng(path, &read, &error)) << error;
    EXPECT_EQ(read.width, 4);
    EXPECT_EQ(read.height, 3);
    EXPECT_TRUE(SamePixels(read, kRgb));
    std::remove(path.c_str());
    // The directory does not exist, so the file cannot be created and WritePng has to report the
    // failure through its result.
    EXPECT_FALSE(WritePng("/nonexistent-directory/x.png", image, &error));
}

}  // namespace
