// SPDX-License-Identifier: MIT
// quorvel_png: pictures it writes decode with libpng's own simplified reader
// to the same bytes; every colour type, depth and interlacing it reads comes
// out as the expected 0xAARRGGBB pixels; bad files and bad sizes are refused
// with one line and nothing half-done.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "pixel_assertions.h"
#include "png_file.h"
#include "temp_folder.h"

namespace {

using quorvel::PngChannels;
using quorvel::PngImage;

using test_support::SamePixels;

// A scratch folder, removed with its files.
class PngFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.empty()) << "no temporary folder"; }
    std::string Path(const std::string& name) { return scratch / name; }
    std::string Store(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = Path(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path;
    }
    static bool Exists(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }
    static std::vector<uint8_t> Load(const std::string& path) {
        std::vector<uint8_t> bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
            std::fclose(file);
        }
        return bytes;
    }

    test_support::TempFolder scratch{"png_file_test"};
    const std::string folder = scratch.path;
};

// A picture whose every channel of every pixel differs from its neighbours',
// alpha included, with a fully clear pixel that still has a colour.
std::vector<uint32_t> Sample(int width, int height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t a = (x * 53 + y * 7 + 1) & 0xFF;
            const uint32_t r = (x * 31 + y * 17) & 0xFF;
            const uint32_t g = (x * 5 + y * 101 + 3) & 0xFF;
            const uint32_t b = (x * 97 + y * 13 + 200) & 0xFF;
            pixels[static_cast<size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    pixels[0] = 0x00123456;
    return pixels;
}

// What libpng's simplified reader makes of a file, as 0xAARRGGBB (0xFF
// where the file has no alpha), and whether the file has alpha at all.
bool ReadWithLibpng(const std::string& path, std::vector<uint32_t>* pixels, int* width,
                    bool* hasAlpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    *hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return false;
    *width = static_cast<int>(image.width);
    pixels->resize(bytes.size() / 4);
    for (size_t i = 0; i < pixels->size(); ++i) {
        const uint8_t* p = &bytes[4 * i];
        (*pixels)[i] =
            (uint32_t(p[3]) << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    return true;
}

struct WriteCase {
    const char* name;
    PngChannels channels;
    int width;
    int height;
    bool rowByRow;  // through a row source that reuses one buffer
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class PngWrite : public PngFileTest, public ::testing::WithParamInterface<WriteCase> {};

// libpng reads back exactly the pixels written: RGB drops alpha and has
// none in the file, RGBA keeps it, colours under clear alpha included.
TEST_P(PngWrite, LibpngReadsBackThePixels) {
    const WriteCase c = GetParam();
    const std::vector<uint32_t> pixels = Sample(c.width, c.height);
    const std::string path = Path("out.png");
    std::string error;
    std::vector<uint32_t> row(c.width);
    const auto source = [&](int y) {
        std::copy(pixels.begin() + size_t(y) * c.width, pixels.begin() + size_t(y + 1) * c.width,
                  row.begin());
        return static_cast<const uint32_t*>(row.data());
    };
    const bool written =
        c.rowByRow
            ? quorvel::WritePngFile(path, c.width, c.height, c.channels, source, &error)
            : quorvel::WritePngFile(path, pixels.data(), c.width, c.height, c.channels, &error);
    ASSERT_TRUE(written) << error;

    std::vector<uint32_t> read;
    int width = 0;
    bool hasAlpha = false;
    ASSERT_TRUE(ReadWithLibpng(path, &read, &width, &hasAlpha));
    ASSERT_EQ(width, c.width);
    std::vector<uint32_t> expected = pixels;
    if (c.channels == PngChannels::Rgb) {
        for (uint32_t& pixel : expected) pixel |= 0xFF000000;
    }
    EXPECT_EQ(hasAlpha, c.channels == PngChannels::Rgba);
    EXPECT_TRUE(SamePixels(read, expected, c.width));

    // Our own reader agrees.
    PngImage own;
    ASSERT_TRUE(quorvel::ReadPng(path, &own, &error)) << error;
    EXPECT_EQ(own.width, c.width);
    EXPECT_EQ(own.height, c.height);
    EXPECT_TRUE(SamePixels(own.pixels, expected, c.width));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PngWrite,
    ::testing::Values(WriteCase{"rgb", PngChannels::Rgb, 7, 5, false},
                      WriteCase{"rgba", PngChannels::Rgba, 7, 5, false},
                      WriteCase{"rgb_one_pixel", PngChannels::Rgb, 1, 1, false},
                      WriteCase{"rgba_wide", PngChannels::Rgba, 1031, 3, false},
                      WriteCase{"rgb_tall_row_by_row", PngChannels::Rgb, 3, 300, true},
                      WriteCase{"rgba_row_by_row", PngChannels::Rgba, 64, 64, true}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Writing into an open file goes on from where the file stands, and a full
// disk is an error, whether the bytes hit it during encoding or at the end.
TEST_F(PngFileTest, WritesIntoAnOpenFileAndReportsAFullDisk) {
    const std::vector<uint32_t> pixels = Sample(8, 4);
    const std::string path = Path("open.png");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string error;
    EXPECT_TRUE(quorvel::WritePng(file, pixels.data(), 8, 4, PngChannels::Rgba, &error)) << error;
    std::fclose(file);
    PngImage image;
    ASSERT_TRUE(quorvel::ReadPng(path, &image, &error)) << error;
    EXPECT_TRUE(SamePixels(image.pixels, pixels, 8));

    // A small picture sits in the stdio buffer until the flush; a large one
    // fails inside the encoder.
    for (const int side : {4, 700}) {
        FILE* full = std::fopen("/dev/full", "wb");
        if (full == nullptr) GTEST_SKIP() << "no /dev/full";
        const std::vector<uint32_t> big = Sample(side, side);
        error.clear();
        EXPECT_FALSE(quorvel::WritePng(full, big.data(), side, side, PngChannels::Rgba, &error))
            << side;
        EXPECT_EQ(error, std::strerror(ENOSPC)) << side;
        std::fclose(full);
    }
}

// An impossible size or an unwritable place is refused with one line, and
// a file already at the path is left as it was.
TEST_F(PngFileTest, RefusesBadSizesAndPlaces) {
    const std::string kept = Store("kept.png", {'o', 'l', 'd'});
    const uint32_t pixel = 0;
    struct Refusal {
        std::string path;
        int width;
        int height;
        std::string says;
    };
    const std::vector<Refusal> refusals = {
        {kept, 0, 5, "0x5"},
        {kept, 5, 0, "5x0"},
        {kept, -3, 2, "-3x2"},
        {folder + "/no-such-folder/out.png", 1, 1, std::strerror(ENOENT)},
        {folder, 1, 1, std::strerror(EISDIR)},
    };
    for (const Refusal& r : refusals) {
        std::string error;
        EXPECT_FALSE(
            quorvel::WritePngFile(r.path, &pixel, r.width, r.height, PngChannels::Rgb, &error))
            << r.path << " " << r.width << "x" << r.height;
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    EXPECT_EQ(Load(kept), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_FALSE(Exists(folder + "/no-such-folder"));
}

// A PNG as a test describes it, encoded by libpng itself.
struct Fixture {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    int width;
    int height;
    std::vector<uint8_t> data;  // the rows' bytes, row after row
    std::vector<png_color> palette;
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette image
    bool colourKey;                     // tRNS of a grey or RGB image
    png_color_16 key;
    std::vector<uint32_t> expected;  // what ReadPng must give
};

// Encodes the fixture into a PNG file; false when libpng refuses it.
bool Encode(const std::string& path, const Fixture& f) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const size_t rowBytes = f.data.size() / f.height;
    std::vector<png_bytep> rows(f.height);
    for (int y = 0; y < f.height; ++y) {
        rows[y] = const_cast<png_bytep>(f.data.data()) + y * rowBytes;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colorType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty()) {
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    }
    if (!f.paletteAlpha.empty()) {
        png_set_tRNS(png, info, f.paletteAlpha.data(), static_cast<int>(f.paletteAlpha.size()),
                     nullptr);
    }
    if (f.colourKey) png_set_tRNS(png, info, nullptr, 0, &f.key);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// A 2x2 fixture without transparency chunks.
Fixture Plain(const char* name, int colorType, int bitDepth, std::vector<uint8_t> data,
              std::vector<uint32_t> expected) {
    return Fixture{name,  colorType, bitDepth,           false, 2, 2, std::move(data), {}, {},
                   false, {},        std::move(expected)};
}

// An interlaced 9x9 RGB picture: every Adam7 pass holds some of its pixels.
Fixture Interlaced() {
    Fixture f{"rgb8_adam7", PNG_COLOR_TYPE_RGB, 8, true, 9, 9, {}, {}, {}, false, {}, {}};
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            const uint8_t r = uint8_t(x * 28), g = uint8_t(y * 28 + 3), b = uint8_t(x * 9 + y);
            f.data.insert(f.data.end(), {r, g, b});
            f.expected.push_back(0xFF000000u | (r << 16) | (g << 8) | b);
        }
    }
    return f;
}

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> all = {
        Plain("rgb8", PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 40, 50, 60, 70, 80, 90, 255, 0, 128},
              {0xFF0A141E, 0xFF28323C, 0xFF46505A, 0xFFFF0080}),
        Plain("rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8,
              {1, 2, 3, 0, 4, 5, 6, 127, 7, 8, 9, 255, 250, 251, 252, 1},
              {0x00010203, 0x7F040506, 0xFF070809, 0x01FAFBFC}),
        Plain("grey8", PNG_COLOR_TYPE_GRAY, 8, {0, 17, 128, 255},
              {0xFF000000, 0xFF111111, 0xFF808080, 0xFFFFFFFF}),
        Plain("grey_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {17, 0, 34, 200, 51, 255, 68, 1},
              {0x00111111, 0xC8222222, 0xFF333333, 0x01444444}),
        Plain("grey1", PNG_COLOR_TYPE_GRAY, 1, {0x80, 0x40},
              {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}),
        Plain("grey4", PNG_COLOR_TYPE_GRAY, 4, {0x5A, 0x0F},
              {0xFF555555, 0xFFAAAAAA, 0xFF000000, 0xFFFFFFFF}),
        // 16-bit channels are scaled with rounding, not cut to their top byte:
        // 0x12FF is 18.92 of 255.
        Fixture{"rgb16",
                PNG_COLOR_TYPE_RGB,
                16,
                false,
                2,
                1,
                {0x12, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x80, 0x00, 0x7F, 0x7F, 0x01, 0x01},
                {},
                {},
                false,
                {},
                {0xFF1300FF, 0xFF807F01}},
        Fixture{"palette8_with_alpha",
                PNG_COLOR_TYPE_PALETTE,
                8,
                false,
                2,
                2,
                {0, 1, 2, 1},
                {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                {0, 128},
                false,
                {},
                {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x8000FF00}},
        Fixture{"palette2",
                PNG_COLOR_TYPE_PALETTE,
                2,
                false,
                2,
                2,
                {0x10, 0xB0},
                {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}},
                {},
                false,
                {},
                {0xFF000000, 0xFF0A141E, 0xFF28323C, 0xFF46505A}},
        Fixture{"rgb8_colour_key",
                PNG_COLOR_TYPE_RGB,
                8,
                false,
                2,
                2,
                {10, 20, 30, 10, 20, 31, 0, 0, 0, 10, 20, 30},
                {},
                {},
                true,
                png_color_16{0, 10, 20, 30, 0},
                {0x000A141E, 0xFF0A141F, 0xFF000000, 0x000A141E}},
        Fixture{"grey8_colour_key",
                PNG_COLOR_TYPE_GRAY,
                8,
                false,
                2,
                2,
                {17, 18, 0, 17},
                {},
                {},
                true,
                png_color_16{0, 0, 0, 0, 17},
                {0x00111111, 0xFF121212, 0xFF000000, 0x00111111}},
        Interlaced(),
    };
    return all;
}

void PrintTo(const Fixture& f, std::ostream* out) {
    *out << f.name;
}

class PngRead : public PngFileTest, public ::testing::WithParamInterface<Fixture> {};

// Every kind of PNG comes out as 8-bit 0xAARRGGBB pixels of the same colours.
TEST_P(PngRead, GivesRgbaPixels) {
    const Fixture& f = GetParam();
    const std::string path = Path("fixture.png");
    ASSERT_TRUE(Encode(path, f));
    PngImage image;
    std::string error;
    ASSERT_TRUE(quorvel::ReadPng(path, &image, &error)) << error;
    EXPECT_EQ(image.width, f.width);
    EXPECT_EQ(image.height, f.height);
    EXPECT_TRUE(SamePixels(image.pixels, f.expected, f.width));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PngRead, ::testing::ValuesIn(Fixtures()),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return std::string(info.param.name);
                         });

// A big-endian 32-bit value, as PNG chunks store lengths and sizes.
void PutBig32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(value >> shift));
}

// Appends a chunk with its length and CRC.
void PutChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    PutBig32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    PutBig32(out,
             static_cast<uint32_t>(crc32(0, &(*out)[start], static_cast<uInt>(4 + data.size()))));
}

// A well-formed PNG start for an RGB picture of the given size: signature,
// IHDR and an empty IDAT, which is as far as the header is read.
std::vector<uint8_t> HeaderOnly(uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(&header, width);
    PutBig32(&header, height);
    header.insert(header.end(), {8, PNG_COLOR_TYPE_RGB, 0, 0, 0});
    PutChunk(&bytes, "IHDR", header);
    PutChunk(&bytes, "IDAT", {});
    return bytes;
}

// Unreadable, damaged, cut-off and oversized files are refused with one line
// that says why, and the image passed in is left alone.
TEST_F(PngFileTest, RefusesWhatIsNoGoodPng) {
    const std::vector<uint32_t> pixels = Sample(40, 40);
    const std::string good = Path("good.png");
    std::string error;
    ASSERT_TRUE(quorvel::WritePngFile(good, pixels.data(), 40, 40, PngChannels::Rgb, &error));
    const std::vector<uint8_t> bytes = Load(good);
    ASSERT_GT(bytes.size(), 100u);
    std::vector<uint8_t> damaged = bytes;
    damaged[damaged.size() / 2] ^= 0x55;  // inside the IDAT data, so its CRC fails

    struct Refusal {
        const char* what;
        std::string path;
        std::string says;
    };
    const std::vector<Refusal> refusals = {
        {"missing", folder + "/missing.png", std::strerror(ENOENT)},
        {"folder", folder, std::strerror(EISDIR)},
        {"empty", Store("empty.png", {}), "not a PNG file"},
        {"text", Store("text.png", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'}),
         "not a PNG file"},
        {"signature only", Store("signature.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}),
         "cut short"},
        {"cut in half",
         Store("half.png", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)),
         "cut short"},
        {"damaged data", Store("damaged.png", damaged), "bad PNG data"},
        {"oversized", Store("huge.png", HeaderOnly(100000, 100000)), "100000x100000"},
    };
    for (const Refusal& r : refusals) {
        PngImage image;
        image.width = 7;
        error.clear();
        EXPECT_FALSE(quorvel::ReadPng(r.path, &image, &error)) << r.what;
        EXPECT_NE(error.find(r.says), std::string::npos) << r.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << r.what << ": " << error;
        EXPECT_EQ(image.width, 7) << r.what;
        EXPECT_TRUE(image.pixels.empty()) << r.what;
    }
}

}  // namespace
