// SPDX-License-Identifier: MIT
// The committed emblem bitmaps, icon and manifest: formats, colours and pictures.
#include <array>
#include <map>
#include <string>

#include "res_files.h"

namespace restest {
namespace {

// ---------------------------------------------------------------------------
// Emblem bitmaps

struct EmblemCase {
    // Path relative to the resource folder, handed to ResPath; PrintTo shows the same text when a
    // case fails.
    const char* file;
    int width, height;
    // Stride times height, with each row rounded up to a multiple of four bytes: 66 pixels take 68
    // bytes, and 68 * 36 = 2448.
    uint32_t imageSize;
    // Pixels of silver, red, and the tones nearest red, middle, nearest silver.
    int silver, red, nearRed, middle, nearSilver;
};

// The five counts of a case add up to width times height: 1228 + 695 + 156 + 230 + 67 = 2376 = 66
// * 36. Changing one pixel of a picture therefore moves two counts. The order matters too, since
// LargeLetterEdgesAreSmoothed takes the large emblem as element 1.
const EmblemCase kEmblems[] = {
    {"emblem_small.bmp", 66, 36, 2448, 1228, 695, 156, 230, 67},
    {"emblem_large.bmp", 134, 67, 9112, 4116, 3736, 385, 306, 435},
};

// Colour-table indices as Bmp8::At returns them, not colour values; ColourTable ties 254 to (192,
// 192, 192) and 2 to (255, 0, 0).
constexpr uint8_t kSilver = 254, kRed = 2;

// Holds no state: each test loads its own Bmp8 from the file that GetParam() names, so the tests
// can run in any order.
class EmblemTest : public testing::TestWithParam<EmblemCase> {};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EmblemCase. Without it a case would be printed as raw bytes.
void PrintTo(const EmblemCase& c, std::ostream* os) {
    *os << c.file;
}

TEST_P(EmblemTest, FileAndInfoHeaders) {
    const EmblemCase& c = GetParam();
    const Bmp8 bmp(ResPath(c.file));
    const Bytes& b = bmp.bytes;
    // 14 bytes of file header, 40 of info header and 256 colours of 4 bytes come before the
    // pixels, so the small file has 1078 + 2448 = 3526 bytes. A file that could not be read is
    // empty and stops here, before the unchecked b[0] and b[1].
    ASSERT_EQ(b.size(), 14 + 40 + 1024 + c.imageSize) << c.file;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(U32(b, 2), b.size()) << "bfSize";
    EXPECT_EQ(U32(b, 6), 0u) << "reserved";
    EXPECT_EQ(U32(b, 10), 14u + 40 + 1024) << "bfOffBits";
    EXPECT_EQ(U32(b, 14), 40u) << "biSize";
    EXPECT_EQ(S32(b, 18), c.width);
    EXPECT_EQ(S32(b, 22), c.height) << "positive: rows stored bottom-up";
    EXPECT_EQ(U16(b, 26), 1u) << "planes";
    EXPECT_EQ(U16(b, 28), 8u) << "bits per pixel";
    EXPECT_EQ(U32(b, 30), 0u) << "compression";
    EXPECT_EQ(U32(b, 34), c.imageSize);
    // Recomputes the size from the dimensions, so a wrong imageSize in kEmblems is caught as well:
    // (134 + 3) / 4 * 4 = 136, and 136 * 67 = 9112.
    EXPECT_EQ(U32(b, 34), uint32_t((c.width + 3) / 4 * 4 * c.height));
    EXPECT_EQ(S32(b, 38), 0) << "horizontal resolution";
    EXPECT_EQ(S32(b, 42), 0) << "vertical resolution";
    EXPECT_EQ(U32(b, 46), 256u) << "colours used";
    EXPECT_EQ(U32(b, 50), 256u) << "colours important";
}

TEST_P(EmblemTest, ColourTable) {
    const Bmp8 bmp(ResPath(GetParam().file));
    // 1078 = 54 + 256 * 4 is the end of the colour table. The loop below indexes without bounds
    // checks, so a shorter file has to end the test here.
    ASSERT_GE(bmp.bytes.size(), 1078u);
    // Indices that are not listed must be black. The map is not const because operator[] reads it,
    // but the count() test in front keeps that from adding entries.
    std::map<int, std::array<int, 3>> listed = {
        {1, {206, 173, 173}},   {2, {255, 0, 0}},       {3, {239, 49, 49}},
        {4, {231, 99, 99}},     {5, {212, 164, 164}},   {251, {63, 63, 63}},
        {252, {107, 107, 107}}, {253, {149, 149, 149}}, {254, {192, 192, 192}},
        {255, {255, 255, 255}},
    };
    for (int i = 0; i < 256; ++i) {
        // The table follows the two headers, 14 + 40 bytes in; entry 254, for example, starts at
        // 54 + 1016 = 1070.
        const size_t at = 54 + size_t(i) * 4;
        const std::array<int, 3> expected =
            listed.count(i) ? listed[i] : std::array<int, 3>{0, 0, 0};
        // An entry is stored as blue, green, red, reserved, so the offsets run backwards to give
        // red first.
        const std::array<int, 3> actual = {bmp.bytes[at + 2], bmp.bytes[at + 1], bmp.bytes[at]};
        EXPECT_EQ(actual, expected) << "colour table entry " << i << " (red, green, blue)";
        EXPECT_EQ(bmp.bytes[at + 3], 0) << "reserved byte of entry " << i;
    }
}

TEST_P(EmblemTest, RowPaddingIsZero) {
    const Bmp8 bmp(ResPath(GetParam().file));
    // A file that did not load leaves width and height at 0. The loops would then run zero times
    // and the test would pass without looking at a byte.
    ASSERT_EQ(bmp.width, GetParam().width);
    for (int row = 0; row < bmp.height; ++row) {
        // Covers the bytes between the picture's width and the stride: 66 and 67 in the small
        // emblem, 134 and 135 in the large one.
        for (int x = bmp.width; x < bmp.stride; ++x) {
            // Rows are taken in stored order, bottom row first, so the offset needs none of the
            // flipping that At does.
            ASSERT_EQ(bmp.bytes[bmp.pixelOffset + size_t(row) * bmp.stride + x], 0)
                << "padding byte " << x << " of stored row " << row;
        }
    }
}

TEST_P(EmblemTest, ExactPixelCountOfEachColour) {
    const EmblemCase& c = GetParam();
    const Bmp8 bmp(ResPath(c.file));
    // Has to come before the loops, which use the expected size: on an empty file At would throw
    // instead of giving a readable failure.
    ASSERT_EQ(bmp.width, c.width);
    std::map<int, int> counts;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) ++counts[bmp.At(x, y)];
    }
    // Comparing whole maps also rejects strays: a single pixel of index 255 would add a sixth key
    // and fail, even if it were the only difference.
    const std::map<int, int> expected = {
        {kSilver, c.silver}, {kRed, c.red}, {3, c.nearRed}, {4, c.middle}, {5, c.nearSilver}};
    EXPECT_EQ(counts, expected) << "pixels per colour-table index";
}

INSTANTIATE_TEST_SUITE_P(Emblems, EmblemTest, testing::ValuesIn(kEmblems),
                         [](const testing::TestParamInfo<EmblemCase>& info) {
                             // The name becomes the end of the test's full name, as in
                             // Emblems/EmblemTest.ColourTable/Small. Names must be unique within
                             // the suite, and every width but 66 gives "Large", so a third emblem
                             // needs a finer rule here.
                             return std::string(info.param.width == 66 ? "Small" : "Large");
                         });

// Rows and columns that hold something other than silver within a band of rows.
struct InkMap {
    // A reference, so the bitmap has to outlive the map.
    const Bmp8& bmp;
    // Both ends are inclusive and rows count from the top. Passing the same row twice tests a
    // single pixel.
    bool Column(int x, int top, int bottom) const {
        for (int y = top; y <= bottom; ++y) {
            if (bmp.At(x, y) != kSilver) return true;
        }
        return false;
    }
    bool Row(int y, int left, int right) const {
        for (int x = left; x <= right; ++x) {
            if (bmp.At(x, y) != kSilver) return true;
        }
        return false;
    }
};

// A run of letters in one band of rows: `columns` lists each letter's first and
// last column; ink reaches both ends of each, and no column outside them has any.
// Letters listed as touching may share a boundary without a silver column between.
struct Band {
    // First and last row of the band, both inclusive, counted from the top of the picture.
    int top, bottom;
    // Inclusive column pairs. Letters that touch can be given as one run, as {4, 40} does for the
    // L and C of the small emblem.
    std::vector<std::pair<int, int>> letters;
};

// Marks the columns that the letters cover, then requires all others to be silver within the band.
// Inside a letter only the first and last column must hold ink; those between are not looked at.
void ExpectBand(const Bmp8& bmp, const Band& band, const char* what) {
    const InkMap ink{bmp};
    // One flag per column, indexed without a bounds check below. The letter columns must lie
    // inside the picture, which is why the callers assert its width first.
    std::vector<bool> inLetter(bmp.width, false);
    for (const auto& [first, last] : band.letters) {
        EXPECT_TRUE(ink.Column(first, band.top, band.bottom))
            << what << ": no ink in column " << first;
        EXPECT_TRUE(ink.Column(last, band.top, band.bottom))
            << what << ": no ink in column " << last;
        for (int x = first; x <= last; ++x) inLetter[x] = true;
    }
    for (int x = 0; x < bmp.width; ++x) {
        if (!inLetter[x]) {
            EXPECT_FALSE(ink.Column(x, band.top, band.bottom)) << what << ": ink in column " << x;
        }
    }
    // Ink in the first and last row makes the band tight. Together with ExpectOtherRows, which
    // wants silver around it, this pins the exact height of the text.
    EXPECT_TRUE(ink.Row(band.top, 0, bmp.width - 1)) << what << ": no ink in row " << band.top;
    EXPECT_TRUE(ink.Row(band.bottom, 0, bmp.width - 1))
        << what << ": no ink in row " << band.bottom;
}

// Every row outside the listed bands is silver, except the rule rows, which are red.
void ExpectOtherRows(const Bmp8& bmp, const std::vector<Band>& bands, int ruleTop, int ruleBottom) {
    for (int y = 0; y < bmp.height; ++y) {
        bool inBand = false;
        // Bands win over the rule: a row that lies in a band is skipped even if the rule range
        // includes it. What a band holds is left to ExpectBand.
        for (const Band& b : bands) inBand = inBand || (y >= b.top && y <= b.bottom);
        if (inBand) continue;
        for (int x = 0; x < bmp.width; ++x) {
            const bool rule = y >= ruleTop && y <= ruleBottom;
            // ASSERT_EQ leaves only this helper, so one shifted row reports a single pixel rather
            // than hundreds, and the calling test carries on.
            ASSERT_EQ(bmp.At(x, y), rule ? kRed : kSilver)
                << "first bad pixel (" << x << ", " << y << ") of "
                << (rule ? "the rule" : "a silver row");
        }
    }
}

// The large emblem's letters have smooth edges all round: no red letter pixel
// borders silver directly. (The small one has too few tone pixels for its outline
// to give every edge pixel a tone.)
TEST(EmblemGeometry, LargeLetterEdgesAreSmoothed) {
    const EmblemCase& c = kEmblems[1];
    const Bmp8 bmp(ResPath(c.file));
    ASSERT_EQ(bmp.width, c.width);
    // The rule is recognised by being red from edge to edge, not by its row number. It has to be
    // left out because it borders silver directly, without tones.
    auto isRuleRow = [&](int y) {
        for (int x = 0; x < c.width; ++x) {
            if (bmp.At(x, y) != kRed) return false;
        }
        return true;
    };
    for (int y = 0; y < c.height; ++y) {
        if (isRuleRow(y)) continue;
        for (int x = 0; x < c.width; ++x) {
            if (bmp.At(x, y) != kRed) continue;
            // The four direct neighbours; a diagonal step from red to silver is allowed.
            const int nx[] = {x - 1, x + 1, x, x}, ny[] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                // Letters may touch the edge of the picture, where there is no neighbour to judge.
                // At checks only the final byte offset, so a column of -1 would quietly read the
                // byte before the row.
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= c.width || ny[k] >= c.height) continue;
                if (isRuleRow(ny[k])) continue;
                EXPECT_NE(bmp.At(nx[k], ny[k]), kSilver)
                    << "red pixel (" << x << ", " << y << ") borders silver (" << nx[k] << ", "
                    << ny[k] << ")";
            }
        }
    }
}

TEST(EmblemGeometry, Small) {
    const Bmp8 bmp(ResPath("emblem_small.bmp"));
    ASSERT_EQ(bmp.width, 66);
    // L and C touch: no silver column between them; D stands apart.
    const Band lcd{2, 17, {{4, 40}, {43, 62}}};
    ExpectBand(bmp, lcd, "LCD");
    const Band monitor{23, 34, {{4, 62}}};
    ExpectBand(bmp, monitor, "monitor");
    // The rule is one row high here. That leaves rows 0, 1, 18, 19, 21, 22 and 35 to be entirely
    // silver.
    ExpectOtherRows(bmp, {lcd, monitor}, 20, 20);
    // Above the x-height only the dot of the i and the top of the t.
    const InkMap ink{bmp};
    for (int y = 23; y <= 24; ++y) {
        for (int x = 0; x < 66; ++x) {
            if (x < 35 || x > 45) {
                // The row is passed as both top and bottom, so this looks at one pixel and the
                // message can name it.
                EXPECT_FALSE(ink.Column(x, y, y)) << "ink at (" << x << ", " << y << ")";
            }
        }
    }
    EXPECT_TRUE(ink.Row(25, 4, 16)) << "the m reaches the x-height";
    // Letter boundaries within LCD: L ends in column 19, C starts in 20 and ends in 40.
    EXPECT_TRUE(ink.Column(19, 2, 17) && ink.Column(20, 2, 17));
    EXPECT_TRUE(ink.Column(40, 2, 17));
    // The two silver columns between the C and the D, which starts in column 43.
    EXPECT_FALSE(ink.Column(41, 2, 17) || ink.Column(42, 2, 17));
}

TEST(EmblemGeometry, Large) {
    const Bmp8 bmp(ResPath("emblem_large.bmp"));
    ASSERT_EQ(bmp.width, 134);
    const Band lcd{0, 35, {{5, 83}, {87, 129}}};
    ExpectBand(bmp, lcd, "LCD");
    // One run per letter, unlike the small emblem's single run, so each gap is checked too:
    // columns 28 and 29 between the first two letters must be silver, for example.
    const Band monitor{
        45, 66, {{1, 27}, {30, 48}, {51, 68}, {72, 78}, {80, 94}, {96, 114}, {117, 131}}};
    ExpectBand(bmp, monitor, "monitor");
    // The rule is two rows high here; rows 36 to 39 and 42 to 44 must be silver.
    ExpectOtherRows(bmp, {lcd, monitor}, 40, 41);

    const InkMap ink{bmp};
    // The straight strokes of L and D stay within rows 1 to 34; only the round C
    // reaches rows 0 and 35.
    for (int y : {0, 35}) {
        // The three column ranges 0 to 38, 39 to 83 and 84 to 133 split the full width, so no ink
        // in these rows goes unassigned.
        EXPECT_FALSE(ink.Row(y, 0, 38)) << "L in row " << y;
        EXPECT_TRUE(ink.Row(y, 39, 83)) << "C in row " << y;
        EXPECT_FALSE(ink.Row(y, 84, 133)) << "D in row " << y;
    }
    // Row asks for at least one pixel of ink in the range, not for a full stroke.
    EXPECT_TRUE(ink.Row(1, 5, 38) && ink.Row(34, 5, 38)) << "L on rows 1 and 34";
    EXPECT_TRUE(ink.Row(1, 87, 129) && ink.Row(34, 87, 129)) << "D on rows 1 and 34";
    // L and C touch: L reaches column 38, C starts at 39.
    EXPECT_TRUE(ink.Column(38, 0, 35) && ink.Column(39, 0, 35));
    // Above the x-height (rows 45 to 49) only the i (72 to 78) and the t (80 to 94).
    for (int x = 0; x < 134; ++x) {
        // Column 79, between the i and the t, is passed over here, but ExpectBand has already
        // required it to be silver through the whole band.
        if (x < 72 || x > 94) {
            EXPECT_FALSE(ink.Column(x, 45, 49)) << "ink above the x-height at column " << x;
        }
    }
    EXPECT_TRUE(ink.Row(45, 72, 78) && ink.Row(45, 80, 94))
        << "the i's dot and the t's top from row 45";
    EXPECT_TRUE(ink.Row(50, 1, 27)) << "the m reaches the x-height";
    EXPECT_TRUE(ink.Row(66, 0, 133)) << "monitor reaches the bottom row";
}

// ---------------------------------------------------------------------------
// Icon

enum : uint8_t {
    // Indices into the icon's own sixteen-colour table, whose values StandardSixteenColours
    // checks. They are unrelated to the emblem indices: silver is 7 here and 254 there. Indices 3,
    // 5 and 6 have no name because no test asks for them.
    kBlack = 0,
    kMaroon = 1,
    kGreen = 2,
    kNavy = 4,
    kIconSilver = 7,
    kGrey = 8,
    kIconRed = 9,
    kLime = 10,
    kYellow = 11,
    kBlue = 12,
    kFuchsia = 13,
    kAqua = 14,
    kWhite = 15
};

// The icon file's one image: colour index and transparency of each pixel, top-down.
struct Icon {
    Bytes bytes;
    // The directory takes 6 + 16 = 22 bytes. A 40-byte header and 16 colours of 4 bytes follow, so
    // the pixels start at 126 and, after 32 rows of 16 bytes, the mask at 638. Its 32 rows of 4
    // bytes end at 766, the file size the tests assert.
    static constexpr size_t kImage = 22, kPixels = kImage + 40 + 64, kMask = kPixels + 512;
    // An unreadable file gives empty bytes, and Colour and Transparent would then throw from at().
    // The tests check the size before they call either.
    Icon() : bytes(ReadFile(ResPath("quorvel.ico"))) {}
    uint8_t Colour(int x, int y) const {
        // Two pixels share a byte and rows are stored bottom-up. Pixel (3, 1) is in stored row 30,
        // at 126 + 30 * 16 + 1 = 607.
        const uint8_t b = bytes.at(kPixels + size_t(31 - y) * 16 + size_t(x / 2));
        // The left pixel of a pair is in the high four bits, so odd columns take the low ones.
        return x % 2 ? b & 0x0F : b >> 4;
    }
    bool Transparent(int x, int y) const {
        // One bit per pixel, the leftmost in the highest bit, and a set bit means transparent.
        // Pixel (10, 24) is bit 0x20 of byte 638 + 7 * 4 + 1 = 667.
        return bytes.at(kMask + size_t(31 - y) * 4 + size_t(x / 8)) & (0x80 >> (x % 8));
    }
};

TEST(Icon, DirectoryAndImageHeader) {
    const Icon icon;
    const Bytes& b = icon.bytes;
    ASSERT_EQ(b.size(), 6u + 16 + 744);
    EXPECT_EQ(U16(b, 0), 0u);
    EXPECT_EQ(U16(b, 2), 1u) << "type: icon";
    EXPECT_EQ(U16(b, 4), 1u) << "one image";
    EXPECT_EQ(b[6], 32) << "width";
    EXPECT_EQ(b[7], 32) << "height";
    EXPECT_EQ(b[8], 16) << "colour count";
    EXPECT_EQ(b[9], 0);
    EXPECT_EQ(U16(b, 10), 1u) << "planes";
    EXPECT_EQ(U16(b, 12), 4u) << "bits per pixel";
    // 40 header bytes, 64 of colours, 512 of pixels and 128 of mask.
    EXPECT_EQ(U32(b, 14), 744u) << "image bytes";
    EXPECT_EQ(U32(b, 18), 22u) << "image offset";

    const size_t h = Icon::kImage;
    EXPECT_EQ(U32(b, h), 40u);
    EXPECT_EQ(S32(b, h + 4), 32);
    // Twice the 32 rows of the picture, since the icon format counts the mask's rows in this
    // height.
    EXPECT_EQ(S32(b, h + 8), 64) << "colour plane and mask";
    EXPECT_EQ(U16(b, h + 12), 1u);
    EXPECT_EQ(U16(b, h + 14), 4u);
    EXPECT_EQ(U32(b, h + 16), 0u) << "compression";
    // Covers the colour pixels alone, 32 rows of 16 bytes; the 128 mask bytes are not included.
    EXPECT_EQ(U32(b, h + 20), 512u) << "image size";
    EXPECT_EQ(U32(b, h + 24), 0u);
    EXPECT_EQ(U32(b, h + 28), 0u);
    EXPECT_EQ(U32(b, h + 32), 16u) << "colours used";
    EXPECT_EQ(U32(b, h + 36), 16u) << "colours important";
}

TEST(Icon, StandardSixteenColours) {
    const Icon icon;
    ASSERT_EQ(icon.bytes.size(), 766u);
    // Written as RRGGBB, while the file stores blue first, so the loop puts the bytes together in
    // reverse.
    const uint32_t expected[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        const size_t at = Icon::kImage + 40 + size_t(i) * 4;
        const uint32_t rgb =
            uint32_t(icon.bytes[at + 2]) << 16 | icon.bytes[at + 1] << 8 | icon.bytes[at];
        EXPECT_EQ(rgb, expected[i]) << "entry " << i;
        EXPECT_EQ(icon.bytes[at + 3], 0) << "reserved byte of entry " << i;
    }
}

// Opaque exactly on the cabinet and the stand, which are solid; transparent
// pixels are black, so drawing through the mask leaves the background as it was.
TEST(Icon, TransparencyMask) {
    const Icon icon;
    ASSERT_EQ(icon.bytes.size(), 766u);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool cabinet = y >= 1 && y <= 26 && x >= 3 && x <= 29;
            if (cabinet) {
                ASSERT_FALSE(icon.Transparent(x, y)) << "cabinet pixel (" << x << ", " << y << ")";
            }
            // Up to row 26 everything outside the cabinet must be transparent. From row 27 on only
            // the columns beyond the cabinet's sides are fixed; the stand's own outline is left
            // open and merely counted below.
            if (y == 0 || (!cabinet && y <= 26) || x < 3 || x > 29) {
                ASSERT_TRUE(icon.Transparent(x, y))
                    << "pixel (" << x << ", " << y << ") outside the monitor";
            }
            if (icon.Transparent(x, y)) {
                ASSERT_EQ(icon.Colour(x, y), kBlack)
                    << "transparent pixel (" << x << ", " << y << ")";
            }
        }
    }
    int standPixels = 0;
    for (int y = 27; y <= 31; ++y) {
        bool rowHasStand = false;
        for (int x = 0; x < 32; ++x) {
            if (!icon.Transparent(x, y)) {
                ++standPixels;
                rowHasStand = true;
            }
        }
        EXPECT_TRUE(rowHasStand) << "stand row " << y;
    }
    // Five rows across the cabinet's 27 columns would be 135 pixels; the stand must have fewer.
    EXPECT_LT(standPixels, 5 * 27) << "the stand is narrower than the cabinet";
}

TEST(Icon, CabinetScreenAndBezel) {
    const Icon icon;
    ASSERT_EQ(icon.bytes.size(), 766u);
    // Cabinet edges: white top and left, grey right and bottom.
    for (int x = 3; x <= 28; ++x)
        EXPECT_EQ(icon.Colour(x, 1), kWhite) << "top edge at column " << x;
    // Where edges meet, the grey right edge takes the top right corner (29, 1), so the white top
    // edge stops at column 28. The bottom left corner (3, 26) is in none of the four ranges and
    // may have either colour.
    for (int y = 1; y <= 25; ++y) EXPECT_EQ(icon.Colour(3, y), kWhite) << "left edge at row " << y;
    for (int y = 1; y <= 26; ++y) EXPECT_EQ(icon.Colour(29, y), kGrey) << "right edge at row " << y;
    for (int x = 4; x <= 29; ++x)
        EXPECT_EQ(icon.Colour(x, 26), kGrey) << "bottom edge at column " << x;
    // The screen's grey frame, and the white line under it.
    for (int x = 6; x <= 26; ++x) {
        // The frame is the box from (6, 3) to (26, 21). It encloses the 19 by 17 pixels that
        // ScreenShowsThePattern examines.
        EXPECT_EQ(icon.Colour(x, 3), kGrey) << "frame top at column " << x;
        EXPECT_EQ(icon.Colour(x, 21), kGrey) << "frame bottom at column " << x;
        EXPECT_EQ(icon.Colour(x, 22), kWhite) << "line under the screen at column " << x;
    }
    for (int y = 3; y <= 21; ++y) {
        EXPECT_EQ(icon.Colour(6, y), kGrey) << "frame left at row " << y;
        EXPECT_EQ(icon.Colour(26, y), kGrey) << "frame right at row " << y;
    }
    // Silver around the screen.
    EXPECT_EQ(icon.Colour(4, 10), kIconSilver);
    EXPECT_EQ(icon.Colour(28, 10), kIconSilver);
    EXPECT_EQ(icon.Colour(10, 24), kIconSilver);
    // Five dots on the bezel.
    const uint8_t dots[] = {kGrey, kGrey, kGrey, kLime, kGrey};
    // The dots sit in every second column from 18 to 26, which puts the lime one at (24, 24).
    for (int i = 0; i < 5; ++i) EXPECT_EQ(icon.Colour(18 + 2 * i, 24), dots[i]) << "dot " << i;
    for (int x = 19; x <= 25; x += 2)
        EXPECT_EQ(icon.Colour(x, 24), kIconSilver) << "between dots, column " << x;
}

// The screen shows the pattern in small: black ground, a white ring with
// silver-centred rings in the corners, the colour bars, disc, dots and band.
TEST(Icon, ScreenShowsThePattern) {
    const Icon icon;
    ASSERT_EQ(icon.bytes.size(), 766u);
    std::map<uint8_t, int> screen;
    for (int y = 4; y <= 20; ++y) {
        // Tallies the inside of the frame, columns 7 to 25 and rows 4 to 20, 323 pixels in all.
        for (int x = 7; x <= 25; ++x) ++screen[icon.Colour(x, y)];
    }
    for (uint8_t c : {kMaroon, kIconRed, kGreen, kLime, kNavy, kBlue, kYellow, kAqua, kFuchsia}) {
        // A colour that never occurred is inserted by operator[] with a count of 0, so it fails
        // the comparison like any other shortfall.
        EXPECT_GE(screen[c], 1) << "colour " << int(c) << " on the screen";
    }
    EXPECT_GT(screen[kBlack], screen[kWhite]) << "a black ground";
    EXPECT_GT(screen[kWhite], 30) << "white rings";
    EXPECT_GE(screen[kIconSilver], 10) << "the silver disc and ring centres";
    // Corner rings: silver centres with white around them.
    const int corners[][2] = {{8, 5}, {24, 5}, {8, 19}, {24, 19}};
    for (const auto& c : corners) {
        const int x = c[0], y = c[1];
        // Each centre lies one pixel in from the screen's edges, so the ring's outer pixels are
        // the screen's first or last row and column. The diagonal neighbours are not checked.
        EXPECT_EQ(icon.Colour(x, y), kIconSilver)
            << "corner ring centre (" << x << ", " << y << ")";
        EXPECT_EQ(icon.Colour(x - 1, y), kWhite);
        EXPECT_EQ(icon.Colour(x + 1, y), kWhite);
        EXPECT_EQ(icon.Colour(x, y - 1), kWhite);
        EXPECT_EQ(icon.Colour(x, y + 1), kWhite);
    }
    // The grey band runs across the whole screen below its middle.
    bool band = false;
    // Row 12 is the middle of the screen. The flag starts true for each row and survives only if
    // the full row is grey; the loop then stops, so true after it means one such row was found.
    for (int y = 13; y <= 20 && !band; ++y) {
        band = true;
        for (int x = 7; x <= 25; ++x) band = band && icon.Colour(x, y) == kGrey;
    }
    EXPECT_TRUE(band) << "a grey band across the screen below its middle";
}

// ---------------------------------------------------------------------------
// Manifest

TEST(Manifest, AssemblyWithPerMonitorDpiAwareness) {
    const Bytes b = ReadFile(ResPath("quorvel.manifest"));
    const std::string text(b.begin(), b.end());
    ASSERT_FALSE(text.empty());
    // With a start position of 0, rfind can match only at the very beginning, so a byte order mark
    // or a blank line in front fails.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"", 0), 0u) << "an XML declaration first";
    EXPECT_NE(
        text.find("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"),
        std::string::npos);
    // These are plain text searches, not XML parsing, so spacing, quotes and order must match
    // exactly. The leading ">" makes sure the list is the element's whole content.
    EXPECT_NE(text.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos);
    EXPECT_NE(text.find("xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\""),
              std::string::npos);
    // The older setting, for Windows versions that do not know dpiAwareness.
    EXPECT_NE(text.find(">true/pm</dpiAware>"), std::string::npos);
    EXPECT_NE(text.find("xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\""),
              std::string::npos);
    // Searches the whole text, so even an XML comment containing the word would fail.
    EXPECT_EQ(text.find("dependency"), std::string::npos) << "no dependency";
    EXPECT_EQ(text.find("requestedExecutionLevel"), std::string::npos) << "no execution level";
    EXPECT_EQ(text.find("trustInfo"), std::string::npos);
    const size_t close = text.find("</assembly>");
    ASSERT_NE(close, std::string::npos);
    // 11 is the length of "</assembly>". Only spaces and line ends may follow it;
    // find_first_not_of gives npos when that holds or when the text ends there.
    EXPECT_EQ(text.find_first_not_of(" \r\n", close + 11), std::string::npos)
        << "nothing after the assembly";
}

}  // namespace
}  // namespace restest
