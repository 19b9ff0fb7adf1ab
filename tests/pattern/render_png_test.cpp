// SPDX-License-Identifier: MIT
// quorvel-render's PNG: what the screen shows, written whole or not at all.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>

#include "rendered_window.h"
#include "run_command.h"
#include "temp_folder.h"

namespace pattern_test {
namespace {

using test_support::EntriesOf;
using test_support::RunRender;
using Names = std::vector<std::string>;

// Decodes an 8-bit RGB PNG into 0x00RRGGBB pixels; empty image on failure.
// libpng's simplified reader, so the file is checked by other code than
// the one that wrote it.
Image ReadPng(const std::string& path) {
    Image image;
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return image;
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = (bytes[3 * i] << 16) | (bytes[3 * i + 1] << 8) | bytes[3 * i + 2];
    }
    return image;
}

bool OneLine(const std::string& text) {
    return !text.empty() && text.find('\n') == text.size() - 1 &&
           text.rfind("quorvel-render: ", 0) == 0;
}

struct PngCase {
    int width;
    int height;
    int depth;
};

class RenderPng : public ::testing::TestWithParam<PngCase> {};

// The PNG holds exactly the screen of the same window painted here.
TEST_P(RenderPng, EqualsTheScreen) {
    const PngCase c = GetParam();
    const test_support::TempFolder folder("quorvel-png");
    const std::string file = folder / "out.png";
    const auto run = RunRender({std::to_string(c.width) + "x" + std::to_string(c.height), "--depth",
                                std::to_string(c.depth), "-o", file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Image png = ReadPng(file);
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    RenderedWindow rendered(c.width, c.height, c.depth);
    const Image screen = rendered.Screen();
    EXPECT_FALSE(AreaIs(png, {0, 0, c.width, c.height}, png.At(0, 0))) << "a flat picture";
    EXPECT_TRUE(SameImage(png, screen)) << "the PNG against the screen";
    // Only the PNG is left: no temporary.
    EXPECT_EQ(EntriesOf(folder.path), Names{"out.png"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, RenderPng,
                         ::testing::Values(PngCase{320, 240, 32}, PngCase{240, 320, 8},
                                           PngCase{1366, 768, 32}),
                         [](const ::testing::TestParamInfo<PngCase>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height) + "_" +
                                    std::to_string(info.param.depth);
                         });

// A path that cannot be written: one line, status 2, nothing left behind.
TEST(RenderPngFailure, UnwritablePathLeavesNoFile) {
    const test_support::TempFolder folder("quorvel-png");
    const auto missing = RunRender({"64x48", "-o", folder / "missing/out.png"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(OneLine(missing.err)) << missing.err;

    // A folder in the way: the rename fails, and the temporary goes too.
    const std::string occupied = folder / "taken.png";
    ASSERT_EQ(mkdir(occupied.c_str(), 0755), 0);
    const auto taken = RunRender({"64x48", "-o", occupied});
    EXPECT_EQ(taken.status, 2);
    EXPECT_TRUE(OneLine(taken.err)) << taken.err;
    EXPECT_EQ(EntriesOf(folder.path), Names{"taken.png"}) << "a temporary was left";
    EXPECT_TRUE(EntriesOf(occupied).empty());
}

#if defined(__SANITIZE_ADDRESS__)
#define QUORVEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ASAN 1
#endif
#endif

// A canvas that cannot be allocated: one line, status 2, and an existing
// file of the same name is left as it was.
TEST(RenderPngFailure, CanvasTooLargeKeepsTheOldFile) {
#ifdef QUORVEL_ASAN
    GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#endif
    const test_support::TempFolder folder("quorvel-png");
    const std::string file = folder / "out.png";
    FILE* old = std::fopen(file.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("old", old);
    std::fclose(old);
    // 16384 x 16384 at 32 bits is 1 GiB per copy; 1.5 GiB of address space
    // holds the window's pixels but not the canvas as well.
    test_support::CommandOptions capped;
    capped.memoryLimit = size_t{1500000} << 10;
    const auto run = RunRender({"16384x16384", "-o", file}, capped);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(OneLine(run.err)) << run.err;
    EXPECT_EQ(EntriesOf(folder.path), Names{"out.png"}) << "a temporary was left";
    FILE* kept = std::fopen(file.c_str(), "rb");
    ASSERT_NE(kept, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, sizeof(text), kept), 3u);
    std::fclose(kept);
    EXPECT_STREQ(text, "old");
}

}  // namespace
}  // namespace pattern_test
