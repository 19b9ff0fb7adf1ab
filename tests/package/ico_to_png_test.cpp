// SPDX-License-Identifier: MIT
// ico_to_png, the build step that makes the hicolor PNGs from the Windows
// icon: pixels, transparency and enlargement of every icon depth it reads,
// and a clear refusal of every malformed icon.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pixel_assertions.h"
#include "run_command.h"
#include "temp_folder.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

// The colour as 0xAARRGGBB, as the comparisons show it.
uint32_t Argb(const Rgba& c) {
    return uint32_t{c.a} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}

// The 16-colour table of the program's icon, in RGB.
const std::array<Rgba, 16> kStandardColors = {{
    {0, 0, 0, 255},
    {128, 0, 0, 255},
    {0, 128, 0, 255},
    {128, 128, 0, 255},
    {0, 0, 128, 255},
    {128, 0, 128, 255},
    {0, 128, 128, 255},
    {192, 192, 192, 255},
    {128, 128, 128, 255},
    {255, 0, 0, 255},
    {0, 255, 0, 255},
    {255, 255, 0, 255},
    {0, 0, 255, 255},
    {255, 0, 255, 255},
    {0, 255, 255, 255},
    {255, 255, 255, 255},
}};

void PutU16(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(v & 0xFF);
    out->push_back((v >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back((v >> (8 * i)) & 0xFF);
}

// One icon image as a test describes it: rows top-down, each pixel a colour
// index (1, 4, 8 bits per pixel) or an RGBA colour (24, 32), and the mask.
struct IconImage {
    int width = 0;
    int height = 0;
    int bits = 4;
    std::vector<Rgba> table;        // colour table, up to 2^bits entries
    std::vector<uint32_t> indices;  // width * height, for bits <= 8
    std::vector<Rgba> colors;       // width * height, for 24 and 32 bits
    std::vector<bool> transparent;  // width * height, the AND mask
};

// The stored form of an icon image: BITMAPINFOHEADER, colour table, colour
// plane and mask, both planes bottom-up with rows padded to 4 bytes.
std::vector<uint8_t> EncodeImage(const IconImage& image) {
    std::vector<uint8_t> out;
    const size_t colorStride = ((static_cast<size_t>(image.width) * image.bits + 31) / 32) * 4;
    const size_t maskStride = ((static_cast<size_t>(image.width) + 31) / 32) * 4;
    PutU32(&out, 40);
    PutU32(&out, image.width);
    PutU32(&out, 2 * image.height);
    PutU16(&out, 1);
    PutU16(&out, image.bits);
    PutU32(&out, 0);
    PutU32(&out, static_cast<uint32_t>((colorStride + maskStride) * image.height));
    PutU32(&out, 0);
    PutU32(&out, 0);
    PutU32(&out, static_cast<uint32_t>(image.table.size()));
    PutU32(&out, static_cast<uint32_t>(image.table.size()));
    for (const Rgba& c : image.table) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(colorStride, 0);
        for (int x = 0; x < image.width; ++x) {
            const size_t i = static_cast<size_t>(y) * image.width + x;
            if (image.bits <= 8) {
                const int perByte = 8 / image.bits;
                const int shift = 8 - image.bits * (x % perByte + 1);
                row[x / perByte] |= static_cast<uint8_t>(image.indices[i] << shift);
            } else {
                uint8_t* p = &row[static_cast<size_t>(x) * (image.bits / 8)];
                p[0] = image.colors[i].b;
                p[1] = image.colors[i].g;
                p[2] = image.colors[i].r;
                if (image.bits == 32) p[3] = image.colors[i].a;
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = image.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(maskStride, 0);
        for (int x = 0; x < image.width; ++x) {
            if (image.transparent[static_cast<size_t>(y) * image.width + x])
                row[x / 8] |= 0x80 >> (x % 8);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// A whole .ico file: ICONDIR, one entry per image, then the images.
std::vector<uint8_t> EncodeIcon(const std::vector<IconImage>& images) {
    std::vector<uint8_t> out;
    PutU16(&out, 0);
    PutU16(&out, 1);
    PutU16(&out, static_cast<uint32_t>(images.size()));
    std::vector<std::vector<uint8_t>> encoded;
    for (const IconImage& image : images) encoded.push_back(EncodeImage(image));
    uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<uint8_t>(images[i].width));
        out.push_back(static_cast<uint8_t>(images[i].height));
        out.push_back(images[i].bits == 4 ? 16 : 0);
        out.push_back(0);
        PutU16(&out, 1);
        PutU16(&out, images[i].bits);
        PutU32(&out, static_cast<uint32_t>(encoded[i].size()));
        PutU32(&out, offset);
        offset += static_cast<uint32_t>(encoded[i].size());
    }
    for (const auto& e : encoded) out.insert(out.end(), e.begin(), e.end());
    return out;
}

// An image of the given depth whose colours and mask differ between rows,
// columns and mirror positions, so a flipped, shifted or mis-padded decode
// shows up. Sizes are chosen by the cases to leave partial bytes and padding.
IconImage MakeImage(int width, int height, int bits) {
    IconImage image;
    image.width = width;
    image.height = height;
    image.bits = bits;
    const size_t n = static_cast<size_t>(width) * height;
    image.transparent.resize(n);
    if (bits <= 8) {
        const uint32_t colors = bits == 1 ? 2 : bits == 4 ? 16 : 200;
        for (uint32_t i = 0; i < colors; ++i) {
            image.table.push_back(bits == 4 ? kStandardColors[i]
                                            : Rgba{static_cast<uint8_t>(i * 37 + 5),
                                                   static_cast<uint8_t>(255 - i),
                                                   static_cast<uint8_t>(i * 11), 255});
        }
        image.indices.resize(n);
    } else {
        image.colors.resize(n);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // Transparent: the top-left corner triangle and the last column.
            image.transparent[i] = x + y < 3 || x == width - 1;
            if (bits <= 8) {
                image.indices[i] = static_cast<uint32_t>(x + 3 * y + x * y) % image.table.size();
            } else {
                image.colors[i] = {static_cast<uint8_t>(x * 20), static_cast<uint8_t>(y * 30),
                                   static_cast<uint8_t>(x * y + 7), 255};
            }
        }
    }
    return image;
}

// What a viewer should see at icon pixel (x, y): its colour, or clear where
// the mask (or, for 32 bits with alpha, the alpha) says transparent.
Rgba Expected(const IconImage& image, int x, int y, bool useAlpha) {
    const size_t i = static_cast<size_t>(y) * image.width + x;
    if (useAlpha) return image.colors[i];
    if (image.transparent[i]) return {0, 0, 0, 0};
    return image.bits <= 8 ? image.table[image.indices[i]] : image.colors[i];
}

using ToolResult = test_support::CommandResult;

class IcoToPng : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()) << "no temporary folder"; }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return path;
    }

    // Runs the tool with these arguments.
    static ToolResult Convert(std::vector<std::string> args) {
        args.insert(args.begin(), ICO_TO_PNG_PATH);
        return test_support::RunCommand(args);
    }

    // Reads a PNG as RGBA; false when it is missing or unreadable.
    static bool ReadPng(const std::string& path, int* width, int* height,
                        std::vector<Rgba>* pixels) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGBA;
        pixels->resize(static_cast<size_t>(image.width) * image.height);
        if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) return false;
        *width = static_cast<int>(image.width);
        *height = static_cast<int>(image.height);
        return true;
    }

    static bool Exists(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    // Converts `icon` to a PNG `size` wide and checks every output pixel
    // against the icon pixel it enlarges.
    void ExpectEnlarged(const IconImage& image, const std::vector<uint8_t>& icon, int size,
                        bool useAlpha) {
        const std::string in = Write("in.ico", icon);
        const std::string out = dir + "/out.png";
        std::remove(out.c_str());
        const ToolResult run = Convert({in, out, std::to_string(size)});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        int width = 0;
        int height = 0;
        std::vector<Rgba> pixels;
        ASSERT_TRUE(ReadPng(out, &width, &height, &pixels));
        const int scale = size / image.width;
        ASSERT_EQ(width, image.width * scale);
        ASSERT_EQ(height, image.height * scale);
        std::vector<uint32_t> actual;
        std::vector<uint32_t> expected;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                actual.push_back(Argb(pixels[static_cast<size_t>(y) * width + x]));
                expected.push_back(Argb(Expected(image, x / scale, y / scale, useAlpha)));
            }
        }
        EXPECT_TRUE(test_support::SamePixels(actual, expected, width)) << "at size " << size;
        EXPECT_FALSE(Exists(out + ".tmp"));
    }

    test_support::TempFolder folder{"quorvel-ico"};
    const std::string dir = folder.path;
};

// A 2 x 2 icon spelled out byte by byte, independent of the encoder above:
// red and lime on the top row, blue and clear on the bottom row.
TEST_F(IcoToPng, TwoByTwoIconDecodesBottomUpPlanesAndMask) {
    std::vector<uint8_t> icon = {0, 0, 1,  0, 1, 0,         // ICONDIR: icon, one image
                                 2, 2, 16, 0, 1, 0, 4, 0};  // 2 x 2, 16 colours, 4 bpp
    const std::vector<uint8_t> header = {40, 0, 0, 0, 2,  0, 0,  0, 4,  0, 0, 0, 1, 0,
                                         4,  0, 0, 0, 0,  0, 16, 0, 0,  0, 0, 0, 0, 0,
                                         0,  0, 0, 0, 16, 0, 0,  0, 16, 0, 0, 0};
    std::vector<uint8_t> image = header;
    for (const Rgba& c : kStandardColors) image.insert(image.end(), {c.b, c.g, c.r, 0});
    image.insert(image.end(), {0xC0, 0, 0, 0});  // bottom row: blue (12), black (0)
    image.insert(image.end(), {0x9A, 0, 0, 0});  // top row: red (9), lime (10)
    image.insert(image.end(), {0x40, 0, 0, 0});  // bottom mask: second pixel clear
    image.insert(image.end(), {0x00, 0, 0, 0});  // top mask: both shown
    PutU32(&icon, static_cast<uint32_t>(image.size()));
    PutU32(&icon, 22);
    icon.insert(icon.end(), image.begin(), image.end());

    const std::string in = Write("two.ico", icon);
    const std::string out = dir + "/two.png";
    const ToolResult run = Convert({in, out, "4"});
    ASSERT_EQ(run.status, 0) << run.err;
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;
    ASSERT_TRUE(ReadPng(out, &width, &height, &pixels));
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 4);
    const Rgba red{255, 0, 0, 255}, lime{0, 255, 0, 255}, blue{0, 0, 255, 255}, clear{0, 0, 0, 0};
    const Rgba expected[16] = {red,  red,  lime,  lime,  red,  red,  lime,  lime,
                               blue, blue, clear, clear, blue, blue, clear, clear};
    std::vector<uint32_t> actualArgb;
    std::vector<uint32_t> expectedArgb;
    for (int i = 0; i < 16; ++i) {
        actualArgb.push_back(Argb(pixels[i]));
        expectedArgb.push_back(Argb(expected[i]));
    }
    EXPECT_TRUE(test_support::SamePixels(actualArgb, expectedArgb, 4));
}

// Every depth the tool reads, at widths that leave partial bytes and row
// padding, each at its own size and enlarged.
TEST_F(IcoToPng, EveryDepthEnlargesByWholePixels) {
    struct Case {
        int width, height, bits;
        std::vector<int> sizes;
    };
    const std::vector<Case> cases = {
        {32, 32, 4, {32, 64, 128, 256}},  // the program's own icon format
        {17, 9, 1, {17, 51}},
        {13, 6, 4, {13, 26}},
        {5, 3, 8, {5, 20}},
        {7, 4, 24, {7, 14}},
        {6, 6, 32, {6, 18}},  // alpha all zero: the mask decides
    };
    for (const Case& c : cases) {
        const IconImage image = MakeImage(c.width, c.height, c.bits);
        IconImage stored = image;
        for (Rgba& color : stored.colors) color.a = 0;
        const std::vector<uint8_t> icon = EncodeIcon({stored});
        for (int size : c.sizes) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                         std::to_string(c.bits) + " bpp, size " + std::to_string(size));
            ExpectEnlarged(image, icon, size, false);
        }
    }
}

// A 32-bit image with real alpha keeps it, partial values included, and
// ignores the mask.
TEST_F(IcoToPng, AlphaChannelWinsOverMask) {
    IconImage image = MakeImage(8, 8, 32);
    for (size_t i = 0; i < image.colors.size(); ++i)
        image.colors[i].a = static_cast<uint8_t>(i * 4);
    // The PNG stores straight alpha; a fully clear pixel compares as clear.
    const std::vector<uint8_t> icon = EncodeIcon({image});
    for (Rgba& c : image.colors) {
        if (c.a == 0) c = {0, 0, 0, 0};
    }
    ExpectEnlarged(image, icon, 16, true);
}

// With several images, the largest is converted whatever its position.
TEST_F(IcoToPng, PicksTheLargestImage) {
    const IconImage small = MakeImage(16, 16, 4);
    const IconImage large = MakeImage(32, 32, 4);
    ExpectEnlarged(large, EncodeIcon({small, large}), 64, false);
    ExpectEnlarged(large, EncodeIcon({large, small}), 64, false);
}

// Every refusal: non-zero status, one line on stderr naming the tool, and no
// output file, partial or complete.
TEST_F(IcoToPng, RefusesMalformedInputWithOneLine) {
    const std::vector<uint8_t> good = EncodeIcon({MakeImage(32, 32, 4)});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* size;
        int status;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}, "32", 1});
    cases.push_back({"a PNG, not an icon",
                     {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13},
                     "32",
                     1});
    cases.push_back({"cursor, not icon", good, "32", 1});
    cases.back().bytes[2] = 2;
    cases.push_back({"no images", {0, 0, 1, 0, 0, 0}, "32", 1});
    cases.push_back(
        {"directory cut short", std::vector<uint8_t>(good.begin(), good.begin() + 12), "32", 1});
    cases.push_back(
        {"image cut short", std::vector<uint8_t>(good.begin(), good.end() - 10), "32", 1});
    cases.push_back({"offset past the end", good, "32", 1});
    cases.back().bytes[18] = 0xFF;
    cases.push_back({"header height not doubled", good, "32", 1});
    cases.back().bytes[22 + 8] = 32;
    cases.push_back({"compressed", good, "32", 1});
    cases.back().bytes[22 + 16] = 2;
    cases.push_back({"unsupported depth", good, "32", 1});
    cases.back().bytes[22 + 14] = 16;
    {
        IconImage image = MakeImage(4, 4, 4);
        image.table.resize(8);
        image.indices[5] = 12;
        cases.push_back({"index beyond the colour table", EncodeIcon({image}), "4", 1});
    }
    cases.push_back({"size not a whole multiple", good, "48", 2});
    cases.push_back({"size smaller than the icon", good, "16", 2});
    cases.push_back({"size zero", good, "0", 2});
    cases.push_back({"size not a number", good, "64px", 2});
    cases.push_back({"size beyond the limit", good, "8192", 2});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = Write("bad.ico", c.bytes);
        const std::string out = dir + "/bad.png";
        const ToolResult run = Convert({in, out, c.size});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.rfind("ico_to_png: ", 0), 0u) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_FALSE(Exists(out));
        EXPECT_FALSE(Exists(out + ".tmp"));
    }
}

// Files that cannot be read or written are named in the one line.
TEST_F(IcoToPng, NamesUnreadableAndUnwritableFiles) {
    const std::string good = Write("good.ico", EncodeIcon({MakeImage(32, 32, 4)}));
    const ToolResult missing = Convert({dir + "/missing.ico", dir + "/out.png"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("missing.ico"), std::string::npos) << missing.err;
    EXPECT_FALSE(Exists(dir + "/out.png"));

    const ToolResult unwritable = Convert({good, dir + "/no/such/dir/out.png"});
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_NE(unwritable.err.find("out.png"), std::string::npos) << unwritable.err;

    const ToolResult usage = Convert({good});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err.rfind("usage: ico_to_png", 0), 0u) << usage.err;
}

}  // namespace
